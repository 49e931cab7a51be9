#include "tools/cli/commands.h"

#include <unistd.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/kernel_information_interface.h"
#include "server/registration_store.h"
#include "tools/cli/session.h"
#include "tools/io/failure.h"
#include "tools/io/output.h"
#include "tools/io/signals.h"
#include "tools/io/writer.h"
#include "tools/json/hex_code.h"
#include "tools/library/elf_file.h"
#include "tools/run/run_method.h"
#include "tools/run/script.h"
#include "tools/run/terminal_input.h"
#include "tools/run/terminal_prompts.h"

namespace ddhost {
namespace {

namespace fs = std::filesystem;
namespace reg = m4q::registration;

Json Text(const hart::BStr& text) { return text.is_null() ? Json(nullptr) : Json(std::string(text.view())); }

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
// tells why, and where the store's own system call failed in a step that the
// check does not take (writing the new store on a full filesystem), the
// error that the code carries does.
Json Registration(const Library& library, bool add) {
  fs::path store;
  hart::Status status = reg::StorePath(store);
  if (!status.ok()) throw hart::HostError(status.code, status.text);
  const hart::HResult hr = add ? library.RegisterServer() : library.UnregisterServer();
  if (hart::Failed(hr)) {
    std::string text = std::string(add ? "DllRegisterServer" : "DllUnregisterServer") + " failed (" + HexCode(hr) + ")";
    if (hr == reg::kLocked) {  // the check would wait as long again
      text += ": " + reg::LockedText(store);
    } else if (const hart::Status writable = reg::CheckWritable(store); !writable.ok()) {
      text += ": " + writable.text;
    } else if (const std::optional<int> error = reg::SystemErrorOf(hr)) {
      text += ": cannot write the registration store " + store.string() + ": " + std::strerror(*error);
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

// Without a script, prompts are asked on the terminal; where there is none,
// the run aborts at the first prompt, and the user is told why.
hart::ScriptedRun::Asker NoTerminalAsker() {
  return [told = false](const hart::PromptView&) mutable -> std::optional<hart::ScriptAnswer> {
    if (!told) Tell("no --script is given and standard input is no terminal: the run aborts at the first prompt");
    told = true;
    return std::nullopt;
  };
}

}  // namespace

Result InfoCommand(Session& s) { return {Info(s.library(), s.component())}; }

Result ItemsCommand(Session& s) {
  Json out = Json::array();
  for (const auto& item : s.host().items()->items()) out.push_back(DescribeReference(item->item_ref()));
  return {std::move(out)};
}

Result ShowCommand(Session& s) {
  const auto& items = s.host().items()->items();
  std::vector<hart::Ref<hart::HartItem>> chosen;
  for (const std::string& name : s.options().names) {
    const std::size_t found = chosen.size();
    for (const auto& item : items) {
      if (item->item_ref() && item->item_ref()->name() == name) chosen.push_back(item);
    }
    if (chosen.size() == found) throw NotRegistered("item", name);
  }
  return Requests(s, chosen);
}

Result DumpCommand(Session& s) { return Requests(s, s.host().items()->items()); }

Result RegisterCommand(Session& s) { return {Registration(s.library(), true)}; }
Result UnregisterCommand(Session& s) { return {Registration(s.library(), false)}; }

Result RunCommand(Session& s) {
  const Options& o = s.options();
  hart::Script script = o.script ? ReadScript(*o.script) : hart::Script{};
  const bool ask = !o.script && isatty(STDIN_FILENO);
  hart::MemoryHost& host = s.host();  // until the run begins, a signal ends ddhost as usual
  RunSignals signals;
  std::optional<TerminalInput> input;  // prompts wait for no line past a signal
  if (ask) input.emplace();
  Output output;
  const MethodRun run =
      RunMethod(host, s.description(), o.names.front(), std::move(script), o.language,
                {std::ref(output), [&output] { return output.Finish(); }},
                ask ? TerminalAsker() : o.script ? hart::ScriptedRun::Asker{} : NoTerminalAsker(),
                ask ? TerminalDisplay() : hart::ScriptedRun::Display{}, &signals);
  return {nullptr, run.ok(), true, run.unfit_answer};
}

}  // namespace ddhost
