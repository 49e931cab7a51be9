// The lines that tell the user how a method run ended where it failed, what
// the host did on its own after it, and where it left the output possibly
// fixed.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "host/com.h"
#include "host/memory/fixed_current.h"
#include "tools/run/host_abort.h"

namespace ddhost {

// The line that tells the user what the host did after `method` ended with
// the error `body`: the abort methods it ran, and the one that could not
// run. Where the body ran out of memory, the line says so.
std::string HostAbortNotice(const std::string& method, const hart::Status& body, const HostAbort& done);

// The line that tells the user that `method` ended with the error `body`
// while no abort method was pending.
std::string BodyErrorNotice(const std::string& method, const hart::Status& body);

// Tells on standard error, "ddhost: " before it, the line that the run of
// `method` ended with the device's output possibly fixed, and why
// (host/memory/fixed_current.h): at what current a command 40 fixed it and
// how the device answered that command (where the current is not known,
// the one cause that the host found), the device's own status bit and the
// command whose reply had it, the current that the reply to an accepted
// leave gave, or a leave that the device did not confirm. It takes no
// memory, as the out-of-memory line is told: where memory ran out at the end
// of a run, the user still learns that the output may be fixed. The
// method's name is written printable (host/printable.h).
void TellOutputMayBeFixed(std::string_view method, const hart::OutputFix& fix) noexcept;

// Writes that line as TellOutputMayBeFixed does, in one write (FixedLine),
// but with nothing before it (standard error's stream is not flushed): safe
// in a signal handler. Told on the fault `fault` (a fault's handler), it
// waits no longer than a stalled reader is waited for (Patience::kBounded),
// and a current that memory left unread is told as unread by memory or by
// that fault.
void WriteOutputMayBeFixed(std::string_view method, const hart::OutputFix& fix, int fault = 0) noexcept;

}  // namespace ddhost
