// Linked into ddhost_faults, a ddhost built for the tests that raises a
// fault of its own at a moment that a test chooses: when SIGWINCH comes
// (whose default action is to do nothing, so that ddhost itself never acts
// on it), it raises the fault that M4Q_RAISED_FAULT names, inside the
// process:
// - "stack overflow": a recursion without end, on the process's stack;
// - "abort": std::abort();
// - "error": a std::runtime_error from a noexcept function, which
//   std::terminate ends;
// - "out of memory": a std::bad_alloc from a noexcept function, which
//   std::terminate ends, as one from a destructor.
// Without M4Q_RAISED_FAULT it is ddhost.
#include <signal.h>

#include <climits>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string_view>

namespace {

const char* raised = nullptr;
volatile int deepest = INT_MAX;  // never reached: the stack ends first

[[gnu::noinline]] int Deeper(int depth) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  if (depth >= deepest) return frame[0];
  return Deeper(depth + 1) + frame[0];
}

[[noreturn, gnu::noinline]] void Throw(bool out_of_memory) {
  if (out_of_memory) throw std::bad_alloc();
  throw std::runtime_error("raised for the test");
}

[[gnu::noinline]] void ThrowFromNoexcept(bool out_of_memory) noexcept { Throw(out_of_memory); }

extern "C" void Raise(int) {
  const std::string_view fault = raised;
  if (fault == "stack overflow") Deeper(0);
  if (fault == "abort") std::abort();
  if (fault == "error") ThrowFromNoexcept(false);
  if (fault == "out of memory") ThrowFromNoexcept(true);
}

const bool set = [] {
  raised = std::getenv("M4Q_RAISED_FAULT");
  if (raised == nullptr) return false;
  struct sigaction raising {};
  raising.sa_handler = Raise;
  sigemptyset(&raising.sa_mask);
  return sigaction(SIGWINCH, &raising, nullptr) == 0;
}();

}  // namespace
