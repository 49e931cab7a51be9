// The signals of a program that a test starts as a shell starts it.
#pragma once

#include <signal.h>

namespace m4q::testing {

// In a forked child before its exec: every signal at its default action and
// let through, whatever the test did with them. Only calls that are safe
// after a fork.
inline void TakeDefaultSignals() {
  struct sigaction by_default {};
  by_default.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &by_default, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace m4q::testing
