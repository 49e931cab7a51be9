// How long a process was stopped by job control, as it measures it itself:
// from just before it stops to just after it is continued. Stops add up; a
// stop still open counts up to the time asked about.
#pragma once

#include <chrono>

namespace ddhost {

class JobStops {
 public:
  using Clock = std::chrono::steady_clock;

  // A stop begins at `at`, where none is open.
  void Begin(Clock::time_point at) noexcept {
    if (!open_) since_ = at;
    open_ = true;
  }
  // The stop open ends at `at`; nothing where none is.
  void End(Clock::time_point at) noexcept {
    if (open_ && at > since_) ended_ += at - since_;
    open_ = false;
  }
  // The time of the stops that ended, and of the one open up to `now`.
  Clock::duration Total(Clock::time_point now) const noexcept {
    return ended_ + (open_ && now > since_ ? now - since_ : Clock::duration::zero());
  }

 private:
  Clock::duration ended_{};
  Clock::time_point since_{};
  bool open_ = false;
};

}  // namespace ddhost
