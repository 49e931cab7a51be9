// The component runtime's error object: the description of a failure that a
// component gives with the failure result of an exported call, for a host
// that tells its user why. A result code alone says what kind of failure it
// was; the description is the line that the component's own check made.
#pragma once

#include <string>
#include <string_view>

#include "host/ref.h"

namespace hart {

// Sets the description of the failure that the component's call now ending
// returns; an empty one clears it, as a call that succeeds does. Each
// thread has its own, the last set on it, so that a call on one thread
// neither clears nor replaces the line of a call on another. Where there is
// no memory to hold it, it is cleared.
HART_API void SetErrorInfo(std::string_view description) noexcept;

// The calling thread's description set since it was last taken, and clears
// it; empty where none was set. A host takes it before an exported call, to
// drop one left over, and right after the call fails, on the thread that
// made the call.
HART_API std::string TakeErrorInfo();

}  // namespace hart
