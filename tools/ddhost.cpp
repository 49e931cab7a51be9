// ddhost: loads the device description component the way a host does and
// shows what it answers, as JSON.
//
// The commands and options are the tables kCommands and kOptions below;
// `ddhost --help` prints the usage made from them.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/dd_data_model.h"
#include "host/kernel_information.h"
#include "host/memory/memory_host.h"
#include "host/memory/value_fit.h"
#include "server/class_ids.h"
#include "server/registration_store.h"
#include "tools/delivered.h"
#include "tools/describe.h"
#include "tools/elf_file.h"
#include "tools/loader.h"
#include "tools/printable.h"
#include "tools/run_method.h"

namespace ddhost {
namespace {

namespace fs = std::filesystem;
namespace reg = m4q::registration;

// Bad command-line input: told with the usage, exit code 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

[[noreturn]] void Fail(const std::string& text) { throw hart::HostError(hart::E_FAIL, text); }

struct Setting {
  std::string variable;
  hart::Variant value;
};

// An integer that fits 32 bits, else a floating-point number, else the text
// itself. What reads as a number is one a double holds: infinity, NaN and a
// number beyond the range of a double are refused, not taken as text; so is
// a value that begins with a sign and is no number.
hart::Variant ParseValue(std::string_view text) {
  const bool plus = text.starts_with('+');
  const bool signed_number = plus || text.starts_with('-');
  const std::string_view digits = plus ? text.substr(1) : text;
  const auto refuse = [&](std::string_view why) { throw UsageError("--set: " + std::string(text) + " is " + std::string(why)); };
  if (plus && (digits.starts_with('+') || digits.starts_with('-'))) refuse("no number");
  const char* end = digits.data() + digits.size();
  std::int32_t integer = 0;
  if (auto r = std::from_chars(digits.data(), end, integer); r.ec == std::errc() && r.ptr == end && !digits.empty()) {
    return hart::Variant::I4(integer);
  }
  double real = 0;
  if (auto r = std::from_chars(digits.data(), end, real); r.ptr == end && !digits.empty()) {
    if (r.ec == std::errc::result_out_of_range) refuse("beyond the range of a double");
    if (r.ec == std::errc() && !std::isfinite(real)) refuse("no finite number");
    if (r.ec == std::errc()) return hart::Variant::R8(real);
  }
  if (signed_number) refuse("no number");
  return hart::Variant::Text(text);
}

Setting ParseSetting(std::string_view text) {
  const std::size_t eq = text.find('=');
  if (eq == std::string_view::npos || eq == 0) {
    throw UsageError("--set takes VARIABLE=VALUE, not \"" + std::string(text) + "\"");
  }
  return {std::string(text.substr(0, eq)), ParseValue(text.substr(eq + 1))};
}

struct Command;

// What the command line gives.
struct Options {
  std::optional<fs::path> library;
  std::optional<hart::Guid> class_id;
  std::vector<Setting> settings;
  std::optional<std::string> script;
  std::string language;
  const Command* command = nullptr;
  std::vector<std::string> names;
  bool help = false;
};

// The options, in the order the usage lists them.
enum OptionId : unsigned { kLibrary, kClassId, kSet, kScript, kLanguage };
constexpr unsigned Bit(OptionId id) { return 1u << id; }
constexpr unsigned kEveryCommand = Bit(kLibrary) | Bit(kClassId) | Bit(kSet);

enum class Times {
  kLastCounts,  // given again, the last value counts
  kOnce,        // once, and only one of the options of its group
  kRepeatable,  // each value counts
};

struct Option {
  OptionId id;
  std::string_view name;
  std::string_view value;  // what it takes, as the usage names it
  Times times;
  int group;  // kOnce: the options of one group exclude each other
  // The values it takes, the default first (given with the default, the
  // option counts as not given); empty: whatever `take` accepts.
  std::span<const std::string_view> choices;
  void (*take)(Options&, std::string_view value);  // checks and keeps the value
  std::string_view help;  // lines parted by '\n'; the choices follow it
};

void TakeLibrary(Options& o, std::string_view value) {
  if (value.empty()) throw UsageError("--library needs a path");
  o.library = fs::path(value);
}

void TakeClassId(Options& o, std::string_view value) {
  o.class_id = hart::Guid::Parse(value);
  if (!o.class_id) throw UsageError("--clsid takes a class identity such as {6C2D9F40-8A1B-4C3E-B57D-1E2F30415263}");
}

void TakeSetting(Options& o, std::string_view value) { o.settings.push_back(ParseSetting(value)); }
void TakeScript(Options& o, std::string_view value) { o.script = std::string(value); }
void TakeLanguage(Options& o, std::string_view value) { o.language = value; }

constexpr std::string_view kLanguages[] = {"en", "fr", "de", "kt"};

constexpr Option kOptions[] = {
    {kLibrary, "--library", "PATH", Times::kOnce, 1, {}, TakeLibrary,
     "the component library to load (default: the one built with ddhost)"},
    {kClassId, "--clsid", "GUID", Times::kOnce, 1, {}, TakeClassId,
     "load the library that the registration store names for this class"},
    {kSet, "--set", "VARIABLE=VALUE", Times::kRepeatable, 0, {}, TakeSetting,
     "the variable's current value before the requests (repeatable);\n"
     "VALUE is read as an integer, else a floating-point number, else text;\n"
     "a number must be finite and within the range of a double"},
    {kScript, "--script", "FILE", Times::kOnce, 2, {}, TakeScript,
     "the JSON script of answers, replies and values, a regular file of at\n"
     "most 1 MiB (without it, on a terminal, each prompt is asked on stderr and\n"
     "answered on stdin)"},
    {kLanguage, "--language", "LANG", Times::kLastCounts, 0, kLanguages, TakeLanguage, "the user's language,"},
};

constexpr bool InIdOrder() {
  for (unsigned i = 0; i < std::size(kOptions); ++i) {
    if (kOptions[i].id != i) return false;
  }
  return true;
}
static_assert(InIdOrder(), "kOptions lists the options in the order of OptionId");

// The library beside this program, else the one built with it.
fs::path DefaultLibrary() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path beside = self.parent_path() / "KVXWQZH997A0101.so";
    if (fs::exists(beside, ec)) return beside;
  }
  return M4Q_BUILT_LIBRARY;
}

