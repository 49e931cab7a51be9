// What ddhost run, as the host, does when a method body ends with an error
// while abort methods are pending: what it does on the user's Abort. The run
// is aborted and the pending abort methods run, in order, with InAbort set,
// so that a current fixed before the failure is returned. And the lines
// that tell the user how a run ended where it failed or left the output
// possibly fixed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/dd_data_model_interface.h"
#include "host/memory/scripted_context.h"
#include "tools/describe.h"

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
void DescribeHostAbort(const HostAbort& done, Json& outcome);

// The line that tells the user what the host did after `method` ended with
// the error `body`: the abort methods it ran, and the one that could not
// run. Where the body ran out of memory, the line says so.
std::string HostAbortNotice(const std::string& method, const hart::Status& body, const HostAbort& done);

// The line that tells the user that `method` ended with the error `body`
// while no abort method was pending.
std::string BodyErrorNotice(const std::string& method, const hart::Status& body);

// The line that tells the user that the run of `method` ended with the
// device's output possibly fixed, and at what current where the host knows.
std::string OutputMayBeFixedNotice(const std::string& method, const hart::OutputFix& fix);

}  // namespace ddhost
