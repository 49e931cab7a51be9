// The 39 device variables as the host finds them after one request on an
// object that an earlier request had filled, the host calls of each
// departure from the device order, the unit that the sensor type selects,
// and what a missing item leaves behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/server/variables/device/device_test_support.h"
#include "tests/server/variables/universal/universal_fixture.h"
#include "tests/support/variable_calls.h"
#include "variables/device/device_items.h"

namespace m4q::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Ints = std::vector<std::int32_t>;
namespace C = hart::HartClassIndex;
namespace T = hart::HartTypeCode;
constexpr std::int32_t kRead = hart::HartHandlingIndex::HandlingRead;
constexpr std::int32_t kWrite = hart::HartHandlingIndex::HandlingWrite;
// Expected handling in the order in which the journal shows it set, read before write. Both lists
// must stay above Cases(), which copies them into its table. The write-only password spells out
// its own list.
const Ints kR{kRead};
const Ints kRW{kRead, kWrite};

// The Variant stored at limit index 0 as the journal shows it, "" for none.
std::string LimitAt(const std::map<std::int32_t, Variant>& limits) {
  // No limit gives the empty text that the table uses for "none". A single limit at index 0 gives
  // its kind and value, such as "R8:0.01", so an I2 zero and an R8 zero would differ. More than
  // one limit, or one at another index, gives a sentence that no row expects, so the comparison
  // fails with a readable reason.
  if (limits.empty()) return "";
  if (limits.size() != 1 || !limits.contains(0)) return "a limit at another index";
  return limits.at(0).describe();
}

// Adds two journal readers to the universal fixture, from which the host, the variable under test
// and Request() come. Both readers go through the whole journal, so a test that makes several
// requests and wants the numbers of one of them has to clear the journal before that request.
class DeviceRequest : public UniversalRequest {
 protected:
  // The values under which the journal shows entries or bits stored, in order.
  Ints Stored() {
    Ints out;
    for (const auto& call : host_.journal().calls()) {
      // Only stores count. Copying a unit text also reads an EnumValue from units_code, and that
      // read must not be taken for an entry of the variable: "EnumValue(36) = HartEnumValue#7"
      // yields 36, a bare "EnumValue(36)" yields nothing.
      if (call.kind == hart::CallKind::Put && (call.member == "EnumValue" || call.member == "BitEnumValue")) {
        out.push_back(std::stoi(call.args.front()));
      }
    }
    return out;
  }
  // How often the variable's current value was read.
  std::size_t Reads(std::string_view variable) {
    // A read of a variable starts with a new reference that is initialised with the name and kind
    // 0, so counting these Init calls counts the reads. The quotes around the name keep a longer
    // name with the same ending from matching, and the 0 keeps out method references, which have
    // kind 4.
    const std::string init = "Init(\"" + std::string(variable) + "\", 0)";
    return std::count_if(host_.journal().calls().begin(), host_.journal().calls().end(),
                         [&](const hart::HostCall& call) { return call.text().ends_with(init); });
  }
};

// --- the end state of every variable ---------------------------------------------

struct VarCase {
  const char* name;
  const char* label;
  const char* help;  // the English section
  // The codes of the translations in their order, or "English only". Checking the codes shows that
  // a translation is present without repeating its text in the table.
  const char* help_sections;
  std::int32_t type_code;
  // Left empty for the floating-point variables, where no size at all may be set; an expected size
  // of 0 would be something else.
  std::optional<std::int16_t> size;
  Ints classes;     // in the order set
  Ints handling;    // in the order set
  // The kind is part of the expectation: "I2:0" is not met by a floating-point zero.
  const char* min;  // the Variant as the journal shows it, "" for none
  const char* max;
  // What remains after the numeric defaults have been overwritten. A variable that sets only its
  // display format keeps "%G" for editing, as input_percent_range does with "3.2f" and "%G".
  const char* display;  // the final formats, "" for none
  const char* edit;
  const char* unit;  // "" for none
  // The highest value for which the type has room. It matches the highest entry in the rows below
  // except for sensor1_digital_units, whose bound stays 250 while the one entry is the unit chosen
  // by the sensor type.
  std::optional<std::int32_t> upper_bound;
  // The order is that of the store calls, not ascending: calibrator_mode stores 1 before 0, and
  // sensor_1_type begins with 14.
  Ints values;  // entry values or bit masks, in the order stored
  const char* edit_action;
};

// GoogleTest finds this through the namespace of VarCase and uses it to name the parameter in its
// output; without it the struct would be printed as raw bytes.
void PrintTo(const VarCase& c, std::ostream* out) { *out << c.name; }

// English sections that the terminal temperature and sensor 1 have in common. A changed wording in
// one of the two variables therefore fails against the shared constant.
constexpr const char* kUnitsHelp =
    "Field Device Variable Unit- Engineering unit to be displayed with the Digital Value representation, Minimum "
    "Span, Upper Range Value, Lower Range Value, Lower Sensor Limit, and Upper Sensor Limit.";
constexpr const char* kUrvHelp =
    "Upper Range Value- Defines the operational endpoint from which the Analog Value, and the 100% point of the "
    "Percent Range are derived. In addition, the Upper Range Value defines an operational endpoint which the alarms "
    "associated with the Analog Value, and the alarms associated with the Digital Value representation are derived.";
constexpr const char* kLrvHelp =
    "Lower Range Value- Defines the operational endpoint from which the Analog Value, and the 0% point of the "
    "Percent Range are derived. In addition, the Lower Range Value defines an operational endpoint which the alarms "
    "associated with the Analog Value, and the alarms associated with the Digital Value representation are derived.";
constexpr const char* kUslHelp =
    "Upper Sensor Limit Value- Defines the maximum usable value for the Upper Range Value.";
constexpr const char* kLslHelp =
    "Lower Sensor Limit Value- Defines the minimum usable value for the Lower Range Value.";
constexpr const char* kSpanHelp =
    "Minimum Span Value- Defines the smallest allowable difference between the Upper Range Value and the Lower Range "
    "Value.";
constexpr const char* kSerialHelp =
    "Sensor Serial Number- Uniquely identifies the sensor from which the Digital Value representation or Field "
    "Device variable is primarily derived.";