// The library and the identities of its two classes.
struct Component {
  fs::path library;
  hart::Guid kernel_information = m4q::class_ids::kKernelInformation;
  hart::Guid data_model = m4q::class_ids::kDDDataModel;
};

// Finds the library of a class through the registration store, and the
// identities of the two classes that the store records for that library.
Component FromStore(const hart::Guid& class_id) {
  fs::path store;
  hart::Status status = reg::StorePath(store);
  std::vector<reg::ClassRecord> records;
  if (status.ok()) status = reg::ReadAll(store, records);
  if (!status.ok()) throw hart::HostError(status.code, status.text);
  const reg::ClassRecord* given = nullptr;
  for (const auto& record : records) {
    if (record.class_id == class_id) given = &record;
  }
  if (!given) Fail("class " + class_id.ToString() + " is not registered in " + store.string());
  const auto server = given->Value(reg::key::kServer);
  if (!server || server->empty()) Fail("the registration of class " + class_id.ToString() + " names no library");
  auto role = [&](std::string_view name) {
    for (const auto& record : records) {
      if (record.Value(reg::key::kServer) == server && record.Value(reg::key::kClass) == name) return record.class_id;
    }
    Fail("the registration store " + store.string() + " has no class " + std::string(name) + " in " +
         std::string(*server));
  };
  return {fs::path(*server), role(m4q::class_ids::kKernelInformationName), role(m4q::class_ids::kDDDataModelName)};
}

// Tells a failure on standard error, in one line.
void Tell(std::string_view text) { std::cerr << "ddhost: " + Printable(text) + "\n"; }

