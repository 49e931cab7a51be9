#include "tools/signals.h"

#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>

namespace ddhost {
namespace {

// The first of the run's signals that came; 0 while none has.
volatile std::sig_atomic_t caught_signal = 0;

extern "C" void Catch(int signal) {
  if (caught_signal == 0) caught_signal = signal;
}

sigset_t RunSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kRunSignals) sigaddset(&set, signal);
  return set;
}

// Waits until standard input can be read; false once a signal came. The
// signals are held while the flag is looked at and let in only while
// ppoll waits, so that one that comes in between still ends the wait.
bool WaitForInput() {
  const sigset_t held = RunSignalSet();
  sigset_t outside;
  pthread_sigmask(SIG_BLOCK, &held, &outside);
  int ready = 0;
  while (caught_signal == 0 && ready == 0) {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    ready = ::ppoll(&in, 1, nullptr, &outside);
    if (ready < 0 && errno == EINTR) ready = 0;
  }
  pthread_sigmask(SIG_SETMASK, &outside, nullptr);
  return caught_signal == 0;
}

}  // namespace

void IgnoreBrokenPipe() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

RunSignals::RunSignals(bool terminal) : terminal_(terminal) {
  // The one wait that a signal must end is ppoll's, which a signal ends
  // whatever the flags; any other call that it interrupts is restarted, so
  // that a write that waits (to a full pipe, a terminal on hold) does not
  // fail for it, and standard error does not go bad before the last line.
  struct sigaction catching {};
  catching.sa_handler = Catch;
  catching.sa_flags = SA_RESTART;
  catching.sa_mask = RunSignalSet();
  for (std::size_t i = 0; i < kRunSignals.size(); ++i) {
    sigaction(kRunSignals[i], nullptr, &previous_[i]);
    // A signal ignored when ddhost started (nohup, a background job) stays ignored.
    if (previous_[i].sa_handler != SIG_IGN) sigaction(kRunSignals[i], &catching, nullptr);
  }
  if (terminal_) previous_input_ = std::cin.rdbuf(&input_);
}

RunSignals::~RunSignals() {
  if (terminal_) std::cin.rdbuf(previous_input_);
  // Once one came, ddhost ends by it: until then, later ones still change nothing.
  if (caught_signal != 0) return;
  for (std::size_t i = 0; i < kRunSignals.size(); ++i) sigaction(kRunSignals[i], &previous_[i], nullptr);
}

bool RunSignals::Requested() {
  if (caught_signal == 0) return false;
  noticed_ = true;
  return true;
}

std::optional<std::string> RunSignals::Notice(const std::string& method) const {
  const int signal = caught_signal;
  if (signal == 0) return std::nullopt;
  const std::string name = std::string("SIG") + ::sigabbrev_np(signal);
  if (noticed_) return "the run of " + method + " was aborted by " + name + ", as by the user's Abort";
  return name + " came when " + method + " had no prompt or abort check left: the run went to its end";
}

RunSignals::Input::int_type RunSignals::Input::underflow() {
  while (WaitForInput()) {
    // Input is there: the read does not wait (and a signal would still end it).
    const ssize_t n = ::read(STDIN_FILENO, buffer_, sizeof buffer_);
    if (n > 0) {
      setg(buffer_, buffer_, buffer_ + n);
      return traits_type::to_int_type(*gptr());
    }
    if (n == 0 || (errno != EINTR && errno != EAGAIN)) break;
  }
  return traits_type::eof();
}

void EndByCaughtSignal() {
  const int signal = caught_signal;
  if (signal == 0) return;
  if (signal == SIGQUIT) {  // its default action would leave a core file of a process that did nothing wrong
    rlimit core{};
    ::getrlimit(RLIMIT_CORE, &core);
    core.rlim_cur = 0;
    ::setrlimit(RLIMIT_CORE, &core);
  }
  struct sigaction by_default {};
  by_default.sa_handler = SIG_DFL;
  sigemptyset(&by_default.sa_mask);
  sigaction(signal, &by_default, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  std::raise(signal);
}

}  // namespace ddhost
