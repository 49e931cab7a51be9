// The checks that every row kind passes when it compiles: each rejects a
// malformed row for its own reason, and a row made right passes.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "tests/support/row_reasons.h"
#include "variables/device/arrays.h"
#include "variables/device/collections.h"
#include "variables/device/unit_relations.h"

namespace m4q {
namespace {

using testing::ExpectReasons;

// Each test builds small constant tables, wraps the device check for one row kind in a lambda and
// hands ExpectReasons a list of cases: a name, a closure that makes the row and checks it, and the
// text expected back. The closures put off the check until they are called. The first case of each
// list is a row that passes; the malformed ones stay close to it, so that the expected text can be
// put down to one change.
constexpr SourcePosition kPlace{"file", 10, 20};

TEST(RowChecks, AnArrayRowHasItsTextsAndEachIndexOnceWithOneKindOfTarget) {
  using device::ArrayElementRow;
  using device::ArrayRow;
  static constexpr ItemName<kinds::Var> kCode{"code"}, a{"a"}, b{"b"};
  // Shows both kinds of element: index 0 goes to the constant target a and has no place, index 1
  // goes through kCode and carries kPlace.
  static constexpr std::array<ArrayElementRow, 2> kRight{{{0, a, {}, {}, "", ""}, {1, {}, kCode, kPlace, "", ""}}};
  // The targets differ, a and b, so the repeated index 0 alone makes the row wrong.
  static constexpr std::array<ArrayElementRow, 2> kTwice{{{0, a, {}, {}, "", ""}, {0, b, {}, {}, "", ""}}};
  static constexpr std::array<ArrayElementRow, 1> kBoth{{{0, a, kCode, kPlace, "", ""}}};
  // This row and the next break one rule from its two sides, so both expect the same text.
  static constexpr std::array<ArrayElementRow, 1> kUnplaced{{{0, {}, kCode, {}, "", ""}}};
  static constexpr std::array<ArrayElementRow, 1> kPlacedConstant{{{0, a, {}, kPlace, "", ""}}};
  // The closure copies the span, not the elements, so the arrays must outlive the call; being
  // static, they do.
  const auto check = [](std::span<const ArrayElementRow> elements, std::string_view label = "L") {
    return [=] { return device::CheckArrayRow(ArrayRow{.label = label, .help = "H", .elements = elements}); };
  };
  ExpectReasons({
      {"made right", check(kRight), "passes"},
      {"no label", check(kRight, ""), "array row: a text missing"},
      {"no element", check({}), "array row: no element"},
      {"an index twice", check(kTwice), "array row: an index used twice"},
      {"target and code variable", check(kBoth),
       "array row: an element needs its target or its code variable, not both"},
      {"mapped without place", check(kUnplaced),
       "array row: a report place on a constant element, or none on a mapped one"},
      {"constant with place", check(kPlacedConstant),
       "array row: a report place on a constant element, or none on a mapped one"},
  });
}

TEST(RowChecks, ACollectionAndAUnitRelationNameEachPartOnce) {
  // Serves only as the type argument that ties member names, member rows and the collection row
  // together, so it needs no fields.
  struct Members {};
  using MemberRow = device::MemberRow<Members>;
  using Name = ItemName<kinds::Var>;
  static constexpr Name a{"a"}, b{"b"}, u{"u"}, x{"x"}, y{"y"};
  static constexpr MemberName<Members> A{"A"}, B{"B"};
  static constexpr std::array<MemberRow, 2> kMembers{{{A, a, "", ""}, {B, b, "", ""}}};
  // Member A goes to a and then to b: different targets do not excuse a repeated member name.
  static constexpr std::array<MemberRow, 2> kTwice{{{A, a, "", ""}, {A, b, "", ""}}};
  static constexpr std::array<MemberRow, 1> kNoTarget{{{A, {}, "", ""}}};
  static constexpr std::array<Name, 2> kDependents{x, y};
  static constexpr std::array<Name, 2> kDependentTwice{x, x};
  // Wrong only because the relation closure below always passes u as the unit.
  static constexpr std::array<Name, 1> kUnitItself{u};
  const auto collection = [](std::span<const MemberRow> members) {
    return [=] { return device::CheckCollectionRow(device::CollectionRow<Members>{"L", "H", members}); };
  };
  // Captures just the dependents; u is static and needs no capture.
  const auto relation = [](std::span<const Name> dependents) {
    return [=] { return device::CheckUnitRelationRow({u, dependents}); };
  };
  ExpectReasons({
      {"collection made right", collection(kMembers), "passes"},
      {"no member", collection({}), "collection row: no member"},
      {"a member name twice", collection(kTwice), "collection row: a member name used twice"},
      {"a member without target", collection(kNoTarget), "collection row: a member without name or target"},
      {"relation made right", relation(kDependents), "passes"},
      {"no dependent", relation({}), "unit relation row: no dependent"},
      {"a dependent twice", relation(kDependentTwice), "unit relation row: a dependent named twice"},
      {"the unit as its own dependent", relation(kUnitItself),
       "unit relation row: a dependent without name, or the unit itself"},
  });
}

}  // namespace
}  // namespace m4q
