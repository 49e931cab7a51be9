// The orders that a supervisor (tools/io/supervised_child.h) gives its
// trial's first process (tools/io/pid_namespace.h): to end the body and
// report, to stop the library's process group, to continue it. They go on a
// stream socket whose one end the supervisor alone holds, and the other the
// first process alone (the child that the supervisor forked holds it until
// it hands on, so that an order given meanwhile waits there for the first
// process): no process of the library's holds either end, nor can open one
// through /proc (a socket cannot be opened by its name there), so nothing
// that the library does gives an order or takes one for the supervisor's.
// The first process acknowledges a stop and a continue with a byte on its
// end, which is all that the supervisor reads there. The supervisor's end
// at its end (the supervisor ended) is an order to end.
#pragma once

#include <chrono>

#include "host/fd.h"

namespace ddhost {

enum class Order : char { kEnd = 'e', kStop = 's', kContinue = 'c' };

// The supervisor's side.
class TrialOrders {
 public:
  // Both ends; none (!made()) where the system gives no socket.
  TrialOrders() noexcept;
  TrialOrders(const TrialOrders&) = delete;
  TrialOrders& operator=(const TrialOrders&) = delete;

  bool made() const noexcept { return supervisor_ && first_; }
  // The supervisor's end, which no child may hold.
  int supervisor_end() const noexcept { return supervisor_.get(); }
  // The first process's end, handed to the child that the supervisor forks,
  // and closed here once it has it.
  int first_end() const noexcept { return first_.get(); }
  void CloseFirstEnd() noexcept { first_.reset(); }

  // Gives the order; a stop or a continue is waited for, until the first
  // process acknowledges it or kOrderLimit has passed: it obeys at once,
  // unless it is stopped, gone, or not yet made. An order that an earlier
  // one's late acknowledgement answers is not waited for again.
  void Give(Order order) noexcept;

  // How long an acknowledgement is waited for.
  static constexpr std::chrono::milliseconds kOrderLimit{500};

 private:
  hart::UniqueFd supervisor_;
  hart::UniqueFd first_;
  unsigned waited_ = 0;  // the orders that are acknowledged
  unsigned done_ = 0;    // the acknowledgements read
};

// The first process's side, on its end `fd`: the next order given, where
// one has come; kNoOrder where none has; kSupervisorGone where the
// supervisor's end has closed (and no order is left before it).
inline constexpr int kNoOrder = 0;
inline constexpr int kSupervisorGone = -1;
int TakeOrder(int fd) noexcept;

// The first process's acknowledgement of a stop or a continue.
void Acknowledge(int fd) noexcept;

// Whether the supervisor's end has closed (orders that came before it may
// still be there to take).
bool SupervisorGone(int fd) noexcept;

}  // namespace ddhost
