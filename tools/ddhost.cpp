// ddhost: loads the device description component the way a host does and
// shows what it answers, as JSON.
//
//   ddhost [--library PATH | --clsid GUID] [--set VARIABLE=VALUE]... COMMAND
//
//   info         the identity answers, the version block, the standard menu
//                entries
//   items        the registered items in order, with their kinds
//   show NAME... the named items' attributes after one request each
//   dump         every registered item with its attributes, in registration
//                order
//   register     records the library's classes in the registration store
//   unregister   removes them again
//   run METHOD   runs the method with a scripted method context and tells
//                each builtin call, as a transcript
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/dd_data_model.h"
#include "host/kernel_information.h"
#include "host/memory_host.h"
#include "server/class_ids.h"
#include "server/registration_store.h"
#include "tools/delivered.h"
#include "tools/describe.h"
#include "tools/elf_file.h"
#include "tools/loader.h"
#include "tools/run_method.h"

namespace ddhost {
namespace {

namespace fs = std::filesystem;
namespace reg = m4q::registration;

constexpr std::string_view kUsage =
    "usage: ddhost [--library PATH | --clsid GUID] [--set VARIABLE=VALUE]... COMMAND\n"
    "commands:\n"
    "  info          the identity answers, the version block, the standard menu entries\n"
    "  items         the registered items in order, with their kinds\n"
    "  show NAME...  the named items' attributes after one request each\n"
    "  dump          every registered item with its attributes, in registration order\n"
    "  register      record the library's classes in the registration store\n"
    "  unregister    remove them from the registration store\n"
    "  run METHOD    run the method with a scripted method context; prints the transcript\n"
    "options:\n"
    "  --library PATH      the component library to load (default: the one built with ddhost)\n"
    "  --clsid GUID        load the library that the registration store names for this class\n"
    "  --set VARIABLE=VALUE  the variable's current value before the requests (repeatable);\n"
    "                      VALUE is read as an integer, else a floating-point number, else text;\n"
    "                      a number must be finite and within the range of a double\n"
    "  --script FILE       run: the JSON script of answers, replies and values, a regular file of at\n"
    "                      most 1 MiB (without it, on a terminal, each prompt is asked on stderr and\n"
    "                      answered on stdin)\n"
    "  --language LANG     run: the user's language, en (default), fr, de or kt\n";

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

struct Options {
  std::optional<fs::path> library;
  std::optional<hart::Guid> class_id;
  std::vector<Setting> settings;
  std::string command;
  std::vector<std::string> names;
  std::optional<std::string> script;
  std::string language = "en";
  bool help = false;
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

Options ParseOptions(int argc, char** argv) {
  Options o;
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options_end || !arg.starts_with("--")) {
      if (o.command.empty()) {
        o.command = arg;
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
    std::string_view value;
    if (name != "--library" && name != "--clsid" && name != "--set" && name != "--script" && name != "--language") {
      throw UsageError("unknown option " + std::string(name));
    }
    if (eq != std::string_view::npos) {
      value = arg.substr(eq + 1);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      throw UsageError(std::string(name) + " needs a value");
    }
    if (name == "--library") {
      if (o.library || o.class_id) throw UsageError("give one of --library and --clsid, once");
      if (value.empty()) throw UsageError("--library needs a path");
      o.library = fs::path(value);
    } else if (name == "--clsid") {
      if (o.library || o.class_id) throw UsageError("give one of --library and --clsid, once");
      o.class_id = hart::Guid::Parse(value);
      if (!o.class_id) throw UsageError("--clsid takes a class identity such as {6C2D9F40-8A1B-4C3E-B57D-1E2F30415263}");
    } else if (name == "--script") {
      if (o.script) throw UsageError("give --script once");
      o.script = std::string(value);
    } else if (name == "--language") {
      if (value != "en" && value != "fr" && value != "de" && value != "kt") {
        throw UsageError("--language takes en, fr, de or kt, not \"" + std::string(value) + "\"");
      }
      o.language = value;
    } else {
      o.settings.push_back(ParseSetting(value));
    }
  }
  if (o.help) return o;
  if (o.command.empty()) throw UsageError("no command given");
  constexpr std::string_view kCommands[] = {"info", "items", "show", "dump", "register", "unregister", "run"};
  if (std::find(std::begin(kCommands), std::end(kCommands), o.command) == std::end(kCommands)) {
    throw UsageError("unknown command " + o.command);
  }
  if (o.command == "show" && o.names.empty()) throw UsageError("show needs at least one item name");
  if (o.command == "run" && o.names.size() != 1) throw UsageError("run takes one method name");
  if (o.command != "show" && o.command != "run" && !o.names.empty()) {
    throw UsageError(o.command + " takes no item names");
  }
  if (o.command != "run" && (o.script || o.language != "en")) {
    throw UsageError("--script and --language go with run");
  }
  return o;
}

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

// The text as one printable line: line breaks show as \n and \r, other
// control characters (C0, DEL and C1) and bytes that are no UTF-8 as \xNN,
// so that no terminal escape sequence passes through.
std::string Printable(std::string_view text) {
  std::string line;
  const auto escape = [&](unsigned char c) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", c);
    line += hex;
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n' || c == '\r') {
      line += c == '\n' ? "\\n" : "\\r";
      ++i;
      continue;
    }
    if (c < 0x20 || c == 0x7F) {
      escape(c);
      ++i;
      continue;
    }
    if (c < 0x80) {
      line += static_cast<char>(c);
      ++i;
      continue;
    }
    // A UTF-8 sequence: its length from the lead byte, each follower 10xxxxxx,
    // no overlong form, no surrogate, nothing above U+10FFFF, no C1 control.
    const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    char32_t point = length == 4 ? c & 0x07 : length == 3 ? c & 0x0F : c & 0x1F;
    bool valid = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto follower = static_cast<unsigned char>(text[i + k]);
      valid = (follower & 0xC0) == 0x80;
      point = (point << 6) | (follower & 0x3F);
    }
    constexpr char32_t kSmallest[] = {0, 0, 0xA0, 0x800, 0x10000};  // 0x80-0x9F are the C1 controls
    valid = valid && point >= kSmallest[length] && point <= 0x10FFFF && (point < 0xD800 || point > 0xDFFF);
    if (!valid) {
      escape(c);
      ++i;
      continue;
    }
    line.append(text.substr(i, length));
    i += length;
  }
  return line;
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

// The in-memory host with the description registered and the current values
// set: those of a delivered transmitter, then the ones given.
void Prepare(hart::MemoryHost& host, const Library& library, const Component& component,
             const std::vector<Setting>& settings) {
  host.Attach(library.Create<hart::IDDDataModel>(component.data_model));
  Check(host.RegisterAll(), "registering the items");
  SetDelivered(host);
  for (const Setting& s : settings) {
    if (!host.SetValue(s.variable, s.value)) Fail("--set: no variable " + s.variable + " is registered");
  }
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
      text += ": the change would take the registration store " + store.string() + " past the 4 MiB that can be read back; it is left as it was";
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

int Run(const Options& o) {
  const Component component = o.class_id ? FromStore(*o.class_id) : Component{o.library.value_or(DefaultLibrary())};
  const Library library(component.library);
  if (!o.settings.empty() && (o.command == "info" || o.command == "register" || o.command == "unregister")) {
    // These commands use no current values, but every command checks --set alike.
    hart::MemoryHost host;
    Prepare(host, library, component, o.settings);
  }
  Json out;
  bool ok = true;
  if (o.command == "info") {
    out = Info(library, component);
  } else if (o.command == "register" || o.command == "unregister") {
    out = Registration(library, o.command == "register");
  } else if (o.command == "run") {
    hart::Script script = o.script ? ReadScript(*o.script) : hart::Script{};
    script.language = o.language;
    hart::MemoryHost host;
    Prepare(host, library, component, o.settings);
    const auto description = library.Create<hart::IDDDataModel>(component.data_model);
    const bool ask = !o.script && isatty(STDIN_FILENO);
    MethodRun run = RunMethod(host, *description.get(), o.names.front(), std::move(script),
                              ask ? TerminalAsker() : hart::ScriptedRun::Asker{},
                              ask ? TerminalDisplay() : hart::ScriptedRun::Display{});
    out = std::move(run.out);
    ok = run.returned;
  } else {
    hart::MemoryHost host;
    Prepare(host, library, component, o.settings);
    const auto& items = host.items()->items();
    out = Json::array();
    if (o.command == "items") {
      for (const auto& item : items) out.push_back(DescribeReference(item->item_ref()));
    } else {
      std::vector<hart::Ref<hart::HartItem>> chosen;
      if (o.command == "dump") chosen = items;
      for (const std::string& name : o.names) {
        const std::size_t found = chosen.size();
        for (const auto& item : items) {
          if (item->item_ref() && item->item_ref()->name() == name) chosen.push_back(item);
        }
        if (chosen.size() == found) Fail("no item " + name + " is registered");
      }
      for (const auto& item : chosen) {
        Json described;
        ok = Request(host, item, described) && ok;
        out.push_back(std::move(described));
      }
    }
  }
  WriteOut(out.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace ddhost

int main(int argc, char** argv) {
  try {
    const ddhost::Options options = ddhost::ParseOptions(argc, argv);
    if (options.help) {
      ddhost::WriteOut(ddhost::kUsage);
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
