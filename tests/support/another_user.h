// Another user at work beside a test: a child process that becomes the
// user and takes one step (a rename, a swap) over and over, until the test
// lets it stop, or at most a bounded number of steps. As root.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "tests/support/child_work.h"

namespace m4q::testing {

// User 65534 ("nobody"), as whom the tests act as another user.
inline constexpr uid_t kNobody = 65534;

class AnotherUser {
 public:
  // Exit codes of the child, besides 0: it could not become the user, or a
  // step failed (kWorkThrew: a step threw).
  static constexpr int kNotBecome = 10;
  static constexpr int kStepFailed = 11;

  // Starts the child as `user`, taking `step` until Stop (false from the
  // step: it failed).
  AnotherUser(uid_t user, const std::function<bool(long step)>& step) {
    if (::pipe2(stop_, O_CLOEXEC) != 0) return;
    pid_ = ForkWork([&] {
      ::close(stop_[1]);
      if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0) return kNotBecome;
      ::fcntl(stop_[0], F_SETFL, O_NONBLOCK);
      for (long steps = 0; steps < 50'000'000; ++steps) {
        if (!step(steps)) return kStepFailed;
        char byte;
        if (steps % 64 == 0 && ::read(stop_[0], &byte, 1) == 0) return 0;
      }
      return 0;
    });
    ::close(stop_[0]);
  }
  AnotherUser(const AnotherUser&) = delete;
  AnotherUser& operator=(const AnotherUser&) = delete;
  ~AnotherUser() { Stop(); }

  // Lets the child stop, and how it ended: its exit code (0: it took its
  // steps until now), -1 where it did not start or was ended by a signal.
  int Stop() {
    if (pid_ <= 0) return -1;
    ::close(stop_[1]);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  int stop_[2] = {-1, -1};
  pid_t pid_ = -1;
};

}  // namespace m4q::testing
