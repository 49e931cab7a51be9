// Which namespaces the trial's first process (tools/io/pid_namespace.h) may be
// cloned into, as a throwaway process finds them by unshare before any clone,
// so that no clone known to fail is tried (tools/io/pid_namespace.h tells why).
// It tries a PID and a mount namespace, and, where the user may not make them
// alone (EPERM), with a user namespace too; in that one, it takes the steps of
// capabilities that the body's process takes in the trial's user namespace
// (HoldNoMoreThan, tools/io/body_process.h), and where one is refused (as
// systemd's SystemCallFilter=~@privileged refuses capset), it tells none: the
// body's process would be refused there, and without one it takes no such step.
//
// It dies with the process that started it (PR_SET_PDEATHSIG: SIGKILL, or at
// once where that one had ended before the call), so that it never outlives the
// trial. Its answer is waited for kProbeLimit at most (on its pidfd,
// tools/io/pidfd_wait.h), also where it is stopped or held in the kernel: one
// that has not answered by then is killed, and none is told. It is reaped
// before this returns, so that the first process, which without a namespace
// takes every child it has for the body or what the body left, never meets it.
#pragma once

#include <chrono>

#include "tools/io/body_process.h"

namespace ddhost {

// How long the throwaway process is given to answer: it forks, tries the
// namespaces and ends in milliseconds, on a busy machine or under valgrind too.
inline constexpr std::chrono::milliseconds kProbeLimit{3000};

// In a process of one thread that holds every signal: the namespaces that
// it may clone into, as told above: CLONE_NEWPID with CLONE_NEWNS, or with
// CLONE_NEWUSER too, where the body's process can hold no more there than
// `allowed` (the supervisor's capabilities); none (0) where neither can be
// had, no process can be started to look, or it did not answer in time.
unsigned long NamespacesToHave(const Capabilities& allowed) noexcept;

}  // namespace ddhost
