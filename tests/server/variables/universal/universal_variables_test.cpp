// The 35 universal variables as the host finds them after one request on an
// object that an earlier request had filled: labels, help sections, type,
// limits with their Variant kinds, formats, entries, class flags and
// handling in the order they were set, edit actions.
#include "variables/universal/universal_variables.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/server/variables/universal/universal_fixture.h"

namespace m4q::testing {
namespace {

using ::testing::ElementsAreArray;
using Ints = std::vector<std::int32_t>;
namespace C = hart::HartClassIndex;
namespace T = hart::HartTypeCode;
// These two indices serve both as expected journal entries and as keys into the variable's final
// handling flags, so a row of the table can be checked against either.
constexpr std::int32_t kRead = hart::HartHandlingIndex::HandlingRead;
constexpr std::int32_t kWrite = hart::HartHandlingIndex::HandlingWrite;

// The language markers of a text in their order ("fr de kt" ...), "English
// only" for a text without any; "empty section" when a section is empty.
std::string Sections(const std::string& text) {
  std::string out;
  // Start of the section now being read, 0 for the English text before the first marker. It moves
  // past a marker only once the section before that marker is known to hold text.
  std::size_t section_start = 0;
  // A marker is four characters, a bar, two letters and a bar, so the step of 4 skips its closing
  // bar, which would otherwise be taken for the next marker. In "Tag|fr|X" the bar is at 3 and the
  // French section starts at 7.
  for (std::size_t at = text.find('|'); at != std::string::npos; at = text.find('|', at + 4)) {
    // A bar right at the section's start means no text lies between: in "A|fr||de|B" the first bar
    // is at 1, the section starts at 5, and the next bar is also at 5.
    if (at == section_start) return "empty section";
    if (!out.empty()) out += ' ';
    out += text.substr(at + 1, 2);
    section_start = at + 4;
  }
  // The loop judges a section only when a marker follows it, so the last one is judged here. An
  // empty text ends here too, with 0 >= 0, and does not count as English only.
  if (section_start >= text.size()) return "empty section";
  return out.empty() ? "English only" : out;
}

// One row of expectations for a request. The type code decides which of the later fields are
// compared with what: enumerated, bit-enumerated and index types use the values, and only the
// first two use the upper bound.
struct VarCase {
  const char* name;
  const char* label;  // nullptr: none set
  const char* help_sections;
  std::int32_t type_code;
  std::int16_t size;
  Ints classes;                  // in the order set
  // Nothing here is not the same as an empty list: without a handling step both flags must stay
  // set as the earlier request left them, while a listed step must also clear the flag it leaves
  // out.
  std::optional<Ints> handling;  // in the order set; nothing: no handling step
  // Whether the type must carry a scaling factor of I2:1 and a min/max upper bound of 0. In the
  // table this holds for the TypeUnsigned rows and no others.
  bool defaults;
  const char* min;  // the Variant as the journal shows it, "" for none
  // The kind before the colon is part of the expectation. The final assembly number needs
  // I4:16777215, the largest value of its 3 bytes, where the smaller limits are I2.
  const char* max;
  const char* display;  // the final formats, "" for none
  const char* edit;
  // Compared as an optional, so a missing bound differs from a bound of 0. In the rows that have
  // one it equals the largest of the values, such as 64 for 2, 8, 16, 32, 64.
  std::optional<std::int32_t> upper_bound;
  Ints values;  // entry values, bit masks or index list, in the order stored
  // Must not be null, since the test reads its first character to tell whether an action is
  // expected.
  const char* edit_action;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing parameter by its name
// instead of dumping the bytes of the struct.
void PrintTo(const VarCase& c, std::ostream* out) { *out << c.name; }

const Ints kStatus{C::ClassHart, C::ClassDynamic, C::ClassDiagnostic};
const Ints kByte{C::ClassDevice, C::ClassDiagnostic, C::ClassDynamic};
const Ints kMasks{1, 2, 4, 8, 16, 32, 64, 128};
// The indices of the transmitter_variables array that the fixture places, in the same unsorted
// order. A change to either list needs the same change in the other.
const Ints kCodes{2, 250, 1};

// The table is built at the first call and then shared, so the references handed out stay valid.
// It copies the constants above, which must therefore be initialized before anything calls this.
const std::vector<VarCase>& Cases() {
  // clang-format off
  static const std::vector<VarCase> cases = {
      {"response_code", nullptr, "fr de", T::TypeEnumerated, 1, kStatus, std::nullopt, false, "", "", "", "", 0, {0}, ""},
      {"comm_status", nullptr, "fr de kt", T::TypeBitEnumerated, 1, kStatus, std::nullopt, false, "", "", "", "", 64,
       {2, 8, 16, 32, 64}, ""},
      {"device_status", "Device status|de|Gerätestatus", "fr de kt", T::TypeBitEnumerated, 1, kStatus, Ints{kRead},
       false, "", "", "", "", 128, kMasks, ""},
      {"manufacturer_id", "Manufacturer|fr|Fabricant|de|Hersteller|kt|me-ka-", "fr de kt", T::TypeEnumerated, 1,
       {C::ClassHart}, Ints{kRead}, false, "", "", "", "", 153, {153}, ""},
      {"device_type", "Model|fr|Type d'instrument|de|Gerätetyp|kt|moderu", "fr de kt", T::TypeEnumerated, 1,
       {C::ClassHart}, Ints{kRead}, false, "", "", "", "", 122, {122}, ""},
      {"request_preambles", "Num req preams|fr|Nbr préamb requis|de|Anz.ben.Einleit.|kt|puriannburusuu", "fr de kt",
       T::TypeUnsigned, 1, {C::ClassHart}, Ints{kRead}, true, "I2:2", "I2:20", "%G", "%G", std::nullopt, {}, ""},
      {"universal_revision", "Universal rev|fr|Indice universel|de|Universal Rev.|kt|yuniba-saru rebizyonn",
       "fr de kt", T::TypeUnsigned, 1, {C::ClassHart}, Ints{kRead}, true, "", "I2:253", "%G", "%G", std::nullopt, {},
       ""},
      {"transmitter_revision", "Fld dev rev|fr|Indice instrument|de|Feldgeräte Rev.|kt|fwi-rudodebaisu rebizyonn",
       "fr de kt", T::TypeUnsigned, 1, {C::ClassHart}, Ints{kRead}, true, "I2:1", "I2:253", "%G", "%G", std::nullopt,
       {}, ""},
      {"software_revision", "Software rev|fr|Indice logiciel|de|Software Rev.|kt|sohutowhea rebizyonn", "fr de kt",
       T::TypeUnsigned, 1, {C::ClassDevice}, Ints{kRead}, true, "", "I2:253", "%G", "%G", std::nullopt, {}, ""},
      {"hardware_revision", "Hardware rev|fr|Indice matériel|de|Hardware Rev.|kt|ha-dowhea rebizyonn", "fr de kt",
       T::TypeUnsigned, 1, {C::ClassDevice}, Ints{kRead}, true, "", "", "%G", "%G", std::nullopt, {}, ""},
      {"physical_signaling_code",
       "Physicl signl code|fr|Code signal phys|de|Code phys.Sign.|kt|fwizikaru sigunaru ko-do", "fr de kt",
       T::TypeEnumerated, 1, {C::ClassDevice}, Ints{kRead}, false, "", "", "", "", 0, {0}, ""},
      {"device_flags", "Dev flags|fr|Fanions instrument|de|Gerätekennzeichen|kt|debaisu sirusi", "fr de",
       T::TypeBitEnumerated, 1, {C::ClassHart}, Ints{kRead}, false, "", "", "", "", 4, {1, 2, 4}, ""},
      {"device_id", "Dev id|fr|Id instrument|de|Gerätebezeichnung|kt|debaisu .b.ID.e.", "fr de kt", T::TypeUnsigned,
       3, {C::ClassHart}, Ints{kRead}, true, "", "", "%G", "%G", std::nullopt, {}, ""},
      {"polling_address", "Poll addr|fr|Adresse|de|Aufrufadresse|kt|po-ru adoresu", "fr de kt", T::TypeUnsigned, 1,
       {C::ClassHart}, Ints{kWrite}, true, "", "I2:15", "%G", "%G", std::nullopt, {}, ""},
      {"tag", "Tag|fr|Référence|de|Instr.kennzeichen|kt|tagu", "fr de kt", T::TypePackedAscii, 8, {C::ClassDevice},
       std::nullopt, false, "", "", "", "", std::nullopt, {}, ""},
      {"message", "Message|fr|Message|de|Nachricht|kt|meltuse-zi", "fr de kt", T::TypePackedAscii, 32,
       {C::ClassDevice}, std::nullopt, false, "", "", "", "", std::nullopt, {}, ""},
      {"descriptor", "Descriptor|fr|Descripteur|de|Beschreibung|kt|kizyutu", "fr de kt", T::TypePackedAscii, 16,
       {C::ClassDevice}, std::nullopt, false, "", "", "", "", std::nullopt, {}, ""},
      {"date", "Date|fr|Date|de|Datum|kt|hiduke", "fr de kt", T::TypeDate, 3, {C::ClassDevice}, std::nullopt, false,
       "", "", "", "", std::nullopt, {}, ""},
      {"write_protect", "Write protect|fr|Protect en écrit|de|Schreibgeschützt|kt|kakikomikinnsi", "fr de kt",
       T::TypeEnumerated, 1, {C::ClassDevice}, Ints{kRead, kWrite}, false, "", "", "", "", 1, {0, 1}, ""},
      {"private_label_distributor", "Distributor|fr|Distributeur|de|Vertreiber|kt|dhisutoribyu-ta-", "fr de kt",
       T::TypeEnumerated, 1, {C::ClassDevice}, Ints{kRead}, false, "", "", "", "", 153, {153}, ""},
      {"final_assembly_number", "Final asmbly num|fr|Numéro ens final|de|Werknummer|kt|seizoubanngou", "fr de kt",
       T::TypeUnsigned, 3, {C::ClassDevice}, std::nullopt, true, "", "I4:16777215", "%G", "8u", std::nullopt, {}, ""},
      {"xmtr_specific_status_0", "Micro Bd Status", "English only", T::TypeBitEnumerated, 1, kByte, Ints{kRead},
       false, "", "", "", "", 128, kMasks, ""},
      {"xmtr_specific_status_1", "A/D ASIC Status", "English only", T::TypeBitEnumerated, 1, kByte, Ints{kRead},
       false, "", "", "", "", 128, kMasks, ""},
      {"xmtr_specific_status_2", "Operation Status", "English only", T::TypeBitEnumerated, 1, kByte, Ints{kRead},
       false, "", "", "", "", 128, kMasks, ""},
      {"xmtr_specific_status_3", "Status Summary", "English only", T::TypeBitEnumerated, 1, kByte, Ints{kRead}, false,
       "", "", "", "", 128, kMasks, ""},
      {"xmtr_specific_status_4", "Sensor Status", "English only", T::TypeBitEnumerated, 1, kByte, Ints{kRead}, false,
       "", "", "", "", 128, kMasks, ""},
      {"primary_variable_code", "PV is|fr|VP est|de|PV ist|kt|.b.PV.e.ha", "fr de", T::TypeIndex, 1, {C::ClassHart},
       std::nullopt, false, "", "", "", "", std::nullopt, kCodes, "warning_message"},
      {"secondary_variable_code", "SV is|fr|Var 2 est|de|SV ist|kt|.b.SV.e.ha", "fr de", T::TypeIndex, 1,
       {C::ClassHart}, std::nullopt, false, "", "", "", "", std::nullopt, kCodes, "warning_message"},
      {"tertiary_variable_code", "TV is|fr|Var 3 est|de|TV ist|kt|.b.TV.e.ha", "fr de", T::TypeIndex, 1,
       {C::ClassHart}, std::nullopt, false, "", "", "", "", std::nullopt, kCodes, "warning_message"},
      {"fourth_variable_code", "4V is|fr|Var 4 est|de|4V ist|kt|4.b.V.e.ha", "fr de", T::TypeIndex, 1,
       {C::ClassHart}, std::nullopt, false, "", "", "", "", std::nullopt, kCodes, "warning_message"},
      {"transmitter_variable_code", nullptr, "fr de", T::TypeIndex, 1, {C::ClassLocal}, std::nullopt, false, "", "",
       "", "", std::nullopt, kCodes, ""},
      {"transmitter_variable_code_1", nullptr, "fr de", T::TypeIndex, 1, {C::ClassLocal}, std::nullopt, false, "", "",
       "", "", std::nullopt, kCodes, ""},
      {"transmitter_variable_code_2", nullptr, "fr de", T::TypeIndex, 1, {C::ClassLocal}, std::nullopt, false, "", "",
       "", "", std::nullopt, kCodes, ""},
      {"transmitter_variable_code_3", nullptr, "fr de", T::TypeIndex, 1, {C::ClassLocal}, std::nullopt, false, "", "",
       "", "", std::nullopt, kCodes, ""},
      {"transmitter_variable_code_4", nullptr, "fr de", T::TypeIndex, 1, {C::ClassLocal}, std::nullopt, false, "", "",
       "", "", std::nullopt, kCodes, ""},
  };
  // clang-format on
  return cases;
}

TEST(UniversalVariableList, TheCasesCoverEveryUniversalVariableInRegistrationOrder) {
  std::vector<std::string> registered;
// The list macro applies this to each of its items, and the # operator turns the item into its
// name as text, so the registered names come from the list itself and not from a second copy.
#define M4Q_NAME(item) registered.push_back(#item);
  M4Q_UNIVERSAL_VARIABLES(M4Q_NAME)
#undef M4Q_NAME
  std::vector<std::string> covered;
  for (const VarCase& c : Cases()) covered.push_back(c.name);
  // Comparing whole vectors makes a missing, extra, repeated or misplaced row fail, so a variable
  // added to the list needs its row at the same position.
  EXPECT_EQ(covered, registered);
}

// Joins the fixture with the parameter. GoogleTest builds a new fixture for each row, so every row
// starts from a freshly filled variable and a journal of its own.
class EveryUniversalVariable : public UniversalRequest, public ::testing::WithParamInterface<VarCase> {};

std::string LimitAt(const std::map<std::int32_t, Variant>& limits) {
  if (limits.empty()) return "";
  // The checks here are EXPECT and not ASSERT because ASSERT returns without a value, which a
  // function returning a string cannot do. After a failure the first limit is still described for
  // the caller to compare.
  EXPECT_EQ(limits.size(), 1u);
  EXPECT_EQ(limits.begin()->first, 0);
  return limits.begin()->second.describe();
}

TEST_P(EveryUniversalVariable, EndsWithExactlyItsOwnAttributes) {
  const VarCase& c = GetParam();
  // Taken before the request, so that the comparison below can tell a type object that was filled
  // in place from one that was exchanged.
  const Ref<hart::HartVariableType> original_type = var_->var_type();
  const hart::Status status = Request(c.name);
  ASSERT_TRUE(status.ok()) << status.text;

  // Texts.
  if (c.label) {
    EXPECT_EQ(var_->label(), c.label);
  } else {
    // The label that UsedVariable gave must survive, which shows that the request neither set nor
    // cleared it.
    EXPECT_EQ(var_->label(), "earlier label") << "no label step";
  }
  ASSERT_TRUE(var_->help());
  // Compares which languages are there, their order and that no section is empty, not the wording
  // of the help.
  EXPECT_EQ(Sections(*var_->help()), c.help_sections);
  // One call for the variable's own help and one for each entry or bit: write_protect has the
  // entries 0 and 1, so three calls, while a variable without entries has one.
  EXPECT_EQ(host_.journal().count("Help"), 1 + type().enum_values.size() + type().bit_enum_values.size());

  // Class flags and handling, in the order set.
  EXPECT_EQ(SetInOrder("HartClassFlags", "Flag"), c.classes);
  // The journal check above sees only flags set to True. This one looks at the end state: every
  // class flag was set beforehand, so one that the request failed to clear shows up as an extra
  // index.
  EXPECT_EQ(SetIndices(*var_->class_flags()), [&] {
    // A sorted copy, because the row keeps the order of setting, which need not be ascending, as
    // the end state is listed by index.
    Ints sorted = c.classes;
    std::sort(sorted.begin(), sorted.end());
    return sorted;
  }());
  if (c.handling) {
    EXPECT_EQ(SetInOrder("HartVariable", "Handling"), *c.handling);
    // Both flags started as set, so with only kRead listed the write flag must now be off; a flag
    // merely left alone would fail.
    for (const std::int32_t index : {kWrite, kRead}) {
      EXPECT_EQ(var_->handling(index), std::count(c.handling->begin(), c.handling->end(), index) == 1) << index;
    }
  } else {
    EXPECT_EQ(host_.journal().count("Handling"), 0u);
    EXPECT_TRUE(var_->handling(kWrite) && var_->handling(kRead)) << "handling left as it was";
  }

  // Type.
  EXPECT_EQ(var_->var_type(), original_type) << "no universal variable replaces its type object";
  EXPECT_EQ(type().type_code, c.type_code);
  EXPECT_EQ(type().size, c.size);
  if (c.defaults) {
    // ASSERT, since the next line goes through the reference and must not run when there is no
    // scaling factor.
    ASSERT_TRUE(type().scaling_factor);
    EXPECT_EQ(type().scaling_factor->describe(), "I2:1");
    EXPECT_EQ(type().min_max_upper_bound, 0);
  } else {
    EXPECT_FALSE(type().scaling_factor);
    EXPECT_FALSE(type().min_max_upper_bound);
  }
  EXPECT_EQ(LimitAt(type().min_values), c.min);
  EXPECT_EQ(LimitAt(type().max_values), c.max);
  // A format that was not set is read as the table's mark for none. The final assembly number is
  // the row where the two formats differ, %G to display and 8u to edit.
  EXPECT_EQ(type().display_format.value_or(""), c.display);
  EXPECT_EQ(type().edit_format.value_or(""), c.edit);
  EXPECT_FALSE(var_->constant_unit());

  // Entries, bits or index list.
  Ints values;
  if (c.type_code == T::TypeEnumerated) {
    EXPECT_EQ(type().enum_upper_bound, c.upper_bound);
    for (const auto& [value, entry] : type().enum_values) values.push_back(value);
  } else if (c.type_code == T::TypeBitEnumerated) {
    EXPECT_EQ(type().bit_enum_upper_bound, c.upper_bound);
    for (const auto& [mask, bit] : type().bit_enum_values) values.push_back(mask);
  } else if (c.type_code == T::TypeIndex) {
    ASSERT_TRUE(type().index_list);
    for (const Variant& index : type().index_list->elements()) {
      // The kind is checked apart from the number, because the values gathered for the comparison
      // are plain integers and no longer show it.
      EXPECT_EQ(index.kind(), hart::VariantKind::I2);
      values.push_back(*index.integer());
    }
    ASSERT_TRUE(type().indexed_array);
    // The list must refer to the array by its item, and the name ties it to the one the fixture
    // placed in the host.
    EXPECT_EQ(type().indexed_array->item_ref()->name(), "transmitter_variables");
  } else {
    EXPECT_FALSE(type().enum_upper_bound || type().bit_enum_upper_bound || type().index_list);
  }
  // For the types without entries nothing was gathered, so the row's list must be empty as well.
  EXPECT_EQ(values, c.values);

  // Edit action.
  if (*c.edit_action) {
    ASSERT_TRUE(var_->edit_actions());
    // ASSERT, because the lines below index element 0, which would be out of range in an empty
    // list.
    ASSERT_EQ(var_->edit_actions()->elements().size(), 1u);
    EXPECT_EQ(var_->edit_actions()->elements()[0]->name(), c.edit_action);
    EXPECT_EQ(var_->edit_actions()->elements()[0]->kind(), hart::HartItemKind::Method);
  } else {
    EXPECT_FALSE(var_->edit_actions());
  }
  EXPECT_TRUE(host_.messages().empty());
}

// The variable's name becomes the last part of the test's name, so a single row can be picked with
// a filter. GoogleTest requires these names to be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(UniversalVariables, EveryUniversalVariable, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- texts kept as the device has them -------------------------------------------

TEST_F(UniversalRequest, ConstantEntriesCarryTheirTextsAndTheEmptyHelp) {
  struct Case {
    const char* variable;
    std::int32_t value;
    const char* description;
  };
  // clang-format off
  const Case cases[] = {
      {"response_code", 0, "Success|fr|Succès|de|Erfolg|kt|seikou"},
      {"manufacturer_id", 153, "Parlow"},
      {"device_type", 122, "M4Q-I"},
      {"private_label_distributor", 153, "Parlow"},
  };
  // clang-format on
  for (const Case& c : cases) {
    // The four requests run one after another on the same variable, so from the second on each
    // starts from what the one before left. The first that fails ends the test.
    ASSERT_TRUE(Request(c.variable).ok()) << c.variable;
    // at() throws when the entry is missing, which GoogleTest reports as a failure, where
    // operator[] on a map would add an empty one. The reference is used only until the next
    // request.
    const auto& entry = type().enum_values.at(c.value);
    EXPECT_EQ(entry->value(), c.value);
    EXPECT_EQ(entry->description(), c.description);
    EXPECT_EQ(entry->help(), "") << c.variable;
  }
}

}  // namespace
}  // namespace m4q::testing
