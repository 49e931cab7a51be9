/*
 * Aborts a run whose body failed, runs its pending abort methods until one fails, and adds the
 * result to the outcome's JSON.
 */
#include "tools/run/host_abort.h"

namespace ddhost {

std::optional<HostAbort> AbortAfterError(const hart::Status& body, hart::IDDDataModel& description,
                                         hart::ScriptedRun& run) {
  if (body.ok() || run.abort_list().empty()) return std::nullopt;
  HostAbort done;
  run.Abort();
  for (const std::string& name : run.abort_list()) {
    const hart::Status status = run.Execute(description, name, true);
    if (!status.ok()) {
      // Set together with error, which DescribeHostAbort reads wherever not_run has a value. The
      // methods after this one are neither run nor named here.
      done.not_run = name;
      done.error = status;
      break;
    }
    done.ran.push_back(name);
  }
  return done;
}

void DescribeHostAbort(const HostAbort& done, JsonText& outcome) {
  outcome.Key("AbortMethodsRunByHost").Strings(done.ran);
  if (done.not_run) {
    outcome.Key("AbortMethodNotRun").Open('{').Key("Method").String(*done.not_run).Key("Error");
    DescribeError(*done.error, outcome);
    outcome.Close();
  }
}

}  // namespace ddhost
