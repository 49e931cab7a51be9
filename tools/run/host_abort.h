// What ddhost run, as the host, does when a method body ends with an error
// while abort methods are pending: what it does on the user's Abort. The run
// is aborted and the pending abort methods run, in order, with InAbort set,
// so that a current fixed before the failure is returned.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/dd_data_model_interface.h"
#include "host/memory/scripted_context.h"
#include "tools/json/error_object.h"
#include "tools/json/json_text.h"

namespace ddhost {

// The abort methods that ran, in order, and the one that could not run,
// with why.
struct HostAbort {
  std::vector<std::string> ran;
  std::optional<std::string> not_run;
  std::optional<hart::Status> error;
};

// After the body of the run ended with `body`: when that is an error and
// abort methods are pending, aborts the run and runs each pending abort
// method, in order, with InAbort set, until one cannot run (it is not
// registered, or it ends with an error itself, out of memory among them).
// Nothing, and nothing run, when the body returned or no abort method is
// pending.
std::optional<HostAbort> AbortAfterError(const hart::Status& body, hart::IDDDataModel& description,
                                         hart::ScriptedRun& run);

// Adds to a run's outcome the abort methods that the host ran
// (AbortMethodsRunByHost) and the one that could not run, with its error
// (AbortMethodNotRun).
void DescribeHostAbort(const HostAbort& done, JsonText& outcome);

}  // namespace ddhost
