/*
 * Supplies the constant rows from which FillCollection builds the transmitter's collections.
 * MeasurementMembers expands a short set of variable names into the full member table at compile
 * time, so the terminal temperature and sensor 1 share one layout and differ in their variables
 * and one description. The unused measurement and the sensor 1 settings have small tables of their
 * own. The closing macro has every row checked during the build and then joins it to the fill
 * routine, so a member without a target never reaches the host.
 */
#include "variables/device/collections.h"

#include <array>

#include "base/shared_texts.h"
#include "variables/device/device_texts.h"

namespace m4q {
namespace device {

namespace {

// Shared by the DIGITAL_UNITS members of all three measurements, the unused one included, so it
// names no sensor.
constexpr std::string_view kUnitDescription = "Unit|fr|Unité phys|de|Phys.Einheit|kt|tanni";

// Describes the same variable as the plain units help, but in its role beside the two range
// values. The member has its own help because its target alone would not tell the roles apart.
constexpr std::string_view kRangeUnitsHelp =
    "Range Unit- Engineering unit to be displayed with the Upper Range Value and Lower Range Value."
    "|fr|Unité d'échelle- Unité physique affichée avec la valeur haute et la valeur basse d'échelle."
    "|de|Meßbereichseinheit- Physikalische Einheit, mit der Meßende und Meßanfang angezeigt werden."
    "|kt|rennzi tanni- .b.URV.e. to .b.LRV.e. to tomoni hyouzi sareru kougaku tanni.";

// Third role of the units variable: it is shown with both sensor limits and the minimum span. The
// text stays neutral about which sensor is meant, since both full measurements use it.
constexpr std::string_view kSensorUnitsHelp =
    "Sensor Limit Units and Minimum Span Units- Engineering unit to be displayed with the Upper Sensor Limit, Lower "
    "Sensor Limit, and Minimum Span."
    "|fr|Unité des limites du capteur et de l'étendue minimale- Unité physique affichée avec la limite haute et la "
    "limite basse du capteur et avec l'étendue minimale."
    "|de|Einheit der Meßbereichsgrenzen und der minimalen Meßspanne- Physikalische Einheit, mit der die obere und "
    "die untere Meßbereichsgrenze und die minimale Meßspanne angezeigt werden."
    "|kt|sennsa genkai ti oyobi saisyou supann no tanni- .b.USL.e., .b.LSL.e. oyobi saisyou supann to tomoni "
    "hyouzi sareru kougaku tanni.";

// Goes with ma_analog_output_1_value, which both full measurements refer to.
constexpr std::string_view kAnalogValueHelp =
    "Analog Output Value- Value that tracks the Digital Value representation, under normal operating modes."
    "|fr|Valeur de la sortie analogique- Valeur qui suit la valeur numérique en fonctionnement normal."
    "|de|Wert des Analogausgangs- Wert, der im Normalbetrieb dem Digitalwert folgt."
    "|kt|anarogu syuturyoku ti- tuuzyou unntenn de dezitaru ti ni tuizyuu suru ti.";

// Tells the user that the transfer function acts on the analog output and percent range but leaves
// the digital value alone. A change to that statement has to be made in each of the four language
// sections.
constexpr std::string_view kTransferFunctionHelp =
    "Transfer Function- Defines the transformation function that will be applied from the Field Device Variable to "
    "the Analog Output, and Percent Range. The Transfer Function does not affect the Digital Value representation."
    "|fr|Fonction de transfert- Définit la fonction de transformation appliquée de la variable de l'instrument à la "
    "sortie analogique et au pourcentage d'échelle. Elle n'agit pas sur la valeur numérique."
    "|de|Übertragungsfunktion- Legt die Funktion fest, mit der die Feldgerätevariable auf den Analogausgang und "
    "die prozentuale Meßspanne abgebildet wird. Sie wirkt nicht auf den Digitalwert."
    "|kt|dennsou kannsuu- fwi-rudo debaisu bariaburu kara anarogu syuturyoku oyobi pa-sennto rennzi e no hennkann "
    "kannsuu. dezitaru ti ni wa eikyou sinai.";

// The variables of one measurement, by the members that name them.
struct Measurement {
  // Fills three members: digital, range and sensor units. The tables below use designated
  // initializers, which must follow the declaration order, so moving a field here means moving it
  // there too.
  ItemName<kinds::Var> units;
  // Becomes the DIGITAL_VALUE member, which carries a help but an empty description.
  ItemName<kinds::Var> value;
  ItemName<kinds::Var> upper_range_value;
  ItemName<kinds::Var> lower_range_value;
  ItemName<kinds::Var> upper_sensor_limit;
  ItemName<kinds::Var> lower_sensor_limit;
  ItemName<kinds::Var> minimum_span;
  ItemName<kinds::Var> damping_value;
  ItemName<kinds::Var> serial_number;
  // The one text that differs between measurements. Leaving it out of an initializer goes
  // unnoticed, since empty descriptions are allowed; a forgotten variable name, by contrast,
  // leaves an empty target and fails CheckCollectionRow.
  std::string_view sensor_units_description;
};

// The fifteen members of a measurement, in their order; the analog output,
// percent of range, alarm type and transfer function are the same variables
// for every measurement.
constexpr std::array<MemberRow<members::Measurement>, 15> MeasurementMembers(const Measurement& m) {
  using namespace members::measurement;
  // The outer braces are for std::array, the inner ones for the array inside it. The size is fixed
  // at 15: a sixteenth entry does not compile, and a missing one leaves a last entry with an empty
  // target, which CheckCollectionRow refuses. For sensor 1, sensor1_digital_units lands in three
  // entries, so those members always refer to one and the same unit.
  return {{
      {DIGITAL_UNITS, m.units, kUnitDescription, kDigitalUnitsHelp},
      {DIGITAL_VALUE, m.value, "", kDigitalValueHelp},
      {RANGE_UNITS, m.units, "Rnge unit|fr|Unité échelle|de|Einheit|kt|rennzi tanni", kRangeUnitsHelp},
      {UPPER_RANGE_VALUE, m.upper_range_value, "URV|fr|VHE|de|Meßende|kt|.b.URV.e.", kUpperRangeValueHelp},
      {LOWER_RANGE_VALUE, m.lower_range_value, "LRV|fr|VBE|de|Meßanfang|kt|.b.LRV.e.", kLowerRangeValueHelp},
      {PERCENT_RANGE, names::input_percent_range, kPercentRangeText, kPercentRangeHelp},
      {SENSOR_UNITS, m.units, m.sensor_units_description, kSensorUnitsHelp},
      {UPPER_SENSOR_LIMIT, m.upper_sensor_limit, "USL|fr|MaxG|de|Ob.Meßb.grenze|kt|.b.USL.e.", kUpperSensorLimitHelp},
      {LOWER_SENSOR_LIMIT, m.lower_sensor_limit, "LSL|fr|MinG|de|Unt.Meßb.grenze|kt|.b.LSL.e.", kLowerSensorLimitHelp},
      {MINIMUM_SPAN, m.minimum_span, "Min span|fr|EMR mini|de|Min.Meßspanne|kt|saisyou supann", kMinimumSpanHelp},
      {DAMPING_VALUE, m.damping_value, "Damp|fr|Amort|de|Dämpfung|kt|dannpinngu", kDampingValueHelp},
      {SENSOR_SERIAL_NUMBER, m.serial_number, "Snsr s/n|fr|N° série capt|de|Sensor Seriennr.|kt|sennsa- .b.S/N.e.",
       kSensorSerialNumberHelp},
      {ANALOG_VALUE, names::ma_analog_output_1_value, kAnalogOutputText, kAnalogValueHelp},
      {ALARM_CODE, names::ma_analog_output_1_alarm_select,
       "AO Alrm typ|fr|Type al SA|de|An.ausg.Alarmtyp|kt|.b.AO .e.ara-mutaipu", kAlarmSelectHelp},
      {TRANSFER_FUNCTION, names::transfer_function_code, "Xfer fnctn|fr|Fonct tr|de|Uebertr.funkt.|kt|dennsou taipu",
       kTransferFunctionHelp},
  }};
}

// Has its own member list type with just the units and the value. The names come from
// not_used_measurement, as MemberRow ties each name to its list.
constexpr auto kNotUsedMeasurement = std::to_array<MemberRow<members::NotUsedMeasurement>>({
    {members::not_used_measurement::DIGITAL_UNITS, names::not_used_measurement_digital_units, kUnitDescription,
     kDigitalUnitsHelp},
    {members::not_used_measurement::DIGITAL_VALUE, names::not_used_measurement_digital_value, "", kDigitalValueHelp},
});

// Evaluated at compile time, so the finished table is a constant that the row's span can point to.
constexpr auto kAmbientTemperature = MeasurementMembers({
    .units = names::electronics_temperature_digital_units,
    .value = names::electronics_temperature_digital_value,
    .upper_range_value = names::electronics_temperature_upper_range_value,
    .lower_range_value = names::electronics_temperature_lower_range_value,
    .upper_sensor_limit = names::electronics_temperature_upper_sensor_limit,
    .lower_sensor_limit = names::electronics_temperature_lower_sensor_limit,
    .minimum_span = names::electronics_temperature_minimum_span,
    .damping_value = names::electronics_temperature_damping_value,
    .serial_number = names::electronics_temperature_serial_number,
    .sensor_units_description = "Termnl unit",
});

// The same variables for units, range values and damping also appear singly in
// loop_warning_variables, where they are reached by index instead of by member name.
constexpr auto kSensor1Measurement = MeasurementMembers({
    .units = names::sensor1_digital_units,
    .value = names::sensor1_digital_value,
    .upper_range_value = names::sensor1_upper_range_value,
    .lower_range_value = names::sensor1_lower_range_value,
    .upper_sensor_limit = names::sensor1_upper_sensor_limit,
    .lower_sensor_limit = names::sensor1_lower_sensor_limit,
    .minimum_span = names::sensor1_minimum_span,
    .damping_value = names::sensor1_damping_value,
    .serial_number = names::sensor1_serial_number,
    .sensor_units_description = "Snsr1 unit|fr|Unité capteur 1|de|Einheit Sensor 1|kt|sennsa-1 tanni",
});

// Both texts are empty on purpose of the format: the check demands a name and a target for a
// member, not a description or help.
constexpr auto kSensor1Variables = std::to_array<MemberRow<members::Sensor1Variables>>({
    {members::sensor_1_variables::SENSOR_TYPE, names::sensor_1_type, "", ""},
    {members::sensor_1_variables::SENSOR_CONN, names::sensor_1_connection, "", ""},
    {members::sensor_1_variables::TWO_WIRE_OFFSET, names::sensor_1_two_wire_offset, "", ""},
});

}  // namespace

// The template argument picks the member list for this collection. The span accepts the table only
// if its rows have the same list type, so a table of another collection does not compile here.
constexpr CollectionRow<collection_members::not_used_measurement> not_used_measurement{
    "NUM", "Used in re-mapping PV and SV if they are not used.", kNotUsedMeasurement};

// The values are label, help, members, in field order; FillCollection still sets the help before
// the label.
constexpr CollectionRow<collection_members::ambient_temperature> ambient_temperature{
    "Term Temp",
    "Electronics Temperature- Temperature of the electronics that is responsible for the process measurements, and "
    "the HART communications."
    "|fr|Température de l'électronique- Température de l'électronique chargée des mesures de procédé et des "
    "communications HART."
    "|de|Elektroniktemperatur- Temperatur der Elektronik, die für die Prozeßmessung und die HART-Kommunikation "
    "zuständig ist."
    "|kt|erekutoronikusu onndo- purosesu sokutei to .b.HART.e. tuusinn o okonau erekutoronikusu no onndo.",
    kAmbientTemperature};

// The label is the same constant that describes index 2 of transmitter_variables, so the
// collection and the element leading to it read alike.
constexpr CollectionRow<collection_members::sensor1_measurement> sensor1_measurement{
    kSensor1Text, "Sensor 1 Measurement- Measurement input that receives some analog information.",
    kSensor1Measurement};

// Groups settings of the sensor connection, apart from the measured values in sensor1_measurement.
// The two names differ by an underscore, so take care which one a reference uses.
constexpr CollectionRow<collection_members::sensor_1_variables> sensor_1_variables{
    "Sensor 1 Collection", "Collection of Sensor 1 Variables", kSensor1Variables};

}  // namespace device

// The check comes first, so a faulty row stops the build at its own assertion, with the thrown
// text as the reason. FillCollection is a template and takes its member list type from the row it
// is given.
#define M4Q_COLLECTION_ATTRS(item)                         \
  static_assert(device::CheckCollectionRow(device::item)); \
  M4Q_DEFINE_ROW_ATTRS(Collection, item, device::FillCollection, device::item)
// The rows must be complete before this point and named exactly as in the M4Q_COLLECTIONS list,
// because the macro uses the one name for both the collection and its row.
M4Q_COLLECTIONS(M4Q_COLLECTION_ATTRS)
#undef M4Q_COLLECTION_ATTRS

}  // namespace m4q
