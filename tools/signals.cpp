#include "tools/signals.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <utility>

#include "tools/output.h"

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
  for (const int signal : RunSignalNumbers()) sigaddset(&set, signal);
  return set;
}

// As `kill -l` names it: a real-time signal by its distance from the nearer
// bound, SIGRTMIN+n up to the middle, SIGRTMAX-n after it.
std::string SignalName(int signal) {
  if (signal < SIGRTMIN || signal > SIGRTMAX) return std::string("SIG") + ::sigabbrev_np(signal);
  if (signal == SIGRTMIN) return "SIGRTMIN";
  if (signal == SIGRTMAX) return "SIGRTMAX";
  if (signal - SIGRTMIN <= (SIGRTMAX - SIGRTMIN) / 2) return "SIGRTMIN+" + std::to_string(signal - SIGRTMIN);
  return "SIGRTMAX-" + std::to_string(SIGRTMAX - signal);
}

// The run's signals held from its making to its end, but for the waits of
// Wait: one that comes while the flag is looked at stays pending until the
// wait lets it in, and then ends that wait.
class Held {
 public:
  Held() {
    const sigset_t held = RunSignalSet();
    pthread_sigmask(SIG_BLOCK, &held, &outside_);
  }
  ~Held() { pthread_sigmask(SIG_SETMASK, &outside_, nullptr); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

  // ppoll with the signals let in: the number of ready descriptors, 0 when
  // the time ran out or a signal (or nothing) ended the wait.
  int Wait(pollfd& what, const timespec* limit) {
    const int ready = ::ppoll(&what, 1, limit, &outside_);
    return ready < 0 && errno == EINTR ? 0 : ready;
  }

 private:
  sigset_t outside_;
};

timespec Now() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return now;
}

// `limit` after `since`, less the time gone by: none left, or the time left.
std::optional<timespec> TimeLeft(const timespec& since, std::chrono::nanoseconds limit) {
  const timespec now = Now();
  const std::chrono::nanoseconds gone = std::chrono::seconds(now.tv_sec - since.tv_sec) +
                                        std::chrono::nanoseconds(now.tv_nsec - since.tv_nsec);
  const auto left = limit - gone;
  if (left <= std::chrono::nanoseconds::zero()) return std::nullopt;
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(left);
  return timespec{static_cast<time_t>(whole.count()), static_cast<long>((left - whole).count())};
}

}  // namespace

std::span<const int> RunSignalNumbers() {
  static const auto list = [] {
    std::array<int, NSIG> numbers{};
    std::size_t size = 0;
    for (const int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGXCPU, SIGALRM, SIGVTALRM, SIGPROF, SIGUSR1, SIGUSR2,
                             SIGIO, SIGPWR, SIGSTKFLT}) {
      numbers[size++] = signal;
    }
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) numbers[size++] = signal;
    return std::pair{numbers, size};
  }();
  return {list.first.data(), list.second};
}

void IgnoreWriteSignals() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

std::size_t ReadWhenReady(int fd, std::span<char> buffer, const std::function<void(InputStep)>& step) {
  while (true) {
    {
      Held held;
      int ready = 0;
      while (ready == 0) {
        if (caught_signal != 0) return 0;
        if (step) step(InputStep::kBeforeWait);
        pollfd in{fd, POLLIN, 0};
        ready = held.Wait(in, nullptr);
      }
      if (ready < 0) return 0;
    }
    if (step) step(InputStep::kBeforeRead);
    // Input was there, but the read does not wait for it: where another
    // reader took it meanwhile, the wait begins again, which a signal ends.
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR && errno != EAGAIN) return 0;
  }
}

RunSignals::RunSignals(bool terminal, std::function<void(InputStep)> input_step) : terminal_(terminal) {
  // The waits that a signal must end are ppoll's, which a signal ends
  // whatever the flags; any other call that it interrupts is restarted, so
  // that a write to standard error that waits (a full pipe, a terminal on
  // hold) does not fail for it, and standard error does not go bad before
  // the last line.
  struct sigaction catching {};
  catching.sa_handler = Catch;
  catching.sa_flags = SA_RESTART;
  catching.sa_mask = RunSignalSet();
  for (const int signal : RunSignalNumbers()) {
    sigaction(signal, nullptr, &previous_[signal]);
    // A signal ignored when ddhost started (nohup, a background job) stays ignored.
    if (previous_[signal].sa_handler != SIG_IGN) sigaction(signal, &catching, nullptr);
  }
  if (terminal_) previous_input_ = std::cin.rdbuf(&input_.emplace(std::move(input_step)));
}

