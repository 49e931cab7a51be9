// System calls of tools_test that a test steps into: the program is linked
// with --wrap=open and --wrap=ppoll, so that every call of the product's
// code and of the tests comes through wrapped_calls.cpp, which makes the
// call itself unless a test has set one of these for a while.
#pragma once

#include <functional>

namespace m4q::testing {

// While set, an unnamed file (open with O_TMPFILE) is refused
// (EOPNOTSUPP), as on a filesystem that has none.
extern bool refuse_unnamed_files;

// Where a wait with ppoll stands: before the wait, and after a wait that
// found a descriptor ready (the signals are still held there).
enum class WaitStep { kBeforeWait, kFoundReady };

// While set, called at each WaitStep of every ppoll.
extern std::function<void(WaitStep)> wait_step;

}  // namespace m4q::testing
