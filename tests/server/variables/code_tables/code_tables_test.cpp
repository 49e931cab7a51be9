// The sixteen code-table variables as the host finds them after a request:
// type, bound, codes, texts by their language sections, class flags, the
// order of the host calls, and what a failing host call leaves behind.
#include "variables/code_tables/code_tables.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/server/variables/code_tables/expected_entries.h"
#include "tests/support/journal_text.h"
#include "tests/support/lines.h"
#include "tests/support/test_host.h"

namespace m4q {
namespace {

using Codes = std::vector<std::int32_t>;
using testing::Join;
using testing::Sections;
using SectionCounts = std::map<std::string, int>;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Requests code tables by name through a test host, then compares what the variable holds
// afterwards and which host calls the journal recorded on the way. The shared fixture owns the
// host and a variable that already carries flags, texts and handling, so leftovers and unwanted
// overwrites show up. One parameterized test checks a list of expected codes and section counts;
// the tests after it pin exact call order, repeated requests and failures. A failure rule has to
// be set on the journal before the request it is meant for.
Codes Range(std::int32_t from, std::int32_t to) {
  Codes codes;
  // Both ends are included: Range(250, 253) gives 250, 251, 252 and 253. A start above the end
  // gives an empty list.
  for (std::int32_t code = from; code <= to; ++code) codes.push_back(code);
  return codes;
}

// Indexed by code minus 250, so the order is fixed: code 250 takes the first text and code 252 the
// third, "Unknown". Whole strings are compared, markers and accents included.
const char* const kClosing[] = {
    "Not used|fr|Non utilisé|de|Nicht verwendet|kt|siyousinai",
    "None|fr|Néant|de|Kein|kt|nasi",
    "Unknown|fr|Inconnu|de|Unbekannt|kt|mikakuninn",
    "Spcl|fr|Spécial|de|Sonder|kt|supesyaru",
};

// A variable as an earlier request may have left it: class flags 4 and 9,
// both handling flags, a label and a help of its own.
Ref<hart::HartVariable> UsedVariable() {
  // Keeps this preparation out of the journal. Tests compare the journal from its first call, and
  // one expects it to be empty, so calls recorded here would break them.
  hart::JournalPause pause;
  auto var = hart::MakeHostObject<hart::HartVariable>();
  var->Class()->Flag(hart::HartClassIndex::ClassAnalogOutput, true);
  var->Class()->Flag(hart::HartClassIndex::ClassDynamic, true);
  var->Handling(hart::HartHandlingIndex::HandlingWrite, true);
  var->Handling(hart::HartHandlingIndex::HandlingRead, true);
  var->Label("earlier label");
  var->Help("earlier help");
  return var;
}

// The codes under which the journal shows entries stored, in order.
Codes StoredCodes(const hart::Journal& journal) {
  Codes codes;
  for (const auto& call : journal.calls()) {
    // Only writes count, and the first argument is the code as text. A store that failed is
    // journalled too, so after a failure this list can be longer than what the type holds.
    if (call.member == "EnumValue" && call.kind == hart::CallKind::Put) codes.push_back(std::stoi(call.args.at(0)));
  }
  return codes;
}

// Members are initialized in declaration order, so the host exists before the variable is made and
// outlives it. GoogleTest builds a new fixture for each test, which gives every test an empty
// journal and an unrequested variable.
class CodeTableRequest : public ::testing::Test {
 protected:
  hart::Status Request(std::string_view name) { return host_.ComputeVar(name, var_); }
  // Returns a reference into the live variable, so a later request changes what it shows. It needs
  // a variable that is not null.
  const hart::HartVariableType::Snapshot& type() const { return var_->var_type()->state(); }
  // An absent code throws from at(), while an entry without a description reads as an empty text.
  std::string Description(std::int32_t code) const { return type().enum_values.at(code)->description().value_or(""); }

