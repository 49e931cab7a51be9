// The checks that every reference policy passes when it compiles: each
// rejects a malformed policy for its own reason, and one made right passes.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "base/member_resolver.h"
#include "tests/support/row_reasons.h"

namespace m4q {
namespace {

using testing::ExpectReasons;

// Each case builds its value inside a function, and ExpectReasons compares the outcome with the
// expected text, where "passes" stands for no complaint. Members that a case does not name keep
// their defaults, so a case shows just the combination it is about. Rules that tie two members
// together are tried from both sides, such as a text without a failing container and a failing
// container without its text.
TEST(RowChecks, AResolvePolicyKeepsItsReportsAndChecksTogether) {
  // The numbers sit right at the limits: 2 reports pass and 3 do not, and 32 is the first kind
  // past 31.
  ExpectReasons({
      {"made right", [] { return CheckPolicy({.missing_element_reports = 2}); }, "passes"},
      {"three reports", [] { return CheckPolicy({.missing_element_reports = 3}); },
       "resolve policy: a missing element reported more than twice"},
      {"failing at once without text", [] { return CheckPolicy({.missing_container = MissingContainer::FailsAtOnce}); },
       "resolve policy: a text without a failing container, or a failing container without its text"},
      {"a text without failing", [] { return CheckPolicy({.missing_container_text = "gone"}); },
       "resolve policy: a text without a failing container, or a failing container without its text"},
      {"kinds without report", [] { return CheckPolicy({.accepted = {hart::HartItemKind::Variable}}); },
       "resolve policy: kinds without their report, or a report without kinds"},
      {"report without kinds", [] { return CheckPolicy({.wrong_kind = "no"}); },
       "resolve policy: kinds without their report, or a report without kinds"},
      {"unchecked with reports", [] { return CheckPolicy({.checked = false, .missing_element_reports = 1}); },
       "resolve policy: checks or reports in an unchecked policy"},
      {"unchecked that fails at once",
       [] {
         // The failing container has its text here, so that pair is in order and only the missing
         // check is left to object to.
         return CheckPolicy(
             {.checked = false, .missing_container = MissingContainer::FailsAtOnce, .missing_container_text = "gone"});
       },
       "resolve policy: checks or reports in an unchecked policy"},
      {"a kind outside the set", [] { return KindSet{32}.any(); }, "kind set: a kind outside 0-31"},
  });
}

}  // namespace
}  // namespace m4q
