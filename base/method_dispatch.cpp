#include "base/method_dispatch.h"

namespace m4q {

namespace {

// The one state that the component keeps outside the host's objects: the
// server's dispatcher, kept here because the bodies below the server cannot
// name it. It is written once, as the component is loaded and before any of
// its code is called, and is the same for every thread. Nothing of the
// component is kept per thread: the system loader sets up a loaded
// library's thread-local data for each thread late, when it is first
// touched, where a damaged library fails long after its load.
constinit MethodBodyRoutine handed_down = nullptr;

}  // namespace

MethodBodyRoutine HandedDownDispatcher() noexcept { return handed_down; }

MethodDispatcherHandedDown::MethodDispatcherHandedDown(MethodBodyRoutine dispatch) noexcept { handed_down = dispatch; }

}  // namespace m4q