Json Text(const hart::BStr& text) { return text.is_null() ? Json(nullptr) : Json(std::string(text.view())); }

void Check(const hart::Status& status, const std::string& what) {
  if (!status.ok()) throw hart::HostError(status.code, what + " failed: " + status.text + " (" + HexCode(status.code) + ")");
}

Json DescribePicture(const hart::Ref<hart::Picture>& picture) {
  if (!picture) return nullptr;
  Json images = Json::array();
  for (const auto& image : picture->images()) {
    images.push_back({{"Width", image.width}, {"Height", image.height}, {"BitDepth", image.bit_depth},
                      {"Colours", image.colours}});
  }
  return {{"Width", picture->width()}, {"Height", picture->height()}, {"BitDepth", picture->bit_depth()},
          {"Images", std::move(images)}};
}

// The string table and version block that the library file carries, as
// nested objects; lines that are not "path<TAB>value" are passed over.
Json FileResources(const ElfFile& library) {
  Json out = Json::object();
  const auto section = library.Section(".m4q_resources");
  if (!section) return out;
  std::string_view text = *section;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos || tab == 0) continue;
    Json* node = &out;
    std::string_view path = line.substr(0, tab);
    for (std::size_t slash; (slash = path.find('/')) != std::string_view::npos; path.remove_prefix(slash + 1)) {
      Json& child = (*node)[std::string(path.substr(0, slash))];
      if (child.is_null()) child = Json::object();
      if (!child.is_object()) break;
      node = &child;
    }
    if (node->is_object()) (*node)[std::string(path)] = std::string(line.substr(tab + 1));
  }
  return out;
}

Json Info(const Library& library, const Component& component) {
  const auto info = library.Create<hart::IKernelInformation>(component.kernel_information);
  Json out{{"Library", library.path().string()}};
  hart::Ref<hart::Picture> picture;
  hart::BStr text;
  auto string = [&](const char* key, hart::Status (hart::IKernelInformation::*member)(hart::BStr&)) {
    Check((info.get()->*member)(text), key);
    out[key] = Text(text);
  };
  Check(info->ManufacturerIcon(picture), "ManufacturerIcon");
  out["ManufacturerIcon"] = DescribePicture(picture);
  string("ManufacturerName", &hart::IKernelInformation::ManufacturerName);
  Check(info->DeviceIcon(picture), "DeviceIcon");
  out["DeviceIcon"] = DescribePicture(picture);
  string("DeviceName", &hart::IKernelInformation::DeviceName);
  string("DeviceDescription", &hart::IKernelInformation::DeviceDescription);
  string("ExternalHelpFile", &hart::IKernelInformation::ExternalHelpFile);
  Json menus = Json::object();
  for (std::int32_t id = 1; id <= 12; ++id) {
    Check(info->StdMenuEntry(id, text), "StdMenuEntry");
    menus[std::to_string(id)] = Text(text);
  }
  out["StdMenuEntry"] = std::move(menus);
  string("ServerPath", &hart::IKernelInformation::ServerPath);
  string("ServerName", &hart::IKernelInformation::ServerName);
  string("GetLocalVersion", &hart::IKernelInformation::GetLocalVersion);
  const Json resources = FileResources(library.file());
  for (const auto& [key, value] : resources.items()) out[key] = value;
  return out;
}

// One item after one request, with the messages that the request sent to
// the component model's sink; false when the request failed.
bool Request(hart::MemoryHost& host, const hart::Ref<hart::HartItem>& item, Json& out) {
  const std::size_t before = host.messages().size();
  const hart::Status status = host.Compute(item);
  out = DescribeItem(item);
  Json messages = Json::array();
  for (std::size_t i = before; i < host.messages().size(); ++i) messages.push_back(host.messages()[i]);
  out["Messages"] = std::move(messages);
  if (status.ok()) return true;
  out["Error"] = {{"Code", HexCode(status.code)}, {"Text", status.text}};
  Tell("the request for " + std::string(item->item_ref()->name()) + " failed: " + status.text + " (" +
       HexCode(status.code) + ")");
  return false;
}

