// What the universal variables read from the host on every request: copied
// descriptions that follow the code tables, index lists that follow
// transmitter_variables; and what a missing item or a failing host call
// leaves behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/server/variables/universal/universal_fixture.h"

namespace m4q::testing {
namespace {

using ::testing::ElementsAre;
using Ints = std::vector<std::int32_t>;
namespace C = hart::HartClassIndex;

// --- copied descriptions -----------------------------------------------------------

struct CopyCase {
  const char* variable;
  // The name the table is placed under, which differs from the variable's: physical_signaling_code
  // copies from physical_signaling_codes.
  const char* table;
  Ints values;  // the entries (or bit masks) the variable copies
};

// GoogleTest finds this by its name and namespace and prints the variable's name for a failing
// case, not the raw bytes of the struct.
void PrintTo(const CopyCase& c, std::ostream* out) { *out << c.variable; }

// Joins the request fixture with a CopyCase parameter, so one test body serves enumerated and
// bit-enumerated variables. Held puts both maps into one list; the exact comparison in the test
// thus also fails when a variable fills the wrong one.
class CopiedEntries : public UniversalRequest, public ::testing::WithParamInterface<CopyCase> {
 protected:
  // The descriptions and helps the variable holds, by value or mask.
  std::vector<std::string> Held() const {
    std::vector<std::string> out;
    for (const auto& [value, entry] : type().enum_values) {
      // Entry 1 with the description "one" and an empty help gives "1 one / ". An unset
      // description shows as "?", while the help is dereferenced and therefore has to be set.
      out.push_back(std::to_string(value) + " " + entry->description().value_or("?") + " / " + *entry->help());
    }
    for (const auto& [mask, bit] : type().bit_enum_values) {
      out.push_back(std::to_string(mask) + " " + bit->description().value_or("?") + " / " + *bit->help());
    }
    return out;
  }
};

TEST_P(CopiedEntries, FollowWhatTheHostsCodeTableHoldsAtEachRequest) {
  const CopyCase& c = GetParam();
  // Holds more entries than any case copies; 250 is in no case's list and must not turn up in the
  // variable.
  const Ref<hart::HartVariable> table =
      MakeCodeTable(c.table, {{0, "zero"}, {1, "one"}, {2, "two"}, {4, "four"}, {250, "not copied"}});
  // Placed before the request, since the table is looked up while the request runs.
  host_.host().Place(table);

  ASSERT_TRUE(Request(c.variable).ok());
  std::vector<std::string> expected;
  for (const std::int32_t v : c.values) {
    // Ends in an empty help on purpose; at() throws if a case names a value the table lacks.
    expected.push_back(std::to_string(v) + " " + *table->var_type()->state().enum_values.at(v)->description() + " / ");
  }
  EXPECT_EQ(Held(), expected) << "only the description is copied, never the table's help";

  // The host edits its code table; the next request reads the new texts.
  {
    // Lasts to the closing brace. It must end before the second request, whose lookups are counted
    // below.
    const hart::JournalPause pause;  // the host's own work, no call of the component
    for (const std::int32_t v : c.values) {
      table->var_type()->state().enum_values.at(v)->Description("edited " + std::to_string(v));
    }
  }
  // A newly prepared variable, so the texts found afterwards cannot be left over from the first
  // request.
  var_ = UsedVariable();
  ASSERT_TRUE(Request(c.variable).ok());
  expected.clear();
  for (const std::int32_t v : c.values) expected.push_back(std::to_string(v) + " edited " + std::to_string(v) + " / ");
  EXPECT_EQ(Held(), expected);
  // One lookup, with its own reference, per entry and request.
  EXPECT_EQ(host_.journal().count("GetVariable"), 2 * c.values.size());
  // The factor 2 stands for the two requests: device_flags copies three entries, so six are
  // expected.
  EXPECT_EQ(host_.journal().count("Init"), 2 * c.values.size());
}

// Covers one entry, two entries and three bits. The variable's name becomes the test's suffix, so
// a variable may appear once in this list.
INSTANTIATE_TEST_SUITE_P(UniversalVariables, CopiedEntries,
                         ::testing::Values(CopyCase{"physical_signaling_code", "physical_signaling_codes", {0}},
                                           CopyCase{"write_protect", "write_protect_code", {0, 1}},
                                           CopyCase{"device_flags", "flag_assignment", {1, 2, 4}}),
                         [](const auto& info) { return std::string(info.param.variable); });

// Label, handling, class flags, type code, size and upper bound are in place when the first lookup
// finds nothing. The request ends there with E_POINTER and takes none of it back.
TEST_F(UniversalRequest, AMissingCodeTableFailsTheRequestAfterTheStepsBeforeTheFirstEntry) {
  ASSERT_TRUE(host_.host().Remove("write_protect_code", hart::HartItemKind::Variable));
  const hart::Status status = Request("write_protect");
  EXPECT_EQ(status.code, hart::E_POINTER);
  // The text that the prepared variable starts with is gone, so the label was written before the
  // failure.
  EXPECT_NE(var_->label(), "earlier label");
  EXPECT_TRUE(var_->handling(hart::HartHandlingIndex::HandlingRead) &&
              var_->handling(hart::HartHandlingIndex::HandlingWrite));
  EXPECT_THAT(SetIndices(*var_->class_flags()), ElementsAre(C::ClassDevice));
  EXPECT_EQ(type().type_code, hart::HartTypeCode::TypeEnumerated);
  EXPECT_EQ(type().size, 1);
  // The bound for the values 0 and 1 stands although neither entry could be stored.
  EXPECT_EQ(type().enum_upper_bound, 1);
  EXPECT_TRUE(type().enum_values.empty());
  EXPECT_TRUE(host_.messages().empty());
}

TEST_F(UniversalRequest, AMissingEntryFailsTheRequestAndKeepsTheEntriesStoredBefore) {
  struct Case {
    const char* variable;
    const char* table;
    Entries entries;  // without the last value the variable copies
    Ints stored;
  };
  // For write_protect, 0 is found and stored, then 1 is missing; the 4 in the table does not help.
  // For device_flags, 1 and 2 are stored before 4 is missing.
  const Case cases[] = {{"write_protect", "write_protect_code", {{0, "zero"}, {4, "four"}}, {0}},
                        {"device_flags", "flag_assignment", {{0, "zero"}, {1, "one"}, {2, "two"}}, {1, 2}}};
  for (const Case& c : cases) {
    host_.host().Place(MakeCodeTable(c.table, c.entries));
    // Without a fresh variable, entries of the previous case could be counted as stored by this
    // one.
    var_ = UsedVariable();
    const hart::Status status = Request(c.variable);
    EXPECT_EQ(status.code, hart::E_POINTER) << c.variable;
    // Gathers values and masks into one list, since a case fills one map or the other.
    Ints stored;
    for (const auto& [value, entry] : type().enum_values) stored.push_back(value);
    for (const auto& [mask, bit] : type().bit_enum_values) stored.push_back(mask);
    EXPECT_EQ(stored, c.stored) << c.variable;
  }
}

// --- index lists ------------------------------------------------------------------

Ints IndexList(const hart::HartVariableType::Snapshot& type) {
  Ints out;
  // An absent list reads the same as an empty one here, so a caller that cares has to check
  // index_list itself.
  if (!type.index_list) return out;
  for (const Variant& v : type.index_list->elements()) {
    EXPECT_EQ(v.kind(), hart::VariantKind::I2);
    // A value that is no integer appears as -1 and so fails the comparison as well.
    out.push_back(v.integer().value_or(-1));
  }
  return out;
}

TEST_F(UniversalRequest, IndexListsFollowTheElementsOfTheHostsArrayInItsOrder) {
  struct Case {
    std::initializer_list<std::int16_t> elements;
    Ints list;
  };
  // The stock order, the reverse order, a single element and none. An empty array is no error: the
  // request succeeds with an empty list.
  const Case cases[] = {{{2, 250, 1}, {2, 250, 1}}, {{1, 250, 2}, {1, 250, 2}}, {{7}, {7}}, {{}, {}}};
  for (const char* variable : {"primary_variable_code", "transmitter_variable_code_3"}) {
    for (const Case& c : cases) {
      const Ref<hart::HartArray> array = MakeArray("transmitter_variables", c.elements);
      host_.host().Place(array);
      // The variable is kept from case to case, so the list must be replaced: after {1, 250, 2},
      // the array {7} has to leave 7 alone.
      ASSERT_TRUE(Request(variable).ok()) << variable;
      EXPECT_EQ(IndexList(type()), c.list) << variable;
      // The type refers to the placed array itself, not to a copy of it.
      EXPECT_EQ(type().indexed_array, array);
    }
  }
}

TEST_F(UniversalRequest, ASecondRequestReplacesTheIndexListAndTheEditActions) {
  ASSERT_TRUE(Request("secondary_variable_code").ok());
  // Keeping this reference holds the first list alive, so its address cannot be reused and the
  // later comparison really tells two objects apart.
  const Ref<hart::HartIndexList> first = type().index_list;
  const Ref<hart::HartReferenceList> first_actions = var_->edit_actions();
  ASSERT_TRUE(Request("secondary_variable_code").ok());
  EXPECT_NE(type().index_list, first);
  EXPECT_EQ(IndexList(type()), (Ints{2, 250, 1}));
  EXPECT_NE(var_->edit_actions(), first_actions);
  // One action after two requests shows a new list rather than a second entry in the old one.
  EXPECT_EQ(var_->edit_actions()->elements().size(), 1u);
}

TEST_F(UniversalRequest, AMissingArrayFailsTheRequestWithoutAMessageAfterTheTypeCodeAndSize) {
  ASSERT_TRUE(host_.host().Remove("transmitter_variables", hart::HartItemKind::Array));
  struct Case {
    const char* variable;
    // Whether the request sets a label before the walk; the transmitter codes leave the earlier
    // one.
    bool labelled;
    Ints classes;  // as the request leaves them
  };
  // The prepared variable starts with its class flags all set, so a request that fails before
  // reaching them leaves the full range from 0 to Count - 1.
  const Ints all = [] {
    Ints every;
    for (std::int32_t index = 0; index < C::Count; ++index) every.push_back(index);
    return every;
  }();
  const Case cases[] = {
      {"primary_variable_code", true, {C::ClassHart}},
      {"fourth_variable_code", true, {C::ClassHart}},
      {"transmitter_variable_code", false, all},  // class flags come after the walk
      {"transmitter_variable_code_4", false, all},
  };
  for (const Case& c : cases) {
    var_ = UsedVariable();
    const Ref<hart::HartVariableType> before = var_->var_type();
    const hart::Status status = Request(c.variable);
    EXPECT_EQ(status.code, hart::E_POINTER) << c.variable;
    EXPECT_NE(var_->help(), "earlier help");
    EXPECT_EQ(var_->label() != "earlier label", c.labelled) << c.variable;
    EXPECT_EQ(SetIndices(*var_->class_flags()), c.classes) << c.variable;
    // The request fills the type object the variable already has instead of giving it another.
    EXPECT_EQ(var_->var_type(), before);
    EXPECT_EQ(type().type_code, hart::HartTypeCode::TypeIndex) << c.variable;
    EXPECT_EQ(type().size, 1) << c.variable;
    // Neither is attached when the lookup fails, and the edit actions, which would follow the
    // walk, are missing too.
    EXPECT_FALSE(type().indexed_array || type().index_list) << c.variable;
    EXPECT_FALSE(var_->edit_actions()) << c.variable;
  }
  EXPECT_TRUE(host_.messages().empty());
  EXPECT_EQ(host_.journal().count("ReportError"), 0u);
  EXPECT_EQ(host_.journal().count("ErrorSink"), 0u);
}

// --- the host stand-in --------------------------------------------------------------

TEST_F(UniversalRequest, TheHostHandsOutAPlacedItemAsItStandsAndNothingForARemovedOne) {
  const Ref<hart::HartVariable> table = MakeCodeTable("units_code", {{32, "hand-made"}});
  host_.host().Place(table);
  // Goes through the kernel, as the requests do, and expects the very object that was placed.
  const auto found = host_.kernel()->GetVariable(ItemRefTo("units_code", hart::HartItemKind::Variable));
  EXPECT_EQ(found, table);
  EXPECT_EQ(table->var_type()->state().enum_values.size(), 1u) << "not computed by the description";

  // The first removal reports success, the second that nothing was left to remove.
  EXPECT_TRUE(host_.host().Remove("units_code", hart::HartItemKind::Variable));
  EXPECT_FALSE(host_.host().Remove("units_code", hart::HartItemKind::Variable));
  EXPECT_FALSE(host_.kernel()->GetVariable(ItemRefTo("units_code", hart::HartItemKind::Variable)));
  // Items of another kind or name stay.
  EXPECT_TRUE(host_.host().Find("units_code", hart::HartItemKind::Variable) == nullptr);
  EXPECT_TRUE(host_.host().Find("material_code", hart::HartItemKind::Variable));
}

// --- failing host calls -----------------------------------------------------------

TEST_F(UniversalRequest, AFailingHostCallEndsTheRequestWithItsErrorAndKeepsWhatWasSet) {
  struct Case {
    const char* variable;
    const char* failing;  // a fragment of the failing call
    std::size_t bits_stored;
  };
  // In xmtr_specific_status_3 bits 1 and 2 are stored when storing 4 fails. In device_status the
  // flag 15 occurs in bit 64 alone, after six stored bits. The other two fail inside their first
  // bit, before anything is stored.
  const Case cases[] = {
      {"xmtr_specific_status_3", "BitEnumValue(4) = ", 2},
      {"xmtr_specific_status_4", "new HartOutputClass#", 0},
      {"device_status", "Flag(15) = True", 6},  // inside bit 64, after its first status class
      {"comm_status", "OutputClasses = ", 0},
  };
  for (const Case& c : cases) {
    var_ = UsedVariable();
    // Set after the variable is prepared, so that the preparation itself cannot trigger the
    // failure.
    host_.journal().FailWhen(hart::Journal::Text(c.failing));
    const hart::Status status = Request(c.variable);
    EXPECT_EQ(status.code, hart::E_FAIL) << c.variable;
    // The status text has to name the failing call, which shows that the intended call failed and
    // not another with the same code.
    EXPECT_NE(status.text.find(c.failing), std::string::npos) << status.text;
    EXPECT_EQ(type().bit_enum_values.size(), c.bits_stored) << c.variable;
    EXPECT_EQ(SetIndices(*var_->class_flags()).size(), 3u) << "set before the entries: " << c.variable;
  }
  // The last failure, inside the first bit of comm_status: nothing of the
  // unfinished bit is stored, and none of its objects is still held.
  EXPECT_TRUE(type().bit_enum_values.empty());
}

TEST_F(UniversalRequest, NoObjectOfAFinishedRequestIsHeldByAnyoneButTheHost) {
  ASSERT_TRUE(Request("xmtr_specific_status_0").ok());
  for (const auto& [mask, bit] : type().bit_enum_values) {
    // The one owner is the type's map; the loop binds by reference and adds none. A reference
    // still kept by the component would make it 2.
    EXPECT_EQ(bit.shared().use_count(), 1) << mask;
    // Bound by reference for the same reason: a copy would raise the count it is about to check.
    // The variable chosen has status classes in all its bits, so the dereference holds.
    const auto& classes = *bit->status_classes();
    EXPECT_EQ(classes.shared().use_count(), 1) << mask;
    EXPECT_EQ(classes->output_classes().shared().use_count(), 1) << mask;
  }
  EXPECT_EQ(var_->class_flags().shared().use_count(), 1);
}

}  // namespace
}  // namespace m4q::testing
