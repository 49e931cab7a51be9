// The method dispatcher, as method bodies see it. A body runs its pending
// abort methods by name through the dispatcher of the data model that runs
// it: the data model hands its dispatcher down for the length of the run,
// and the frame of every body running inside that run takes it from here.
// So the items depend on nothing above them.
#pragma once

#include "base/routines.h"

namespace m4q {

// Hands a method dispatcher to the method bodies that run on this thread for
// as long as the scope lives; the one handed down before comes back when it
// ends. The dispatcher runs the body of the method of that exact name, and
// runs nothing for a name it does not know.
class MethodDispatchScope {
 public:
  explicit MethodDispatchScope(MethodBodyRoutine dispatch) noexcept;
  ~MethodDispatchScope();
  MethodDispatchScope(const MethodDispatchScope&) = delete;
  MethodDispatchScope& operator=(const MethodDispatchScope&) = delete;

  // The dispatcher handed down to the body running now; null outside a run.
  static MethodBodyRoutine Current() noexcept;

 private:
  MethodBodyRoutine previous_;
};

}  // namespace m4q
