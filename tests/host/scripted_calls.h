// Fake reads and writes for the loop of host/transfer.h: each call is
// answered from a list, and past it fails, so that a loop that never ends
// ends there.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <vector>

namespace hart {

// What one call does: moves that many bytes (kAll: all it may), or fails
// with the errno (a negative number).
inline constexpr long kAll = 1 << 20;

// The answers of the calls in turn; past them, a call fails with `past`.
struct ScriptedCalls {
  std::vector<long> answers;
  int past;
  std::size_t made = 0;

  // The next call's result where it may move up to `room` bytes: how many
  // it moves, or -1 with errno set.
  ssize_t Next(std::size_t room) {
    const long answer = made < answers.size() ? answers[made] : -past;
    ++made;
    if (answer < 0) {
      errno = static_cast<int>(-answer);
      return -1;
    }
    return static_cast<ssize_t>(std::min(static_cast<std::size_t>(answer), room));
  }
};

}  // namespace hart
