// The time left until a deadline, for the waits that take a bound in
// milliseconds (poll), so that every wait ends by its deadline.
#pragma once

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>

namespace ddhost {

// The milliseconds left until `deadline`, rounded up, so that a wait ends at
// the deadline, not before; 0 once it has passed.
inline int MillisecondsLeft(std::chrono::steady_clock::time_point deadline) noexcept {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<std::int64_t>(ms.count(), 0, INT32_MAX));
}

}  // namespace ddhost
