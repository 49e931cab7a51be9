#include "tools/io/signals.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <utility>

namespace ddhost {
namespace {

// The first of the run's signals that came; 0 while none has.
volatile std::sig_atomic_t caught_signal = 0;

extern "C" void Catch(int signal) {
  if (caught_signal != 0) return;
  caught_signal = signal;
  // From now on a write to the terminal goes through, also from a
  // background job at a terminal with `stty tostop`, which SIGTTOU would
  // stop at each write, for good once the job has been sent SIGCONT: a
  // process that ignores SIGTTOU may write.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGTTOU, &ignore, nullptr);
}

// The signal of a tick (Ticks), and its handler, which is there only to
// end the call that the tick comes in.
constexpr int kTickSignal = SIGURG;
extern "C" void Tick(int) {}

static_assert(kTick < std::chrono::seconds{1});
constexpr timespec kTickSpan{0, std::chrono::nanoseconds(kTick).count()};

sigset_t RunSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : RunSignalNumbers()) sigaddset(&set, signal);
  return set;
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

int CaughtSignal() noexcept { return caught_signal; }

std::string SignalName(int signal) {
  if (signal < SIGRTMIN || signal > SIGRTMAX) {
    const char* abbreviation = ::sigabbrev_np(signal);
    return abbreviation != nullptr ? std::string("SIG") + abbreviation : "signal " + std::to_string(signal);
  }
  if (signal == SIGRTMIN) return "SIGRTMIN";
  if (signal == SIGRTMAX) return "SIGRTMAX";
  if (signal - SIGRTMIN <= (SIGRTMAX - SIGRTMIN) / 2) return "SIGRTMIN+" + std::to_string(signal - SIGRTMIN);
  return "SIGRTMAX-" + std::to_string(SIGRTMAX - signal);
}

HeldSignals::HeldSignals() noexcept {
  const sigset_t held = RunSignalSet();
  pthread_sigmask(SIG_BLOCK, &held, &outside_);
}

HeldSignals::~HeldSignals() { pthread_sigmask(SIG_SETMASK, &outside_, nullptr); }

int HeldSignals::Wait(pollfd& what, const timespec* limit) noexcept {
  const int ready = ::ppoll(&what, 1, limit, &outside_);
  return ready < 0 && errno == EINTR ? 0 : ready;
}

Ticks::Ticks() noexcept {
  const int kept = errno;
  struct sigaction ticking {};
  ticking.sa_handler = Tick;  // without SA_RESTART: the call that it comes in returns
  sigemptyset(&ticking.sa_mask);
  sigaction(kTickSignal, &ticking, &previous_);
  sigevent event{};
  event.sigev_notify = SIGEV_THREAD_ID;
  event.sigev_signo = kTickSignal;
  event._sigev_un._tid = ::gettid();  // sigev_notify_thread_id
  made_ = ::timer_create(CLOCK_MONOTONIC, &event, &timer_) == 0;
  const itimerspec every{kTickSpan, kTickSpan};
  if (made_) ::timer_settime(timer_, 0, &every, nullptr);
  sigset_t tick;
  sigemptyset(&tick);
  sigaddset(&tick, kTickSignal);
  pthread_sigmask(SIG_UNBLOCK, &tick, &outside_);
  errno = kept;
}

Ticks::~Ticks() {
  const int kept = errno;
  if (made_) ::timer_delete(timer_);
  // A tick still pending is dropped where the signal is ignored, before
  // its action is put back.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(kTickSignal, &ignore, nullptr);
  sigaction(kTickSignal, &previous_, nullptr);
  pthread_sigmask(SIG_SETMASK, &outside_, nullptr);
  errno = kept;
}

RunSignals::RunSignals() {
  // The waits that a signal must end are ppoll's, which a signal ends whatever
  // the flags; any other call that it interrupts is restarted, so that a write
  // to standard error that waits (a full pipe, a terminal on hold) does not
  // fail for it, and standard error does not go bad before the last line.
  struct sigaction catching {};
  catching.sa_handler = Catch;
  catching.sa_flags = SA_RESTART;
  catching.sa_mask = RunSignalSet();
  for (const int signal : RunSignalNumbers()) {
    sigaction(signal, nullptr, &previous_[signal]);
    // A signal ignored when ddhost started (nohup, a background job) stays ignored.
    if (previous_[signal].sa_handler != SIG_IGN) sigaction(signal, &catching, nullptr);
  }
}

RunSignals::~RunSignals() {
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

void EndByCaughtSignal() {
  if (caught_signal != 0) EndByDefaultAction(caught_signal);
}

void EndByDefaultAction(int signal) noexcept {
  LeaveNoCoreFile();
  // Let through also where it is held, as in a wait.
  LetThroughByDefault(signal);
  std::raise(signal);
}

void LeaveNoCoreFile() noexcept {
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  rlimit core{};
  ::getrlimit(RLIMIT_CORE, &core);
  core.rlim_cur = 0;
  ::setrlimit(RLIMIT_CORE, &core);
}

void ActByDefault(int signal) noexcept {
  struct sigaction by_default {};
  by_default.sa_handler = SIG_DFL;
  sigemptyset(&by_default.sa_mask);
  sigaction(signal, &by_default, nullptr);
}

void LetThroughByDefault(int signal) noexcept {
  ActByDefault(signal);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
}

}  // namespace ddhost