// Why the component may have refused to record the library's path, or none.
std::optional<std::string> UnrecordablePath(const fs::path& library) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(library, ec);
  const std::string text = absolute.string();
  if (text.find_first_of("\r\n") != std::string::npos) {
    return "the library's path holds a line break, which the registration store cannot hold";
  }
  if (!fs::is_regular_file(absolute, ec)) return "the library file " + text + " is gone";
  return std::nullopt;
}

// Runs the library's own DllRegisterServer or DllUnregisterServer, which
// report a result code only; where the store itself is at fault, its reader
// tells why.
Json Registration(const Library& library, bool add) {
  fs::path store;
  hart::Status status = reg::StorePath(store);
  if (!status.ok()) throw hart::HostError(status.code, status.text);
  const hart::HResult hr = add ? library.RegisterServer() : library.UnregisterServer();
  if (hart::Failed(hr)) {
    std::string text = std::string(add ? "DllRegisterServer" : "DllUnregisterServer") + " failed (" + HexCode(hr) + ")";
    if (const hart::Status writable = reg::CheckWritable(store); !writable.ok()) {
      text += ": " + writable.text;
    } else if (const auto why = UnrecordablePath(library.path())) {
      text += ": " + *why;
    } else if (hr == reg::kTooLarge) {
      text += ": the change would take the registration store " + store.string() + " past the " +
              std::string(reg::kMaxStoreSizeText) + " that can be read back; it is left as it was";
    } else {
      text += ", though the registration store " + store.string() + " can be written";
    }
    throw hart::HostError(hr, text);
  }
  return {{add ? "Registered" : "Unregistered", library.path().string()}, {"Store", store.string()}};
}

