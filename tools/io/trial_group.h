// The process group of the library's process in a trial
// (tools/io/supervised_child.h): the group of its own that the body's
// process and all that it starts run in, so that nothing that they do to
// their group (kill(0, ...), SIGSTOP and SIGKILL among it) reaches the
// first process (tools/io/pid_namespace.h), the supervisor, or the
// processes around the supervisor (a shell, a script, `timeout`).
//
// The supervisor passes job control on to the group as a shell passes it to
// a job (tools/io/trial_job_control.h), through the first process, the one
// process that knows the group by its number: a command (GroupCommandSignal,
// its value the command) stops the group, or continues it, and, where the
// supervisor's group has its terminal in front, gives the terminal to it
// first, so that the library may set the terminal or read from it, as it
// may in the supervisor's own process. Each command is acknowledged with a
// byte (kCommandDone) on the doorbell, a pipe that the supervisor reads.
//
// At a terminal, the group is led by a relay: a small process of the first
// process's, which runs none of the library's code, holds every signal and
// tells the supervisor, on the doorbell, each signal that the terminal sent
// the group (Ctrl-C, Ctrl-\, Ctrl-Z, its stop of a background group that
// uses it, its hangup): the supervisor then acts as where the terminal had
// sent it the signal. A signal that a process of the library sends the
// group is the library's own, and is not told. Elsewhere the body's process
// leads the group.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <array>

namespace ddhost {

// What the first process is handed of the supervisor's: its controlling
// terminal (-1: none), whether the supervisor's group had it in front as
// the trial began (the body's process then takes it for its group before
// anything of the body runs), and the write end of the doorbell.
struct TrialGroupLink {
  int terminal = -1;
  bool in_front = false;
  int doorbell = -1;
};

// The commands, and the signal that carries them (SIGRTMIN+1, queued, so
// that they are obeyed in the order sent).
enum GroupCommand : int { kStopGroup = 1, kContinueGroup = 2, kContinueGroupInFront = 3 };
int GroupCommandSignal() noexcept;
inline constexpr unsigned char kCommandDone = 0;

// The stops of job control: a terminal's Ctrl-Z, and its stop of a
// background group that reads from it or sets it.
inline constexpr std::array<int, 3> kJobStops{SIGTSTP, SIGTTIN, SIGTTOU};
bool IsJobStop(int signal) noexcept;

// The signals that a terminal sends the group in front, and to a
// background group that uses it.
bool IsTerminalSignal(int signal) noexcept;

// In the first process (`first`, its own number), before the body's
// process starts, where there is a terminal: starts the relay, which leads
// a process group of its own, and dies with the first process. Its number,
// or 0 where it could not start.
pid_t StartRelay(pid_t first, const TrialGroupLink& link) noexcept;

// In the first process, once the body's process has ended: ends the relay
// (`relay`: 0 where there is none, or it was reaped), once it has told
// every signal that the terminal sent before, and reaps it.
void EndRelay(pid_t relay) noexcept;

// Puts `process` (0: the calling one) into the group of `leader` (0: a group
// of its own), or of its own where that group has gone; both the first
// process and the body's process call it, so that the group is made before
// either goes on. The group that it is in then.
pid_t JoinGroup(pid_t process, pid_t leader) noexcept;

// In the first process: obeys `command` for the group `group`, and
// acknowledges it on the doorbell.
void ObeyCommand(int command, pid_t group, const TrialGroupLink& link) noexcept;

}  // namespace ddhost