// The table is built on the first call and returned by reference, so the list test and the
// parameterised test work on the same rows. Rows must follow the order of registration. The sensor
// units row depends on the state of the host: with no value in sensor_1_type the unit falls to 32.
const std::vector<VarCase>& Cases() {
  const auto F = T::TypeFloat;
  const auto E = T::TypeEnumerated;
  const auto U = T::TypeUnsigned;
  // clang-format off
  static const std::vector<VarCase> cases = {
      // analog output, percent of range, not-used measurement
      {"ma_analog_output_1_value", "AO|fr|AO|de|Analogausgang|kt|.b.AO.e.",
       "Analog Output- Measurable physical output which changes with respect to time, without user intervention.",
       "fr de kt", F, std::nullopt, {C::ClassAnalogOutput, C::ClassDynamic}, kRW, "", "", "3.2f", "7.4f", "mA",
       std::nullopt, {}, ""},
      {"ma_analog_output_1_alarm_select", "AO alrm type",
       "Analog Output Alarm Type- Defines how the Analog Output will respond when the Field Device detects that the "
       "Analog Output may not be tracking the associated Field Device Variable. NOTE- The Digital Value "
       "representation may not be determinate.",
       "fr de kt", E, 1, {C::ClassAnalogOutput, C::Class11}, kRW, "", "", "", "", "", 1, {0, 1},
       "METHOD_Alarm_Select_Code"},
      {"input_percent_range", "% rnge|fr|% éch|de|% Meßspanne|kt|% rennzi",
       "Percent of Range- Variable that tracks the Digital Value representation with respect to the range defined by "
       "the Lower Range Value and Upper Range Value, for normal operating modes. The units of this variable are "
       "always in percent.",
       "fr de kt", F, std::nullopt, {C::Class2, C::ClassDynamic}, kR, "", "", "3.2f", "%G", "%|kt|%", std::nullopt,
       {}, ""},
      {"not_used_measurement_digital_units", "numdu", "NA", "English only", E, 1, {C::Class2, C::Class11}, kR, "", "",
       "", "", "", 250, {250}, ""},
      {"not_used_measurement_digital_value", "numdv", "NA", "English only", F, std::nullopt,
       {C::Class2, C::ClassDynamic}, kR, "", "", "3.2f", "%G", "", std::nullopt, {}, ""},
      // terminal temperature
      {"electronics_temperature_digital_units", "Termnl Units", kUnitsHelp, "fr de kt", E, 1, {C::Class2, C::Class11},
       kRW, "", "", "", "", "", 35, {32, 33, 34, 35}, "give_unit_notice"},
      {"electronics_temperature_digital_value", "Termnl",
       "Terminal Temperature (or ambient temperature), is used for CJC and general temperature compensation.",
       "English only", F, std::nullopt, {C::Class2, C::ClassDynamic}, kR, "", "", "3.2f", "%G", "", std::nullopt, {},
       ""},
      {"electronics_temperature_upper_range_value", "Termnl URV", kUrvHelp, "fr de kt", F, std::nullopt,
       {C::Class2, C::Class11}, kRW, "", "", "3.2f", "9.4f", "", std::nullopt, {}, ""},
      {"electronics_temperature_lower_range_value", "Termnl LRV", kLrvHelp, "fr de kt", F, std::nullopt,
       {C::Class2, C::Class11}, kRW, "", "", "3.2f", "9.4f", "", std::nullopt, {}, ""},
      {"electronics_temperature_upper_sensor_limit", "Termnl USL", kUslHelp, "fr de kt", F, std::nullopt, {C::Class0},
       kR, "", "", "3.2f", "%G", "", std::nullopt, {}, ""},
      {"electronics_temperature_lower_sensor_limit", "Termnl LSL", kLslHelp, "fr de kt", F, std::nullopt, {C::Class0},
       kR, "", "", "3.2f", "%G", "", std::nullopt, {}, ""},
      {"electronics_temperature_minimum_span", "Termnl min span", kSpanHelp, "fr de kt", F, std::nullopt,
       {C::Class0, C::Class11}, kR, "R8:0.01", "", "3.2f", "%G", "", std::nullopt, {}, ""},
      {"electronics_temperature_damping_value", "Termnl Damp",
       "Terminal temperature damping is fixed at 0.0 seconds.  It can not be changed.", "English only", F,
       std::nullopt, {C::ClassDevice}, kR, "I2:0", "", "3.1f", "%G", "s", std::nullopt, {}, ""},
      {"electronics_temperature_serial_number", "TermT S/N  NA", kSerialHelp, "fr de", U, 3, {C::ClassDevice}, kR,
       "", "", "1u", "%G", "", std::nullopt, {}, ""},
      // sensor 1 measurement; sensor_1_type holds no value, which selects 32
      {"sensor1_digital_units", "Snsr 1 Units", kUnitsHelp, "fr de kt", E, 1, {C::Class2, C::Class11}, kRW, "", "",
       "", "", "", 250, {32}, "METHOD_change_sensor_units"},
      {"sensor1_digital_value", "Snsr1|fr|Capteur 1|de|Meßwert Sensor 1|kt|sennsa-1",
       "Field Device Variable Value- Digital value that changes magnitude with respect to time with no user "
       "intervention.",
       "fr de kt", F, std::nullopt, {C::Class2, C::ClassDynamic}, kR, "", "", "3.2f", "%G", "", std::nullopt, {}, ""},
      {"sensor1_upper_range_value", "Snsr Upr Rng", kUrvHelp, "fr de kt", F, std::nullopt, {C::Class2, C::Class11},
       kRW, "", "", "3.2f", "10.4f", "", std::nullopt, {}, ""},
      {"sensor1_lower_range_value", "Snsr Lor Rng", kLrvHelp, "fr de kt", F, std::nullopt, {C::Class2, C::Class11},
       kRW, "", "", "3.2f", "10.4f", "", std::nullopt, {}, ""},
      {"sensor1_upper_sensor_limit", "Snsr1 USL|fr|MaxG capteur 1|de|Sens1 ob.Meßb.gr|kt|sennsa-1 .b.USL.e.", kUslHelp,
       "fr de kt", F, std::nullopt, {C::Class0, C::Class11}, kR, "", "", "3.2f", "%G", "", std::nullopt, {}, ""},
      {"sensor1_lower_sensor_limit", "Snsr1 LSL|fr|MinG capteur 1|de|Sens1 unt.Meßb.g|kt|sennsa-1 .b.LSL.e.", kLslHelp,
       "fr de kt", F, std::nullopt, {C::Class0, C::Class11}, kR, "", "", "3.2f", "%G", "", std::nullopt, {}, ""},
      {"sensor1_minimum_span", "Snsr Min Span", kSpanHelp, "fr de kt", F, std::nullopt, {C::Class0, C::Class11}, kR,
       "R8:0.01", "", "3.2f", "%G", "", std::nullopt, {}, ""},
      {"sensor1_damping_value", "Snsr damp",
       "Damping Value- Damping time constant applied to both the Digital Value representation and Analog Value of "
       "the respective Analog Output. The units of this variable are always in seconds.",
       "fr de kt", F, std::nullopt, {C::Class2, C::Class11}, kRW, "I2:0", "I2:32", "3.1f", "4.1f", "s", std::nullopt,
       {}, ""},
      {"sensor1_serial_number", "Snsr S/N", kSerialHelp, "fr de", U, 3, {C::ClassDevice, C::Class11}, kR, "",
       "I4:16777215", "1u", "8u", "", std::nullopt, {}, ""},
      // sensor settings
      {"sensor_1_type", "Snsr 1 Type", "Sensor Type- Kind of sensor connected at this time.", "English only", E, 1,
       {C::ClassDevice, C::Class11}, kR, "", "", "", "", "", 250,
       {14, 1, 15, 2, 3, 4, 5, 6, 10, 11, 12, 13, 7, 0, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 140, 141,
        143, 250},
       ""},
      {"sensor_1_connection", "Snsr 1 Conn",
       "Sensor connection- Technique used to connect the sensor to the field device.\r\n(The number of wires or "
       "Connections.)",
       "English only", E, 1, {C::Class0, C::Class11}, kR, "", "", "", "", "", 250, {2, 3, 4, 250}, ""},
      {"sensor_1_two_wire_offset", "2 Wire Offset",
       "Amount of resistance in Ohms, to ADD to the reading to account for lead resistance effects.  Only valid for 2 "
       "wire sensor connection.Typically this will be a negative value.",
       "English only", F, std::nullopt, {C::Class0, C::Class11}, kR, "", "I2:0", "4.3f", "6.3f", "Ohms", std::nullopt,
       {}, ""},
      {"a_to_d_conversion_info", "50/60 Hz filter", "Selects A/D Power Line Frequency Noise Rejection.",
       "English only", E, 1, {C::Class0, C::Class11}, kRW, "", "", "", "", "", 1, {0, 1}, ""},
      {"calibrator_mode", "Active Calibrator",
       "Calibrator Mode allows user to suspend sensor current switching when using active calibration sources "
       "(instead of an actual snsr). This is a volatile setting and will be turned off on power-up or after a Master "
       "Reset.",
       "English only", E, 1, {C::ClassDevice}, kRW, "", "", "", "", "", 1, {1, 0}, ""},
      // alarm and saturation levels
      {"high_alarm_value", "High Alrm",
       "Analog Value to be used to indicate High Alarm.\r\nMust be at least 0.1 mA higher than High Saturation Value.",
       "English only", F, std::nullopt, {C::Class0, C::Class11}, kRW, "I2:21", "I2:23", "5.2f", "5.2f", "mA",
       std::nullopt, {}, ""},
      {"low_alarm_value", "Low Alarm",
       "Analog Value to be used to indicate Low Alarm.\r\nMust be at least 0.1 mA lower than Low Saturation Value.",
       "English only", F, std::nullopt, {C::Class0, C::Class11}, kRW, "R8:3.5", "R8:3.75", "4.2f", "4.2f", "mA",
       std::nullopt, {}, ""},
      {"high_sat_value", "High Sat.",
       "Analog Value to be used to indicate High Saturation.\r\nMust be at least 0.1 mA lower than High Alarm Value.",
       "English only", F, std::nullopt, {C::Class0, C::Class11}, kRW, "R8:20.5", "R8:22.9", "5.2f", "5.2f", "mA",
       std::nullopt, {}, ""},
      {"low_sat_value", "Low Sat.",
       "Analog Value to be used to indicate Low Saturation.\r\nMust be at least 0.1 mA higher than Low Alarm Value.",
       "English only", F, std::nullopt, {C::Class0, C::Class11}, kRW, "R8:3.6", "R8:3.9", "4.2f", "4.2f", "mA",
       std::nullopt, {}, ""},
      // write-protect password and identification data
      {"write_protect_passwd", "WP Passwd", "Password used for enable/disable of write protect", "English only",
       T::TypePackedAscii, 4, {C::ClassDevice, C::Class11}, {kWrite}, "", "", "", "", "", std::nullopt, {}, ""},
      {"absolute_accuracy", "Accuracy", "The Absolute Accuracy Code for this device.", "English only", E, 1,
       {C::ClassDevice}, kR, "", "", "", "", "", 25, {0, 10, 15, 25}, ""},
      {"approval_versions", "Approval", "The approval versions for this device.", "English only",
       T::TypeBitEnumerated, 1, {C::ClassDevice}, kR, "", "", "", "", "", 4, {1, 2, 4}, ""},
      {"protection_fitting", "Prot. Fit", "The Protection Fitting Version Code for this device.", "English only", U, 1,
       {C::ClassDevice}, kR, "I2:1", "I2:10", "%G", "%G", "", std::nullopt, {}, ""},
      {"issue_date", "Issue Date", "The Date of issue from manufacturer of this device.", "English only",
       T::TypeDate, 3, {C::ClassDevice}, kR, "", "", "", "", "", std::nullopt, {}, ""},
      {"trans_model", "Model", "The specific model number of this device.", "English only", E, 2, {C::ClassDevice},
       kR, "", "", "", "", "", 616, {0, 515, 616}, ""},
      {"mount_length", "Mnt. Length", "The mounting length in mm.", "English only", U, 2, {C::ClassDevice}, kR, "",
       "", "%G", "%G", "mm", std::nullopt, {}, ""},
  };
  // clang-format on
  return cases;
}