// Writes all of the text to standard output, or fails with the reason.
void WriteOut(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
    if (n < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      Fail(std::string("cannot write the output: ") + std::strerror(error));
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// What a command works with: the library, and the in-memory host with the
// description registered and the current values set (those of a delivered
// transmitter, then the ones given), prepared when first asked for.
class Session {
 public:
  explicit Session(const Options& options)
      : options_(options),
        component_(options.class_id ? FromStore(*options.class_id)
                                    : Component{options.library.value_or(DefaultLibrary())}),
        library_(component_.library) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const Options& options() const noexcept { return options_; }
  const Component& component() const noexcept { return component_; }
  const Library& library() const noexcept { return library_; }
  hart::MemoryHost& host() {
    Prepare();
    return *host_;
  }
  // The description that the host computes its items through.
  hart::IDDDataModel& description() {
    Prepare();
    return *description_.get();
  }

 private:
  void Prepare() {
    if (host_) return;
    description_ = library_.Create<hart::IDDDataModel>(component_.data_model);
    hart::MemoryHost& host = host_.emplace();
    host.Attach(description_);
    Check(host.RegisterAll(), "registering the items");
    SetDelivered(host);
    for (const Setting& s : options_.settings) {
      if (const auto refused = hart::VariableRefuses(host, s.variable, s.value)) throw UsageError("--set: " + *refused);
      if (!host.SetValue(s.variable, s.value)) Fail("--set: no variable " + s.variable + " is registered");
    }
  }

  const Options& options_;
  const Component component_;
  const Library library_;
  // Declared after the library, so that both go before it.
  hart::ComPtr<hart::IDDDataModel> description_;
  std::optional<hart::MemoryHost> host_;
};

// What a command prints; not ok makes the exit code 1.
struct Result {
  Json out;
  bool ok = true;
  bool written = false;  // the command wrote its output as it went
};

Result InfoCommand(Session& s) { return {Info(s.library(), s.component())}; }

Result ItemsCommand(Session& s) {
  Json out = Json::array();
  for (const auto& item : s.host().items()->items()) out.push_back(DescribeReference(item->item_ref()));
  return {std::move(out)};
}

// The items after one request each, in the order given; a failing request
// is told and the others still made.
Result Requests(Session& s, const std::vector<hart::Ref<hart::HartItem>>& chosen) {
  Result result{Json::array()};
  for (const auto& item : chosen) {
    Json described;
    result.ok = Request(s.host(), item, described) && result.ok;
    result.out.push_back(std::move(described));
  }
  return result;
}

Result ShowCommand(Session& s) {
  const auto& items = s.host().items()->items();
  std::vector<hart::Ref<hart::HartItem>> chosen;
  for (const std::string& name : s.options().names) {
    const std::size_t found = chosen.size();
    for (const auto& item : items) {
      if (item->item_ref() && item->item_ref()->name() == name) chosen.push_back(item);
    }
    if (chosen.size() == found) Fail("no item " + name + " is registered");
  }
  return Requests(s, chosen);
}

Result DumpCommand(Session& s) { return Requests(s, s.host().items()->items()); }

Result RegisterCommand(Session& s) { return {Registration(s.library(), true)}; }
Result UnregisterCommand(Session& s) { return {Registration(s.library(), false)}; }

// Standard output taken in blocks while a run goes on. The first failure to
// write is kept, and told once the run has ended, as when the whole output
// is written at the end.
class Output {
 public:
  void operator()(std::string_view text) {
    if (failure_) return;
    buffer_ += text;
    if (buffer_.size() >= kBlock) Flush();
  }
  // Writes what is held, or fails with the reason kept.
  void Finish() {
    Flush();
    if (failure_) throw *failure_;
  }

 private:
  static constexpr std::size_t kBlock = std::size_t{1} << 16;

  void Flush() {
    if (failure_) return;
    try {
      WriteOut(buffer_);
    } catch (const hart::HostError& e) {
      failure_ = e;
    }
    buffer_.clear();
  }

  std::string buffer_;
  std::optional<hart::HostError> failure_;
};

// Without a script, prompts are asked on the terminal; where there is none,
// the run aborts at the first prompt, and the user is told why.
hart::ScriptedRun::Asker NoTerminalAsker() {
  return [told = false](const hart::PromptView&) mutable -> std::optional<hart::ScriptAnswer> {
    if (!told) Tell("no --script is given and standard input is no terminal: the run aborts at the first prompt");
    told = true;
    return std::nullopt;
  };
}

Result RunCommand(Session& s) {
  const Options& o = s.options();
  hart::Script script = o.script ? ReadScript(*o.script) : hart::Script{};
  script.language = o.language;
  const bool ask = !o.script && isatty(STDIN_FILENO);
  Output output;
  MethodRun run = RunMethod(s.host(), s.description(), o.names.front(), std::move(script),
                            ask ? TerminalAsker() : o.script ? hart::ScriptedRun::Asker{} : NoTerminalAsker(),
                            ask ? TerminalDisplay() : hart::ScriptedRun::Display{}, std::ref(output));
  output("\n");
  output.Finish();
  for (const std::string& notice : run.notices) Tell(notice);
  return {nullptr, run.returned, true};
}

// The item names or the method name that follow a command.
enum class Arity { kNone, kOne, kOneOrMore };

struct Command {
  std::string_view name;
  Arity arity;
  std::string_view argument;  // as the usage names it
  std::string_view what;      // what the argument is, as the errors name it
  unsigned options;           // the options it accepts (Bit)
  // Works on the prepared host. One that does not has the host prepared all
  // the same when --set is given: every command checks --set alike.
  bool uses_host;
  Result (*handler)(Session&);
  std::string_view help;
};

constexpr Command kCommands[] = {
    {"info", Arity::kNone, "", "", kEveryCommand, false, InfoCommand,
     "the identity answers, the version block, the standard menu entries"},
    {"items", Arity::kNone, "", "", kEveryCommand, true, ItemsCommand, "the registered items in order, with their kinds"},
    {"show", Arity::kOneOrMore, "NAME", "item name", kEveryCommand, true, ShowCommand,
     "the named items' attributes after one request each"},
    {"dump", Arity::kNone, "", "", kEveryCommand, true, DumpCommand,
     "every registered item with its attributes, in registration order"},
    {"register", Arity::kNone, "", "", kEveryCommand, false, RegisterCommand,
     "record the library's classes in the registration store"},
    {"unregister", Arity::kNone, "", "", kEveryCommand, false, UnregisterCommand,
     "remove them from the registration store"},
    {"run", Arity::kOne, "METHOD", "method name", kEveryCommand | Bit(kScript) | Bit(kLanguage), true, RunCommand,
     "run the method with a scripted method context; prints the transcript"},
};

// "a", "a and b", "a, b and c".
std::string List(const std::vector<std::string>& words, std::string_view last_joint) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += i + 1 == words.size() ? " " + std::string(last_joint) + " " : ", ";
    text += words[i];
  }
  return text;
}