RunSignals::~RunSignals() {
  if (terminal_) std::cin.rdbuf(previous_input_);
  // Once one came, ddhost ends by it: until then, later ones still change nothing.
  if (caught_signal != 0) return;
  for (const int signal : RunSignalNumbers()) sigaction(signal, &previous_[signal], nullptr);
}

bool RunSignals::Requested() {
  if (caught_signal == 0) return false;
  noticed_ = true;
  return true;
}

std::optional<std::string> RunSignals::Notice(const std::string& method) const {
  const int signal = caught_signal;
  if (signal == 0) return std::nullopt;
  const std::string name = SignalName(signal);
  if (noticed_) return "the run of " + method + " was aborted by " + name + ", as by the user's Abort";
  return name + " came when " + method + " had no prompt or abort check left: the run went to its end";
}

std::optional<std::string> RunSignals::WriteOut(std::string_view text) const {
  struct stat status {};
  if (::fstat(STDOUT_FILENO, &status) == 0 && (S_ISREG(status.st_mode) || S_ISBLK(status.st_mode))) {
    return WriteStandardOutput(text);  // a file takes what it can at once
  }
  std::optional<timespec> since;  // of the last byte the output took after a signal
  while (!text.empty()) {
    {
      Held held;
      int ready = 0;
      pollfd out{STDOUT_FILENO, POLLOUT, 0};
      while (ready == 0) {
        std::optional<timespec> left;
        if (caught_signal != 0) {
          if (!since) since = Now();
          left = TimeLeft(*since, kStalledReader);
          if (!left) {
            return "the reader took none of it for " + std::to_string(kStalledReader.count()) + " seconds after " +
                   SignalName(caught_signal) + ", so the rest is dropped";
          }
        }
        ready = held.Wait(out, left ? &*left : nullptr);
      }
      if (ready < 0) return std::strerror(errno);
    }
    // No more than PIPE_BUF: where the output said that it takes more, a
    // pipe takes that much without waiting. A write that fails (a reader
    // that has gone) says why.
    const ssize_t n = ::write(STDOUT_FILENO, text.data(), std::min<std::size_t>(text.size(), PIPE_BUF));
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) return std::strerror(errno);
    if (n == 0) return std::strerror(EIO);
    text.remove_prefix(static_cast<std::size_t>(n));
    if (since) since = Now();
  }
  return std::nullopt;
}

RunSignals::Input::Input(std::function<void(InputStep)> step)
    // A description of the terminal of its own, which does not block: the
    // shell's, shared with standard input, stays as it is.
    : step_(std::move(step)), fd_(::open("/proc/self/fd/0", O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)) {}

RunSignals::Input::~Input() {
  if (fd_ >= 0) ::close(fd_);
}

RunSignals::Input::int_type RunSignals::Input::underflow() {
  // Without a description of its own, standard input itself: its read may
  // wait where another reader took the line.
  const std::size_t n = ReadWhenReady(fd_ >= 0 ? fd_ : STDIN_FILENO, buffer_, step_);
  if (n == 0) return traits_type::eof();
  setg(buffer_, buffer_, buffer_ + n);
  return traits_type::to_int_type(*gptr());
}

void EndByCaughtSignal() {
  const int signal = caught_signal;
  if (signal == 0) return;
  // A core file of a process that did nothing wrong (SIGQUIT's and
  // SIGXCPU's default action) is left by no way: a core limit of 0 does
  // not stop a core pattern that pipes it to a program, a process that
  // cannot be dumped does.
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  rlimit core{};
  ::getrlimit(RLIMIT_CORE, &core);
  core.rlim_cur = 0;
  ::setrlimit(RLIMIT_CORE, &core);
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
