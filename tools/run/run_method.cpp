#include "tools/run/run_method.h"

#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/io/failure.h"
#include "tools/json/hex_code.h"
#include "tools/run/host_abort.h"
#include "tools/run/last_resort.h"
#include "tools/run/run_notices.h"

namespace ddhost {
namespace {

// What the out-of-memory line says after "out of memory" where memory ran
// out in the host's part of the run.
constexpr std::string_view kCutShort = "the JSON of the run is cut short";

// The line that tells an answer of the script that did not fit its prompt.
std::string UnfitAnswerNotice(const hart::UnfitAnswer& unfit) {
  return "the script's answers[" + std::to_string(unfit.index) + "], " + unfit.quoted + ", does not fit " +
         unfit.prompt + " in " + unfit.method + ", which takes " + unfit.expected +
         ": it was taken as the user's Abort";
}

// Tells why the JSON is cut short, the run's last line.
void TellUnwritten(const WriteFailure& failure) noexcept { TellWriteFailure(failure); }
void TellUnwritten(const ReadBackFailure& failure) noexcept {
  try {
    Tell(failure.Line());
  } catch (const std::bad_alloc&) {
    TellOutOfMemory("the output cannot be written");
  }
}
void TellUnwritten(RunOutOfMemory) noexcept { TellOutOfMemory(kCutShort); }

}  // namespace

MethodRun RunMethod(hart::MemoryHost& host, hart::IDDDataModel& description, const std::string& method,
                    hart::Script script, std::string_view language, const RunOutput& output,
                    const hart::ScriptedRun::Asker& asker, const hart::ScriptedRun::Display& display,
                    RunSignals* signals) {
  if (!host.Find(method, hart::HartItemKind::Method)) throw NotRegistered("method", method);
  if (const auto fault = hart::ScriptedRun::Check(host, script)) throw RunRefused(*fault);

  hart::ScriptedRun run(host, std::move(script), language);
  // Until the run's last line is told.
  const RunInProgress in_progress(method, run.output_fix());
  if (asker) run.set_asker(asker);
  if (display) run.set_display(display);
  if (signals) run.set_abort_request([signals] { return signals->Requested(); });
  RunDocumentWriter document(output.text, method, std::string(language));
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
  result.unfit_answer = run.unfit_answer().has_value();
  std::optional<std::vector<std::string>> pending;
  try {
    pending = run.abort_list();
  } catch (const std::bad_alloc&) {
    result.unwritten = RunOutOfMemory{};
  }
  std::optional<HostAbort> host_abort;
  try {
    host_abort = AbortAfterError(status, description, run);
  } catch (const std::bad_alloc&) {
    result.unwritten = RunOutOfMemory{};
  }
  const hart::OutputFix& fix = run.output_fix();
  result.output_fix = fix;
  std::vector<std::string> notices;
  try {
    if (const auto& unfit = run.unfit_answer()) notices.push_back(UnfitAnswerNotice(*unfit));
    if (host_abort) {
      notices.push_back(HostAbortNotice(method, status, *host_abort));
    } else if (!status.ok()) {
      notices.push_back(BodyErrorNotice(method, status));
    }
    if (!result.unwritten) {  // else the outcome is not known whole
      run.Finish();           // every builtin has been called
      JsonText outcome(1);
      outcome.Open('{').Key("Returned").Scalar(status.ok()).Key("Aborted").Scalar(run.aborted());
      if (!status.ok()) DescribeError(status, outcome.Key("Error"));
      if (const auto& unfit = run.unfit_answer()) {
        outcome.Key("UnfitAnswer").Open('{').Key("Index").Scalar(unfit->index).Key("Answer").String(unfit->answer);
        outcome.Key("Method").String(unfit->method).Key("Prompt").String(unfit->prompt);
        outcome.Key("Expected").String(unfit->expected).Close();
      }
      if (host_abort) DescribeHostAbort(*host_abort, outcome);
      outcome.Key("AbortMethodsPending").Strings(*pending);
      if (fix.may_be_fixed()) outcome.Key("OutputMayBeFixed").Scalar(true);
      outcome.Close();
      document.End(outcome.text());
      if (document.failure()) result.unwritten = *document.failure();
    }
  } catch (const std::bad_alloc&) {
    result.unwritten = RunOutOfMemory{};
  }

  // How the run ended is told also when its output could not be written or
  // memory ran out, before the line that says so; where the JSON is cut
  // short, the rest of it is dropped.
  try {
    if (!result.unwritten) output.text("\n");
  } catch (const std::bad_alloc&) {
    result.unwritten = RunOutOfMemory{};
  }
  if (output.finish) {
    if (const auto failure = output.finish(); failure && !result.unwritten) result.unwritten = *failure;
  }
  try {
    if (signals) {
      if (const auto told = signals->Notice(method)) Tell(*told);
    }
  } catch (const std::bad_alloc&) {
    if (!result.unwritten) result.unwritten = RunOutOfMemory{};
  }
  for (const std::string& notice : notices) Tell(notice);
  in_progress.Tell();
  if (result.unwritten) std::visit([](const auto& why) { TellUnwritten(why); }, *result.unwritten);
  return result;
}

}  // namespace ddhost
