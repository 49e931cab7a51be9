// Which namespaces the trial's first process (tools/io/pid_namespace.h) may
// be cloned into, as a throwaway process finds them by unshare before any
// clone is tried: under valgrind, a clone that fails leaves every signal
// blocked for good in the process that made it, so none is tried that is
// known to fail. It tries a PID namespace with a mount namespace, and,
// where the user may not make them alone (EPERM), with a user namespace
// too; in that one, it takes the steps of capabilities that the body's
// process takes in the trial's user namespace (HoldNoMoreThan,
// tools/io/body_process.h), and where one is refused (a filter that
// refuses capset, as systemd's SystemCallFilter=~@privileged does), it
// tells none: the body's process would be refused there, and without a
// user namespace it takes no such step.
#pragma once

#include "tools/io/body_process.h"

namespace ddhost {

// In a process of one thread that holds every signal: the namespaces that
// it may clone into, as told above: CLONE_NEWPID with CLONE_NEWNS, or with
// CLONE_NEWUSER too, where the body's process can hold no more there than
// `allowed` (the supervisor's capabilities); none (0) where neither can be
// had, or no process can be started to look.
unsigned long NamespacesToHave(const Capabilities& allowed) noexcept;

}  // namespace ddhost