// The macro list is expanded into the names of the registered variables, which are then matched
// with the rows by position. A variable registered without a row, a row left over after a removal
// and two swapped rows all fail here, so the parameterised test cannot quietly pass over a
// variable.
TEST(DeviceVariableList, TheCasesCoverEveryDeviceVariableInRegistrationOrder) {
// Turns an item into its name as a string; the comma at the end separates the elements, and the
// last one is allowed in a braced list.
#define M4Q_NAME(item) #item,
  const std::vector<std::string> registered{M4Q_DEVICE_VARIABLES(M4Q_NAME)};
#undef M4Q_NAME
  // Equal sizes are a precondition of the loop, which uses one index for both lists.
  ASSERT_EQ(Cases().size(), registered.size());
  for (std::size_t i = 0; i < registered.size(); ++i) EXPECT_EQ(Cases()[i].name, registered[i]);
}

// The fixture already derives from GoogleTest's Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class EveryDeviceVariable : public DeviceRequest, public ::testing::WithParamInterface<VarCase> {};

TEST_P(EveryDeviceVariable, EndsWithExactlyItsOwnAttributes) {
  const VarCase& c = GetParam();
  // Taken before the request, because a floating-point variable has this object replaced and the
  // comparison further down needs the old one.
  const Ref<hart::HartVariableType> original_type = var_->var_type();
  const hart::Status status = Request(c.name);
  ASSERT_TRUE(status.ok()) << status.text;

  EXPECT_EQ(var_->label(), c.label);
  ASSERT_TRUE(var_->help());
  EXPECT_EQ(English(*var_->help()), c.help);
  EXPECT_EQ(Sections(*var_->help()), c.help_sections);

  // Class flags and handling, in the order set, and nothing else left set.
  EXPECT_EQ(SetInOrder("HartClassFlags", "Flag"), c.classes);
  // The row gives the flags in the order set, which was compared with the journal; the final state
  // comes out in ascending order, so a sorted copy is needed. This second comparison is the one
  // that notices a flag left over from the earlier request, since such a flag causes no call in
  // this one.
  Ints sorted = c.classes;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(SetIndices(*var_->class_flags()), sorted);
  EXPECT_EQ(SetInOrder("HartVariable", "Handling"), c.handling);
  // Each handling flag must be on exactly when the row names it. For write_protect_passwd the row
  // holds just the write flag, so the read flag that the earlier request had switched on must be
  // off again.
  for (const std::int32_t index : {kWrite, kRead}) {
    EXPECT_EQ(var_->handling(index), std::count(c.handling.begin(), c.handling.end(), index) == 1) << index;
  }

  // Type: floating-point variables get a new type object with the numeric
  // defaults; unsigned ones keep the host's and get the defaults too.
  const bool is_float = c.type_code == T::TypeFloat;
  // Compares the objects themselves, not their contents: a new type object is required for
  // floating point, and the same one as before for the other types, enumerated, unsigned, packed
  // text, date and bits.
  EXPECT_EQ(var_->var_type() != original_type, is_float);
  EXPECT_EQ(type().type_code, c.type_code);
  EXPECT_EQ(type().size, c.size);
  // Both kinds of number need a scaling factor of 1, stored as an I2, and an upper limit index of
  // 0. The index is 0 even for variables without limits, so it says nothing about whether a limit
  // is set.
  if (is_float || c.type_code == T::TypeUnsigned) {
    ASSERT_TRUE(type().scaling_factor);
    EXPECT_EQ(type().scaling_factor->describe(), "I2:1");
    EXPECT_EQ(type().min_max_upper_bound, 0);
  } else {
    // Neither of the two may be set on a type that is not a number; one of them alone is enough to
    // fail.
    EXPECT_FALSE(type().scaling_factor || type().min_max_upper_bound);
  }
  EXPECT_EQ(LimitAt(type().min_values), c.min);
  EXPECT_EQ(LimitAt(type().max_values), c.max);
  // An unset format and an empty one read alike here, and both satisfy a row that holds "".
  EXPECT_EQ(type().display_format.value_or(""), c.display);
  EXPECT_EQ(type().edit_format.value_or(""), c.edit);
  EXPECT_EQ(var_->constant_unit().value_or(""), c.unit);

  // Entries or bits, in the order stored.
  const bool bits = c.type_code == T::TypeBitEnumerated;
  // Bits and entries have separate bounds. For approval_versions the 4 is looked up among the
  // bits; the enumerated rows use the other bound, and for the remaining types that bound must be
  // unset.
  EXPECT_EQ(bits ? type().bit_enum_upper_bound : type().enum_upper_bound, c.upper_bound);
  // Taken from the journal because the stored entries are keyed by value and no longer show the
  // order. An entry stored twice would also appear twice in this list.
  EXPECT_EQ(Stored(), c.values);

  // The one method reference of the edit actions (kind 4), or no list.
  std::vector<std::string> actions;
  // Without this check a variable that has no edit action would be followed into a list that does
  // not exist.
  if (var_->edit_actions()) {
    for (const auto& ref : var_->edit_actions()->elements()) {
      actions.push_back(std::string(ref->name()) + " (" + std::to_string(ref->kind()) + ")");
    }
  }
  // The expression tests the first character of the name, so an empty name expects an empty list
  // and "give_unit_notice" expects the single text "give_unit_notice (4)".
  EXPECT_EQ(actions, *c.edit_action ? std::vector<std::string>{std::string(c.edit_action) + " (4)"}
                                    : std::vector<std::string>{});

  // A second request leaves the same attributes.
  const auto label = var_->label();
  const auto classes = SetIndices(*var_->class_flags());
  // Runs on the same object, which now holds this variable's own attributes instead of those of
  // the earlier request. The label and the flags were copied beforehand, so they are compared with
  // the state after the first request.
  ASSERT_TRUE(Request(c.name).ok());
  EXPECT_EQ(var_->label(), label);
  EXPECT_EQ(SetIndices(*var_->class_flags()), classes);
}

