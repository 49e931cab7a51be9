// The lines that tell the user how a method run ended where it failed, what
// the host did on its own after it, and where it left the output possibly
// fixed.
#pragma once

#include <string>

#include "host/com.h"
#include "host/memory/fixed_current.h"
#include "tools/host_abort.h"

namespace ddhost {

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