// The names of the commands that accept the option.
std::vector<std::string> AcceptingCommands(const Option& option) {
  std::vector<std::string> names;
  for (const Command& c : kCommands) {
    if (c.options & Bit(option.id)) names.emplace_back(c.name);
  }
  return names;
}

// The option's values, the default marked.
std::string Choices(const Option& option, bool mark_default) {
  std::vector<std::string> words(option.choices.begin(), option.choices.end());
  if (mark_default && !words.empty()) words.front() += " (default)";
  return List(words, "or");
}

// The options for which `same` holds, by name.
template <class Same>
std::vector<std::string> OptionNames(Same same) {
  std::vector<std::string> names;
  for (const Option& o : kOptions) {
    if (same(o)) names.emplace_back(o.name);
  }
  return names;
}

// Options of a group that exclude each other: one of them, once.
bool SameGroup(const Option& a, const Option& b) {
  return a.times == Times::kOnce && b.times == Times::kOnce && a.group == b.group;
}

// The usage's lines are indented by two spaces; the left column of a line
// is `width` wide, with at least two spaces before the text.
constexpr std::string_view kIndent = "  ";

std::string Column(std::string_view left, std::size_t width) {
  return std::string(kIndent) + std::string(left) + std::string(left.size() + 2 > width ? 2 : width - left.size(), ' ');
}

