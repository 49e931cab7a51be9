#include "tools/io/trial_group.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>

#include "tools/io/body_process.h"

namespace ddhost {

namespace {

void Ring(int doorbell, unsigned char byte) noexcept {
  // The doorbell does not block: where the supervisor has not read it for
  // long, a byte more changes nothing.
  while (::write(doorbell, &byte, 1) < 0 && errno == EINTR) {
  }
}

// The command that ends the relay, once it has told what came before it.
constexpr int kEndRelay = 0;

// The relay's work, every signal held: tells each that the terminal sent,
// until the first process asks it to end.
[[noreturn]] void Relay(pid_t first, int doorbell) noexcept {
  sigset_t every;
  sigfillset(&every);
  for (;;) {
    siginfo_t info{};
    const int signal = ::sigwaitinfo(&every, &info);
    if (signal > 0 && info.si_code == SI_KERNEL && IsTerminalSignal(signal)) {
      Ring(doorbell, static_cast<unsigned char>(signal));
    } else if (signal == GroupCommandSignal() && info.si_code == SI_QUEUE && info.si_pid == first &&
               info.si_value.sival_int == kEndRelay) {
      ::_exit(0);
    }
  }
}

}  // namespace

int GroupCommandSignal() noexcept { return SIGRTMIN + 1; }

bool IsJobStop(int signal) noexcept { return std::ranges::find(kJobStops, signal) != kJobStops.end(); }

bool IsTerminalSignal(int signal) noexcept {
  constexpr std::array<int, 3> kEnding{SIGINT, SIGQUIT, SIGHUP};
  return IsJobStop(signal) || std::ranges::find(kEnding, signal) != kEnding.end();
}

pid_t StartRelay(pid_t first, const TrialGroupLink& link) noexcept {
  const pid_t relay = ::fork();
  if (relay == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != first) ::_exit(0);
    JoinGroup(0, 0);
    const int kept[] = {link.doorbell};
    if (CloseAllBut(kept) != 0) ::_exit(0);
    Relay(first, link.doorbell);
  }
  if (relay < 0) return 0;
  JoinGroup(relay, 0);
  return relay;
}

void EndRelay(pid_t relay) noexcept {
  if (relay <= 0) return;
  // Signals come in order of their numbers, the command last: every one
  // that the terminal sent before is told. One that the library stopped
  // goes on first.
  ::kill(relay, SIGCONT);
  sigval value{};
  value.sival_int = kEndRelay;
  if (::sigqueue(relay, GroupCommandSignal(), value) != 0) ::kill(relay, SIGKILL);
  while (::waitpid(relay, nullptr, 0) < 0 && errno == EINTR) {
  }
}

pid_t JoinGroup(pid_t process, pid_t leader) noexcept {
  if (leader == 0 || ::setpgid(process, leader) != 0) ::setpgid(process, 0);
  return ::getpgid(process);
}

void ObeyCommand(int command, pid_t group, const TrialGroupLink& link) noexcept {
  switch (command) {
    case kStopGroup: ::kill(-group, SIGSTOP); break;
    case kContinueGroupInFront:
      // Every signal is held here, SIGTTOU among them: a group in the
      // background may give the terminal away.
      if (link.terminal >= 0) ::tcsetpgrp(link.terminal, group);
      ::kill(-group, SIGCONT);
      break;
    case kContinueGroup: ::kill(-group, SIGCONT); break;
    default: return;
  }
  Ring(link.doorbell, kCommandDone);
}

}  // namespace ddhost
