// The 37 menus of the device, one table each, and their routines.
#include "menus/menus.h"

#include <array>

#include "menus/menu_filler.h"

namespace m4q {
namespace menus {

namespace {

namespace measurement = members::measurement;

// Labels that several menus share.
constexpr std::string_view kHartOutputLabel = "HART output|fr|Sortie HART|de|HART Ausgang|kt|.b.HART .e.syuturyoku";
// The text up to the first bar is the default, here English. Pairs of language code and text
// follow it: `|fr|Infos instrument` is the French label. This label has an accented letter, so its
// bytes depend on how the source is encoded. In UTF-8 the ä of the German text takes two bytes,
// and the length of the string_view counts bytes, not letters.
constexpr std::string_view kDeviceInformationLabel =
    "Device information|fr|Infos instrument|de|Geräteinformation|kt|debaisu zyouhou";
// Has no language sections, so it is one text for all languages. It heads both the page that
// configures sensor 1 and the one that reviews it.
constexpr std::string_view kSensor1Label = "Sensor 1";
// The short spelling is the text itself and goes to the table as it stands. Editing it changes the
// setup page and the review page together.
constexpr std::string_view kMeasurementFilteringLabel = "Measuremnt Fltring";

// A flat list of variables with no submenus or methods, and no entry carries a display qualifier.
// It names the sensor1 variables directly instead of using PrimaryVariable entries. None of the
// tables below links to this menu, so it has to be looked up by its item name. The array size
// comes from the initialiser, so an entry can be added without changing a count.
constexpr auto kUploadVariables = std::to_array<MenuEntry>({
    Variable(names::sensor1_digital_units, kNoQualifier),
    Variable(names::sensor1_lower_range_value, kNoQualifier),
    Variable(names::sensor1_upper_range_value, kNoQualifier),
    Variable(names::sensor1_damping_value, kNoQualifier),
    Variable(names::electronics_temperature_digital_units, kNoQualifier),
    Variable(names::high_alarm_value, kNoQualifier),
    Variable(names::low_alarm_value, kNoQualifier),
    Variable(names::high_sat_value, kNoQualifier),
    Variable(names::low_sat_value, kNoQualifier),
    Variable(names::a_to_d_conversion_info, kNoQualifier),
    Variable(names::tag, kNoQualifier),
    Variable(names::descriptor, kNoQualifier),
    Variable(names::date, kNoQualifier),
    Variable(names::message, kNoQualifier),
});

// Setup side of the HART output pages. kHartOutputReview lists the polling address again as
// read-only and adds two more variables.
constexpr auto kHartOutput = std::to_array<MenuEntry>({
    Variable(names::polling_address, kDisplayValue),
});

// Top of the tree, with one way down, through device_setup. The PrimaryVariable entries name a
// member of the measurement, such as its digital value, and not a concrete variable such as
// sensor1_digital_value. The measured values are read-only, while the two range values carry no
// such restriction. The first trailing number differs for each PrimaryVariable entry in these
// tables, running from 4282 to 4286 here.
constexpr auto kRootMenu = std::to_array<MenuEntry>({
    Submenu(names::device_setup),
    Variable(names::primary_variable_code, kDisplayValueReadOnly),
    PrimaryVariable(measurement::DIGITAL_VALUE, kDisplayValueReadOnly, 4282, 36),
    PrimaryVariable(measurement::ANALOG_VALUE, kDisplayValueReadOnly, 4283, 36),
    PrimaryVariable(measurement::PERCENT_RANGE, kDisplayValueReadOnly, 4284, 36),
    PrimaryVariable(measurement::LOWER_RANGE_VALUE, kDisplayValue, 4285, 36),
    PrimaryVariable(measurement::UPPER_RANGE_VALUE, kDisplayValue, 4286, 36),
});

// A second starting point beside root_menu: no table links to it and it links to none. Units,
// damping and range are left without the read-only qualifier, and the sensor limits have it.
constexpr auto kHotKey = std::to_array<MenuEntry>({
    PrimaryVariable(measurement::DIGITAL_UNITS, kDisplayValue, 4303, 36),
    PrimaryVariable(measurement::DAMPING_VALUE, kDisplayValue, 4304, 36),
    PrimaryVariable(measurement::LOWER_RANGE_VALUE, kDisplayValue, 4305, 36),
    PrimaryVariable(measurement::UPPER_RANGE_VALUE, kDisplayValue, 4306, 36),
    PrimaryVariable(measurement::LOWER_SENSOR_LIMIT, kDisplayValueReadOnly, 4307, 36),
    PrimaryVariable(measurement::UPPER_SENSOR_LIMIT, kDisplayValueReadOnly, 4308, 36),
});

// The longest way down starts here. For the first status byte it runs Online, Device setup,
// Diag/Service, Test device, Status, Micro Board, which is six menus, each linked from the one
// before by a Submenu entry.
constexpr auto kDeviceSetup = std::to_array<MenuEntry>({
    Submenu(names::process_variables),
    Submenu(names::diag_service),
    Submenu(names::basic_setup),
    Submenu(names::review),
});

// Repeats the five values of the root menu and adds sensor limits and damping. The range values
// are read-only here although root_menu and kHotKey show them without that qualifier, so access
// belongs to the entry and not to the variable. A change of qualifier in one table leaves the
// others as they are.
constexpr auto kProcessVariables = std::to_array<MenuEntry>({
    Submenu(names::MENU_xmtr_vars_single),
    Variable(names::primary_variable_code, kDisplayValueReadOnly),
    PrimaryVariable(measurement::DIGITAL_VALUE, kDisplayValueReadOnly, 4336, 36),
    PrimaryVariable(measurement::ANALOG_VALUE, kDisplayValueReadOnly, 4337, 36),
    PrimaryVariable(measurement::PERCENT_RANGE, kDisplayValueReadOnly, 4338, 36),
    PrimaryVariable(measurement::LOWER_RANGE_VALUE, kDisplayValueReadOnly, 4339, 36),
    PrimaryVariable(measurement::UPPER_RANGE_VALUE, kDisplayValueReadOnly, 4340, 36),
    PrimaryVariable(measurement::LOWER_SENSOR_LIMIT, kDisplayValueReadOnly, 4341, 36),
    PrimaryVariable(measurement::UPPER_SENSOR_LIMIT, kDisplayValueReadOnly, 4342, 36),
    PrimaryVariable(measurement::DAMPING_VALUE, kDisplayValueReadOnly, 4343, 36),
});

// write_protect has no read-only qualifier here, whereas kDeviceInfoReview shows the same variable
// as read-only.
constexpr auto kDiagService = std::to_array<MenuEntry>({
    Submenu(names::test_device),
    Submenu(names::MENU_calibration_single),
    Variable(names::write_protect, kDisplayValue),
});

// Method entries start a routine by its item name instead of opening a page. self_test and
// master_reset have their bodies in methods/device/device_methods.cpp. Both report set status bits
// through the variables that the pages under status_display show.
constexpr auto kTestDevice = std::to_array<MenuEntry>({
    Method(names::loop_test),
    Method(names::self_test),
    Method(names::master_reset),
    Submenu(names::status_display),
});

// The links are qualified as read-only, and the single variable on each linked page is read-only
// as well. The order follows the byte numbers 0 to 4.
constexpr auto kStatusDisplay = std::to_array<MenuEntry>({
    Submenu(names::MENU_status_byte_0, kReadOnly),
    Submenu(names::MENU_status_byte_1, kReadOnly),
    Submenu(names::MENU_status_byte_2, kReadOnly),
    Submenu(names::MENU_status_byte_3, kReadOnly),
    Submenu(names::MENU_status_byte_4, kReadOnly),
});

// Groups the pages for changing settings. Its counterpart for looking at them is kReview, which
// has its own page tables, so a variable added to a setup page does not appear in the review by
// itself.
constexpr auto kBasicSetup = std::to_array<MenuEntry>({
    Submenu(names::MENU_sensors_single),
    Submenu(names::output_conditioning),
    Submenu(names::device_info),
    Submenu(names::MENU_measurement_filtering),
});

// The range, alarm and HART pages linked here have their review versions under
// kDeviceOutputsReview, in the same order.
constexpr auto kOutputConditioning = std::to_array<MenuEntry>({
    Submenu(names::MENU_range_values),
    Submenu(names::MENU_alarm_config),
    Submenu(names::hart_output),
});

// The five variables here also appear in kDeviceInfoReview as read-only, among others that this
// page leaves out. Both pages carry the same label.
constexpr auto kDeviceInfo = std::to_array<MenuEntry>({
    Variable(names::tag, kDisplayValue),
    Variable(names::date, kDisplayValue),
    Variable(names::descriptor, kDisplayValue),
    Variable(names::message, kDisplayValue),
    Variable(names::final_assembly_number, kDisplayValue),
});

// Two of the five links carry kReadOnly and three do not. The restriction does not rest on the
// links, though: all variables reached through this menu, at any depth, are entered as
// kDisplayValueReadOnly. A variable added to one of those pages needs that qualifier too, or the
// review becomes a place to edit.
constexpr auto kReview = std::to_array<MenuEntry>({
    Submenu(names::MENU_revisions_review),
    Submenu(names::MENU_sensors_review_single),
    Submenu(names::MENU_device_outputs_review),
    Submenu(names::MENU_device_info_review, kReadOnly),
    Submenu(names::MENU_measurement_filtering_review, kReadOnly),
});

// Names the sensor 1 and electronics temperature values directly, unlike the PrimaryVariable
// entries of the menu that links here.
constexpr auto kXmtrVarsSingle = std::to_array<MenuEntry>({
    Variable(names::sensor1_digital_value, kDisplayValueReadOnly),
    Variable(names::electronics_temperature_digital_value, kDisplayValueReadOnly),
});

// calibrator_mode is also on the measurement filtering page and its review, so the same variable
// can be reached by three routes.
constexpr auto kCalibrationSingle = std::to_array<MenuEntry>({
    Variable(names::calibrator_mode, kDisplayValue),
    Method(names::dac_trim),
    Method(names::scaled_dac_trim),
});

// The range, damping and units can be set here. The sensor limits and the minimum span, which
// bound that choice, are read-only. kPrimaryVariableReview shows the same values except for the
// units.
constexpr auto kRangeValues = std::to_array<MenuEntry>({
    PrimaryVariable(measurement::LOWER_RANGE_VALUE, kDisplayValue, 4522, 30),
    PrimaryVariable(measurement::UPPER_RANGE_VALUE, kDisplayValue, 4523, 30),
    PrimaryVariable(measurement::DAMPING_VALUE, kDisplayValue, 4524, 30),
    PrimaryVariable(measurement::DIGITAL_UNITS, kDisplayValue, 4525, 30),
    PrimaryVariable(measurement::LOWER_SENSOR_LIMIT, kDisplayValueReadOnly, 4526, 30),
    PrimaryVariable(measurement::UPPER_SENSOR_LIMIT, kDisplayValueReadOnly, 4527, 30),
    PrimaryVariable(measurement::MINIMUM_SPAN, kDisplayValueReadOnly, 4528, 30),
});

// The alarm selection comes before the levels. METHOD_Alarm_Select_Code reads this same variable
// and warns the user when it is 1. kAlarmValuesReview repeats the five entries in this order as
// read-only.
constexpr auto kAlarmConfig = std::to_array<MenuEntry>({
    Variable(names::ma_analog_output_1_alarm_select, kDisplayValue),
    Variable(names::low_alarm_value, kDisplayValue),
    Variable(names::high_alarm_value, kDisplayValue),
    Variable(names::low_sat_value, kDisplayValue),
    Variable(names::high_sat_value, kDisplayValue),
});

constexpr auto kSensorsSingle = std::to_array<MenuEntry>({
    Submenu(names::MENU_sensor_1_config),
    Submenu(names::MENU_electronics_temperature_sensor_block),
});

constexpr auto kMeasurementFiltering = std::to_array<MenuEntry>({
    Variable(names::a_to_d_conversion_info, kDisplayValue),
    Variable(names::calibrator_mode, kDisplayValue),
});

// Sensor 1 is split over two levels: the serial number is here, and the working settings are one
// page further down.
constexpr auto kSensor1Config = std::to_array<MenuEntry>({
    Submenu(names::MENU_sensor_1_setup),
    Variable(names::sensor1_serial_number, kDisplayValue),
});

// Item names use both the sensor1_ and the sensor_1_ spelling, as the first two entries show. Each
// must be written exactly as it is declared in the item list, or the table does not compile.
constexpr auto kSensor1Setup = std::to_array<MenuEntry>({
    Variable(names::sensor_1_two_wire_offset, kDisplayValue),
    Variable(names::sensor1_digital_units, kDisplayValue),
    Variable(names::sensor1_damping_value, kDisplayValue),
    Variable(names::sensor1_lower_sensor_limit, kDisplayValue),
    Variable(names::sensor1_upper_sensor_limit, kDisplayValue),
});

// Damping is the one read-only entry on this page. The same four variables make up
// kTermTempReview, where all are read-only.
constexpr auto kElectronicsTemperatureSensorBlock = std::to_array<MenuEntry>({
    Variable(names::electronics_temperature_digital_units, kDisplayValue),
    Variable(names::electronics_temperature_damping_value, kDisplayValueReadOnly),
    Variable(names::electronics_temperature_lower_sensor_limit, kDisplayValue),
    Variable(names::electronics_temperature_upper_sensor_limit, kDisplayValue),
});

// Besides the variables of the setup page it shows ones that no other table has, such as
// device_id, issue_date and mount_length.
constexpr auto kDeviceInfoReview = std::to_array<MenuEntry>({
    Variable(names::write_protect, kDisplayValueReadOnly),
    Variable(names::device_id, kDisplayValueReadOnly),
    Variable(names::final_assembly_number, kDisplayValueReadOnly),
    Variable(names::tag, kDisplayValueReadOnly),
    Variable(names::date, kDisplayValueReadOnly),
    Variable(names::descriptor, kDisplayValueReadOnly),
    Variable(names::message, kDisplayValueReadOnly),
    Variable(names::manufacturer_id, kDisplayValueReadOnly),
    Variable(names::private_label_distributor, kDisplayValueReadOnly),
    Variable(names::absolute_accuracy, kDisplayValueReadOnly),
    Variable(names::approval_versions, kDisplayValueReadOnly),
    Variable(names::protection_fitting, kDisplayValueReadOnly),
    Variable(names::issue_date, kDisplayValueReadOnly),
    Variable(names::trans_model, kDisplayValueReadOnly),
    Variable(names::mount_length, kDisplayValueReadOnly),
});

constexpr auto kRevisionsReview = std::to_array<MenuEntry>({
    Variable(names::universal_revision, kDisplayValueReadOnly),
    Variable(names::transmitter_revision, kDisplayValueReadOnly),
    Variable(names::software_revision, kDisplayValueReadOnly),
    Variable(names::hardware_revision, kDisplayValueReadOnly),
});

// The alarm link has no kReadOnly, unlike its neighbours. The variables on that page are read-only
// all the same.
constexpr auto kDeviceOutputsReview = std::to_array<MenuEntry>({
    Submenu(names::MENU_primary_variable_review, kReadOnly),
    Submenu(names::MENU_alarm_values_review),
    Submenu(names::MENU_hart_output_review, kReadOnly),
});

constexpr auto kPrimaryVariableReview = std::to_array<MenuEntry>({
    Variable(names::primary_variable_code, kDisplayValueReadOnly),
    PrimaryVariable(measurement::DAMPING_VALUE, kDisplayValueReadOnly, 4686, 30),
    PrimaryVariable(measurement::LOWER_RANGE_VALUE, kDisplayValueReadOnly, 4687, 30),
    PrimaryVariable(measurement::UPPER_RANGE_VALUE, kDisplayValueReadOnly, 4688, 30),
    PrimaryVariable(measurement::LOWER_SENSOR_LIMIT, kDisplayValueReadOnly, 4689, 30),
    PrimaryVariable(measurement::UPPER_SENSOR_LIMIT, kDisplayValueReadOnly, 4690, 30),
    PrimaryVariable(measurement::MINIMUM_SPAN, kDisplayValueReadOnly, 4691, 30),
});

constexpr auto kAlarmValuesReview = std::to_array<MenuEntry>({
    Variable(names::ma_analog_output_1_alarm_select, kDisplayValueReadOnly),
    Variable(names::low_alarm_value, kDisplayValueReadOnly),
    Variable(names::high_alarm_value, kDisplayValueReadOnly),
    Variable(names::low_sat_value, kDisplayValueReadOnly),
    Variable(names::high_sat_value, kDisplayValueReadOnly),
});

constexpr auto kHartOutputReview = std::to_array<MenuEntry>({
    Variable(names::polling_address, kDisplayValueReadOnly),
    Variable(names::request_preambles, kDisplayValueReadOnly),
    Variable(names::physical_signaling_code, kDisplayValueReadOnly),
});

constexpr auto kSensorsReviewSingle = std::to_array<MenuEntry>({
    Submenu(names::MENU_snsr_1_review, kReadOnly),
    Submenu(names::MENU_term_temp_review, kReadOnly),
});

// sensor_1_type and sensor_1_connection appear in no other menu. The variable re-mapping reads
// sensor_1_type as well: the value 250 makes it offer its lists without sensor 1.
constexpr auto kSnsr1Review = std::to_array<MenuEntry>({
    Variable(names::sensor_1_type, kDisplayValueReadOnly),
    Variable(names::sensor_1_connection, kDisplayValueReadOnly),
    Variable(names::sensor1_serial_number, kDisplayValueReadOnly),
    Variable(names::sensor1_damping_value, kDisplayValueReadOnly),
    Variable(names::sensor_1_two_wire_offset, kDisplayValueReadOnly),
    Variable(names::sensor1_lower_sensor_limit, kDisplayValueReadOnly),
    Variable(names::sensor1_upper_sensor_limit, kDisplayValueReadOnly),
});

constexpr auto kTermTempReview = std::to_array<MenuEntry>({
    Variable(names::electronics_temperature_digital_units, kDisplayValueReadOnly),
    Variable(names::electronics_temperature_damping_value, kDisplayValueReadOnly),
    Variable(names::electronics_temperature_lower_sensor_limit, kDisplayValueReadOnly),
    Variable(names::electronics_temperature_upper_sensor_limit, kDisplayValueReadOnly),
});

constexpr auto kMeasurementFilteringReview = std::to_array<MenuEntry>({
    Variable(names::a_to_d_conversion_info, kDisplayValueReadOnly),
    Variable(names::calibrator_mode, kDisplayValueReadOnly),
});

// The five status pages hold one variable each. Building them with std::to_array gives an array of
// one entry, so they pass through the same MenuTable and the same compile-time check as the long
// tables. self_test describes the bits of additional status byte 0 with this same variable, and so
// on up to byte 4.
constexpr auto kStatusByte0 =
    std::to_array<MenuEntry>({Variable(names::xmtr_specific_status_0, kDisplayValueReadOnly)});
constexpr auto kStatusByte1 =
    std::to_array<MenuEntry>({Variable(names::xmtr_specific_status_1, kDisplayValueReadOnly)});
constexpr auto kStatusByte2 =
    std::to_array<MenuEntry>({Variable(names::xmtr_specific_status_2, kDisplayValueReadOnly)});
constexpr auto kStatusByte3 =
    std::to_array<MenuEntry>({Variable(names::xmtr_specific_status_3, kDisplayValueReadOnly)});
constexpr auto kStatusByte4 =
    std::to_array<MenuEntry>({Variable(names::xmtr_specific_status_4, kDisplayValueReadOnly)});

}  // namespace

// The menus, named after their items.
constexpr MenuTable upload_variables{"write_variables", kUploadVariables};
// Shares its label object with MENU_hart_output_review, so the two pages have the same title and
// differ by item name only.
constexpr MenuTable hart_output{kHartOutputLabel, kHartOutput};
constexpr MenuTable root_menu{"Online|fr|Exploitation|de|Online|kt|onnrainn", kRootMenu};
constexpr MenuTable hot_key{"Hot key|fr|Touche rapide|de|Blitztaste|kt|holtutoki-", kHotKey};
constexpr MenuTable device_setup{"Device setup|fr|Config. instrument|de|Geräte Einstellng|kt|debaisu seltutoaltupu",
                                 kDeviceSetup};
constexpr MenuTable process_variables{"Process variables|fr|Variables procédé|de|Prozeßvariablen|kt|purosesu bariaburu",
                                      kProcessVariables};
constexpr MenuTable diag_service{"Diag/Service|fr|Diag. et réglages|de|Diagnose/Service|kt|zikosinndann/sa-bisu",
                                 kDiagService};
constexpr MenuTable test_device{"Test device|fr|Test instrument|de|Gerät testen|kt|tesuto debaisu", kTestDevice};
constexpr MenuTable status_display{"Status|fr|Etat|de|Zustand|kt|sute-tasu", kStatusDisplay};
// Neither this label nor the next one resembles its item name. Lookups go by the item name, so a
// label can be reworded without touching the links.
constexpr MenuTable basic_setup{"Configuration", kBasicSetup};
constexpr MenuTable output_conditioning{"Dev Output Config", kOutputConditioning};
constexpr MenuTable device_info{kDeviceInformationLabel, kDeviceInfo};
constexpr MenuTable review{"Review|fr|Visualisation|de|Ueberblick|kt|rebyu-", kReview};
constexpr MenuTable MENU_xmtr_vars_single{"Transmitter Vars", kXmtrVarsSingle};
constexpr MenuTable MENU_calibration_single{"Calibration|fr|Etalonnage|de|Einstellung|kt|kyaribure-syonn",
                                            kCalibrationSingle};
constexpr MenuTable MENU_range_values{"PV Range Values", kRangeValues};
constexpr MenuTable MENU_alarm_config{"Alarm/Saturation", kAlarmConfig};
constexpr MenuTable MENU_sensors_single{"Sensor Config", kSensorsSingle};
constexpr MenuTable MENU_measurement_filtering{kMeasurementFilteringLabel, kMeasurementFiltering};
constexpr MenuTable MENU_sensor_1_config{kSensor1Label, kSensor1Config};
constexpr MenuTable MENU_sensor_1_setup{"Snsr 1 Setup", kSensor1Setup};
// The setup page writes the title out, while MENU_term_temp_review has its own shorter literal. A
// new wording has to be made in both.
constexpr MenuTable MENU_electronics_temperature_sensor_block{"Terminal Temp", kElectronicsTemperatureSensorBlock};
constexpr MenuTable MENU_device_info_review{kDeviceInformationLabel, kDeviceInfoReview};
constexpr MenuTable MENU_revisions_review{"Revision #'s|fr|Indices rév.|de|Revisionsnummern|kt|rebizyonn #'.b.s.e.",
                                          kRevisionsReview};
constexpr MenuTable MENU_device_outputs_review{"Dev Outputs Review", kDeviceOutputsReview};
constexpr MenuTable MENU_primary_variable_review{"Primary Variable", kPrimaryVariableReview};
constexpr MenuTable MENU_alarm_values_review{"Alarm/Sat. Review", kAlarmValuesReview};
constexpr MenuTable MENU_hart_output_review{kHartOutputLabel, kHartOutputReview};
constexpr MenuTable MENU_sensors_review_single{"Sensor Review", kSensorsReviewSingle};
constexpr MenuTable MENU_snsr_1_review{kSensor1Label, kSnsr1Review};
constexpr MenuTable MENU_term_temp_review{"Termnl Temp", kTermTempReview};
constexpr MenuTable MENU_measurement_filtering_review{kMeasurementFilteringLabel, kMeasurementFilteringReview};
constexpr MenuTable MENU_status_byte_0{"Micro Board", kStatusByte0};
constexpr MenuTable MENU_status_byte_1{"A/D ASIC", kStatusByte1};
constexpr MenuTable MENU_status_byte_2{"Operation", kStatusByte2};
constexpr MenuTable MENU_status_byte_3{"Summary Byte", kStatusByte3};
constexpr MenuTable MENU_status_byte_4{"Sensor Info", kStatusByte4};

}  // namespace menus

// For root_menu this yields a static_assert on menus::root_menu and then the attribute routine
// that hands the same table to FillMenu. The assertion needs the table and CheckMenuTable to be
// usable at compile time, so a table that fails the check stops the build and not the running
// program. The table must have exactly the name of the item, because the macro forms menus::item
// from it.
#define M4Q_MENU_ATTRS(item)                         \
  static_assert(menus::CheckMenuTable(menus::item)); \
  M4Q_DEFINE_ROW_ATTRS(Menu, item, menus::FillMenu, menus::item)
// Runs over the same list from which menus.h declares the routines, so declarations and
// definitions stay in step. A menu that is in the list but has no table above is a compile error.
// The expansion stands outside namespace menus, hence the qualified names in the macro.
M4Q_MENUS(M4Q_MENU_ATTRS)
#undef M4Q_MENU_ATTRS

}  // namespace m4q
