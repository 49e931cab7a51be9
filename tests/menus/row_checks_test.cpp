// The checks that every row kind passes when it compiles: each rejects a
// malformed row for its own reason, and a row made right passes.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "menus/menu_filler.h"
#include "tests/support/row_reasons.h"

namespace m4q {
namespace {

using testing::ExpectReasons;

// Each malformed table breaks one rule and is otherwise sound, so the reason reported can come
// from that rule alone.
TEST(RowChecks, AMenuTableHasEntriesAndPlacesOnlyOnPrimaryVariableMembers) {
  using namespace menus;
  // Pairs an entry that has no place with a primary-variable member at 1, 2, so the place rule is
  // seen to accept both forms.
  static constexpr std::array kRight{Submenu(ItemName<kinds::Menu>{"m"}),
                                     PrimaryVariable(members::measurement::DIGITAL_VALUE, kDisplayValue, 1, 2)};
  static constexpr std::array kUnplaced{PrimaryVariable(members::measurement::DIGITAL_VALUE, kDisplayValue, 0, 0)};
  // Fills the entry directly to give a plain variable the place 1, 2. It breaks the rule of
  // kUnplaced from the other side, hence the same reason.
  static constexpr std::array kPlacedVariable{MenuEntry{Refers::Variable, "v", kNoQualifier, 1, 2}};
  static constexpr std::array kUnknownQualifier{Variable(ItemName<kinds::Var>{"v"}, static_cast<Qualifiers>(4))};
  static constexpr std::array kNoName{Method({})};
  // The closure copies the span, not the entries; the tables are static, so they are still there
  // when it is called.
  const auto check = [](std::span<const MenuEntry> entries, std::string_view label = "L") {
    return [=] { return CheckMenuTable({label, entries}); };
  };
  ExpectReasons({
      {"made right", check(kRight), "passes"},
      {"no label", check(kRight, ""), "menu table: no label"},
      {"an empty entry list", check({}), "menu table: no entry"},
      {"a member without place", check(kUnplaced),
       "menu table: a primary-variable member without its place, or a place on another entry"},
      {"a variable with a place", check(kPlacedVariable),
       "menu table: a primary-variable member without its place, or a place on another entry"},
      {"an unknown qualifier", check(kUnknownQualifier), "menu table: an unknown qualifier"},
      {"an entry without name", check(kNoName), "menu table: an entry without name"},
  });
}

}  // namespace
}  // namespace m4q
