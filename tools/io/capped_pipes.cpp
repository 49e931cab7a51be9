/*
 * Polls a child's pipes together with a few extra descriptors and drains whichever pipes are
 * ready, one read of each per call, so a caller has to call repeatedly to follow the child's
 * output.
 */
#include "tools/io/capped_pipes.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace ddhost {

CappedPipes::CappedPipes(std::array<hart::UniqueFd, kChildPipes> ends) : ends_(std::move(ends)) {
  for (std::string& text : texts_) text.reserve(kKeptOfEachPipe);
}

bool CappedPipes::WaitAndRead(int ms, std::array<int, kAlsoWaited> also) noexcept {
  std::array<pollfd, kChildPipes + kAlsoWaited> wait{};
  for (std::size_t i = 0; i < kChildPipes; ++i) wait[i] = {ends_[i].get(), POLLIN, 0};
  for (std::size_t i = 0; i < also.size(); ++i) wait[kChildPipes + i] = {also[i], POLLIN, 0};
  if (::poll(wait.data(), wait.size(), ms) <= 0) return false;
  bool read = false;
  char buffer[4096];
  for (std::size_t i = 0; i < kChildPipes; ++i) {
    // Hang-up and error events count too, so that the read below can find the end of a pipe.
    if (wait[i].revents == 0) continue;
    const ssize_t n = ::read(ends_[i].get(), buffer, sizeof buffer);
    if (n > 0) {
      read = true;
      std::string& text = texts_[i];
      // With 4000 bytes kept, a read of 300 adds only 96. A full text adds none, yet reading goes
      // on so that the child does not block on a full pipe.
      text.append(buffer, std::min(static_cast<std::size_t>(n), kKeptOfEachPipe - text.size()));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      ends_[i].reset();  // at its end: poll passes over it
    }
  }
  return read;
}

}  // namespace ddhost
