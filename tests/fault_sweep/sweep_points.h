// Which host calls a sweep makes fail. A request of up to kEveryCallUpTo
// calls has each of its calls fail in turn; a longer one has each of its
// first kEveryCallUpTo calls fail, then about kStridedCalls more spread
// evenly over the rest, and always the last one.
#pragma once

#include <cstddef>
#include <vector>

namespace m4q::testing {

inline constexpr std::size_t kEveryCallUpTo = 300;
inline constexpr std::size_t kStridedCalls = 200;

inline std::vector<std::size_t> SweepPoints(std::size_t calls) {
  std::vector<std::size_t> points;
  for (std::size_t k = 1; k <= calls && k <= kEveryCallUpTo; ++k) points.push_back(k);
  if (calls <= kEveryCallUpTo) return points;
  const std::size_t rest = calls - kEveryCallUpTo;
  const std::size_t stride = (rest + kStridedCalls - 1) / kStridedCalls;
  for (std::size_t k = kEveryCallUpTo + stride; k < calls; k += stride) points.push_back(k);
  points.push_back(calls);
  return points;
}

}  // namespace m4q::testing
