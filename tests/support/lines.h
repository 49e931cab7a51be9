// Expected sequences written piece by piece, each piece a helper that names
// a step of the run or request: Join({Start(m), {"SendCommand 41"}, End(m)}).
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace m4q::testing {

// Lines of a transcript or a journal, in order.
using Lines = std::vector<std::string>;

template <class T>
std::vector<T> Join(std::initializer_list<std::vector<T>> parts) {
  std::vector<T> out;
  for (const std::vector<T>& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Lines pieces, where a piece may be written in braces in place.
inline Lines Join(std::initializer_list<Lines> parts) { return Join<std::string>(parts); }

}  // namespace m4q::testing
