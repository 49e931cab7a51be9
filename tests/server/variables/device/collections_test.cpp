// The four collections and the two unit relations: members and dependents
// in order, their texts, the host calls in order, and what a failing host
// call leaves behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/server/variables/device/device_test_support.h"
#include "tests/support/test_host.h"
#include "variables/device/device_items.h"

namespace m4q {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::English;
using testing::NormalizedLines;
using testing::Sections;
using testing::TestHost;

// Keeps three states apart: an attribute that was never set reads "unset", one set to a null
// reference reads "Nothing", and a real reference reads as its name and kind, such as
// "sensor_1_type (0)". The order of the checks matters, because the second looks inside the
// optional and the last line follows the reference, so each relies on the check before it.
std::string RefText(const std::optional<Ref<hart::HartItemRef>>& ref) {
  if (!ref) return "unset";
  if (!*ref) return "Nothing";
  return std::string((*ref)->name()) + " (" + std::to_string((*ref)->kind()) + ")";
}

// "NAME -> target (0)", one per member.
std::vector<std::string> Members(const Ref<hart::HartCollection>& collection) {
  std::vector<std::string> out;
  // The list is followed without a check, so the collection must have been given its member list
  // first, by a request or by a direct call of its attribute function.
  for (const auto& m : collection->members()->elements()) {
    // A member without a name or a reference still yields a line, at worst "unset -> unset", so an
    // unfinished member shows up as a plain difference in the comparison.
    out.push_back(m->name().value_or("unset") + " -> " + RefText(m->reference()));
  }
  return out;
}

// Fetches the item from the host and has the host compute its attributes. A failed status is
// recorded with EXPECT, because ASSERT needs a function that returns void; the item is returned
// even then and the calling test goes on. The kind is passed apart from T and nothing here
// compares the two, so callers must pair them, as Collection() does.
template <class T>
Ref<T> Request(TestHost& t, std::string_view name, std::int32_t kind) {
  auto item = t.Item<T>(name, kind);
  const hart::Status status = t.host().Compute(item);
  EXPECT_TRUE(status.ok()) << status.text;
  return item;
}

// GoogleTest builds a new fixture for each test, so none of them sees items or journal lines of
// another. Registration comes first because these tests reach the attribute functions through
// Compute; the tests further down that call such a function directly place their item and register
// nothing.
class Collections : public ::testing::Test {
 protected:
  void SetUp() override { t_.RegisterAll(); }
  Ref<hart::HartCollection> Collection(std::string_view name) {
    return Request<hart::HartCollection>(t_, name, hart::HartItemKind::Collection);
  }
  TestHost t_;
};

// Expected lines for the two full measurements, 15 in all. The units variable stands behind three
// members (DIGITAL_UNITS, RANGE_UNITS, SENSOR_UNITS), eight names are built from the prefix, and
// four targets are the same for both measurements. The prefix brings its own trailing underscore:
// "sensor1_" gives "DAMPING_VALUE -> sensor1_damping_value (0)".
std::vector<std::string> MeasurementMembers(const std::string& units, const std::string& prefix) {
  // The suffix must match what RefText() writes for a reference of kind 0.
  const auto v = [](const std::string& name) { return name + " (0)"; };
  return {"DIGITAL_UNITS -> " + v(units),
          "DIGITAL_VALUE -> " + v(prefix + "digital_value"),
          "RANGE_UNITS -> " + v(units),
          "UPPER_RANGE_VALUE -> " + v(prefix + "upper_range_value"),
          "LOWER_RANGE_VALUE -> " + v(prefix + "lower_range_value"),
          "PERCENT_RANGE -> input_percent_range (0)",
          "SENSOR_UNITS -> " + v(units),
          "UPPER_SENSOR_LIMIT -> " + v(prefix + "upper_sensor_limit"),
          "LOWER_SENSOR_LIMIT -> " + v(prefix + "lower_sensor_limit"),
          "MINIMUM_SPAN -> " + v(prefix + "minimum_span"),
          "DAMPING_VALUE -> " + v(prefix + "damping_value"),
          "SENSOR_SERIAL_NUMBER -> " + v(prefix + "serial_number"),
          "ANALOG_VALUE -> ma_analog_output_1_value (0)",
          "ALARM_CODE -> ma_analog_output_1_alarm_select (0)",
          "TRANSFER_FUNCTION -> transfer_function_code (0)"};
}

// The second comparison reads through the handle of the first request, so it relies on the host
// handing out the same object for the same name. If the second request added to the old list,
// not_used_measurement would show four members instead of two. ElementsAreArray also fixes length
// and order, so a swapped pair fails like a missing one.
TEST_F(Collections, EachHoldsItsMembersInOrderOnEveryRequest) {
  struct Case {
    const char* name;
    std::vector<std::string> members;
  };
  const Case cases[] = {
      {"not_used_measurement",
       {"DIGITAL_UNITS -> not_used_measurement_digital_units (0)",
        "DIGITAL_VALUE -> not_used_measurement_digital_value (0)"}},
      {"ambient_temperature", MeasurementMembers("electronics_temperature_digital_units", "electronics_temperature_")},
      {"sensor1_measurement", MeasurementMembers("sensor1_digital_units", "sensor1_")},
      {"sensor_1_variables",
       {"SENSOR_TYPE -> sensor_1_type (0)", "SENSOR_CONN -> sensor_1_connection (0)",
        "TWO_WIRE_OFFSET -> sensor_1_two_wire_offset (0)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto collection = Collection(c.name);
    EXPECT_THAT(Members(collection), ElementsAreArray(c.members));
    Collection(c.name);  // a second request replaces the list
    EXPECT_THAT(Members(collection), ElementsAreArray(c.members));
  }
}

// Labels are compared whole, translations included: the English text comes first, then each
// language as a code and its text between bars. Helps are compared by their English section and by
// the codes of the other sections in order, "English only" standing for a text that has no others.
TEST_F(Collections, LabelsAndHelps) {
  struct Case {
    const char* name;
    const char* label;
    const char* help_english;
    const char* help_sections;
  };
  const Case cases[] = {
      {"not_used_measurement", "NUM", "Used in re-mapping PV and SV if they are not used.", "English only"},
      {"ambient_temperature", "Term Temp",
       "Electronics Temperature- Temperature of the electronics that is responsible for the process measurements, "
       "and the HART communications.",
       "fr de kt"},
      {"sensor1_measurement", "Snsr1|fr|Capteur 1|de|Meßwert Sensor 1|kt|sennsa-1",
       "Sensor 1 Measurement- Measurement input that receives some analog information.", "English only"},
      {"sensor_1_variables", "Sensor 1 Collection", "Collection of Sensor 1 Variables", "English only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto collection = Collection(c.name);
    EXPECT_EQ(collection->label(), c.label);
    EXPECT_EQ(English(*collection->help()), c.help_english);
    EXPECT_EQ(Sections(*collection->help()), c.help_sections);
  }
}

// One table serves three collections. Its rows stand in the order of MeasurementMembers(), because
// the loop pairs row i with member i by position; the member name in a row only labels the trace
// and picks out the SENSOR_UNITS exception. A member added to the measurements needs a row at the
// same place here.
TEST_F(Collections, MemberTextsOfTheMeasurements) {
  struct Case {
    const char* member;
    const char* description;  // in sensor1_measurement
    const char* help_english;
    const char* help_sections;
  };
  const Case cases[] = {
      {"DIGITAL_UNITS", "Unit|fr|Unité phys|de|Phys.Einheit|kt|tanni",
       "Field Device Variable Unit- Engineering unit to be displayed with the Digital Value representation, Minimum "
       "Span, Upper Range Value, Lower Range Value, Lower Sensor Limit, and Upper Sensor Limit.",
       "fr de kt"},
      {"DIGITAL_VALUE", "",
       "Field Device Variable Value- Digital value that changes magnitude with respect to time with no user "
       "intervention.",
       "fr de kt"},
      {"RANGE_UNITS", "Rnge unit|fr|Unité échelle|de|Einheit|kt|rennzi tanni",
       "Range Unit- Engineering unit to be displayed with the Upper Range Value and Lower Range Value.", "fr de kt"},
      {"UPPER_RANGE_VALUE", "URV|fr|VHE|de|Meßende|kt|.b.URV.e.",
       "Upper Range Value- Defines the operational endpoint from which the Analog Value, and the 100% point of the "
       "Percent Range are derived. In addition, the Upper Range Value defines an operational endpoint which the "
       "alarms associated with the Analog Value, and the alarms associated with the Digital Value representation "
       "are derived.",
       "fr de kt"},
      {"LOWER_RANGE_VALUE", "LRV|fr|VBE|de|Meßanfang|kt|.b.LRV.e.",
       "Lower Range Value- Defines the operational endpoint from which the Analog Value, and the 0% point of the "
       "Percent Range are derived. In addition, the Lower Range Value defines an operational endpoint which the "
       "alarms associated with the Analog Value, and the alarms associated with the Digital Value representation "
       "are derived.",
       "fr de kt"},
      {"PERCENT_RANGE", "% rnge|fr|% éch|de|% Meßspanne|kt|% rennzi",
       "Percent of Range- Variable that tracks the Digital Value representation with respect to the range defined "
       "by the Lower Range Value and Upper Range Value, for normal operating modes. The units of this variable are "
       "always in percent.",
       "fr de kt"},
      {"SENSOR_UNITS", "Snsr1 unit|fr|Unité capteur 1|de|Einheit Sensor 1|kt|sennsa-1 tanni",
       "Sensor Limit Units and Minimum Span Units- Engineering unit to be displayed with the Upper Sensor Limit, "
       "Lower Sensor Limit, and Minimum Span.",
       "fr de kt"},
      {"UPPER_SENSOR_LIMIT", "USL|fr|MaxG|de|Ob.Meßb.grenze|kt|.b.USL.e.",
       "Upper Sensor Limit Value- Defines the maximum usable value for the Upper Range Value.", "fr de kt"},
      {"LOWER_SENSOR_LIMIT", "LSL|fr|MinG|de|Unt.Meßb.grenze|kt|.b.LSL.e.",
       "Lower Sensor Limit Value- Defines the minimum usable value for the Lower Range Value.", "fr de kt"},
      {"MINIMUM_SPAN", "Min span|fr|EMR mini|de|Min.Meßspanne|kt|saisyou supann",
       "Minimum Span Value- Defines the smallest allowable difference between the Upper Range Value and the Lower "
       "Range Value.",
       "fr de kt"},
      {"DAMPING_VALUE", "Damp|fr|Amort|de|Dämpfung|kt|dannpinngu",
       "Damping Value- Damping time constant applied to both the Digital Value representation and Analog Value of "
       "the respective Analog Output. The units of this variable are always in seconds.",
       "fr de kt"},
      {"SENSOR_SERIAL_NUMBER", "Snsr s/n|fr|N\u00b0 série capt|de|Sensor Seriennr.|kt|sennsa- .b.S/N.e.",
       "Sensor Serial Number- Uniquely identifies the sensor from which the Digital Value representation or Field "
       "Device variable is primarily derived.",
       "fr de"},
      {"ANALOG_VALUE", "AO|fr|AO|de|Analogausgang|kt|.b.AO.e.",
       "Analog Output Value- Value that tracks the Digital Value representation, under normal operating modes.",
       "fr de kt"},
      {"ALARM_CODE", "AO Alrm typ|fr|Type al SA|de|An.ausg.Alarmtyp|kt|.b.AO .e.ara-mutaipu",
       "Analog Output Alarm Type- Defines how the Analog Output will respond when the Field Device detects that "
       "the Analog Output may not be tracking the associated Field Device Variable. NOTE- The Digital Value "
       "representation may not be determinate.",
       "fr de kt"},
      {"TRANSFER_FUNCTION", "Xfer fnctn|fr|Fonct tr|de|Uebertr.funkt.|kt|dennsou taipu",
       "Transfer Function- Defines the transformation function that will be applied from the Field Device Variable "
       "to the Analog Output, and Percent Range. The Transfer Function does not affect the Digital Value "
       "representation.",
       "fr de kt"},
  };
  const auto sensor = Collection("sensor1_measurement")->members()->elements();
  const auto ambient = Collection("ambient_temperature")->members()->elements();
  const auto not_used = Collection("not_used_measurement")->members()->elements();
  // These must be ASSERTs: the loop indexes both lists up to the number of rows, and a shorter
  // list would be read past its end.
  ASSERT_EQ(sensor.size(), std::size(cases));
  ASSERT_EQ(ambient.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.member);
    EXPECT_EQ(sensor[i]->description(), c.description);
    EXPECT_EQ(English(*sensor[i]->help()), c.help_english);
    EXPECT_EQ(Sections(*sensor[i]->help()), c.help_sections);
    // The terminal temperature differs only in the sensor units' description.
    EXPECT_EQ(ambient[i]->description(), c.member == std::string("SENSOR_UNITS") ? "Termnl unit" : c.description);
    // Compares the complete text with all its translations, which goes further than the English
    // section and the section codes checked above.
    EXPECT_EQ(ambient[i]->help(), sensor[i]->help());
    // The unused measurement has just DIGITAL_UNITS and DIGITAL_VALUE, the first two rows, so this
    // runs for i = 0 and 1.
    if (i < not_used.size()) {
      EXPECT_EQ(not_used[i]->description(), sensor[i]->description());
      EXPECT_EQ(not_used[i]->help(), sensor[i]->help());
    }
  }
  for (const auto& m : Collection("sensor_1_variables")->members()->elements()) {
    // An optional without a value never equals a text, so this fails for a description that was
    // left unset as well as for one with words in it.
    EXPECT_EQ(m->description(), "");  // set, to the empty text
    EXPECT_EQ(m->help(), "");
  }
}

// The help of the units is one text, all its sections included: the
// measurements' DIGITAL_UNITS, the two units variables and the method that
// follows an edit of the sensor's units show it alike.
TEST_F(Collections, TheUnitsHelpIsTheSameWhereverItIsShown) {
  const auto method = Request<hart::HartMethod>(t_, "METHOD_change_sensor_units", hart::HartItemKind::Method);
  // Has to stop the test when there is no help, since the next line looks inside the optional.
  ASSERT_TRUE(method->help());
  const std::string& help = *method->help();
  EXPECT_EQ(Sections(help), "fr de kt");
  for (const char* collection : {"sensor1_measurement", "ambient_temperature", "not_used_measurement"}) {
    SCOPED_TRACE(collection);
    const auto members = Collection(collection)->members()->elements();
    ASSERT_FALSE(members.empty());
    // Makes sure that the first member is the units one before its help is compared; the order of
    // the list is what puts it there.
    ASSERT_EQ(members.front()->name(), "DIGITAL_UNITS");
    EXPECT_EQ(members.front()->help(), help);
  }
  for (const char* variable : {"electronics_temperature_digital_units", "sensor1_digital_units"}) {
    SCOPED_TRACE(variable);
    EXPECT_EQ(Request<hart::HartVariable>(t_, variable, hart::HartItemKind::Variable)->help(), help);
  }
}

// Journal lines are renumbered from 1, here in the order in which objects turn up: the collection
// is 1, its list 2, and each member takes the next two numbers, so the pairs are 3 and 4, 5 and 6,
// 7 and 8. With four opening lines and nine for each of the three members, 31 lines are expected.
TEST_F(Collections, HostCallsInOrder) {
  const auto collection = t_.Item<hart::HartCollection>("sensor_1_variables", hart::HartItemKind::Collection);
  // Drops whatever was recorded while the item was fetched, so that the first line compared
  // belongs to the request.
  t_.journal().Clear();
  ASSERT_TRUE(t_.host().Compute(collection).ok());
  std::vector<std::string> expected = {
      "HartCollection#1.Help = \"Collection of Sensor 1 Variables\"",
      "HartCollection#1.Label = \"Sensor 1 Collection\"",
      "new HartMemberList#2",
      "HartCollection#1.Members = HartMemberList#2",
  };
  const std::pair<const char*, const char*> members[] = {{"SENSOR_TYPE", "sensor_1_type"},
                                                         {"SENSOR_CONN", "sensor_1_connection"},
                                                         {"TWO_WIRE_OFFSET", "sensor_1_two_wire_offset"}};
  int serial = 3;
  for (const auto& [name, target] : members) {
    // The member must draw its number before the reference, because it is also created first.
    const std::string member = "HartMember#" + std::to_string(serial++);
    const std::string ref = "HartItemRef#" + std::to_string(serial++);
    // The bare "HartCollection#1.Members" is a read: the list is fetched from the collection again
    // before each Add. A member gets its name, reference, description and help before it is added,
    // so the list holds finished members even when a later call fails.
    expected.insert(expected.end(), {"new " + member, member + ".Name = \"" + name + "\"", "new " + ref,
                                     ref + ".Init(\"" + target + "\", 0)", member + ".Reference = " + ref,
                                     member + ".Description = \"\"", member + ".Help = \"\"",
                                     "HartCollection#1.Members", "HartMemberList#2.Add(" + member + ")"});
  }
  EXPECT_THAT(NormalizedLines(t_.journal()), ElementsAreArray(expected));
}

// The attribute function is called directly, so the failure arrives as a HostError and not as a
// status. The empty list is attached to the collection before the first Add, which is why the two
// members added so far remain visible after the third Add fails. Label and help come before the
// list and survive too.
TEST(CollectionFailure, AFailingHostCallLeavesWhatWasSetBeforeIt) {
  TestHost host;
  auto collection = host.Place<hart::HartCollection>("sensor1_measurement", hart::HartItemKind::Collection);
  host.journal().FailWhen(hart::Journal::NthMatch(hart::Journal::Member("Add"), 3));
  EXPECT_THROW(CollectionAttrs_sensor1_measurement(host.kernel(), host.model(), collection), hart::HostError);
  EXPECT_THAT(Members(collection),
              ElementsAre("DIGITAL_UNITS -> sensor1_digital_units (0)", "DIGITAL_VALUE -> sensor1_digital_value (0)"));
  EXPECT_TRUE(collection->label() && collection->help());
}

// --- unit relations ---------------------------------------------------------------

std::vector<std::string> Dependents(const Ref<hart::HartRelation>& relation) {
  std::vector<std::string> out;
  // Dependents are plain references without a member name, so the text from RefText() is the whole
  // line.
  for (const auto& ref : relation->dependents()->elements()) out.push_back(RefText(ref));
  return out;
}

// The two relations list their dependents in different orders: for sensor 1 the range values come
// before the sensor limits, for the terminal temperature after them, and both end with the minimum
// span. The orders are part of what is checked, so they must not be made alike.
TEST(UnitRelations, UnitVariableAndDependentsInOrderOnEveryRequest) {
  struct Case {
    const char* name;
    const char* unit;
    std::vector<std::string> dependents;
  };
  const Case cases[] = {
      {"sensor1_measurement_relation",
       "sensor1_digital_units (0)",
       {"sensor1_digital_value (0)", "sensor1_upper_range_value (0)", "sensor1_lower_range_value (0)",
        "sensor1_upper_sensor_limit (0)", "sensor1_lower_sensor_limit (0)", "sensor1_minimum_span (0)"}},
      {"ambient_temp_relation",
       "electronics_temperature_digital_units (0)",
       {"electronics_temperature_digital_value (0)", "electronics_temperature_upper_sensor_limit (0)",
        "electronics_temperature_lower_sensor_limit (0)", "electronics_temperature_upper_range_value (0)",
        "electronics_temperature_lower_range_value (0)", "electronics_temperature_minimum_span (0)"}},
  };
  TestHost t;
  t.RegisterAll();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto relation = Request<hart::HartRelation>(t, c.name, hart::HartItemKind::UnitRelation);
    EXPECT_EQ(RefText(relation->unit_variable()), c.unit);
    EXPECT_THAT(Dependents(relation), ElementsAreArray(c.dependents));
    Request<hart::HartRelation>(t, c.name, hart::HartItemKind::UnitRelation);
    EXPECT_THAT(Dependents(relation), ElementsAreArray(c.dependents));
  }
}

// The relation is number 2 here, not 1, because the reference to the unit variable is created and
// initialised before the relation itself appears in a line. The journal is not cleared, so the
// test also relies on Place leaving no lines. Five opening lines and four for each of the six
// dependents make 29.
TEST(UnitRelations, HostCallsInOrder) {
  TestHost host;
  auto relation = host.Place<hart::HartRelation>("sensor1_measurement_relation", hart::HartItemKind::UnitRelation);
  UnitRelationAttrs_sensor1_measurement_relation(host.kernel(), host.model(), relation);
  std::vector<std::string> expected = {
      "new HartItemRef#1",
      "HartItemRef#1.Init(\"sensor1_digital_units\", 0)",
      "HartRelation#2.UnitVariable = HartItemRef#1",
      "new HartDependentList#3",
      "HartRelation#2.Dependents = HartDependentList#3",
  };
  // Numbers 1 to 3 belong to the unit reference, the relation and the list, so the dependents take
  // 4 to 9.
  int serial = 4;
  for (const char* name : {"sensor1_digital_value", "sensor1_upper_range_value", "sensor1_lower_range_value",
                           "sensor1_upper_sensor_limit", "sensor1_lower_sensor_limit", "sensor1_minimum_span"}) {
    const std::string ref = "HartItemRef#" + std::to_string(serial++);
    expected.insert(expected.end(), {"new " + ref, ref + ".Init(\"" + name + "\", 0)", "HartRelation#2.Dependents",
                                     "HartDependentList#3.Add(" + ref + ")"});
  }
  EXPECT_THAT(NormalizedLines(host.journal()), ElementsAreArray(expected));
}

// The third Add would have brought electronics_temperature_lower_sensor_limit, so the value and
// the upper sensor limit are left. The unit variable is set before the list exists and is
// therefore still there.
TEST(UnitRelations, AFailingHostCallLeavesWhatWasSetBeforeIt) {
  TestHost host;
  auto relation = host.Place<hart::HartRelation>("ambient_temp_relation", hart::HartItemKind::UnitRelation);
  host.journal().FailWhen(hart::Journal::NthMatch(hart::Journal::Member("Add"), 3));
  EXPECT_THROW(UnitRelationAttrs_ambient_temp_relation(host.kernel(), host.model(), relation), hart::HostError);
  EXPECT_EQ(RefText(relation->unit_variable()), "electronics_temperature_digital_units (0)");
  EXPECT_THAT(Dependents(relation), ElementsAre("electronics_temperature_digital_value (0)",
                                                "electronics_temperature_upper_sensor_limit (0)"));
}

}  // namespace
}  // namespace m4q
