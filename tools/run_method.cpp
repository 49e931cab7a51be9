#include "tools/run_method.h"

#include <new>
#include <optional>
#include <utility>

#include "host/memory/excerpt.h"
#include "tools/host_abort.h"
#include "tools/hex_code.h"
#include "tools/last_resort.h"
#include "tools/run_notices.h"

namespace ddhost {

MethodRun RunMethod(hart::MemoryHost& host, hart::IDDDataModel& description, const std::string& method,
                    hart::Script script, const RunWriter& writer, const hart::ScriptedRun::Asker& asker,
                    const hart::ScriptedRun::Display& display, const hart::ScriptedRun::AbortRequest& abort_request) {
  if (!host.Find(method, hart::HartItemKind::Method)) throw ScriptError("no method " + hart::NameExcerpt(method) + " is registered");
  if (const auto fault = hart::ScriptedRun::Check(host, script)) throw ScriptError("the script " + *fault);

  const std::string language = script.language;
  hart::ScriptedRun run(host, std::move(script));
  const RunInProgress in_progress(method, run.output_fix());
  if (asker) run.set_asker(asker);
  if (display) run.set_display(display);
  if (abort_request) run.set_abort_request(abort_request);
  TranscriptWriter document(writer, method, language);
  run.set_step_sink([&document](const hart::TranscriptStep& step) { document.Step(step); });
  // The messages that the component sends to the component model's sink go
  // to the document, one by one, and the host's own sink keeps none of
  // them. The sink is made aside, so that the run numbers its objects as it
  // would without it.
  const hart::SinkInPlace sink(*host.model(), [&] {
    const hart::SerialsAside aside;
    return hart::MakeHostObject<hart::PassingSink>(
        [&document](std::string_view message) { document.Message(message); });
  }());
  const hart::Status status = run.Execute(description, method);

  // From here on, memory that runs out cuts the JSON short, but the abort
  // methods are still tried and what can be told is told.
  MethodRun result;
  result.returned = status.ok();
  std::optional<std::vector<std::string>> pending;
  try {
    pending = run.abort_list();
  } catch (const std::bad_alloc&) {
    result.out_of_memory = true;
  }
  std::optional<HostAbort> host_abort;
  try {
    host_abort = AbortAfterError(status, description, run);
  } catch (const std::bad_alloc&) {
    result.out_of_memory = true;
  }
  const hart::OutputFix& fix = run.output_fix();
  result.output_fix = fix;
  try {
    if (host_abort) {
      result.notices.push_back(HostAbortNotice(method, status, *host_abort));
    } else if (!status.ok()) {
      result.notices.push_back(BodyErrorNotice(method, status));
    }
    if (result.out_of_memory) {  // the outcome is not known whole
      result.unwritten = document.failure();
      return result;
    }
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
    if (host_abort) DescribeHostAbort(*host_abort, outcome);
    outcome["AbortMethodsPending"] = *pending;
    if (fix.may_be_fixed()) outcome["OutputMayBeFixed"] = true;
    try {
      document.End(outcome);
    } catch (const hart::HostError& e) {
      result.unwritten = e;
    }
  } catch (const std::bad_alloc&) {
    result.out_of_memory = true;
  }
  return result;
}

}  // namespace ddhost
