#include "tools/io/trial_orders.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "tools/io/deadline.h"

namespace ddhost {

namespace {

constexpr char kDone = 'k';

// Sends the byte; nothing where the other end is gone (no SIGPIPE) or full.
void SendByte(int fd, char byte) noexcept {
  while (::send(fd, &byte, 1, MSG_DONTWAIT | MSG_NOSIGNAL) < 0 && errno == EINTR) {
  }
}

}  // namespace

TrialOrders::TrialOrders() noexcept {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0) {
    supervisor_.reset(ends[0]);
    first_.reset(ends[1]);
  }
}

void TrialOrders::Give(Order order) noexcept {
  if (!supervisor_) return;
  SendByte(supervisor_.get(), static_cast<char>(order));
  if (order == Order::kEnd) return;
  ++waited_;
  const auto until = std::chrono::steady_clock::now() + kOrderLimit;
  while (done_ < waited_) {
    pollfd ready{supervisor_.get(), POLLIN, 0};
    if (::poll(&ready, 1, MillisecondsLeft(until)) <= 0) return;
    char bytes[16];
    const ssize_t n = ::recv(supervisor_.get(), bytes, sizeof bytes, MSG_DONTWAIT);
    if (n <= 0) {
      if (n == 0 || errno != EINTR) return;  // the first process is gone
      continue;
    }
    for (ssize_t i = 0; i < n; ++i) done_ += bytes[i] == kDone ? 1 : 0;
  }
}

int TakeOrder(int fd) noexcept {
  char order = 0;
  ssize_t n = 0;
  while ((n = ::recv(fd, &order, 1, MSG_DONTWAIT)) < 0 && errno == EINTR) {
  }
  if (n == 0 || (n < 0 && errno != EAGAIN)) return kSupervisorGone;
  return n == 1 ? order : kNoOrder;
}

void Acknowledge(int fd) noexcept { SendByte(fd, kDone); }

bool SupervisorGone(int fd) noexcept {
  pollfd gone{fd, POLLRDHUP, 0};
  return ::poll(&gone, 1, 0) != 0 && (gone.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

}  // namespace ddhost