std::string Usage() {
  std::string text = "usage: ddhost";
  for (const Option& o : kOptions) {
    // Options that only some commands take are told in the option list;
    // a group, at its first option.
    const auto first_of_group =
        std::ranges::find_if(kOptions, [&](const Option& other) { return &other == &o || SameGroup(other, o); });
    if ((kEveryCommand & Bit(o.id)) == 0 || first_of_group != &o) continue;
    std::string alternatives;
    for (const Option& other : kOptions) {
      if (&other != &o && !SameGroup(other, o)) continue;
      alternatives += (alternatives.empty() ? "" : " | ") + std::string(other.name) + " " + std::string(other.value);
    }
    text += " [" + alternatives + "]" + (o.times == Times::kRepeatable ? "..." : "");
  }
  text += " COMMAND\ncommands:\n";
  constexpr std::size_t kCommandWidth = 14, kOptionWidth = 20;
  for (const Command& c : kCommands) {
    std::string left(c.name);
    if (c.arity != Arity::kNone) left += " " + std::string(c.argument) + (c.arity == Arity::kOneOrMore ? "..." : "");
    text += Column(left, kCommandWidth) + std::string(c.help) + "\n";
  }
  text += "options:\n";
  for (const Option& o : kOptions) {
    std::string help(o.help);
    if ((kEveryCommand & Bit(o.id)) == 0) help = List(AcceptingCommands(o), "and") + ": " + help;
    if (!o.choices.empty()) help += " " + Choices(o, true);
    std::string_view lines = help;
    text += Column(std::string(o.name) + " " + std::string(o.value), kOptionWidth);
    for (bool first = true; !lines.empty(); first = false) {
      const std::size_t end = lines.find('\n');
      if (!first) text += std::string(kIndent.size() + kOptionWidth, ' ');
      text += std::string(lines.substr(0, end)) + "\n";
      lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 1);
    }
  }
  return text;
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  o.language = kOptions[kLanguage].choices.front();
  std::string command;
  unsigned given = 0;  // the options given, by Bit; one given with its default counts as not given
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options_end || !arg.starts_with("--")) {
      if (command.empty()) {
        command = arg;
      } else {
        o.names.emplace_back(arg);
      }
      continue;
    }
    if (arg == "--") {
      options_end = true;
      continue;
    }
    if (arg == "--help") {
      o.help = true;
      continue;
    }
    // --name VALUE or --name=VALUE
    const std::size_t eq = arg.find('=');
    const std::string_view name = arg.substr(0, eq);
    const auto option = std::ranges::find(kOptions, name, &Option::name);
    if (option == std::end(kOptions)) throw UsageError("unknown option " + std::string(name));
    std::string_view value;
    if (eq != std::string_view::npos) {
      value = arg.substr(eq + 1);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      throw UsageError(std::string(name) + " needs a value");
    }
    if (std::ranges::any_of(kOptions, [&](const Option& other) {
          return SameGroup(other, *option) && (given & Bit(other.id));
        })) {
      const auto group = OptionNames([&](const Option& other) { return SameGroup(other, *option); });
      throw UsageError(group.size() == 1 ? "give " + group.front() + " once"
                                         : "give one of " + List(group, "and") + ", once");
    }
    const auto& choices = option->choices;
    if (!choices.empty() && std::ranges::find(choices, value) == choices.end()) {
      throw UsageError(std::string(name) + " takes " + Choices(*option, false) + ", not \"" + std::string(value) + "\"");
    }
    option->take(o, value);
    if (!choices.empty() && value == choices.front()) {
      given &= ~Bit(option->id);
    } else {
      given |= Bit(option->id);
    }
  }
  if (o.help) return o;
  if (command.empty()) throw UsageError("no command given");
  const auto found = std::ranges::find(kCommands, command, &Command::name);
  if (found == std::end(kCommands)) throw UsageError("unknown command " + command);
  const Command& c = *found;
  switch (c.arity) {
    case Arity::kNone:
      if (!o.names.empty()) throw UsageError(command + " takes no item names");
      break;
    case Arity::kOne:
      if (o.names.size() != 1) throw UsageError(command + " takes one " + std::string(c.what));
      break;
    case Arity::kOneOrMore:
      if (o.names.empty()) throw UsageError(command + " needs at least one " + std::string(c.what));
      break;
  }
  for (const Option& refused : kOptions) {
    if ((given & ~c.options & Bit(refused.id)) == 0) continue;
    // Told for the options that the same commands accept.
    const std::vector<std::string> commands = AcceptingCommands(refused);
    const auto together = OptionNames([&](const Option& other) { return AcceptingCommands(other) == commands; });
    throw UsageError(List(together, "and") + (together.size() == 1 ? " goes with " : " go with ") +
                     List(commands, "and"));
  }
  o.command = &c;
  return o;
}

int Run(const Options& o) {
  Session session(o);
  if (!o.command->uses_host && !o.settings.empty()) session.host();
  const Result result = o.command->handler(session);
  if (!result.written) WriteOut(result.out.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
  return result.ok ? 0 : 1;
}

}  // namespace
}  // namespace ddhost

int main(int argc, char** argv) {
  try {
    const ddhost::Options options = ddhost::ParseOptions(argc, argv);
    if (options.help) {
      ddhost::WriteOut(ddhost::Usage());
      return 0;
    }
    return ddhost::Run(options);
  } catch (const ddhost::UsageError& e) {
    ddhost::Tell(std::string(e.what()) + " (ddhost --help tells the usage)");
    return 2;
  } catch (const ddhost::ScriptError& e) {
    ddhost::Tell(e.what());
    return 2;
  } catch (const std::exception& e) {
    ddhost::Tell(e.what());
  } catch (...) {
    ddhost::Tell("unexpected failure");
  }
  return 1;
}
