// The reason a constexpr row check gives for a row: a check throws its
// reason as text when a row is malformed, and a table of cases holds for
// each fault the reason its check must give.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace m4q::testing {

// The reason a check gives, or "passes".
inline std::string Reason(const std::function<bool()>& check) {
  try {
    return check() ? "passes" : "false";
  } catch (const char* reason) {
    return reason;
  }
}

struct Case {
  const char* fault;
  std::function<bool()> check;
  const char* reason;
};

inline void ExpectReasons(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(Reason(c.check), c.reason) << c.fault;
}

}  // namespace m4q::testing
