// The four arrays: their elements in order, the variable mapping of the
// dynamic variables with its messages, the host calls in order, and what a
// missing item or a failing host call leaves behind.
#include "variables/device/arrays.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/server/variables/device/device_test_support.h"
#include "tests/support/test_host.h"

namespace m4q {
namespace {

using testing::BriefLines;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::English;
using testing::NormalizedLines;
using testing::Sections;
using testing::TestHost;

// Computes four host arrays and checks their elements, texts, messages and host calls. Three
// arrays have fixed targets; dynamic_variables reads four code variables and looks each code up in
// transmitter_variables, so the codes must be set before the request. A code that finds no element
// leaves an element without a reference and reports a message, whereas a missing item or a failing
// host call ends the request. The fixture tests go through the host's Compute and see a status;
// the failure tests call the array routines directly and see the exception.
constexpr std::string_view kSource = testing::kDeviceSource;

// The position text differs for each of the four dynamic elements, so a message also tells which
// element failed: "1759, 37" belongs to element 1 and "1765, 38" to element 4.
std::string Message(const char* position) {
  return std::string(kSource) + ":" + position + ": reference evaluates to Nothing";
}

// "2 -> sensor1_measurement (9)", "1 -> no reference", one per element.
std::vector<std::string> Targets(const Ref<hart::HartArray>& array) {
  // Lists elements in the order they were added and does not sort by index. The number in brackets
  // is the item kind, 9 for the collections and 0 for the variables used here.
  std::vector<std::string> out;
  for (const auto& e : array->elements()->elements()) {
    std::string line = e->index() ? std::to_string(*e->index()) : std::string("no index");
    // The reference is optional, and an unset one is an expected outcome for a dynamic element
    // whose code finds nothing.
    if (!e->reference()) {
      line += " -> no reference";
    } else {
      line += " -> " + std::string((*e->reference())->name()) + " (" + std::to_string((*e->reference())->kind()) + ")";
    }
    out.push_back(line);
  }
  return out;
}

// Looks the array up by name and computes it. Asking again for the same name recomputes the same
// object, so an array kept from an earlier call shows the new elements. A failed status is
// recorded as a test failure, but the array is still returned.
Ref<hart::HartArray> Request(TestHost& t, std::string_view name) {
  auto array = t.Item<hart::HartArray>(name, hart::HartItemKind::Array);
  const hart::Status status = t.host().Compute(array);
  EXPECT_TRUE(status.ok()) << status.text;
  return array;
}

class Arrays : public ::testing::Test {
 protected:
  // Registers the items first, because SetCodes and Request both address them by name.
  void SetUp() override { t_.RegisterAll(); }
  // The arguments go to dynamic elements 1 to 4 in this order.
  void SetCodes(Variant pv, Variant sv, Variant tv, Variant fv) {
    t_.host().SetValue("primary_variable_code", std::move(pv));
    t_.host().SetValue("secondary_variable_code", std::move(sv));
    t_.host().SetValue("tertiary_variable_code", std::move(tv));
    t_.host().SetValue("fourth_variable_code", std::move(fv));
  }
  TestHost t_;
};

// --- constant arrays -----------------------------------------------------------

TEST_F(Arrays, ConstantArraysHoldTheirElementsInOrder) {
  // Targets are written in the format of Targets(), so index, name, kind and order are compared
  // together. transmitter_variables runs 2, 250, 1: the order of adding counts, not the index.
  struct Case {
    const char* name;
    std::vector<std::string> targets;
  };
  const Case cases[] = {
      {"transmitter_variables",
       {"2 -> sensor1_measurement (9)", "250 -> not_used_measurement (9)", "1 -> ambient_temperature (9)"}},
      {"loop_warning_variables",
       {"0 -> electronics_temperature_digital_units (0)", "1 -> electronics_temperature_upper_range_value (0)",
        "2 -> electronics_temperature_lower_range_value (0)", "3 -> sensor1_digital_units (0)",
        "4 -> sensor1_upper_range_value (0)", "5 -> sensor1_lower_range_value (0)", "6 -> sensor1_damping_value (0)",
        "7 -> a_to_d_conversion_info (0)", "8 -> high_alarm_value (0)", "9 -> low_alarm_value (0)",
        "10 -> high_sat_value (0)", "11 -> low_sat_value (0)", "12 -> calibrator_mode (0)", "13 -> polling_address (0)",
        "14 -> ma_analog_output_1_alarm_select (0)"}},
      {"factory_protection_array",
       {"0 -> polling_address (0)", "1 -> write_protect_passwd (0)", "2 -> write_protect (0)",
        "3 -> final_assembly_number (0)", "4 -> calibrator_mode (0)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Kept across the second request below, which refills this same object. If a request appended
    // instead of replacing, transmitter_variables would show six elements there.
    const auto array = Request(t_, c.name);
    EXPECT_THAT(Targets(array), ElementsAreArray(c.targets));
    // A second request replaces the list: the same elements, once each.
    Request(t_, c.name);
    EXPECT_THAT(Targets(array), ElementsAreArray(c.targets));
  }
}

TEST_F(Arrays, TextsOfArraysAndElements) {
  const auto tv = Request(t_, "transmitter_variables");
  EXPECT_EQ(*tv->label(), "Fld dev var|fr|Var instr|de|Variable Feldg.|kt|fwi-rudo debaisu bariaburu");
  // Long texts are checked in two parts: the English section word for word, and the other
  // languages just by which markers follow and in what order.
  EXPECT_EQ(English(*tv->help()),
            "Field Device Variable- Digital measurement that changes with respect to time without user intervention.");
  EXPECT_EQ(Sections(*tv->help()), "fr de kt");
  // Subscripts are positions, not element indexes: te[0] has index 2, te[1] has index 250 and
  // te[2] has index 1.
  const auto& te = tv->elements()->elements();
  EXPECT_EQ(*te[0]->description(), "Snsr1|fr|Capteur 1|de|Meßwert Sensor 1|kt|sennsa-1");
  // Compared as a whole, which also shows that this help has no further language sections.
  EXPECT_EQ(*te[0]->help(), "Sensor 1 Measurement- Measurement associated with Sensor 1 connection.");
  EXPECT_EQ(*te[1]->description(), "Not used|fr|Non utilisé|de|Nicht verwendet|kt|siyousinai");
  EXPECT_EQ(*te[1]->help(), "");
  EXPECT_EQ(*te[2]->description(), "Termnl");
  EXPECT_EQ(*te[2]->help(),
            "Terminal Temperature -Temperature associated with the terminal electronics that are responsible for the "
            "process measurement and the HART communications.");

  // No codes are set here. Descriptions and helps are written whether or not an element finds its
  // reference, so the mapping does not affect these checks.
  const auto dv = Request(t_, "dynamic_variables");
  EXPECT_EQ(*dv->label(), "Dynamic var");
  EXPECT_EQ(English(*dv->help()),
            "Dynamic Variable- Digital measurement that changes with respect to time without user intervention.");
  EXPECT_EQ(Sections(*dv->help()), "fr de kt");
  struct Element {
    const char* description;
    const char* help;
  };
  // Descriptions are whole texts and helps are English sections. The wording differs on purpose of
  // exact comparison: the first two say "the Analog Output", the last two "Analog Output", and the
  // description of the fourth has no German section.
  const Element dynamic[] = {
      {"PV|fr|VP|de|PV|kt|.b.PV.e.",
       "Primary Variable- Digital representation that tracks the Analog Output(if it exists) Number 1, under normal "
       "operating modes."},
      {"SV|fr|SV|de|SV|kt|.b.SV.e.",
       "Secondary Variable- Digital representation that tracks the Analog Output(if it exists) Number 2, under "
       "normal operating modes."},
      {"TV|fr|TV|de|TV|kt|.b.TV.e.",
       "Tertiary Variable- Digital representation that tracks Analog Output(if it exists) Number 3, under normal "
       "operating modes."},
      {"4V|fr|Var 4|kt|4.b.V.e.",
       "4th Variable- Digital representation that tracks Analog Output(if it exists) Number 4, under normal "
       "operating modes."},
  };
  const auto& de = dv->elements()->elements();
  // Stops on a wrong count before the loop indexes four elements.
  ASSERT_EQ(de.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(*de[i]->description(), dynamic[i].description);
    EXPECT_EQ(English(*de[i]->help()), dynamic[i].help);
    EXPECT_EQ(Sections(*de[i]->help()), "fr de kt");
  }

  for (const char* name : {"loop_warning_variables", "factory_protection_array"}) {
    const auto array = Request(t_, name);
    // The None text is the help of the array itself; its elements carry empty texts instead.
    EXPECT_EQ(*array->help(), "None|fr|Néant|de|Kein|kt|nasi");
    for (const auto& e : array->elements()->elements()) {
      EXPECT_EQ(e->description(), "") << name;  // set, to the empty text
      EXPECT_EQ(e->help(), "") << name;
    }
  }
  EXPECT_EQ(*Request(t_, "loop_warning_variables")->label(), "Loop Warning Variables");
  EXPECT_EQ(*Request(t_, "factory_protection_array")->label(), "Factory Protection Array");
}

TEST_F(Arrays, HostCallsOfAConstantArrayInOrder) {
  // The lookup comes before the journal is cleared, so that the expected lines start with the
  // first call of the computation.
  const auto array = t_.Item<hart::HartArray>("factory_protection_array", hart::HartItemKind::Array);
  t_.journal().Clear();
  ASSERT_TRUE(t_.host().Compute(array).ok());
  // The empty list is attached to the array before any element is made. A failure later on
  // therefore leaves a partly filled list on the array.
  std::vector<std::string> expected = {
      "HartArray#1.Label = \"Factory Protection Array\"",
      "HartArray#1.Help = \"None|fr|Néant|de|Kein|kt|nasi\"",
      "new HartArrayElementList#2",
      "HartArray#1.Elements = HartArrayElementList#2",
  };
  const char* variables[] = {"polling_address", "write_protect_passwd", "write_protect", "final_assembly_number",
                             "calibrator_mode"};
  // Array and list take serials 1 and 2, then each element and its reference take the next two:
  // index 0 gets 3 and 4, index 4 gets 11 and 12.
  int serial = 3;
  for (int index = 0; index < 5; ++index) {
    const std::string element = "HartArrayElement#" + std::to_string(serial++);
    const std::string ref = "HartItemRef#" + std::to_string(serial++);
    // Nine calls per element. The element is filled in completely before Add, and the list is
    // fetched from the array again each time, so the whole request makes 4 + 5 * 9 = 49 calls.
    expected.insert(expected.end(), {
                                        "new " + element,
                                        element + ".Index = " + std::to_string(index),
                                        "new " + ref,
                                        ref + ".Init(\"" + variables[index] + "\", 0)",
                                        element + ".Reference = " + ref,
                                        element + ".Description = \"\"",
                                        element + ".Help = \"\"",
                                        "HartArray#1.Elements",
                                        "HartArrayElementList#2.Add(" + element + ", 0, 0)",
                                    });
  }
  EXPECT_THAT(NormalizedLines(t_.journal()), ElementsAreArray(expected));

  // Help before label in the arrays of the variable mapping.
  const auto tv = t_.Item<hart::HartArray>("transmitter_variables", hart::HartItemKind::Array);
  // Numbering starts again with the cleared journal, which is why this second array is HartArray#1
  // too.
  t_.journal().Clear();
  ASSERT_TRUE(t_.host().Compute(tv).ok());
  const auto lines = BriefLines(t_.journal());
  // Four opening calls plus nine for the first element make 13. The check must stop the test,
  // since the range below would otherwise run past the end.
  ASSERT_GE(lines.size(), 13u);
  EXPECT_THAT(
      std::vector<std::string>(lines.begin(), lines.begin() + 13),
      ElementsAre("HartArray#1.Help = \"Field Device Variable- D..\"",
                  "HartArray#1.Label = \"Fld dev var|fr|Var instr..\"", "new HartArrayElementList#2",
                  "HartArray#1.Elements = HartArrayElementList#2", "new HartArrayElement#3",
                  "HartArrayElement#3.Index = 2", "new HartItemRef#4", "HartItemRef#4.Init(\"sensor1_measurement\", 9)",
                  "HartArrayElement#3.Reference = HartItemRef#4",
                  "HartArrayElement#3.Description = \"Snsr1|fr|Capteur 1|de|Me..\"",
                  "HartArrayElement#3.Help = \"Sensor 1 Measurement- Me..\"", "HartArray#1.Elements",
                  "HartArrayElementList#2.Add(HartArrayElement#3, 0, 0)"));
}

// --- the variable mapping ------------------------------------------------------

TEST_F(Arrays, DynamicVariablesFollowTheCodeVariables) {
  struct Case {
    const char* what;
    // Passed to SetCodes in this order; each value is looked up among the indexes 2, 250 and 1 of
    // transmitter_variables.
    Variant pv, sv, tv, fv;
    std::vector<std::string> targets;
    std::vector<std::string> messages;
  };
  // Codes match by numeric value whatever the number type: R8 250.0 finds index 250 and R4 1.0
  // finds index 1. The value 2.5 is not rounded to 2, the text "2" is not read as a number, and an
  // empty value finds nothing. Each miss costs one reference and adds one message, and the
  // elements after it are still resolved.
  const Case cases[] = {
      {"delivered mapping",
       Variant::UI1(2),
       Variant::UI1(1),
       Variant::UI1(250),
       Variant::UI1(250),
       {"1 -> sensor1_measurement (9)", "2 -> ambient_temperature (9)", "3 -> not_used_measurement (9)",
        "4 -> not_used_measurement (9)"},
       {}},
      {"codes of every Variant kind",
       Variant::I2(1),
       Variant::I4(2),
       Variant::R8(250.0),
       Variant::R4(1.0f),
       {"1 -> ambient_temperature (9)", "2 -> sensor1_measurement (9)", "3 -> not_used_measurement (9)",
        "4 -> ambient_temperature (9)"},
       {}},
      {"the primary code is no index",
       Variant::I4(7),
       Variant::I2(1),
       Variant::I2(250),
       Variant::I2(250),
       {"1 -> no reference", "2 -> ambient_temperature (9)", "3 -> not_used_measurement (9)",
        "4 -> not_used_measurement (9)"},
       {Message("1759, 37")}},
      {"no code is an index",
       Variant::I2(0),
       Variant::I2(3),
       Variant(),
       Variant::Text("2"),
       {"1 -> no reference", "2 -> no reference", "3 -> no reference", "4 -> no reference"},
       {Message("1759, 37"), Message("1761, 35"), Message("1763, 36"), Message("1765, 38")}},
      {"a fraction and an empty value",
       Variant::R8(2.5),
       Variant::I2(2),
       Variant(),
       Variant::I2(1),
       {"1 -> no reference", "2 -> sensor1_measurement (9)", "3 -> no reference", "4 -> ambient_temperature (9)"},
       {Message("1759, 37"), Message("1763, 36")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetCodes(c.pv, c.sv, c.tv, c.fv);
    // Messages pile up in the sink, so without this a case would also see those of the cases
    // before it.
    t_.model()->sink()->clear();
    const auto array = Request(t_, "dynamic_variables");
    EXPECT_THAT(Targets(array), ElementsAreArray(c.targets));
    EXPECT_THAT(t_.messages(), ElementsAreArray(c.messages));
  }
}

TEST_F(Arrays, EveryRequestResolvesAnewAndLeavesFourElements) {
  SetCodes(Variant::I2(2), Variant::I2(1), Variant::I2(250), Variant::I2(250));
  const auto array = Request(t_, "dynamic_variables");
  // Element 1 first maps code 2 to sensor1_measurement. With code 1 the next request must give
  // ambient_temperature, which shows that no earlier result is reused.
  t_.host().SetValue("primary_variable_code", Variant::I2(1));
  Request(t_, "dynamic_variables");
  EXPECT_THAT(Targets(array), ElementsAre("1 -> ambient_temperature (9)", "2 -> ambient_temperature (9)",
                                          "3 -> not_used_measurement (9)", "4 -> not_used_measurement (9)"));
}

TEST_F(Arrays, HostCallsOfOneMappedElementInOrder) {
  // Code 2 is an index and code 9 is not, so the first two elements cover both paths. Different
  // number types show that the value reaches GetArrayElement as it was read, I2:2 and I4:9.
  SetCodes(Variant::I2(2), Variant::I4(9), Variant::I2(250), Variant::I2(250));
  const auto array = t_.Item<hart::HartArray>("dynamic_variables", hart::HartItemKind::Array);
  t_.journal().Clear();
  ASSERT_TRUE(t_.host().Compute(array).ok());
  const auto lines = BriefLines(t_.journal());
  // Element 1 resolves; element 2 finds nothing, reports through a sink
  // fetched for the message, and is added without a reference.
  ASSERT_GE(lines.size(), 44u);
  // Skips the four opening calls and compares 40: 18 for element 1, 18 for element 2 and the first
  // four of element 3. Both paths have the same length because ErrorSink and ReportError take the
  // place of ItemRef and the Reference write.
  EXPECT_THAT(
      std::vector<std::string>(lines.begin() + 4, lines.begin() + 44),
      ElementsAre("new HartArrayElement#3", "HartArrayElement#3.Index = 1", "new HartItemRef#4",
                  "HartItemRef#4.Init(\"transmitter_variables\", 8)", "MemoryKernel#5.GetArray(HartItemRef#4)",
                  "HartArray#6.AsItem", "new HartItemRef#7", "HartItemRef#7.Init(\"primary_variable_code\", 0)",
                  "MemoryKernel#5.GetVariable(HartItemRef#7)", "HartVariable#8.Value", "HartArray#6.AsArray",
                  "MemoryKernel#5.GetArrayElement(HartArray#6, I2:2)", "HartCollection#9.ItemRef",
                  "HartArrayElement#3.Reference = HartItemRef#10",
                  "HartArrayElement#3.Description = \"PV|fr|VP|de|PV|kt|.b.PV...\"",
                  "HartArrayElement#3.Help = \"Primary Variable- Digita..\"", "HartArray#1.Elements",
                  "HartArrayElementList#2.Add(HartArrayElement#3, 0, 0)",
                  // element 2
                  "new HartArrayElement#11", "HartArrayElement#11.Index = 2", "new HartItemRef#12",
                  "HartItemRef#12.Init(\"transmitter_variables\", 8)", "MemoryKernel#5.GetArray(HartItemRef#12)",
                  "HartArray#6.AsItem", "new HartItemRef#13", "HartItemRef#13.Init(\"secondary_variable_code\", 0)",
                  "MemoryKernel#5.GetVariable(HartItemRef#13)", "HartVariable#14.Value", "HartArray#6.AsArray",
                  "MemoryKernel#5.GetArrayElement(HartArray#6, I4:9)", "MemoryComponentModel#15.ErrorSink",
                  "HartErrorSink#16.ReportError(\"..\\\\\\\\..\\\\\\\\Divisions\\\\\\\\stall..\")",
                  "HartArrayElement#11.Description = \"SV|fr|SV|de|SV|kt|.b.SV...\"",
                  "HartArrayElement#11.Help = \"Secondary Variable- Digi..\"", "HartArray#1.Elements",
                  "HartArrayElementList#2.Add(HartArrayElement#11, 0, 0)",
                  // element 3 begins
                  "new HartArrayElement#17", "HartArrayElement#17.Index = 3", "new HartItemRef#18",
                  "HartItemRef#18.Init(\"transmitter_variables\", 8)"));
  // One lookup per element: the array is fetched again for each instead of being kept from the
  // first.
  EXPECT_EQ(t_.journal().count("GetArray"), 4u);
}

// --- missing items and failing calls ----------------------------------------------

// The arrays and collections of the mapping, as a host holds them.
class MappingHost : public TestHost {
 public:
  explicit MappingHost(bool with_array = true) {
    for (const char* collection : {"sensor1_measurement", "not_used_measurement", "ambient_temperature"}) {
      Place<hart::HartCollection>(collection, hart::HartItemKind::Collection);
    }
    if (with_array) {
      // Filling transmitter_variables makes host calls of its own; the pause keeps them out of the
      // journal.
      hart::JournalPause pause;
      auto array = Place<hart::HartArray>("transmitter_variables", hart::HartItemKind::Array);
      // The routine is called directly to give the array its elements 2, 250 and 1. Without them
      // no code would find a target.
      ArrayAttrs_transmitter_variables(kernel(), model(), array);
    }
  }
  // Initialized after the TestHost base and before the constructor body, so this array is placed
  // ahead of the collections.
  Ref<hart::HartArray> dynamic = Place<hart::HartArray>("dynamic_variables", hart::HartItemKind::Array);
};

// A message is reported just for a code that finds no element. When the array or a code variable
// itself is missing, the routine throws instead, and label, help and list are already set by then.
TEST(DynamicVariablesFailure, AMissingArrayOrCodeVariableEndsTheRequestWithoutAMessage) {
  struct Case {
    const char* what;
    bool with_array;
    std::vector<const char*> codes;  // registered, each with the value 2
    // Elements complete before the throw. Without tertiary_variable_code the first two are added,
    // the third is abandoned before Add, and the fourth is never begun.
    std::size_t elements_added;
  };
  const Case cases[] = {
      {"no transmitter_variables",
       false,
       {"primary_variable_code", "secondary_variable_code", "tertiary_variable_code", "fourth_variable_code"},
       0},
      {"no tertiary_variable_code",
       true,
       {"primary_variable_code", "secondary_variable_code", "fourth_variable_code"},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MappingHost host(c.with_array);
    for (const char* code : c.codes) host.PlaceVariable(code, Variant::I2(2));
    // Calling the routine without Compute lets the HostError reach the test instead of a status.
    EXPECT_THROW(ArrayAttrs_dynamic_variables(host.kernel(), host.model(), host.dynamic), hart::HostError);
    EXPECT_EQ(*host.dynamic->label(), "Dynamic var");
    ASSERT_TRUE(host.dynamic->help());
    ASSERT_TRUE(host.dynamic->elements());
    EXPECT_EQ(host.dynamic->elements()->elements().size(), c.elements_added);
    EXPECT_TRUE(host.messages().empty());
  }
}

TEST(DynamicVariablesFailure, AFailingHostCallEndsTheRequestWhereItFails) {
  struct Case {
    hart::Journal::Rule rule;
    std::size_t elements_added;
    std::size_t messages;
  };
  // Element 4 has code 0 and is the only one to report. A failing second GetArrayElement leaves
  // element 1, unlike a lookup that merely finds nothing. A failing ReportError stops element 4
  // before its Add and leaves no message. A failing fourth Add comes after the report, so there
  // are three elements and one message.
  const Case cases[] = {
      {hart::Journal::NthMatch(hart::Journal::Member("GetArrayElement"), 2), 1, 0},
      {hart::Journal::Member("ReportError"), 3, 0},
      {hart::Journal::NthMatch(hart::Journal::Member("Add"), 4), 3, 1},
  };
  for (const Case& c : cases) {
    MappingHost host;
    for (const char* code : {"primary_variable_code", "secondary_variable_code", "tertiary_variable_code"}) {
      host.PlaceVariable(code, Variant::I2(2));
    }
    host.PlaceVariable("fourth_variable_code", Variant::I2(0));
    // Set after the items are placed, so that calls made while building the host cannot use up the
    // match count.
    host.journal().FailWhen(c.rule);
    EXPECT_THROW(ArrayAttrs_dynamic_variables(host.kernel(), host.model(), host.dynamic), hart::HostError);
    EXPECT_EQ(host.dynamic->elements()->elements().size(), c.elements_added);
    EXPECT_EQ(host.messages().size(), c.messages);
  }
}

// The third element is already filled in when its Add fails, but it never joins the list, so
// indexes 0 and 1 remain. Label and help are written before the list exists and stay set.
TEST(ArrayFailure, AFailingHostCallLeavesWhatWasSetBeforeIt) {
  TestHost host;
  auto array = host.Place<hart::HartArray>("loop_warning_variables", hart::HartItemKind::Array);
  host.journal().FailWhen(hart::Journal::NthMatch(hart::Journal::Member("Add"), 3));
  EXPECT_THROW(ArrayAttrs_loop_warning_variables(host.kernel(), host.model(), array), hart::HostError);
  EXPECT_THAT(Targets(array), ElementsAre("0 -> electronics_temperature_digital_units (0)",
                                          "1 -> electronics_temperature_upper_range_value (0)"));
  EXPECT_TRUE(array->label() && array->help());
}

}  // namespace
}  // namespace m4q
