/*
 * Carries one-byte orders to the first process and one-byte words back, over a socket pair or else
 * two pipes. The constructor makes both sides' ends at once. Give() sends an order and, for a stop
 * or a continue, polls and calls Hear(), which updates the counts that end the wait. The ends made
 * here do not block, so waiting is left to poll.
 */
#include "tools/io/trial_orders.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "tools/io/deadline.h"

namespace ddhost {

namespace {

// Sends the byte without a wait; nothing where the other end is gone (no
// SIGPIPE: a socket's send is told so, a pipe's read end is kept) or full.
void SendByte(int fd, char byte) noexcept {
  ssize_t sent = 0;
  while ((sent = ::send(fd, &byte, 1, MSG_DONTWAIT | MSG_NOSIGNAL)) < 0 && errno == EINTR) {
  }
  // A pipe refuses send() with ENOTSOCK, so one function serves both kinds of end.
  if (sent < 0 && errno == ENOTSOCK) {
    while (::write(fd, &byte, 1) < 0 && errno == EINTR) {
    }
  }
}

// A pipe whose read end does not block, its ends owned by `read` and
// `write`; whether it was made.
bool MakePipe(hart::UniqueFd& read, hart::UniqueFd& write) noexcept {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  read.reset(ends[0]);
  write.reset(ends[1]);
  return true;
}

}  // namespace

TrialOrders::TrialOrders() noexcept {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) == 0) {
    give_.reset(ends[0]);
    first_orders_.reset(ends[1]);
    return;
  }
  if (!MakePipe(first_orders_, give_) || !MakePipe(acknowledged_, first_acknowledgements_)) {
    // made() needs first_orders_, so clearing it reports failure even where the first pipe has
    // already set give_.
    first_orders_.reset();
    return;
  }
  kept_ = hart::Opened(::fcntl(first_orders_.get(), F_DUPFD_CLOEXEC, 0));
  first_kept_ = hart::Opened(::fcntl(acknowledged_.get(), F_DUPFD_CLOEXEC, 0));
  if (!kept_ || !first_kept_) first_orders_.reset();
}

OrderEnds TrialOrders::first_ends() const noexcept {
  return {first_orders_.get(), first_acknowledgements_ ? first_acknowledgements_.get() : first_orders_.get()};
}

void TrialOrders::CloseFirstEnds() noexcept {
  first_orders_.reset();
  first_acknowledgements_.reset();
  first_kept_.reset();
}

void TrialOrders::Give(Order order) noexcept {
  if (!give_) return;
  SendByte(give_.get(), static_cast<char>(order));
  if (order == Order::kEnd || order == Order::kGo) return;
  ++waited_;
  const auto until = std::chrono::steady_clock::now() + kOrderLimit;
  // An order whose wait ran out stays owed: after an unanswered stop, waited_ is 1 and done_ 0; a
  // continue makes waited_ 2, so the stop's late kObeyed only brings done_ to 1 and the wait goes
  // on.
  while (done_ < waited_ && told_fd() >= 0) {
    pollfd ready{told_fd(), POLLIN, 0};
    if (::poll(&ready, 1, MillisecondsLeft(until)) <= 0) return;
    Hear();
  }
}

void TrialOrders::Hear() noexcept {
  char bytes[64];
  ssize_t n = 0;
  while (told_fd() >= 0 && ((n = ::read(told_fd(), bytes, sizeof bytes)) > 0 || (n < 0 && errno == EINTR))) {
    for (ssize_t i = 0; i < n; ++i) {
      done_ += bytes[i] == static_cast<char>(Told::kObeyed) ? 1 : 0;
      started_ = started_ || bytes[i] == static_cast<char>(Told::kStarted);
      reported_ = reported_ || bytes[i] == static_cast<char>(Told::kReported);
      if (bytes[i] == static_cast<char>(Told::kEnding)) ending_ = std::chrono::steady_clock::now();
    }
  }
  // EAGAIN only means that all was read; end of file or another error turns told_fd() to -1, which
  // also ends the loop in Give().
  closed_ = closed_ || n == 0 || (n < 0 && errno != EAGAIN);
}

bool TakeGo(int fd, int ms) noexcept {
  pollfd ready{fd, POLLIN, 0};
  // A hangup makes poll return 1 too, but TakeOrder then gives kSupervisorGone, which is not the
  // go.
  return ::poll(&ready, 1, ms) == 1 && TakeOrder(fd) == static_cast<char>(Order::kGo);
}

int TakeOrder(int fd) noexcept {
  char order = 0;
  ssize_t n = 0;
  while ((n = ::read(fd, &order, 1)) < 0 && errno == EINTR) {
  }
  if (n == 0 || (n < 0 && errno != EAGAIN)) return kSupervisorGone;
  return n == 1 ? order : kNoOrder;
}

void Tell(int fd, Told what) noexcept { SendByte(fd, static_cast<char>(what)); }

}  // namespace ddhost
