#include "base/method_dispatch.h"

namespace m4q {

namespace {

thread_local MethodBodyRoutine current_dispatcher = nullptr;

}  // namespace

MethodDispatchScope::MethodDispatchScope(MethodBodyRoutine dispatch) noexcept : previous_(current_dispatcher) {
  current_dispatcher = dispatch;
}

MethodDispatchScope::~MethodDispatchScope() { current_dispatcher = previous_; }

MethodBodyRoutine MethodDispatchScope::Current() noexcept { return current_dispatcher; }

}  // namespace m4q
