// The numbers of the host's code sets. The host and the description agree
// on these numbers, not on the names: each set must hold exactly these
// names under exactly these numbers.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "host/hart_types.h"

namespace hart {
namespace {

// One row of the table below, written out by hand so that it does not follow a change in the
// host's header. The name is only a view, which suits the string literals used here.
struct Expected {
  std::string_view name;
  std::int32_t code;
};

// Pairs a set's own table with the rows it must equal. The span refers to the host's table without
// copying it, while the expected rows are owned.
struct Set {
  const char* set;
  std::span<const CodeName> names;
  std::vector<Expected> expected;
};

// Joins name and number, as in "UnitRelation 6", so that one comparison covers both and a failure
// prints both.
std::string Text(std::string_view name, std::int32_t code) { return std::string(name) + " " + std::to_string(code); }

// The numbers have gaps that must stay: HartItemKind goes from 4 to 6. If UnitRelation were
// renumbered to follow Method, its text would become "UnitRelation 5" and the test would fail.
TEST(CodeValues, EverySetHoldsTheHostsNumbers) {
  // A code added to one of these sets needs a row here too, at the same position as in the set's
  // kNames.
  const Set sets[] = {
      {"HartItemKind",
       HartItemKind::kNames,
       {{"Variable", 0},
        {"Command", 1},
        {"Menu", 2},
        {"EditDisplay", 3},
        {"Method", 4},
        {"UnitRelation", 6},
        {"Array", 8},
        {"Collection", 9}}},
      {"HartTypeCode",
       HartTypeCode::kNames,
       {{"TypeFloat", 0},
        {"TypeUnsigned", 3},
        {"TypeEnumerated", 4},
        {"TypeBitEnumerated", 5},
        {"TypeIndex", 6},
        {"TypePackedAscii", 8},
        {"TypeDate", 11}}},
      {"HartClassIndex",
       HartClassIndex::kNames,
       {{"Class0", 0},
        {"Class1", 1},
        {"Class2", 2},
        {"Class3", 3},
        {"ClassAnalogOutput", 4},
        {"Class5", 5},
        {"Class6", 6},
        {"ClassHart", 7},
        {"ClassDevice", 8},
        {"ClassDynamic", 9},
        {"ClassDiagnostic", 10},
        {"Class11", 11},
        {"ClassLocal", 12}}},
      {"HartHandlingIndex", HartHandlingIndex::kNames, {{"HandlingWrite", 0}, {"HandlingRead", 1}}},
      {"HartStatusClassIndex",
       HartStatusClassIndex::kNames,
       {{"StatusHardware", 0},
        {"StatusProcess", 2},
        {"StatusMode", 3},
        {"StatusData", 4},
        {"StatusMisc", 5},
        {"StatusEvent", 6},
        {"StatusState", 7},
        {"StatusSelfCorrecting", 8},
        {"StatusCorrectable", 9},
        {"StatusUncorrectable", 10},
        {"StatusSummary", 11},
        {"StatusDetail", 12},
        {"StatusMore", 13},
        {"StatusIgnoreInTemporaryMaster", 15}}},
      {"HartOutputKind",
       HartOutputKind::kNames,
       {{"OutputKindDynamic", 0}, {"OutputKindTransmitter", 1}, {"OutputKindAnalogOutput", 2}, {"OutputKindAll", 3}}},
      {"HartOutputClassFlag", HartOutputClassFlag::kNames, {{"OutputManual", 0}, {"OutputBad", 1}}},
      {"HartOperation", HartOperation::kNames, {{"Read", 0}, {"Write", 1}, {"Command", 2}}},
      {"HartDataKind", HartDataKind::kNames, {{"Constant", 0}, {"Reference", 1}}},
      {"HartResponseCodeType",
       HartResponseCodeType::kNames,
       {{"Success", 0},
        {"DataEntryWarning", 1},
        {"MiscWarning", 2},
        {"DataEntryError", 3},
        {"ModeError", 4},
        {"MiscError", 6}}},
      {"HartMenuItemQualifier", HartMenuItemQualifier::kNames, {{"DisplayValue", 0}, {"ReadOnly", 1}}},
      {"HartStatusAction", HartStatusAction::kNames, {{"Ignore", 0}, {"Abort", 1}}},
  };
  // The check in this loop is not fatal, so one run reports each set that differs, with the trace
  // naming it.
  for (const Set& s : sets) {
    SCOPED_TRACE(s.set);
    std::vector<std::string> actual, expected;
    // Both sides go through the same Text, so a difference can come only from a name, a number or
    // the order.
    for (const CodeName& n : s.names) actual.push_back(Text(n.name, n.code));
    for (const Expected& e : s.expected) expected.push_back(Text(e.name, e.code));
    // Comparing whole vectors also catches a missing or additional name, and the same names in
    // another order.
    EXPECT_EQ(actual, expected);
  }
}

}  // namespace
}  // namespace hart
