// The transmitter's own variables as rows of the variable engine: analog
// output and percent of range, the not-used measurement, the terminal
// temperature, the sensor 1 measurement and settings, the alarm and
// saturation levels, the write-protect password and the identification data.
#include <array>

#include "base/shared_texts.h"
#include "variables/code_tables/code_table.h"
#include "variables/device/device_items.h"
#include "variables/device/device_texts.h"
#include "variables/engine/variable_engine.h"

namespace m4q {
namespace device {

namespace {

using namespace variables;
using namespace hart::HartClassIndex;
using namespace hart::HartHandlingIndex;
using hart::HartTypeCode::TypeBitEnumerated;
using hart::HartTypeCode::TypeDate;
using hart::HartTypeCode::TypeEnumerated;
using hart::HartTypeCode::TypeFloat;
using hart::HartTypeCode::TypePackedAscii;
using hart::HartTypeCode::TypeUnsigned;

// Text for code 0 in both the accuracy and the model list, where it means that no value is given.
constexpr std::string_view kNone = "None";
// Code 250 with the text of the shared code table. The lists for units, sensor types and
// connections include it, and since it is their largest code, the rows using them carry 250 as
// upper_bound.
constexpr EnumEntry kNotUsed = Constant(250, code_tables::kNotUsed.description);

constexpr Codes kRead{HandlingRead};
constexpr Codes kReadWrite{HandlingRead, HandlingWrite};
// Class set of the live readings. These rows combine it with kRead, because the device measures
// the value and the user has nothing to set.
constexpr Codes kDynamicValue{Class2, ClassDynamic};
constexpr Codes kConfigurable{Class2, Class11};
// Used for more than sensor limits: the connection, the two-wire offset, the line filter and the
// alarm and saturation levels carry the same two classes. A change here reaches all of them.
constexpr Codes kLimit{Class0, Class11};

// A measured value or setting of the transmitter: a floating-point variable
// in the device order.
constexpr VariableRow Float(std::string_view help, std::string_view label, std::string_view display_format,
                            Codes class_flags, Codes handling) {
  // Members not named here keep their defaults, so a row from this helper has no edit format,
  // limits or unit of its own. Callers add these to the returned copy. Designated initializers
  // must follow the declaration order of VariableRow.
  return {.order = Order::Device,
          .help = help,
          .label = label,
          .type_code = TypeFloat,
          .display_format = display_format,
          .class_flags = class_flags,
          .handling = handling};
}

// A row with its own edit format, limits, unit or departure added.
constexpr VariableRow WithEditFormat(VariableRow row, std::string_view edit_format) {
  // The row arrives by value, so the caller's row stays as it was and only the returned copy has
  // the edit format. That lets the call wrap Float directly inside a constexpr initializer.
  row.edit_format = edit_format;
  return row;
}

// --- analog output, percent of range, not-used measurement ----------------------

constexpr std::string_view kAnalogOutputHelp =
    "Analog Output- Measurable physical output which changes with respect to time, without user intervention."
    "|fr|Sortie analogique- Sortie physique mesurable qui varie dans le temps sans intervention de l'utilisateur."
    "|de|Analogausgang- Meßbare physikalische Ausgangsgröße, die sich ohne Eingriff des Bedieners mit der Zeit "
    "ändert."
    "|kt|anarogu syuturyoku- yu-za- no sousa nasini zikann to tomoni kawaru sokutei kanou na buturi syuturyoku.";

// The codes run from 0 to 1, which is why ma_analog_output_1_alarm_select has an upper_bound of 1.
// A further direction would need both places changed.
constexpr auto kAlarmDirections =
    std::to_array<EnumEntry>({Constant(0, "Hi|fr|Haut|de|Hoch"), Constant(1, "Lo|fr|Bas|de|Tief")});
constexpr auto kNotUsedUnits = std::to_array<EnumEntry>({kNotUsed});

// Display and edit formats differ in precision: an output of 12.3456 mA is shown as 12.35 but can
// be edited with all four decimals. The unit is fixed text, as a current output has no selectable
// unit.
constexpr VariableRow ma_analog_output_1_value{.order = Order::Device,
                                               .departure = Departure::UnitFirst,
                                               .help = kAnalogOutputHelp,
                                               .label = kAnalogOutputText,
                                               .type_code = TypeFloat,
                                               .display_format = "3.2f",
                                               .edit_format = "7.4f",
                                               .constant_unit = "mA",
                                               .class_flags = {ClassAnalogOutput, ClassDynamic},
                                               .handling = kReadWrite};

constexpr VariableRow ma_analog_output_1_alarm_select{.order = Order::Device,
                                                      .help = kAlarmSelectHelp,
                                                      .label = "AO alrm type",
                                                      .type_code = TypeEnumerated,
                                                      .size = 1,
                                                      .upper_bound = 1,
                                                      .entries = kAlarmDirections,
                                                      .class_flags = {ClassAnalogOutput, Class11},
                                                      .handling = kReadWrite,
                                                      .edit_action = names::METHOD_Alarm_Select_Code};

// The unit text holds a second section after the kt marker, in the same form as the translated
// labels. There is no edit format because the row can only be read.
constexpr VariableRow input_percent_range{.order = Order::Device,
                                          .help = kPercentRangeHelp,
                                          .label = kPercentRangeText,
                                          .type_code = TypeFloat,
                                          .display_format = "3.2f",
                                          .constant_unit = "%|kt|%",
                                          .class_flags = kDynamicValue,
                                          .handling = kRead};

// The list has the single code 250, so this unit has one possible state. The row is read only,
// unlike the unit rows of the terminal and of sensor 1.
constexpr VariableRow not_used_measurement_digital_units{.order = Order::Device,
                                                         .help = "NA",
                                                         .label = "numdu",
                                                         .type_code = TypeEnumerated,
                                                         .size = 1,
                                                         .upper_bound = 250,
                                                         .entries = kNotUsedUnits,
                                                         .class_flags = kConfigurable,
                                                         .handling = kRead};

constexpr VariableRow not_used_measurement_digital_value = Float("NA", "numdv", "3.2f", kDynamicValue, kRead);

// --- terminal temperature -----------------------------------------------------------

constexpr auto kTerminalUnits =
    std::to_array<EnumEntry>({Copied(32, names::units_code), Copied(33, names::units_code),
                              Copied(34, names::units_code), Copied(35, names::units_code)});

// The upper bound 35 is the largest of the four codes in kTerminalUnits. The choice applies to
// more than this row: ambient_temp_relation names it as the unit of the terminal value, ranges,
// sensor limits and minimum span, so those rows carry no constant_unit.
constexpr VariableRow electronics_temperature_digital_units{.order = Order::Device,
                                                            .help = kDigitalUnitsHelp,
                                                            .label = "Termnl Units",
                                                            .type_code = TypeEnumerated,
                                                            .size = 1,
                                                            .upper_bound = 35,
                                                            .entries = kTerminalUnits,
                                                            .class_flags = kConfigurable,
                                                            .handling = kReadWrite,
                                                            .edit_action = names::give_unit_notice};

constexpr VariableRow electronics_temperature_digital_value =
    Float("Terminal Temperature (or ambient temperature), is used for CJC and general temperature compensation.",
          kTerminalText, "3.2f", kDynamicValue, kRead);

constexpr VariableRow electronics_temperature_upper_range_value =
    WithEditFormat(Float(kUpperRangeValueHelp, "Termnl URV", "3.2f", kConfigurable, kReadWrite), "9.4f");

constexpr VariableRow electronics_temperature_lower_range_value =
    WithEditFormat(Float(kLowerRangeValueHelp, "Termnl LRV", "3.2f", kConfigurable, kReadWrite), "9.4f");

constexpr VariableRow electronics_temperature_upper_sensor_limit =
    Float(kUpperSensorLimitHelp, "Termnl USL", "3.2f", {Class0}, kRead);

// A constexpr row can't be changed once it is defined, so a lambda called on the spot builds it:
// take the helper's row, alter the members that differ, return it. The other rows written this way
// follow the same pattern, and all of it is evaluated at compile time.
constexpr VariableRow electronics_temperature_lower_sensor_limit = [] {
  VariableRow row = Float(kLowerSensorLimitHelp, "Termnl LSL", "3.2f", {Class0}, kRead);
  row.departure = Departure::HandlingFirst;
  return row;
}();

// The lower bound lies just above zero, so a span of 0, where upper and lower range values
// coincide, is out of range. No maximum is set.
constexpr VariableRow electronics_temperature_minimum_span = [] {
  VariableRow row = Float(kMinimumSpanHelp, "Termnl min span", "3.2f", kLimit, kRead);
  row.min = R8(0.01);
  return row;
}();

// Damping is a time, not a temperature, so it has its own unit "s" and is absent from the
// dependents of ambient_temp_relation. The row is read only, in keeping with the fixed value that
// the help text describes.
constexpr VariableRow electronics_temperature_damping_value = [] {
  VariableRow row = Float("Terminal temperature damping is fixed at 0.0 seconds.  It can not be changed.",
                          "Termnl Damp", "3.1f", {ClassDevice}, kRead);
  row.min = I2(0);
  row.constant_unit = "s";
  return row;
}();

// Three bytes hold serial numbers from 0 to 16777215. The size alone sets that range here; no max
// is given.
constexpr VariableRow electronics_temperature_serial_number{.order = Order::Device,
                                                            .help = kSensorSerialNumberHelp,
                                                            .label = "TermT S/N  NA",
                                                            .type_code = TypeUnsigned,
                                                            .size = 3,
                                                            .display_format = "1u",
                                                            .class_flags = {ClassDevice},
                                                            .handling = kRead};

// --- sensor 1 measurement -------------------------------------------------------------

// The one unit that the connected sensor type offers: ohm for a resistance
// input (0), millivolt for a voltage input (128), "not used" without a sensor
// (250), degree Celsius for every thermometer and any other value.
constexpr auto kSensorUnits = std::to_array<Candidate>({
    {Copied(37, names::units_code), 0},
    {Copied(36, names::units_code), 128},
    {Copied(250, names::units_code), 250},
    {Copied(32, names::units_code)},
});

// The unit depends on the sensor type at the time of the call, so the list can't be a constant of
// the row. Type 0 selects code 37; type 3 matches none of 0, 128 and 250 and falls through to the
// last candidate, code 32. The model parameter is unnamed because the choice doesn't need it; the
// signature has to suit entries_step.
void SelectSensorUnit(const KernelRef& Kernel, const ModelRef&, Ref<hart::HartVariable>& Obj) {
  AddSelectedEntry(kSensorUnits, names::sensor_1_type, Kernel, Obj);
}

// Sets entries_step in place of entries, so SelectSensorUnit supplies the list. The upper bound
// must cover every candidate, not just the selected one: of 32, 36, 37 and 250 the last is the
// largest.
constexpr VariableRow sensor1_digital_units{.order = Order::Device,
                                            .departure = Departure::HandlingFirst,
                                            .help = kDigitalUnitsHelp,
                                            .label = "Snsr 1 Units",
                                            .type_code = TypeEnumerated,
                                            .size = 1,
                                            .upper_bound = 250,
                                            .entries_step = SelectSensorUnit,
                                            .class_flags = kConfigurable,
                                            .handling = kReadWrite,
                                            .edit_action = names::METHOD_change_sensor_units};

// Has no constant_unit because the same reading may be in ohms, millivolts or degrees.
// sensor1_measurement_relation ties it to sensor1_digital_units instead.
constexpr VariableRow sensor1_digital_value = Float(kDigitalValueHelp, kSensor1Text, "3.2f", kDynamicValue, kRead);

// The edit width of ten, one more than for the terminal range values, leaves room for four digits
// before the point together with a sign, as in -1234.5678.
constexpr VariableRow sensor1_upper_range_value =
    WithEditFormat(Float(kUpperRangeValueHelp, "Snsr Upr Rng", "3.2f", kConfigurable, kReadWrite), "10.4f");

constexpr VariableRow sensor1_lower_range_value =
    WithEditFormat(Float(kLowerRangeValueHelp, "Snsr Lor Rng", "3.2f", kConfigurable, kReadWrite), "10.4f");

// Carries Class11 in addition to Class0, whereas the terminal's sensor limits carry Class0 alone.
// Keep the two pairs apart when changing either.
constexpr VariableRow sensor1_upper_sensor_limit =
    Float(kUpperSensorLimitHelp, "Snsr1 USL|fr|MaxG capteur 1|de|Sens1 ob.Meßb.gr|kt|sennsa-1 .b.USL.e.", "3.2f",
          kLimit, kRead);

constexpr VariableRow sensor1_lower_sensor_limit =
    Float(kLowerSensorLimitHelp, "Snsr1 LSL|fr|MinG capteur 1|de|Sens1 unt.Meßb.g|kt|sennsa-1 .b.LSL.e.", "3.2f",
          kLimit, kRead);

// Uses the same lower bound of 0.01 as the terminal's minimum span, in whatever unit sensor 1 has
// at the time.
constexpr VariableRow sensor1_minimum_span = [] {
  VariableRow row = Float(kMinimumSpanHelp, "Snsr Min Span", "3.2f", kLimit, kRead);
  row.min = R8(0.01);
  return row;
}();

// Damping runs from 0 to 32 seconds. The edit format fits that range exactly: the longest value,
// 32.0, takes four characters with one decimal. The whole-number limits are given as integers
// although the variable is a float.
constexpr VariableRow sensor1_damping_value = [] {
  VariableRow row = WithEditFormat(Float(kDampingValueHelp, "Snsr damp", "3.1f", kConfigurable, kReadWrite), "4.1f");
  row.min = I2(0);
  row.max = I2(32);
  row.constant_unit = "s";
  return row;
}();

// The maximum is 2^24 - 1, the largest number that three bytes can hold. It has eight digits,
// which matches the width of the edit format. Changing size means changing both.
constexpr VariableRow sensor1_serial_number{.order = Order::Device,
                                            .help = kSensorSerialNumberHelp,
                                            .label = "Snsr S/N",
                                            .type_code = TypeUnsigned,
                                            .size = 3,
                                            .display_format = "1u",
                                            .edit_format = "8u",
                                            .max = I4(16777215),
                                            .class_flags = {ClassDevice, Class11},
                                            .handling = kRead};

// --- sensor settings ---------------------------------------------------------------

// Resistance inputs (0-15), the millivolt input (128), thermocouples
// (129-143) and no sensor (250), in the order the device lists them.
constexpr auto kSensorTypes = std::to_array<EnumEntry>({
    Constant(14, "PT50 a=391"),
    Constant(1, "PT100, a=385|fr|Pt100, a=385|de|Pt100, a=385|kt|.b.PT100, a=385.e."),
    Constant(15, "PT100 a=391"),
    Constant(2, "PT100, a=392|fr|Pt100, a=392|de|Pt100, a=392|kt|.b.PT100, a=392.e."),
    Constant(3, "PT200, a=385|fr|Pt200, a=385|de|Pt200, a=385|kt|.b.PT200, a=385.e."),
    Constant(4, "PT500, a=385|fr|Pt500, a=385|de|Pt500, a=385|kt|.b.PT500, a=385.e."),
    Constant(5, "Ni120|de|Ni120|kt|.b.Ni120.e."),
    Constant(6, "Copper 10"),
    Constant(10, "Copper 50, a=426"),
    Constant(11, "Copper 50, a=428"),
    Constant(12, "Copper 100, a=426"),
    Constant(13, "Copper 100, a=428"),
    Constant(7, "PT1000, a=385"),
    Constant(0, "Ohms|fr|Ohms|de|Ohm|kt|o-mu"),
    Constant(128, "Millivolts|fr|Millivolts|de|Millivolt|kt|miriboruto"),
    Constant(129, "T/C typ B|fr|T/C type B|de|T/C Typ B|kt|.b.T/C .e.taipu .b.B.e."),
    Constant(130, "T/C typ E|fr|T/C type E|de|T/C Typ E|kt|.b.T/C .e.taipu .b.E.e."),
    Constant(131, "T/C typ J|fr|T/C type J|de|T/C Typ J|kt|.b.T/C .e.taipu .b.J.e."),
    Constant(132, "T/C typ K|fr|T/C type K|de|T/C Typ K|kt|.b.T/C .e.taipu .b.K.e."),
    Constant(133, "T/C typ N|fr|T/C type N|de|T/C Typ N|kt|.b.T/C .e.taipu .b.N.e."),
    Constant(134, "T/C typ R|fr|T/C type R|de|T/C Typ R|kt|.b.T/C .e.taipu .b.R.e."),
    Constant(135, "T/C typ S|fr|T/C type S|de|T/C Typ S|kt|.b.T/C .e.taipu .b.S.e."),
    Constant(136, "T/C typ T|fr|T/C type T|de|T/C Typ T|kt|.b.T/C .e.taipu .b.T.e."),
    Constant(137, "T/C typ DIN L|fr|T/C type DIN L|de|T/C Typ L|kt|.b.T/C .e.taipu .b.DIN L.e."),
    Constant(140, "T/C typ DIN U|fr|T/C type U|de|T/C Typ U|kt|.b.T/C .e.taipu .b.DIN U.e."),
    Constant(141, "T/C typ W5Re26"),
    Constant(143, "T/C typ GOST L"),
    kNotUsed,
});

// The codes equal the number of wires, apart from 250 for no connection in use.
constexpr auto kSensorConnections = std::to_array<EnumEntry>({
    Constant(2, "2 Wire|fr|2 fils|de|Zwei-Leiter|kt|2sennsiki"),
    Constant(3, "3 Wire|fr|3 fils|de|Drei-Leiter|kt|3sennsiki"),
    Constant(4, "4 Wire|fr|4 fils|de|Vier-Leiter|kt|4sennsiki"),
    kNotUsed,
});

// The higher code stands for the lower frequency: 0 is 60 Hz and 1 is 50 Hz.
constexpr auto kLineFrequencies = std::to_array<EnumEntry>({Constant(0, "60 Hz"), Constant(1, "50 Hz")});

// Off (1) before on (0).
constexpr auto kCalibratorModes = std::to_array<EnumEntry>({
    Constant(1, "Off (Normal)", "Normal operation mode."),
    Constant(0, "On|fr|Marche|de|Ein|kt|.b.On.e.", "For use with an Active RTD or T/C simulator.  Not for normal use."),
});

// A one-byte enumerated setting in the device order.
constexpr VariableRow Setting(std::string_view help, std::string_view label, std::int32_t upper_bound,
                              std::span<const EnumEntry> entries, Codes class_flags, Codes handling) {
  // The size of one byte limits the codes to 255. The caller passes upper_bound separately and has
  // to keep it equal to the largest code in entries. The span only refers to the list, so the list
  // must have static storage, as the arrays in this namespace do.
  return {.order = Order::Device,
          .help = help,
          .label = label,
          .type_code = TypeEnumerated,
          .size = 1,
          .upper_bound = upper_bound,
          .entries = entries,
          .class_flags = class_flags,
          .handling = handling};
}

// SelectSensorUnit reads this variable, so codes 0, 128 and 250 in kSensorTypes and in
// kSensorUnits must keep the same meaning. The list isn't sorted by number; 250 is its largest
// code as well as its last.
constexpr VariableRow sensor_1_type = Setting("Sensor Type- Kind of sensor connected at this time.", "Snsr 1 Type", 250,
                                              kSensorTypes, {ClassDevice, Class11}, kRead);

constexpr VariableRow sensor_1_connection = Setting(
    "Sensor connection- Technique used to connect the sensor to the field device.\r\n(The number of wires or "
    "Connections.)",
    "Snsr 1 Conn", 250, kSensorConnections, kLimit, kRead);

constexpr VariableRow sensor_1_two_wire_offset = [] {
  VariableRow row = WithEditFormat(
      Float("Amount of resistance in Ohms, to ADD to the reading to account for lead resistance effects.  Only valid "
            "for 2 wire sensor connection.Typically this will be a negative value.",
            "2 Wire Offset", "4.3f", kLimit, kRead),
      "6.3f");
  row.max = I2(0);
  row.constant_unit = "Ohms";
  return row;
}();

constexpr VariableRow a_to_d_conversion_info = Setting("Selects A/D Power Line Frequency Noise Rejection.",
                                                       "50/60 Hz filter", 1, kLineFrequencies, kLimit, kReadWrite);

// Setting has no parameter for the departure, so it is set on the finished row. The list shows
// code 1 first, but the bound still refers to the largest code, not to the last entry.
constexpr VariableRow calibrator_mode = [] {
  VariableRow row = Setting(
      "Calibrator Mode allows user to suspend sensor current switching when using active calibration sources "
      "(instead of an actual snsr). This is a volatile setting and will be turned off on power-up or after a Master "
      "Reset.",
      "Active Calibrator", 1, kCalibratorModes, {ClassDevice}, kReadWrite);
  row.departure = Departure::HandlingFirst;
  return row;
}();

// --- alarm and saturation levels ----------------------------------------------------

// A current level of the analog output in mA, bounded by its own limits.
constexpr VariableRow Level(std::string_view help, std::string_view label, Limit min, Limit max,
                            std::string_view format) {
  // The one format serves for display and editing, so a level reads the same in both. Two decimals
  // are enough to show the 0.1 mA distances that the help texts ask for.
  VariableRow row = WithEditFormat(Float(help, label, format, kLimit, kReadWrite), format);
  row.min = min;
  row.max = max;
  row.constant_unit = "mA";
  return row;
}

// The limits bound this value alone. The distance to the saturation value depends on a second
// variable and is stated in the help text: 21.5 mA lies within 21 to 23, yet needs a high
// saturation of 21.4 mA or less.
constexpr VariableRow high_alarm_value = Level(
    "Analog Value to be used to indicate High Alarm.\r\nMust be at least 0.1 mA higher than High Saturation "
    "Value.",
    "High Alrm", I2(21), I2(23), "5.2f");
// The low levels stay below 10 mA, so "4.2f" is wide enough for a value such as 3.75, while the
// high levels need "5.2f".
constexpr VariableRow low_alarm_value =
    Level("Analog Value to be used to indicate Low Alarm.\r\nMust be at least 0.1 mA lower than Low Saturation Value.",
          "Low Alarm", R8(3.5), R8(3.75), "4.2f");
// The upper limit is 0.1 mA below the 23 mA limit of the high alarm, so even the highest
// saturation leaves room for a valid alarm value.
constexpr VariableRow high_sat_value = Level(
    "Analog Value to be used to indicate High Saturation.\r\nMust be at least 0.1 mA lower than High Alarm "
    "Value.",
    "High Sat.", R8(20.5), R8(22.9), "5.2f");
// Mirrors the high side: the lower limit of 3.6 mA is 0.1 mA above the lowest low alarm of 3.5 mA.
// Move the limits of both rows together to keep that distance.
constexpr VariableRow low_sat_value = Level(
    "Analog Value to be used to indicate Low Saturation.\r\nMust be at least 0.1 mA higher than Low Alarm "
    "Value.",
    "Low Sat.", R8(3.6), R8(3.9), "4.2f");

// --- write-protect password and identification data ----------------------------------

constexpr auto kAccuracies =
    std::to_array<EnumEntry>({Constant(0, kNone), Constant(10, "0.20"), Constant(15, "0.30"), Constant(25, "0.50")});
// The values are bit masks and can be combined: 5 is 4 + 1 and stands for "AS" together with "Ex".
// A new approval needs the next free power of two.
constexpr auto kApprovals = std::to_array<BitEntry>({PlainBit(1, "Ex"), PlainBit(2, "Vn"), PlainBit(4, "AS")});
constexpr auto kModels =
    std::to_array<EnumEntry>({Constant(0, kNone), Constant(515, "M5Q (ZQR)"), Constant(616, "M6Q (ZQS)")});

// Identification data the device holds about itself: read only.
constexpr VariableRow Identification(std::string_view help, std::string_view label, std::int32_t type_code,
                                     std::int16_t size) {
  // Fixes the class and the read-only handling, so a caller can't make identification data
  // writable by an argument. Type and size vary; bounds, entries and units are added by the rows
  // that need them.
  return {.order = Order::Device,
          .help = help,
          .label = label,
          .type_code = type_code,
          .size = size,
          .class_flags = {ClassDevice},
          .handling = kRead};
}

// Write is the only handling, so the password can be sent to the device but isn't offered for
// reading. This is the one row here without HandlingRead, which is why it doesn't use
// Identification.
constexpr VariableRow write_protect_passwd{.order = Order::Device,
                                           .help = "Password used for enable/disable of write protect",
                                           .label = "WP Passwd",
                                           .type_code = TypePackedAscii,
                                           .size = 4,
                                           .class_flags = {ClassDevice, Class11},
                                           .handling = {HandlingWrite}};

// The codes aren't consecutive, and the bound is the largest one, not the number of entries. Each
// text is the code divided by 50: 10 gives 0.20 and 25 gives 0.50.
constexpr VariableRow absolute_accuracy = [] {
  VariableRow row = Identification("The Absolute Accuracy Code for this device.", "Accuracy", TypeEnumerated, 1);
  row.upper_bound = 25;
  row.entries = kAccuracies;
  return row;
}();

// Fills bits, not entries, because the type is bit-enumerated. The bound is the highest single
// bit, 4, not the sum of all bits.
constexpr VariableRow approval_versions = [] {
  VariableRow row = Identification("The approval versions for this device.", "Approval", TypeBitEnumerated, 1);
  row.upper_bound = 4;
  row.bits = kApprovals;
  return row;
}();

// A plain number from 1 to 10: the help text calls it a code, but the row is unsigned and has no
// list of texts.
constexpr VariableRow protection_fitting = [] {
  VariableRow row =
      Identification("The Protection Fitting Version Code for this device.", "Prot. Fit", TypeUnsigned, 1);
  row.min = I2(1);
  row.max = I2(10);
  return row;
}();

constexpr VariableRow issue_date =
    Identification("The Date of issue from manufacturer of this device.", "Issue Date", TypeDate, 3);

// The codes 515 and 616 exceed 255, so this enumeration takes two bytes where the others here take
// one. A model with a higher code also needs a higher upper_bound.
constexpr VariableRow trans_model = [] {
  VariableRow row = Identification("The specific model number of this device.", "Model", TypeEnumerated, 2);
  row.upper_bound = 616;
  row.entries = kModels;
  return row;
}();

// Two unsigned bytes allow lengths up to 65535 mm. The unit is constant, so no unit variable or
// relation is involved.
constexpr VariableRow mount_length = [] {
  VariableRow row = Identification("The mounting length in mm.", "Mnt. Length", TypeUnsigned, 2);
  row.departure = Departure::UnitAfterClassFlags;
  row.constant_unit = "mm";
  return row;
}();

}  // namespace

}  // namespace device

// Checks each listed row at compile time before defining its attributes, so a row that fails
// CheckRow stops the build. The rows sit in an unnamed namespace, yet device::item finds them
// within this source file. The name in the list must match the name of the row exactly.
#define M4Q_DEVICE_VAR_ATTRS(item)                  \
  static_assert(variables::CheckRow(device::item)); \
  M4Q_DEFINE_ROW_ATTRS(Var, item, variables::FillVariable, device::item)
M4Q_DEVICE_VARIABLES(M4Q_DEVICE_VAR_ATTRS)
#undef M4Q_DEVICE_VAR_ATTRS

}  // namespace m4q
