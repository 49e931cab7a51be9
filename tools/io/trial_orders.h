// The orders that a supervisor (tools/io/supervised_child.h) gives its
// trial's first process (tools/io/pid_namespace.h): to end the body and
// report, to stop the library's process group, to continue it. They go on a
// stream socket whose one end the supervisor alone holds, and the other the
// first process alone (the child that the supervisor forked holds it until it
// hands on, so that an order given meanwhile waits there). A socket cannot be
// opened by its name through /proc, and neither process may be dumped while
// the trial runs, so a process of the library's without CAP_SYS_PTRACE can
// neither copy an end nor give an order. Where the system gives no socket (a
// sandbox that refuses AF_UNIX), they go on two pipes, which a process of the
// library's that may open the first process's descriptors through /proc
// (root) can reach. The first process tells the supervisor, a byte each, that
// it obeyed a stop or a continue, that the body's process starts, that it
// ends a process that the body left, and that its report is written. The
// supervisor's end at its end is an order to end; but that the supervisor
// ended, the first process learns from the supervisor itself, as a copy of
// an end may be kept open.
#pragma once

#include <array>
#include <chrono>

#include "host/fd.h"

namespace ddhost {

// kGo: the supervisor may no longer be dumped (tools/io/supervised_child.h),
// given once, before any other.
enum class Order : char { kGo = 'g', kEnd = 'e', kStop = 's', kContinue = 'c' };

// The first process's ends: where it takes orders, and where it
// acknowledges them (the same socket, or two pipes).
struct OrderEnds {
  int orders;
  int acknowledgements;
};

// The supervisor's side.
class TrialOrders {
 public:
  // A socket pair; where the system gives none, two pipes; none
  // (!made()) where it gives neither.
  TrialOrders() noexcept;
  TrialOrders(const TrialOrders&) = delete;
  TrialOrders& operator=(const TrialOrders&) = delete;

  bool made() const noexcept { return give_ && first_orders_; }
  // The supervisor's ends, which no child may hold (-1: none).
  std::array<int, 2> supervisor_ends() const noexcept { return {give_.get(), acknowledged_.get()}; }
  // The first process's, handed to the child that the supervisor forks, and
  // closed here once it has them.
  OrderEnds first_ends() const noexcept;
  void CloseFirstEnds() noexcept;

  // Gives the order; a stop or a continue is waited for, until the first
  // process tells that it obeyed or kOrderLimit has passed: it obeys at
  // once, unless it is stopped, gone, or not yet made. An order that an
  // earlier one's late word answers is not waited for again.
  void Give(Order order) noexcept;

  // Ready while the first process has told something that is not read; -1
  // once its end has closed.
  int told_fd() const noexcept { return closed_ ? -1 : acknowledged_ ? acknowledged_.get() : give_.get(); }
  // Reads what it told, without a wait.
  void Hear() noexcept;
  bool started() const noexcept { return started_; }
  bool reported() const noexcept { return reported_; }
  // When it last told that it ended a process that the body left.
  std::chrono::steady_clock::time_point ending() const noexcept { return ending_; }

  // How long an acknowledgement is waited for.
  static constexpr std::chrono::milliseconds kOrderLimit{500};

 private:
  hart::UniqueFd give_;  // the socket, or the write end of the orders' pipe
  // Of pipes: the read end of the acknowledgements' pipe; and the read end
  // of the orders', kept here, so that an order to a first process that
  // has gone fails by EPIPE, not by SIGPIPE.
  hart::UniqueFd acknowledged_;
  hart::UniqueFd kept_;
  hart::UniqueFd first_orders_;  // the first process's socket, or the orders' read end
  // Of pipes: the write end of the acknowledgements', and its read end,
  // which the first process keeps for the same reason.
  hart::UniqueFd first_acknowledgements_;
  hart::UniqueFd first_kept_;
  unsigned waited_ = 0;  // the orders that are waited for
  unsigned done_ = 0;    // those told obeyed
  bool started_ = false;
  bool reported_ = false;
  std::chrono::steady_clock::time_point ending_{};
  bool closed_ = false;
};

// The child's side, before it becomes the first process: whether the go
// came first on its end `fd`, within `ms`.
bool TakeGo(int fd, int ms) noexcept;

// The first process's side, on its end `fd`: the next order given, where
// one has come; kNoOrder where none has; kSupervisorGone where the
// supervisor's end has closed (and no order is left before it).
inline constexpr int kNoOrder = 0;
inline constexpr int kSupervisorGone = -1;
int TakeOrder(int fd) noexcept;

// What the first process tells the supervisor, on its end `fd`.
enum class Told : char { kObeyed = 'k', kStarted = 'b', kEnding = 'p', kReported = 'r' };
void Tell(int fd, Told what) noexcept;

}  // namespace ddhost
