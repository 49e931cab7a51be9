#include "tools/run_method.h"

#include <optional>
#include <utility>

#include "host/memory/excerpt.h"
#include "tools/host_abort.h"
#include "tools/loader.h"

namespace ddhost {

MethodRun RunMethod(hart::MemoryHost& host, hart::IDDDataModel& description, const std::string& method,
                    hart::Script script, const hart::ScriptedRun::Asker& asker,
                    const hart::ScriptedRun::Display& display, const RunWriter& writer,
                    const hart::ScriptedRun::AbortRequest& abort_request) {
  if (!host.Find(method, hart::HartItemKind::Method)) throw ScriptError("no method " + hart::NameExcerpt(method) + " is registered");
  if (const auto fault = hart::ScriptedRun::Check(host, script)) throw ScriptError("the script " + *fault);

  const std::string language = script.language;
  hart::ScriptedRun run(host, std::move(script));
  if (asker) run.set_asker(asker);
  if (display) run.set_display(display);
  if (abort_request) run.set_abort_request(abort_request);
  std::optional<TranscriptWriter> document;
  if (writer) {
    document.emplace(writer, method, language);
    run.set_step_sink([&document](const hart::TranscriptStep& step) { document->Step(step); });
  }
  const std::size_t messages_before = host.messages().size();
  const hart::Status status = run.Execute(description, method);

  MethodRun result;
  result.returned = status.ok();
  const std::vector<std::string> pending = run.abort_list();
  const std::optional<HostAbort> host_abort = AbortAfterError(status, description, run);
  Json messages = Json::array();
  for (std::size_t i = messages_before; i < host.messages().size(); ++i) messages.push_back(host.messages()[i]);
  run.Finish();  // every builtin has been called
  Json outcome;
  if (status.ok()) {
    outcome = {{"Returned", true}, {"Aborted", run.aborted()}};
  } else {
    outcome = {{"Returned", false},
               {"Aborted", run.aborted()},
               {"Error", {{"Code", HexCode(status.code)}, {"Text", status.text}}}};
  }
  if (const auto& unfit = run.unfit_answer()) {
    outcome["UnfitAnswer"] = {{"Index", unfit->index},   {"Answer", unfit->answer},
                              {"Method", unfit->method}, {"Prompt", unfit->prompt},
                              {"Expected", unfit->expected}};
  }
  if (host_abort) {
    DescribeHostAbort(*host_abort, outcome);
    result.notices.push_back(HostAbortNotice(method, *host_abort));
  } else if (!status.ok()) {
    result.notices.push_back(BodyErrorNotice(method, status));
  }
  outcome["AbortMethodsPending"] = pending;
  if (const hart::OutputFix& fix = run.output_fix(); fix.may_be_fixed) {
    result.output_may_be_fixed = true;
    outcome["OutputMayBeFixed"] = true;
    result.notices.push_back(OutputMayBeFixedNotice(method, fix));
  }
  if (document) {
    document->End(messages, outcome);
    return result;
  }
  result.out = {{"Method", method},
                {"Language", language},
                {"Transcript", DescribeTranscript(run.transcript())},
                {"Messages", std::move(messages)},
                {"Outcome", std::move(outcome)}};
  return result;
}

}  // namespace ddhost
