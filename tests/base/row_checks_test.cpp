// The checks that every row kind and every reference policy passes when it
// compiles: each rejects a malformed row for its own reason, and a row made
// right passes.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "base/member_resolver.h"
#include "commands/engine/command_engine.h"
#include "menus/menu_filler.h"
#include "variables/device/arrays.h"
#include "variables/device/collections.h"
#include "variables/device/unit_relations.h"

namespace m4q {
namespace {

// The reason a check gives, or "passes".
std::string Reason(const std::function<bool()>& check) {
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

void ExpectReasons(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(Reason(c.check), c.reason) << c.fault;
}

constexpr SourcePosition kPlace{"file", 10, 20};

TEST(RowChecks, AResolvePolicyKeepsItsReportsAndChecksTogether) {
  ExpectReasons({
      {"made right", [] { return CheckPolicy({.missing_element_reports = 2}); }, "passes"},
      {"three reports", [] { return CheckPolicy({.missing_element_reports = 3}); },
       "resolve policy: a missing element reported more than twice"},
      {"failing at once without text",
       [] { return CheckPolicy({.missing_container = MissingContainer::FailsAtOnce}); },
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
         return CheckPolicy({.checked = false,
                             .missing_container = MissingContainer::FailsAtOnce,
                             .missing_container_text = "gone"});
       },
       "resolve policy: checks or reports in an unchecked policy"},
      {"a kind outside the set", [] { return KindSet{32}.any(); }, "kind set: a kind outside 0-31"},
  });
}

TEST(RowChecks, AnArrayRowHasItsTextsAndEachIndexOnceWithOneKindOfTarget) {
  using device::ArrayElementRow;
  using device::ArrayRow;
  static constexpr ItemName<kinds::Var> kCode{"code"}, a{"a"}, b{"b"};
  static constexpr std::array<ArrayElementRow, 2> kRight{{{0, a, {}, {}, "", ""}, {1, {}, kCode, kPlace, "", ""}}};
  static constexpr std::array<ArrayElementRow, 2> kTwice{{{0, a, {}, {}, "", ""}, {0, b, {}, {}, "", ""}}};
  static constexpr std::array<ArrayElementRow, 1> kBoth{{{0, a, kCode, kPlace, "", ""}}};
  static constexpr std::array<ArrayElementRow, 1> kUnplaced{{{0, {}, kCode, {}, "", ""}}};
  static constexpr std::array<ArrayElementRow, 1> kPlacedConstant{{{0, a, {}, kPlace, "", ""}}};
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
  struct Members {};
  using MemberRow = device::MemberRow<Members>;
  using Name = ItemName<kinds::Var>;
  static constexpr Name a{"a"}, b{"b"}, u{"u"}, x{"x"}, y{"y"};
  static constexpr MemberName<Members> A{"A"}, B{"B"};
  static constexpr std::array<MemberRow, 2> kMembers{{{A, a, "", ""}, {B, b, "", ""}}};
  static constexpr std::array<MemberRow, 2> kTwice{{{A, a, "", ""}, {A, b, "", ""}}};
  static constexpr std::array<MemberRow, 1> kNoTarget{{{A, {}, "", ""}}};
  static constexpr std::array<Name, 2> kDependents{x, y};
  static constexpr std::array<Name, 2> kDependentTwice{x, x};
  static constexpr std::array<Name, 1> kUnitItself{u};
  const auto collection = [](std::span<const MemberRow> members) {
    return [=] { return device::CheckCollectionRow(device::CollectionRow<Members>{"L", "H", members}); };
  };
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

TEST(RowChecks, AMenuTableHasEntriesAndPlacesOnlyOnPrimaryVariableMembers) {
  using namespace menus;
  static constexpr std::array kRight{Submenu(ItemName<kinds::Menu>{"m"}),
                                     PrimaryVariable(members::measurement::DIGITAL_VALUE, kDisplayValue, 1, 2)};
  static constexpr std::array kUnplaced{PrimaryVariable(members::measurement::DIGITAL_VALUE, kDisplayValue, 0, 0)};
  static constexpr std::array kPlacedVariable{MenuEntry{Refers::Variable, "v", kNoQualifier, 1, 2}};
  static constexpr std::array kUnknownQualifier{Variable(ItemName<kinds::Var>{"v"}, static_cast<Qualifiers>(4))};
  static constexpr std::array kNoName{Method({})};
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

TEST(RowChecks, ACommandKeepsItsOrdersAndPlacesEachCheckedFieldOnce) {
  using namespace commands;
  using members::measurement::DIGITAL_UNITS;
  using members::measurement::DIGITAL_VALUE;
  namespace type = hart::HartResponseCodeType;
  static constexpr std::array kReply{kResponseCode, kDeviceStatus, DynamicMember(1, DIGITAL_VALUE, 5, 6),
                                     DynamicMember(1, DIGITAL_UNITS, 5, 40)};
  static constexpr std::array kSamePlace{DynamicMember(1, DIGITAL_VALUE, 5, 6), DynamicMember(1, DIGITAL_UNITS, 5, 6)};
  static constexpr std::array kUnplaced{DynamicMember(1, DIGITAL_VALUE, 0, 0)};
  static constexpr std::array kFlaggedConstant{Const(1).Info()};
  static constexpr std::array kVariableOnly{Var(names::tag)};
  static constexpr std::array kCodes{ResponseCode{0, type::Success, "ok"}, ResponseCode{2, type::MiscError, "no"}};
  static constexpr std::array kCodesDown{ResponseCode{2, type::MiscError, "no"}, ResponseCode{0, type::Success, "ok"}};
  static constexpr std::array<Transaction, 1> kRight{{{0, {}, kReply}}};
  static constexpr std::array<Transaction, 2> kTransactionsDown{{{1, {}, kReply}, {0, {}, kReply}}};
  static constexpr std::array<Transaction, 1> kSame{{{0, {}, kSamePlace}}};
  static constexpr std::array<Transaction, 1> kUnplacedField{{{0, kUnplaced, {}}}};
  static constexpr std::array<Transaction, 1> kConstant{{{0, kFlaggedConstant, {}}}};
  static constexpr std::array<Transaction, 1> kVariables{{{0, kVariableOnly, {}}}};
  const auto check = [](std::int32_t number, std::span<const Transaction> transactions,
                        std::span<const ResponseCode> codes, std::string_view source) {
    return [=] { return CheckCommand({number, hart::HartOperation::Read, transactions, codes, source}); };
  };
  ExpectReasons({
      {"made right", check(1, kRight, kCodes, "src"), "passes"},
      {"a number past one byte", check(256, kRight, kCodes, "src"), "command: a number outside 0-255"},
      {"no transaction", check(1, {}, kCodes, "src"), "command: no transaction"},
      {"transactions out of order", check(1, kTransactionsDown, kCodes, "src"),
       "command: transactions not in the order of their numbers"},
      {"response codes out of order", check(1, kRight, kCodesDown, "src"),
       "command: response codes not ascending, or one twice"},
      {"two fields at one place", check(1, kSame, kCodes, "src"), "command: two fields at one place"},
      {"a checked field without place", check(1, kUnplacedField, kCodes, "src"),
       "command: a report place missing, or on an unchecked field"},
      {"a constant with a flag", check(1, kConstant, kCodes, {}), "command: a constant with a name, mask or flag"},
      {"checked fields without source", check(1, kRight, kCodes, {}),
       "command: a source file without checked fields, or none with"},
      {"a source without checked fields", check(1, kVariables, kCodes, "src"),
       "command: a source file without checked fields, or none with"},
  });
  EXPECT_EQ(Reason([] {
              return CheckCommand({1, 3, kRight, kCodes, "src"});
            }),
            "command: an unknown operation");
}

}  // namespace
}  // namespace m4q
