// What the process that runs a supervised child's body
// (tools/io/supervised_child.h) holds: what the same code holds in the
// supervisor itself, no more, and no terminal. It runs in the session of the
// trial's first process, which has none (tools/io/pid_namespace.h), as in
// bubblewrap's --new-session (open("/dev/tty") fails with ENXIO; no terminal
// signals or stops its group); its standard input is /dev/null. With no exec
// between supervisor and body, the body's process would inherit every
// descriptor of the supervisor, close-on-exec or not, and, in a user namespace
// that the trial made, every capability there. It closes every descriptor but
// 0, 1, 2 and those handed to the body, as systemd's fork does before a child's
// own code, and holds no capability that the supervisor lacked. Without a user
// namespace made for it, it holds the supervisor's capabilities as fork handed
// them on and takes no step of capabilities, none of which a filter of system
// calls can then refuse (systemd's SystemCallFilter=~@privileged refuses
// capset). In one, it drops them, as bubblewrap does before its program: where
// the supervisor's sets or its own cannot be read (a filter refuses capget), it
// holds none of the three; an inheritable capability that the supervisor holds
// outside its bounding set, which the kernel lets no process take that starts
// without it (as the body's process does there), it holds only where it had it.
// The trial has a user namespace only where a throwaway process found these
// steps possible in one (tools/io/namespace_probe.h).
#pragma once

#include <cstdint>
#include <span>

namespace ddhost {

// The capabilities of a process: its effective, permitted and inheritable
// sets and its bounding set, a bit each, by the capability's number, and
// whether the system told the three sets, which are none where it did not.
struct Capabilities {
  std::uint64_t effective = 0;
  std::uint64_t permitted = 0;
  std::uint64_t inheritable = 0;
  std::uint64_t bounding = 0;
  bool sets_read = false;
};

// This process's; none where the system does not tell them.
Capabilities CapabilitiesOfThisProcess() noexcept;

// What the body's process is to hold.
struct BodyHoldings {
  Capabilities capabilities;      // the supervisor's
  std::span<const int> handed{};  // the descriptors that the body is handed, besides 0, 1 and 2
};

// In a process made in a user namespace of its own, or that made one (unshare),
// and so holds every capability there: holds no more than `allowed`: drops from
// the bounding set those that it lacks, clears the ambient set, and takes its
// three sets, the inheritable within this process's own and the bounding set
// that is left, or none where its sets or this process's were not read. 0, or
// the errno of the step that failed. Takes no memory.
int HoldNoMoreThan(const Capabilities& allowed) noexcept;

// Closes every descriptor from 3 up but the `handed`: 0, or the errno of the
// listing that failed. Takes no memory.
int CloseAllBut(std::span<const int> handed) noexcept;

// In the body's process, before the body's code: takes /dev/null for its
// standard input, closes every descriptor but 0, 1, 2 and `holdings.handed`;
// then, in a user namespace made for it (`own_user_namespace`), holds no more
// capabilities than `holdings.capabilities` (HoldNoMoreThan); elsewhere it
// keeps the supervisor's, as fork handed them on, with no step of capabilities.
// 0, or the errno of the step that failed, where the body must not run. Takes
// no memory.
int HoldOnly(const BodyHoldings& holdings, bool own_user_namespace) noexcept;

}  // namespace ddhost