// The variable name becomes the last part of the test name, which lets a single variable be run by
// filter. GoogleTest wants these names unique and made of letters, digits and underscores, which
// item names meet.
INSTANTIATE_TEST_SUITE_P(All, EveryDeviceVariable, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Checks the entries whose texts the variables bring themselves. The terminal and sensor 1 units
// are absent from the table because their descriptions are copied from units_code and so depend on
// what the host holds.
TEST_F(DeviceRequest, ConstantEntriesCarryTheirTexts) {
  struct Entry {
    std::int32_t value;
    const char* description;
    const char* help;
  };
  struct Case {
    const char* name;
    std::vector<Entry> entries;  // in the order stored
  };
  // Three variables use this text for their entry 250, and each must carry all its translations.
  const char* not_used = "Not used|fr|Non utilisé|de|Nicht verwendet|kt|siyousinai";
  // clang-format off
  const Case cases[] = {
      {"ma_analog_output_1_alarm_select", {{0, "Hi|fr|Haut|de|Hoch", ""}, {1, "Lo|fr|Bas|de|Tief", ""}}},
      {"not_used_measurement_digital_units", {{250, not_used, ""}}},
      {"sensor_1_type",
       {{14, "PT50 a=391", ""},
        {1, "PT100, a=385|fr|Pt100, a=385|de|Pt100, a=385|kt|.b.PT100, a=385.e.", ""},
        {15, "PT100 a=391", ""},
        {2, "PT100, a=392|fr|Pt100, a=392|de|Pt100, a=392|kt|.b.PT100, a=392.e.", ""},
        {3, "PT200, a=385|fr|Pt200, a=385|de|Pt200, a=385|kt|.b.PT200, a=385.e.", ""},
        {4, "PT500, a=385|fr|Pt500, a=385|de|Pt500, a=385|kt|.b.PT500, a=385.e.", ""},
        {5, "Ni120|de|Ni120|kt|.b.Ni120.e.", ""},
        {6, "Copper 10", ""},
        {10, "Copper 50, a=426", ""},
        {11, "Copper 50, a=428", ""},
        {12, "Copper 100, a=426", ""},
        {13, "Copper 100, a=428", ""},
        {7, "PT1000, a=385", ""},
        {0, "Ohms|fr|Ohms|de|Ohm|kt|o-mu", ""},
        {128, "Millivolts|fr|Millivolts|de|Millivolt|kt|miriboruto", ""},
        {129, "T/C typ B|fr|T/C type B|de|T/C Typ B|kt|.b.T/C .e.taipu .b.B.e.", ""},
        {130, "T/C typ E|fr|T/C type E|de|T/C Typ E|kt|.b.T/C .e.taipu .b.E.e.", ""},
        {131, "T/C typ J|fr|T/C type J|de|T/C Typ J|kt|.b.T/C .e.taipu .b.J.e.", ""},
        {132, "T/C typ K|fr|T/C type K|de|T/C Typ K|kt|.b.T/C .e.taipu .b.K.e.", ""},
        {133, "T/C typ N|fr|T/C type N|de|T/C Typ N|kt|.b.T/C .e.taipu .b.N.e.", ""},
        {134, "T/C typ R|fr|T/C type R|de|T/C Typ R|kt|.b.T/C .e.taipu .b.R.e.", ""},
        {135, "T/C typ S|fr|T/C type S|de|T/C Typ S|kt|.b.T/C .e.taipu .b.S.e.", ""},
        {136, "T/C typ T|fr|T/C type T|de|T/C Typ T|kt|.b.T/C .e.taipu .b.T.e.", ""},
        {137, "T/C typ DIN L|fr|T/C type DIN L|de|T/C Typ L|kt|.b.T/C .e.taipu .b.DIN L.e.", ""},
        {140, "T/C typ DIN U|fr|T/C type U|de|T/C Typ U|kt|.b.T/C .e.taipu .b.DIN U.e.", ""},
        {141, "T/C typ W5Re26", ""},
        {143, "T/C typ GOST L", ""},
        {250, not_used, ""}}},
      {"sensor_1_connection",
       {{2, "2 Wire|fr|2 fils|de|Zwei-Leiter|kt|2sennsiki", ""},
        {3, "3 Wire|fr|3 fils|de|Drei-Leiter|kt|3sennsiki", ""},
        {4, "4 Wire|fr|4 fils|de|Vier-Leiter|kt|4sennsiki", ""},
        {250, not_used, ""}}},
      {"a_to_d_conversion_info", {{0, "60 Hz", ""}, {1, "50 Hz", ""}}},
      {"calibrator_mode",
       {{1, "Off (Normal)", "Normal operation mode."},
        {0, "On|fr|Marche|de|Ein|kt|.b.On.e.", "For use with an Active RTD or T/C simulator.  Not for normal use."}}},
      {"absolute_accuracy", {{0, "None", ""}, {10, "0.20", ""}, {15, "0.30", ""}, {25, "0.50", ""}}},
      {"trans_model", {{0, "None", ""}, {515, "M5Q (ZQR)", ""}, {616, "M6Q (ZQS)", ""}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a new object, because storing entries does not remove those already there.
    // Kept from the first case, the entries 0 and 1 would make the next variable show three
    // entries where one is expected.
    var_ = UsedVariable();
    ASSERT_TRUE(Request(c.name).ok());
    // Together with the lookups below this proves that exactly the listed entries exist: the
    // number is right and each listed value is found.
    ASSERT_EQ(type().enum_values.size(), c.entries.size());
    for (const Entry& e : c.entries) {
      const auto& entry = type().enum_values.at(e.value);
      // The value inside the entry is set by a call of its own, so it could differ from the index
      // under which the entry is stored.
      EXPECT_EQ(entry->value(), e.value);
      EXPECT_EQ(entry->description(), e.description) << e.value;
      EXPECT_EQ(entry->help(), e.help) << e.value;
    }
  }

  // The approval bits: plain bits whose action, class and status classes are
  // set to Nothing.
  var_ = UsedVariable();
  ASSERT_TRUE(Request("approval_versions").ok());
  const std::pair<std::int32_t, const char*> approvals[] = {{1, "Ex"}, {2, "Vn"}, {4, "AS"}};
  // The three masks are single bits, so 4 is the third bit and not a count.
  ASSERT_EQ(type().bit_enum_values.size(), 3u);
  for (const auto& [mask, description] : approvals) {
    const auto& bit = type().bit_enum_values.at(mask);
    EXPECT_EQ(bit->description(), description);
    EXPECT_EQ(bit->help(), "");
    // Distinguishes a reference that was set to nothing from one that was never set: the first
    // half fails when no call was made, the second when the reference leads to an object. The two
    // checks below work the same way.
    EXPECT_TRUE(bit->action() && !*bit->action()) << mask;
    EXPECT_TRUE(bit->class_flags() && !*bit->class_flags()) << mask;
    EXPECT_TRUE(bit->status_classes() && !*bit->status_classes()) << mask;
  }
}

// --- departures from the device order ------------------------------------------------

Lines NumericDefaults(const std::string& type) {
  // The order is that of the calls. Both formats begin as "%G", and a variable with formats of its
  // own overwrites them afterwards, so its lines show the same format set twice:
  // ma_analog_output_1_value goes from "%G" to "3.2f" for display and from "%G" to "7.4f" for
  // editing.
  return OnType(type,
                {"ScalingFactor = I2:1", "DisplayFormat = \"%G\"", "EditFormat = \"%G\"", "MinMaxUpperBound = 0"});
}

// Spells out the complete call list for variables whose steps come in an unusual order, with the
// upper sensor limit and the serial numbers beside them for comparison. The end state would be the
// same in any order; the order decides what is already set when a host call fails, so it must not
// be evened out.
TEST_F(DeviceRequest, EachDepartureMakesItsHostCallsInItsOrder) {
  const std::string type = "HartVariableType#2";
  // Used by the floating-point cases only. The others keep the host's type object, which also gets
  // number 2, because it is the second object to appear in their lines. The class flags are then
  // number 3, except in calibrator_mode, where two entries come first and push them to 5.
  const Lines new_type{"new HartVariableType#2", "HartVariable#1.VarType = HartVariableType#2"};
  struct Case {
    const char* name;
    Lines expected;
  };
  // clang-format off
  const Case cases[] = {
      // The unit before the type object.
      {"ma_analog_output_1_value",
       Join({{"HartVariable#1.Help = \"Analog Output- Measurabl..\"",
              "HartVariable#1.Label = \"AO|fr|AO|de|Analogausgan..\"", "HartVariable#1.ConstantUnit = \"mA\""},
             new_type, OnType(type, {"TypeCode = 0"}), NumericDefaults(type),
             OnType(type, {"DisplayFormat = \"3.2f\"", "EditFormat = \"7.4f\""}),
             ClassFlags("HartClassFlags#3", {C::ClassAnalogOutput, C::ClassDynamic}), Handling({kRead, kWrite})})},
      // Handling before class flags; its twin keeps the device order.
      {"electronics_temperature_lower_sensor_limit",
       Join({{"HartVariable#1.Help = \"Lower Sensor Limit Value..\"", "HartVariable#1.Label = \"Termnl LSL\""},
             new_type, OnType(type, {"TypeCode = 0"}), NumericDefaults(type),
             OnType(type, {"DisplayFormat = \"3.2f\""}), Handling({kRead}), ClassFlags("HartClassFlags#3", {C::Class0})})},
      {"electronics_temperature_upper_sensor_limit",
       Join({{"HartVariable#1.Help = \"Upper Sensor Limit Value..\"", "HartVariable#1.Label = \"Termnl USL\""},
             new_type, OnType(type, {"TypeCode = 0"}), NumericDefaults(type),
             OnType(type, {"DisplayFormat = \"3.2f\""}), ClassFlags("HartClassFlags#3", {C::Class0}), Handling({kRead})})},
      {"calibrator_mode",
       Join({{"HartVariable#1.Help = \"Calibrator Mode allows u..\"", "HartVariable#1.Label = \"Active Calibrator\""},
             OnType(type, {"TypeCode = 4", "Size = 1", "EnumUpperBound = 1"}),
             {"new HartEnumValue#3", "HartEnumValue#3.Value = 1", "HartEnumValue#3.Description = \"Off (Normal)\"",
              "HartEnumValue#3.Help = \"Normal operation mode.\""},
             OnType(type, {"EnumValue(1) = HartEnumValue#3"}),
             {"new HartEnumValue#4", "HartEnumValue#4.Value = 0",
              "HartEnumValue#4.Description = \"On|fr|Marche|de|Ein|kt|...\"",
              "HartEnumValue#4.Help = \"For use with an Active R..\""},
             OnType(type, {"EnumValue(0) = HartEnumValue#4"}), Handling({kRead, kWrite}),
             ClassFlags("HartClassFlags#5", {C::ClassDevice})})},
      // The unit between class flags and handling.
      {"mount_length",
       Join({{"HartVariable#1.Help = \"The mounting length in m..\"", "HartVariable#1.Label = \"Mnt. Length\""},
             OnType(type, {"TypeCode = 3", "Size = 2"}), NumericDefaults(type),
             ClassFlags("HartClassFlags#3", {C::ClassDevice}), {"HartVariable#1.ConstantUnit = \"mm\""},
             Handling({kRead})})},
      // The host's type object, with the numeric defaults.
      {"electronics_temperature_serial_number",
       Join({{"HartVariable#1.Help = \"Sensor Serial Number- Un..\"", "HartVariable#1.Label = \"TermT S/N  NA\""},
             OnType(type, {"TypeCode = 3", "Size = 3"}), NumericDefaults(type),
             OnType(type, {"DisplayFormat = \"1u\""}), ClassFlags("HartClassFlags#3", {C::ClassDevice}),
             Handling({kRead})})},
      {"sensor1_serial_number",
       Join({{"HartVariable#1.Help = \"Sensor Serial Number- Un..\"", "HartVariable#1.Label = \"Snsr S/N\""},
             OnType(type, {"TypeCode = 3", "Size = 3"}), NumericDefaults(type),
             OnType(type, {"DisplayFormat = \"1u\"", "EditFormat = \"8u\"", "MaxValue(0) = I4:16777215"}),
             ClassFlags("HartClassFlags#3", {C::ClassDevice, C::Class11}), Handling({kRead})})},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    var_ = UsedVariable();
    // Clearing comes after the new variable is made, so that nothing recorded while making it
    // stands before the first expected line.
    host_.journal().Clear();
    ASSERT_TRUE(Request(c.name).ok());
    // Long texts are cut after 24 characters and marked with two dots. In calibrator_mode the 24th
    // character of the label for "On" is itself a dot, which is why that expected line ends in
    // three.
    EXPECT_THAT(BriefLines(host_.journal()), ElementsAreArray(c.expected));
  }
}

// --- the unit that the sensor type selects ------------------------------------------

TEST_F(DeviceRequest, SensorUnitsFollowTheSensorTypeWithItsReads) {
  // Chosen so that the first comparison fails and the second succeeds, which makes the repeated
  // read of the sensor type visible in the calls.
  host_.host().SetValue("sensor_1_type", Variant::I2(128));
  ASSERT_TRUE(Request("sensor1_digital_units").ok());
  const std::string type = "HartVariableType#2";
  // The sensor type is read anew for each comparison, first against 0 and then against 128. Each
  // read makes its own reference, numbers 3 and 6, while the kernel and the variable found are the
  // same objects both times and keep numbers 4 and 5.
  const Lines read_type = {"new HartItemRef#3",
                           "HartItemRef#3.Init(\"sensor_1_type\", 0)",
                           "MemoryKernel#4.GetVariable(HartItemRef#3)",
                           "HartVariable#5.Value",
                           "new HartItemRef#6",
                           "HartItemRef#6.Init(\"sensor_1_type\", 0)",
                           "MemoryKernel#4.GetVariable(HartItemRef#6)",
                           "HartVariable#5.Value"};
  // The new entry gets its value, then its description from the entry of units_code with the same
  // value, then an empty help, and only at the end is it stored in the variable's type. A failed
  // lookup in units_code therefore leaves no half-filled entry behind.
  const Lines entry = {"new HartEnumValue#7",
                       "HartEnumValue#7.Value = 36",
                       "new HartItemRef#8",
                       "HartItemRef#8.Init(\"units_code\", 0)",
                       "MemoryKernel#4.GetVariable(HartItemRef#8)",
                       "HartVariable#9.AsItem",
                       "HartVariable#9.AsVariable",
                       "HartVariable#9.VarType",
                       "HartVariableType#10.EnumValue(36)",
                       "HartEnumValue#11.Description",
                       "HartEnumValue#7.Description = \"mV|kt|.b.mV.e.\"",
                       "HartEnumValue#7.Help = \"\"",
                       "HartVariable#1.VarType",
                       "HartVariableType#2.EnumValue(36) = HartEnumValue#7"};
  // Handling comes before the class flags here, and both come after the entry, so a failure while
  // the unit is chosen leaves them as they were. The list of edit actions is filled first and
  // attached to the variable last, the reverse of what collections do with their member list.
  EXPECT_THAT(
      BriefLines(host_.journal()),
      ElementsAreArray(Join(
          {{"HartVariable#1.Help = \"Field Device Variable Un..\"", "HartVariable#1.Label = \"Snsr 1 Units\""},
           OnType(type, {"TypeCode = 4", "Size = 1", "EnumUpperBound = 250"}),
           read_type,
           entry,
           Handling({kRead, kWrite}),
           ClassFlags("HartClassFlags#12", {C::Class2, C::Class11}),
           {"new HartReferenceList#13", "new HartItemRef#14", "HartItemRef#14.Init(\"METHOD_change_sensor_uni..\", 4)",
            "HartReferenceList#13.Add(HartItemRef#14, 1, 0)", "HartVariable#1.EditActions = HartReferenceList#13"}})));
}

// The choice runs through 0, 128 and 250 in turn and falls to 32 when none matches, which explains
// the reads: one for 0, two for 128, three for everything else. Numbers are compared by value,
// whatever their kind, so R8 128.0 selects 36 while 128.5 is not rounded and gives 32. An empty
// Variant does not count as 0, and the text "128" does not count as a number.
TEST_F(DeviceRequest, SensorUnitSelectionByValueAndVariantKind) {
  struct Case {
    Variant value;
    std::int32_t unit;
    // Shows how far the comparisons went. The values 250 and 1 both take three reads, as the third
    // comparison is also the last.
    std::size_t reads;
    const char* description;
  };
  // clang-format off
  const Case cases[] = {
      {Variant::I2(0), 37, 1, "ohm|de|Ohm|kt|.b.ohm.e."},
      {Variant::I4(0), 37, 1, "ohm|de|Ohm|kt|.b.ohm.e."},
      {Variant::I2(128), 36, 2, "mV|kt|.b.mV.e."},
      {Variant::I4(128), 36, 2, "mV|kt|.b.mV.e."},
      {Variant::R8(128.0), 36, 2, "mV|kt|.b.mV.e."},
      {Variant::UI1(250), 250, 3, "Not used|fr|Non utilisé|de|Nicht verwendet|kt|siyousinai"},
      {Variant::I2(1), 32, 3, "degC|fr|°C|de|°C|kt|.b.degC.e."},
      {Variant::I2(131), 32, 3, "degC|fr|°C|de|°C|kt|.b.degC.e."},
      {Variant::R8(128.5), 32, 3, "degC|fr|°C|de|°C|kt|.b.degC.e."},
      {Variant(), 32, 3, "degC|fr|°C|de|°C|kt|.b.degC.e."},
      {Variant::Text("128"), 32, 3, "degC|fr|°C|de|°C|kt|.b.degC.e."},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.describe());
    host_.host().SetValue("sensor_1_type", c.value);
    var_ = UsedVariable();
    // Reads(), Stored() and the count below go through the whole journal, so without this they
    // would add up over the cases.
    host_.journal().Clear();
    ASSERT_TRUE(Request("sensor1_digital_units").ok());
    EXPECT_EQ(Reads("sensor_1_type"), c.reads);
    EXPECT_EQ(Stored(), Ints{c.unit});
    // The bound does not follow the chosen unit; it has room for 250, the highest unit that can be
    // selected.
    EXPECT_EQ(type().enum_upper_bound, 250);
    ASSERT_EQ(type().enum_values.size(), 1u);
    EXPECT_EQ(type().enum_values.at(c.unit)->description(), c.description);
    EXPECT_EQ(type().enum_values.at(c.unit)->help(), "");
    // units_code is consulted under the chosen unit only.
    EXPECT_EQ(host_.journal().count("EnumValue"), 2u);
  }
}

// Both requests work on the same object. The first stores 37 for ohms, the second adds 36 for
// millivolts without removing it. The result is listed by ascending value, so 36 comes first
// although it was stored last.
TEST_F(DeviceRequest, EntriesOfEarlierRequestsStayWithTheHost) {
  host_.host().SetValue("sensor_1_type", Variant::I2(0));
  ASSERT_TRUE(Request("sensor1_digital_units").ok());
  host_.host().SetValue("sensor_1_type", Variant::I2(128));
  ASSERT_TRUE(Request("sensor1_digital_units").ok());
  Ints held;
  for (const auto& [value, entry] : type().enum_values) held.push_back(value);
  EXPECT_EQ(held, (Ints{36, 37}));
}

TEST_F(DeviceRequest, CopiedUnitTextsFollowTheCodeTableTheHostHolds) {
  // The hand-made table has other wording than the registered one, so the texts found afterwards
  // can only come from what the host holds at the time of the request. The entry 37 is not used by
  // the terminal units; it is there for the sensor units at the end.
  host_.host().Place(MakeCodeTable("units_code", {{32, "C"}, {33, "F"}, {34, "R"}, {35, "K"}, {37, "Ohm"}}));
  ASSERT_TRUE(Request("electronics_temperature_digital_units").ok());
  // One lookup for each of the four units. It has to be counted before the second request, which
  // reads units_code once more and would make it five.
  EXPECT_EQ(Reads("units_code"), 4u);
  std::vector<std::string> texts;
  // Joins description and help, so "C/" shows in one text that the description was copied and that
  // the help is set but empty.
  for (const auto& [value, entry] : type().enum_values) texts.push_back(*entry->description() + "/" + *entry->help());
  EXPECT_THAT(texts, ElementsAre("C/", "F/", "R/", "K/"));

  host_.host().SetValue("sensor_1_type", Variant::I2(0));
  var_ = UsedVariable();
  ASSERT_TRUE(Request("sensor1_digital_units").ok());
  EXPECT_EQ(type().enum_values.at(37)->description(), "Ohm");
}

// --- missing items --------------------------------------------------------------

TEST(SensorUnitsFailure, AMissingSensorTypeOrUnitEndsTheRequestBeforeHandlingAndClassFlags) {
  struct Case {
    const char* what;
    // Decides which unit is looked for: 0 leads to 37 and 128 leads to 36. It has no effect in the
    // case that removes the sensor type.
    std::int16_t sensor_type;
    bool remove_sensor_type;
    bool remove_units_code;
    std::vector<std::pair<std::int32_t, std::string_view>> units;  // a hand-made units_code, when not empty
  };
  // clang-format off
  const Case cases[] = {
      {"no sensor_1_type", 0, true, false, {}},
      {"no units_code", 0, false, true, {}},
      {"units_code without the chosen unit", 128, false, false, {{37, "Ohm"}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new host for each case, since an item removed or replaced in one case would be gone or
    // changed in the next.
    TestHost t;
    t.RegisterAll();
    // Set while sensor_1_type is still in place; the removal follows.
    t.host().SetValue("sensor_1_type", Variant::I2(c.sensor_type));
    if (c.remove_sensor_type) t.host().Remove("sensor_1_type", hart::HartItemKind::Variable);
    if (c.remove_units_code) t.host().Remove("units_code", hart::HartItemKind::Variable);
    // Replaces the registered table by one that holds only 37. With the sensor type at 128 the
    // unit looked for is 36, so the table is found but the entry is not.
    if (!c.units.empty()) t.host().Place(MakeCodeTable("units_code", {c.units[0]}));
    Ref<hart::HartVariable> var = UsedVariable();
    // The failure comes back as a status, because the request goes through the host and not
    // straight to the attribute function.
    EXPECT_FALSE(t.ComputeVar("sensor1_digital_units", var).ok());
    const auto& type = var->var_type()->state();
    // Label, type code, size and bound are set before the sensor type is first read, so they carry
    // the new values in all three cases.
    EXPECT_EQ(var->label(), "Snsr 1 Units");
    EXPECT_EQ(type.type_code, T::TypeEnumerated);
    EXPECT_EQ(type.size, 1);
    EXPECT_EQ(type.enum_upper_bound, 250);
    EXPECT_TRUE(type.enum_values.empty());
    // Handling, class flags and edit action as the earlier request left them.
    EXPECT_TRUE(var->handling(kRead) && var->handling(kWrite));
    // The earlier request left 13 flags, while a completed one leaves two, Class2 and Class11. The
    // number therefore shows that the request ended before it reached the flags.
    EXPECT_EQ(SetIndices(*var->class_flags()).size(), 13u);
    EXPECT_FALSE(var->edit_actions());
    EXPECT_TRUE(t.messages().empty());
  }
}

TEST_F(DeviceRequest, AMissingUnitsTableEndsTheTerminalUnitsWithTheEntriesSoFar) {
  // The table stops at 33, so the lookup fails at 34, the third of the four units.
  host_.host().Place(MakeCodeTable("units_code", {{32, "C"}, {33, "F"}}));
  EXPECT_FALSE(Request("electronics_temperature_digital_units").ok());
  Ints held;
  for (const auto& [value, entry] : type().enum_values) held.push_back(value);
  // Each entry is stored as soon as it is filled, so the two that were found stay; the sensor
  // units, which have a single entry, end up with none.
  EXPECT_EQ(held, (Ints{32, 33}));
  // Still the 13 flags of the earlier request, because the flags are set only after all entries
  // are stored.
  EXPECT_EQ(SetIndices(*var_->class_flags()).size(), 13u);
  EXPECT_FALSE(var_->edit_actions());
}

// --- the helps that members share with their variables -------------------------------

TEST_F(DeviceRequest, MembersThatShareTheirVariablesHelpCarryTheSameText) {
  // Collections and variables each set their own help, so a text they share exists twice and has
  // to be changed in both places. The nine members here must equal their target's help, the four
  // in the next list must not, and with the two checked at the end these are all 15 members of a
  // measurement.
  const char* shared[] = {"DIGITAL_UNITS", "UPPER_RANGE_VALUE",    "LOWER_RANGE_VALUE",
                          "PERCENT_RANGE", "UPPER_SENSOR_LIMIT",   "LOWER_SENSOR_LIMIT",
                          "MINIMUM_SPAN",  "SENSOR_SERIAL_NUMBER", "ALARM_CODE"};
  // RANGE_UNITS and SENSOR_UNITS point to the same variable as DIGITAL_UNITS but explain it in
  // their own words, so their help cannot be taken from the target.
  const char* own[] = {"RANGE_UNITS", "SENSOR_UNITS", "ANALOG_VALUE", "TRANSFER_FUNCTION"};
  for (const char* name : {"ambient_temperature", "sensor1_measurement"}) {
    SCOPED_TRACE(name);
    auto collection = host_.Item<hart::HartCollection>(name, hart::HartItemKind::Collection);
    ASSERT_TRUE(host_.host().Compute(collection).ok());
    std::map<std::string, std::pair<std::string, std::string>> help_and_target;
    for (const auto& m : collection->members()->elements()) {
      // Begins anew for each member, so the help compared is the one set by the request for this
      // member's target.
      var_ = UsedVariable();
      const std::string target((*m->reference())->name());
      ASSERT_TRUE(Request(target).ok());
      // The member's own help comes first, its target's second. A target without help counts as an
      // empty text, which then differs from a member that has one.
      help_and_target[*m->name()] = {*m->help(), var_->help().value_or("")};
    }
    for (const char* member : shared) {
      EXPECT_EQ(help_and_target[member].first, help_and_target[member].second) << member;
    }
    for (const char* member : own) {
      EXPECT_NE(help_and_target[member].first, help_and_target[member].second) << member;
    }
    // The value and the damping share their variables' help only for sensor 1.
    const bool sensor = std::string(name) == "sensor1_measurement";
    for (const char* member : {"DIGITAL_VALUE", "DAMPING_VALUE"}) {
      // Compares the equality itself with the flag, so for the terminal temperature the texts are
      // required to differ: its value is explained by what it is used for, and its damping as
      // fixed at 0.0 seconds, while the members keep the general wording.
      EXPECT_EQ(help_and_target[member].first == help_and_target[member].second, sensor) << member;
    }
  }
}

}  // namespace
}  // namespace m4q::testing
