#include "tools/cli/commands.h"

#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/cli/info.h"
#include "tools/cli/session.h"
#include "tools/cli/store_report.h"
#include "tools/io/failure.h"
#include "tools/io/output.h"
#include "tools/io/signals.h"
#include "tools/io/writer.h"
#include "tools/json/error_object.h"
#include "tools/json/hex_code.h"
#include "tools/run/run_method.h"
#include "tools/run/script.h"
#include "tools/run/terminal_input.h"
#include "tools/run/terminal_prompts.h"

namespace ddhost {
namespace {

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
  out["Error"] = ErrorObject(status);
  Tell("the request for " + std::string(item->item_ref()->name()) + " failed: " + status.text + " (" +
       HexCode(status.code) + ")");
  return false;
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

Result InfoCommand(Session& s) { return {InfoJson(s.library(), s.component())}; }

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
  const MethodRun run = RunMethod(host, s.description(), o.names.front(), std::move(script), o.language,
                                  {std::ref(output), [&output] { return output.Finish(); }},
                                  ask        ? TerminalAsker()
                                  : o.script ? hart::ScriptedRun::Asker{}
                                             : NoTerminalAsker(),
                                  ask ? TerminalDisplay() : hart::ScriptedRun::Display{}, &signals);
  return {nullptr, run.ok(), true, run.unfit_answer};
}

}  // namespace ddhost