  testing::TestHost host_;
  Ref<hart::HartVariable> var_ = UsedVariable();
};

// --- every table ---------------------------------------------------------------

struct TableCase {
  const char* name;
  // In the cases below this equals the highest code of the table, not the number of entries:
  // unique_device_type_code has three entries and the bound 254.
  std::int32_t upper_bound;
  Codes codes;  // ascending
  // False just for units_code, whose order of storing has a test of its own.
  bool stored_ascending;
  // Counts texts by the markers they carry, in order, so "de fr kt" and "fr de kt" are different
  // keys. The counts add up to the number of codes; an empty text counts as "none".
  SectionCounts descriptions;
  SectionCounts helps;
};

// GoogleTest finds this overload by argument lookup and prints the table name for a parameter
// instead of its raw bytes.
void PrintTo(const TableCase& table, std::ostream* out) { *out << table.name; }

// The list is built on the first call and shared by the coverage test and the suite instantiation.
// Code lists and counts must agree: stallard_model_code has 6 + 32 + 1 = 39 codes, and its
// description counts 17 + 15 + 7 give 39 as well.
const std::vector<TableCase>& Tables() {
  static const std::vector<TableCase> tables = {
      {"unique_device_type_code", 254, {0, 253, 254}, true, {{"fr de kt", 2}, {"fr kt", 1}}, {{"none", 3}}},
      {"stallard_model_code",
       45,
       Join({Range(1, 6), Range(11, 42), {45}}),
       true,
       {{"English only", 17}, {"fr de kt", 15}, {"kt", 7}},
       {{"none", 39}}},
      {"stallard_analytical_model_code",
       81,
       {6, 7, 10, 11, 20, 21, 80, 81},
       true,
       {{"fr de kt", 4}, {"kt", 3}, {"English only", 1}},
       {{"none", 8}}},
      {"tobrin_model_code", 15, {8, 9, 15}, true, {{"fr de kt", 2}, {"kt", 1}}, {{"none", 3}}},
      {"vexflo_model_code", 30, {7, 20, 21, 30}, true, {{"fr de kt", 2}, {"English only", 2}}, {{"none", 4}}},
      {"units_code",
       253,
       Join({Range(1, 155), Range(160, 169), Range(235, 239), Range(250, 253)}),
       false,
       {{"fr de kt", 77}, {"de kt", 37}, {"kt", 28}, {"English only", 16}, {"fr kt", 13}, {"fr de", 3}},
       {{"fr de kt", 146}, {"English only", 11}, {"fr de", 9}, {"de kt", 2}, {"fr kt", 1}, {"none", 5}}},
      {"transfer_function_code",
       253,
       Join({Range(0, 5), Range(230, 233), Range(250, 253)}),
       true,
       {{"fr de kt", 9}, {"de kt", 2}, {"fr de", 1}, {"English only", 1}, {"de fr kt", 1}},
       {{"fr de kt", 7}, {"English only", 2}, {"fr kt", 1}, {"none", 4}}},
      {"material_code",
       253,
       Join({Range(0, 28), Range(30, 38), Range(234, 237), {239}, Range(250, 253)}),
       true,
       {{"fr de kt", 20}, {"de kt", 19}, {"kt", 3}, {"English only", 3}, {"fr de", 1}, {"de", 1}},
       {{"fr de kt", 18}, {"kt", 14}, {"English only", 5}, {"de kt", 3}, {"fr kt", 2}, {"fr de", 1}, {"none", 4}}},
      {"alarm_selection_code",
       253,
       Join({{0, 1, 239}, Range(250, 253)}),
       true,
       {{"fr de kt", 5}, {"fr de", 2}},
       {{"fr de kt", 3}, {"none", 4}}},
      {"write_protect_code",
       253,
       Join({{0, 1}, Range(250, 253)}),
       true,
       {{"fr de kt", 6}},
       {{"fr de kt", 2}, {"none", 4}}},
      {"company_identification_code",
       253,
       Join({Range(1, 140), Range(250, 253)}),
       true,
       {{"kt", 81}, {"English only", 59}, {"fr de kt", 4}},
       {{"none", 144}}},
      {"burst_mode_control_code", 253, Join({{0, 1}, Range(250, 253)}), true, {{"fr de kt", 6}}, {{"none", 6}}},
      {"physical_signaling_codes",
       6,
       {0, 1, 2, 3, 6},
       true,
       {{"fr de kt", 4}, {"fr kt", 1}},
       {{"fr de kt", 1}, {"none", 4}}},
      {"flag_assignment", 4, {1, 2, 4}, true, {{"fr de kt", 3}}, {{"fr de kt", 1}, {"none", 2}}},
      {"operating_mode_code", 253, Join({{0}, Range(250, 253)}), true, {{"fr de kt", 4}, {"fr kt", 1}}, {{"none", 5}}},
      {"analog_output_numbers_code", 4, {1, 2, 3, 4}, true, {{"fr de kt", 4}}, {{"fr de kt", 4}}},
  };
  return tables;
}

// Guards the hand-written list: a table registered without a case, or listed in another position,
// makes the two name lists differ.
TEST(CodeTableList, TheCasesBelowCoverEveryCodeTableInRegistrationOrder) {
  std::vector<std::string> registered;
// Turns each item of the table list into a string literal, so the names come from the registration
// list itself.
#define M4Q_NAME(item) registered.push_back(#item);
  M4Q_CODE_TABLES(M4Q_NAME)
#undef M4Q_NAME
  std::vector<std::string> covered;
  for (const TableCase& table : Tables()) covered.push_back(table.name);
  EXPECT_EQ(covered, registered);
}

class EveryCodeTable : public CodeTableRequest, public ::testing::WithParamInterface<TableCase> {};

TEST_P(EveryCodeTable, AnswersWithItsWholeTableAndClassFlag12Alone) {
  const TableCase& table = GetParam();
  const hart::Status status = Request(table.name);
  ASSERT_TRUE(status.ok()) << status.text;

  EXPECT_EQ(type().type_code, hart::HartTypeCode::TypeEnumerated);
  EXPECT_EQ(type().size, 1);
  EXPECT_EQ(type().enum_upper_bound, table.upper_bound);

  Codes held;
  SectionCounts descriptions;
  SectionCounts helps;
  for (const auto& [code, entry] : type().enum_values) {
    held.push_back(code);
    EXPECT_EQ(entry->value(), code);
    // Stops the test here, because the lines below dereference both texts. A help that was set to
    // the empty text passes; one that was never set does not.
    ASSERT_TRUE(entry->description() && entry->help()) << code;
    EXPECT_FALSE(entry->description()->empty()) << code;
    // The loop binds by reference and adds no owner, so a count of 1 means that the type alone
    // holds the entry.
    EXPECT_EQ(entry.shared().use_count(), 1) << "the routine still holds entry " << code;
    ++descriptions[Sections(*entry->description())];
    ++helps[Sections(*entry->help())];
    // Applies to whichever closing codes a table has; unique_device_type_code has just 253 of
    // them.
    if (code >= 250 && code <= 253) {
      EXPECT_EQ(entry->description(), kClosing[code - 250]);
      EXPECT_EQ(entry->help(), "");
    }
  }
  // Holds for units_code too, because enum_values is walked by ascending code whatever the order
  // of storing was.
  EXPECT_EQ(held, table.codes);
  EXPECT_EQ(descriptions, table.descriptions);
  EXPECT_EQ(helps, table.helps);

  // A code stored twice would still appear once in enum_values. The journal count reveals the
  // second store.
  const Codes stored = StoredCodes(host_.journal());
  EXPECT_EQ(stored.size(), table.codes.size()) << "one store per entry";
  if (table.stored_ascending) {
    EXPECT_EQ(stored, table.codes);
  }
  // Every entry gets its help, the empty text included.
  EXPECT_EQ(host_.journal().count("Help"), table.codes.size());

  // Flags 4 and 9 from the earlier request must be gone, while handling, label and help must keep
  // the values UsedVariable gave them.
  EXPECT_THAT(testing::SetIndices(*var_->class_flags()), ElementsAre(hart::HartClassIndex::ClassLocal));
  EXPECT_TRUE(var_->handling(hart::HartHandlingIndex::HandlingWrite));
  EXPECT_TRUE(var_->handling(hart::HartHandlingIndex::HandlingRead));
  EXPECT_EQ(var_->label(), "earlier label");
  EXPECT_EQ(var_->help(), "earlier help");
  EXPECT_FALSE(var_->constant_unit().has_value());
  EXPECT_FALSE(var_->edit_actions());
}

// The table name becomes the test name suffix. GoogleTest requires these to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(CodeTables, EveryCodeTable, ::testing::ValuesIn(Tables()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- order of the host calls -------------------------------------------------

TEST_F(CodeTableRequest, UnitsAreStoredByQuantityFromTemperatureToTheClosingCodes) {
  ASSERT_TRUE(Request("units_code").ok());
  const Codes stored = StoredCodes(host_.journal());
  // Has to stop on a mismatch, since the iterator arithmetic below needs at least five codes.
  ASSERT_EQ(stored.size(), 174u);
  EXPECT_THAT(Codes(stored.begin(), stored.begin() + 5), ElementsAre(32, 33, 34, 35, 1));
  EXPECT_THAT(Codes(stored.end() - 4, stored.end()), ElementsAre(250, 251, 252, 253));
  // QuotedCodes takes one code per description row, so the row order in the quotes file is the
  // expected order of storing.
  EXPECT_EQ(stored, testing::QuotedCodes(testing::ReadQuotedTexts(), "units_code")) << "every entry in its place";

  // Type code, size and bound come first, before the first entry is made.
  const auto lines = testing::NormalizedLines(host_.journal());
  // Serials follow first appearance: the variable is 1 and its type 2, which makes the first entry
  // 3.
  const auto first_new = std::find(lines.begin(), lines.end(), "new HartEnumValue#3");
  ASSERT_NE(first_new, lines.end());
  EXPECT_THAT(
      std::vector<std::string>(lines.begin(), first_new),
      ElementsAre("HartVariable#1.VarType", "HartVariableType#2.TypeCode = 4", "HartVariable#1.VarType",
                  "HartVariableType#2.Size = 1", "HartVariable#1.VarType", "HartVariableType#2.EnumUpperBound = 253"));
}

// Pins that an entry receives value, description and help before it is stored, and that the
// variable's type is fetched anew for each write to it.
TEST_F(CodeTableRequest, UniqueDeviceTypeCodeMakesExactlyTheseHostCalls) {
  ASSERT_TRUE(Request("unique_device_type_code").ok());
  std::vector<std::string> expected = {
      "HartVariable#1.VarType",
      "HartVariableType#2.TypeCode = 4",
      "HartVariable#1.VarType",
      "HartVariableType#2.Size = 1",
      "HartVariable#1.VarType",
      "HartVariableType#2.EnumUpperBound = 254",
      "new HartEnumValue#3",
      "HartEnumValue#3.Value = 0",
      R"(HartEnumValue#3.Description = "ASCII Term|fr|Term ASCII|kt|.b.ASCII Term.e.")",
      R"(HartEnumValue#3.Help = "")",
      "HartVariable#1.VarType",
      "HartVariableType#2.EnumValue(0) = HartEnumValue#3",
      "new HartEnumValue#4",
      "HartEnumValue#4.Value = 253",
      R"(HartEnumValue#4.Description = "Spcl|fr|Spécial|de|Sonder|kt|supesyaru")",
      R"(HartEnumValue#4.Help = "")",
      "HartVariable#1.VarType",
      "HartVariableType#2.EnumValue(253) = HartEnumValue#4",
      "new HartEnumValue#5",
      "HartEnumValue#5.Value = 254",
      R"(HartEnumValue#5.Description = "Expansion|fr|Expansion|de|Expansion|kt|kakutyou")",
      R"(HartEnumValue#5.Help = "")",
      "HartVariable#1.VarType",
      "HartVariableType#2.EnumValue(254) = HartEnumValue#5",
      "HartVariable#1.Class",
  };
  // The reset clears flags 0 to 12 one by one, flag 12 included. The class object is then fetched
  // again to set flag 12, so that flag is written twice.
  for (int index = 0; index <= 12; ++index)
    expected.push_back("HartClassFlags#6.Flag(" + std::to_string(index) + ") = False");
  expected.push_back("HartVariable#1.Class");
  expected.push_back("HartClassFlags#6.Flag(12) = True");
  EXPECT_THAT(testing::NormalizedLines(host_.journal()), ElementsAreArray(expected));
}

// --- repeated requests -------------------------------------------------------

TEST_F(CodeTableRequest, ARepeatedRequestStoresNewEntriesWithTheSameTexts) {
  ASSERT_TRUE(Request("material_code").ok());
  // A copy, not a reference: the second request changes the live map. The copy also keeps the
  // first entries alive, so a new entry cannot reuse an old address.
  const auto first = type().enum_values;
  ASSERT_TRUE(Request("material_code").ok());
  const auto& second = type().enum_values;
  ASSERT_EQ(second.size(), first.size());
  for (const auto& [code, entry] : first) {
    const auto& again = second.at(code);
    EXPECT_NE(again, entry) << code;
    EXPECT_EQ(again->value(), entry->value());
    EXPECT_EQ(again->description(), entry->description());
    EXPECT_EQ(again->help(), entry->help());
  }
  EXPECT_THAT(testing::SetIndices(*var_->class_flags()), ElementsAre(hart::HartClassIndex::ClassLocal));
}

// --- failures ------------------------------------------------------------------

TEST_F(CodeTableRequest, AFailedStoreEndsTheRequestAndKeepsTheEntriesStoredBefore) {
  // units_code stores 32, 33 and 34 first, so the third store is the one for 34, and 32 and 33
  // remain.
  host_.journal().FailWhen(hart::Journal::NthMatch(hart::Journal::Member("EnumValue"), 3));
  const hart::Status status = Request("units_code");
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(status.code, hart::E_FAIL);

  EXPECT_EQ(type().type_code, hart::HartTypeCode::TypeEnumerated);
  EXPECT_EQ(type().enum_upper_bound, 253);
  Codes held;
  for (const auto& [code, entry] : type().enum_values) held.push_back(code);
  EXPECT_THAT(held, ElementsAre(32, 33));
  EXPECT_EQ(Description(33), "degF|fr|°F|de|°F|kt|.b.degF.e.");
  // The failing store is the last call: the class flags are as they were.
  const hart::HostCall& last = host_.journal().calls().back();
  EXPECT_TRUE(last.failed);
  EXPECT_EQ(last.member, "EnumValue");
  EXPECT_EQ(last.args.at(0), "34");
  EXPECT_THAT(testing::SetIndices(*var_->class_flags()),
              ElementsAre(hart::HartClassIndex::ClassAnalogOutput, hart::HartClassIndex::ClassDynamic));
}

TEST_F(CodeTableRequest, AFailureAfterTheResetLeavesAllClassFlagsClearedAndEveryEntryStored) {
  // Matches the final set alone. The reset writes "Flag(12) = False", passes, and has already
  // cleared flags 4 and 9 when the failure comes.
  host_.journal().FailWhen(hart::Journal::Text("Flag(12) = True"));
  EXPECT_FALSE(Request("write_protect_code").ok());
  EXPECT_EQ(type().enum_values.size(), 6u);
  EXPECT_TRUE(testing::SetIndices(*var_->class_flags()).empty());
}

TEST_F(CodeTableRequest, AMissingVariableFailsTheRequestWithoutTouchingAnything) {
  // From here type() must not be used, as it would dereference the null variable.
  var_.reset();
  const hart::Status status = Request("flag_assignment");
  EXPECT_EQ(status.code, hart::E_POINTER);
  EXPECT_TRUE(host_.journal().calls().empty());
}

}  // namespace
}  // namespace m4q
