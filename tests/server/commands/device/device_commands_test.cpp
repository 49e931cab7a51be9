// The 27 common-practice and device-specific commands as the host receives
// them: the whole definition of each, the info and index flags where request
// and reply differ, and the figures of the whole set of 41 commands.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "server/item_lists.h"
#include "tests/server/commands/command_text.h"
#include "tests/server/commands/device/device_world.h"

namespace m4q::testing::device_commands_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Spells the two fields that open the reply lists of this table, each with mask 0 and no flag.
// They take reply positions 0 and 1, so a command's own first reply field stands at position 2,
// which the flag test further down counts on.
#define STATUS "response_code&0 device_status&0"
// The code macros carry no separator: a row writes the ", " between them itself, and in list
// order, because CodesText joins the codes as they come. A code has a macro where its type and
// text are the same from row to row. Code 2 is spelled out instead, being a MiscError for
// read_transmitter_variables and a DataEntryError for write_pv_range_values.
#define SUCCESS "0 Success No specific error"
#define TOO_FEW "5 MiscError Too few data bytes received"
#define DEVICE_ERROR "6 MiscError Field device specific error"
#define WRITE_PROTECT "7 ModeError In write protect mode"
#define RESTRICTED "16 ModeError Access restricted"
// Two codes in one macro, with the comma between them inside it, so that a row treats the pair as
// one entry.
#define VALUE_LIMITS "3 DataEntryError Value was too high, 4 DataEntryError Value was too low"
// One transaction whose request is three constants and whose reply repeats them after the status
// fields. The number and the selector are turned into text with #, while the variable comes as a
// quoted string and is joined as it is. INFO(0, 74, "absolute_accuracy") gives "#0 [=I2:1 =I2:0
// =I2:74] [response_code&0 device_status&0 =I2:1 =I2:0 =I2:74 absolute_accuracy&0]". STATUS is
// expanded where INFO is used, so it has to stay defined until the table ends.
#define INFO(number, selector, variable) \
  "#" #number " [=I2:1 =I2:0 =I2:" #selector "] [" STATUS " =I2:1 =I2:0 =I2:" #selector " " variable "&0]"

// Primary variable sensor 1; slot codes 2, 1, 250, 1; transmitter variable
// code 2.
const Golden kGolden[] = {
    {"read_transmitter_variables", 33, 0,
     "#0 [transmitter_variable_code_1&0+info+index transmitter_variable_code_2&0+info+index "
     "transmitter_variable_code_3&0+info+index transmitter_variable_code_4&0+info+index] [" STATUS
     " transmitter_variable_code_1&0 sensor1_digital_units&0 sensor1_digital_value&0 "
     "transmitter_variable_code_2&0 electronics_temperature_digital_units&0 electronics_temperature_digital_value&0 "
     "transmitter_variable_code_3&0 not_used_measurement_digital_units&0 not_used_measurement_digital_value&0 "
     "transmitter_variable_code_4&0 electronics_temperature_digital_units&0 "
     "electronics_temperature_digital_value&0]",
     SUCCESS ", 2 MiscError Invalid selection, " TOO_FEW ", 8 MiscWarning Update fail"},
    {"write_pv_damping_value", 34, 1, "#0 [sensor1_damping_value&0] [" STATUS " sensor1_damping_value&0]",
     SUCCESS ", " VALUE_LIMITS ", " TOO_FEW ", " DEVICE_ERROR ", " WRITE_PROTECT
             ", 8 DataEntryWarning Set to nearest possible value, " RESTRICTED},
    {"write_pv_range_values", 35, 1,
     "#0 [sensor1_digital_units&0+info sensor1_upper_range_value&0 sensor1_lower_range_value&0] [" STATUS
     " sensor1_digital_units&0+info sensor1_upper_range_value&0 sensor1_lower_range_value&0]",
     SUCCESS ", 2 DataEntryError Invalid selection, " TOO_FEW ", " WRITE_PROTECT
             ", 9 DataEntryError Lower range value too high, 10 DataEntryError Lower range value too low, "
             "11 DataEntryError Upper range value too high, 12 DataEntryError Upper range value too low, "
             "13 DataEntryError Lower range value and upper range value out of limits, 14 DataEntryError Span too "
             "small, " RESTRICTED},
    {"reset_configuration_change_flag", 38, 2, "#0 [] [" STATUS "]",
     SUCCESS ", " DEVICE_ERROR ", " WRITE_PROTECT ", " RESTRICTED},
    {"enter_exit_fixed_pv_current_mode", 40, 2,
     "#0 [ma_analog_output_1_value&0] [" STATUS " ma_analog_output_1_value&0]",
     SUCCESS ", " VALUE_LIMITS ", " TOO_FEW ", " DEVICE_ERROR ", " WRITE_PROTECT
             ", 11 ModeError In multidrop mode, " RESTRICTED},
    {"perform_transmitter_self_test", 41, 2, "#0 [] [" STATUS "]", SUCCESS ", " DEVICE_ERROR ", " RESTRICTED},
    {"perform_master_reset", 42, 2, "#0 [] [" STATUS "]", SUCCESS ", " DEVICE_ERROR ", " RESTRICTED},
    {"write_pv_units", 44, 1, "#0 [sensor1_digital_units&0] [" STATUS " sensor1_digital_units&0]",
     SUCCESS ", 2 DataEntryError Invalid selection, " TOO_FEW ", " DEVICE_ERROR ", " WRITE_PROTECT ", " RESTRICTED},
    {"trim_pv_current_dac_zero", 45, 2, "#0 [ma_analog_output_1_value&0] [" STATUS " ma_analog_output_1_value&0]",
     SUCCESS ", " VALUE_LIMITS ", " TOO_FEW ", " DEVICE_ERROR ", " WRITE_PROTECT
             ", 9 ModeError Not in fixed current mode, 11 ModeError In multidrop mode, " RESTRICTED},
    {"trim_pv_current_dac_gain", 46, 2, "#0 [ma_analog_output_1_value&0] [" STATUS " ma_analog_output_1_value&0]",
     SUCCESS ", " VALUE_LIMITS ", " TOO_FEW ", " DEVICE_ERROR ", " WRITE_PROTECT
             ", 9 ModeError Not in fixed current mode, 11 ModeError In multidrop mode, " RESTRICTED},
    {"read_additional_transmitter_status", 48, 0,
     "#0 [] [" STATUS " xmtr_specific_status_0&0 xmtr_specific_status_1&0 xmtr_specific_status_2&0 "
     "xmtr_specific_status_3&0 xmtr_specific_status_4&0]",
     SUCCESS ", 8 MiscWarning Update In progress"},
    {"read_transmitter_variable_assignments", 50, 0,
     "#0 [] [" STATUS " primary_variable_code&0 secondary_variable_code&0 tertiary_variable_code&0 "
     "fourth_variable_code&0]",
     SUCCESS ", " DEVICE_ERROR ", " RESTRICTED},
    {"write_transmitter_variable_assignments", 51, 1,
     "#0 [primary_variable_code&0 secondary_variable_code&0 tertiary_variable_code&0 fourth_variable_code&0] "
     "[" STATUS " primary_variable_code&0 secondary_variable_code&0 tertiary_variable_code&0 "
     "fourth_variable_code&0]",
     SUCCESS ", 2 DataEntryError Invalid selection, " TOO_FEW ", " DEVICE_ERROR ", " WRITE_PROTECT ", " RESTRICTED},
    {"write_transmitter_variable_units", 53, 1,
     "#0 [transmitter_variable_code&0+info+index sensor1_digital_units&0] [" STATUS
     " transmitter_variable_code&0+info+index sensor1_digital_units&0]",
     SUCCESS ", " TOO_FEW ", " DEVICE_ERROR ", " WRITE_PROTECT
             ", 11 DataEntryError Invalid field device variable code, 12 DataEntryError Invalid unit, " RESTRICTED},
    {"read_transmitter_variable_information", 54, 0,
     "#0 [transmitter_variable_code&0+info+index] [" STATUS
     " transmitter_variable_code&0 sensor1_serial_number&0 sensor1_digital_units&0 sensor1_upper_sensor_limit&0 "
     "sensor1_lower_sensor_limit&0 sensor1_damping_value&0 sensor1_minimum_span&0]",
     SUCCESS ", 2 MiscError Invalid selection, " TOO_FEW ", " DEVICE_ERROR ", " RESTRICTED},
    {"write_transmitter_variable_damping_value", 55, 1,
     "#0 [transmitter_variable_code&0+info+index sensor1_damping_value&0] [" STATUS
     " transmitter_variable_code&0+info+index sensor1_damping_value&0]",
     SUCCESS ", 2 DataEntryError Invalid selection, " VALUE_LIMITS ", " TOO_FEW ", " DEVICE_ERROR ", " WRITE_PROTECT
             ", 8 DataEntryWarning Set to nearest possible value, " RESTRICTED},
    {"read_2_wire_ohms_lead_correction", 136, 0, "#0 [=I2:0] [" STATUS " =I2:0 sensor_1_two_wire_offset&0]",
     SUCCESS ", " TOO_FEW ", 9 DataEntryError Invalid Sensor Number, " RESTRICTED},
    {"read_write_additional_info", 139, 0,
     INFO(0, 74, "absolute_accuracy") "; " INFO(1, 75, "approval_versions") "; " INFO(
         2, 76, "protection_fitting") "; " INFO(3, 77, "issue_date") "; " INFO(4, 108,
                                                                               "trans_model") "; " INFO(5, 110,
                                                                                                        "mount_length"),
     SUCCESS ", " TOO_FEW ", " RESTRICTED},
    {"read_static_data_configuration", 140, 0, "#0 [=I2:0] [" STATUS " =I2:0 sensor_1_type&0 sensor_1_connection&0]",
     SUCCESS ", " TOO_FEW ", 9 DataEntryError Invalid Sensor Number, " RESTRICTED},
    {"read_a_to_d_conversion_info", 150, 0, "#0 [] [" STATUS " a_to_d_conversion_info&0]", SUCCESS ", " RESTRICTED},
    {"write_a_to_d_conversion_info", 151, 1, "#0 [a_to_d_conversion_info&0] [" STATUS " a_to_d_conversion_info&0]",
     SUCCESS ", 2 DataEntryError Invalid selection, " TOO_FEW ", " WRITE_PROTECT ", " RESTRICTED},
    {"write_alarm_levels", 155, 1,
     "#0 [high_alarm_value&0 low_alarm_value&0 high_sat_value&0 low_sat_value&0] [" STATUS
     " high_alarm_value&0 low_alarm_value&0 high_sat_value&0 low_sat_value&0]",
     SUCCESS ", " TOO_FEW ", " WRITE_PROTECT
             ", 10 DataEntryError Invalid High Alarm Value, 11 DataEntryError Invalid High Saturation Value, "
             "12 DataEntryError Invalid Low Alarm Value, 13 DataEntryError Invalid Low Saturation Value, " RESTRICTED},
    {"write_alarm_select_code", 162, 1,
     "#0 [ma_analog_output_1_alarm_select&0] [" STATUS " ma_analog_output_1_alarm_select&0]",
     SUCCESS ", " TOO_FEW ", " WRITE_PROTECT ", " RESTRICTED},
    {"read_calibrator_mode", 180, 0, "#0 [] [" STATUS " calibrator_mode&0]", SUCCESS ", " RESTRICTED},
    {"write_calibrator_mode", 181, 1, "#0 [calibrator_mode&0] [" STATUS " calibrator_mode&0]",
     SUCCESS ", 2 MiscError Invalid selection, " TOO_FEW ", " WRITE_PROTECT ", " RESTRICTED},
    {"read_alarm_levels", 189, 0,
     "#0 [] [" STATUS " high_alarm_value&0 low_alarm_value&0 high_sat_value&0 low_sat_value&0]",
     SUCCESS ", " RESTRICTED},
    {"write_write_protect_flag", 195, 1,
     "#0 [write_protect_passwd&0+info write_protect&0] [" STATUS " write_protect_passwd&0 write_protect&0]",
     SUCCESS ", 2 DataEntryError Invalid selection, " TOO_FEW ", " RESTRICTED},
};
#undef STATUS
#undef SUCCESS
#undef TOO_FEW
#undef DEVICE_ERROR
#undef WRITE_PROTECT
#undef RESTRICTED
#undef VALUE_LIMITS
#undef INFO

// GoogleTest builds a new fixture for each test, so the requests of one test leave no journal
// entries or messages for the next. The last test relies on this when it counts calls over the
// whole journal.
class DeviceCommands : public ::testing::Test {
 protected:
  // Prepares the world in place before the test body runs. The golden rows hold for this state,
  // since the variables a reply names depend on the codes in the world.
  void SetUp() override { DeviceWorld(world_); }
  CommandWorld world_;
};

TEST_F(DeviceCommands, EachDefinitionIsItsTable) {
  // A row dropped from the table would just go unchecked, so its size is pinned first. The
  // assertion ends the test at once, and the number has to change together with the table.
  ASSERT_EQ(std::size(kGolden), 27u);
  ExpectGolden(world_, kGolden);
  // Looked at once after the last row, so it covers the requests of all 27 commands.
  EXPECT_THAT(world_.messages(), IsEmpty());
}

// Builds its own world with RegisterAll in place of the fixture's DeviceWorld, then compares with
// the same table, so both ways must give the same text to the last character. The suite has its
// own name because GoogleTest does not let TEST and TEST_F share one.
TEST(DeviceCommandsRegistered, TheWholeDescriptionGivesTheSameDefinitions) {
  CommandWorld world;
  world.RegisterAll();
  // The fourth code here is 250, while the item transmitter_variable_code_4 gets 1 below. The two
  // sets are given separately and do not have to agree.
  world.SetVariableCodes(2, 1, 250, 250);
  // These values decide which variables the expected texts name. In the reply of
  // read_transmitter_variables, slot 1 with code 2 gives the sensor1 variables, slots 2 and 4 with
  // code 1 both give electronics_temperature, and slot 3 with code 250 gives not_used_measurement.
  const std::pair<std::string_view, std::int16_t> codes[] = {{"transmitter_variable_code_1", 2},
                                                             {"transmitter_variable_code_2", 1},
                                                             {"transmitter_variable_code_3", 250},
                                                             {"transmitter_variable_code_4", 1},
                                                             {"transmitter_variable_code", 2}};
  // A value that could not be set would show up later as a puzzling difference in a golden text,
  // so the test stops here and names the item.
  for (const auto& [name, value] : codes) ASSERT_TRUE(world.host().SetValue(name, Variant::I2(value))) << name;
  ExpectGolden(world, kGolden);
  EXPECT_THAT(world.messages(), IsEmpty());
}

// A variable flagged in one list and not, or otherwise, in the other.
struct FlagCase {
  const char* command;
  const char* request;  // the flagged variable's field in the request
  const char* reply;    // and in the reply
};

// Picks single fields by position where the golden table compares whole lists. A case therefore
// works for a variable that is first in the request and first after the two status fields in the
// reply. The units field of write_transmitter_variable_units, second in its request, could not be
// tested this way.
TEST_F(DeviceCommands, FlagsOfRequestAndReplyDifferAsEachTableGives) {
  // Three cases lose their flags in the reply: the two read commands and write_write_protect_flag.
  // The other three keep the same flags on both sides, which guards against dropping reply flags
  // across the board.
  const FlagCase cases[] = {
      {"read_transmitter_variables", "transmitter_variable_code_1&0+info+index", "transmitter_variable_code_1&0"},
      {"read_transmitter_variable_information", "transmitter_variable_code&0+info+index",
       "transmitter_variable_code&0"},
      {"write_transmitter_variable_units", "transmitter_variable_code&0+info+index",
       "transmitter_variable_code&0+info+index"},
      {"write_transmitter_variable_damping_value", "transmitter_variable_code&0+info+index",
       "transmitter_variable_code&0+info+index"},
      {"write_pv_range_values", "sensor1_digital_units&0+info", "sensor1_digital_units&0+info"},
      {"write_write_protect_flag", "write_protect_passwd&0+info", "write_protect_passwd&0"},
  };
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(c.command);
    const Ref<hart::HartCommand> command = world_.Request(c.command);
    // Looking at the first transaction is enough, as these six commands have just one in the
    // golden table.
    const auto& t = command->transactions()->elements().at(0);
    EXPECT_EQ(FieldText(t->request()->elements().at(0)), c.request);
    // Position 2 skips response_code and device_status.
    EXPECT_EQ(FieldText(t->reply()->elements().at(2)), c.reply);
  }
}

// Requests the commands of kCommands one after another in one world and adds up their parts, so an
// extra, lost or doubled field shows even in a command without a golden row.
TEST_F(DeviceCommands, TheWholeSetOf41HasItsFigures) {
  // Indexed by the operation number, with room for 0, 1 and 2; a further operation needs a larger
  // array.
  int operations[3] = {0, 0, 0};
  std::size_t transactions = 0, references = 0, constants = 0, codes = 0;
  for (const auto& entry : kCommands) {
    SCOPED_TRACE(entry.name.text());
    const Ref<hart::HartCommand> command = world_.Request(entry.name);
    // An operation that was never set counts as 0 and so raises the first figure.
    ++operations[command->operation().value_or(0)];
    for (const auto& t : command->transactions()->elements()) {
      ++transactions;
      // Both lists must be attached, even when empty, because the loop goes through them without a
      // null test. An attached empty list, such as the request of perform_master_reset, adds
      // nothing.
      for (const auto& list : {t->request(), t->reply()}) {
        // Whatever is not a constant counts as a reference. One INFO transaction adds six
        // constants, three on each side, and three references: the two status fields and its
        // variable.
        for (const auto& item : list->elements()) {
          (item->data_kind() == hart::HartDataKind::Constant ? constants : references) += 1;
        }
      }
    }
    codes += command->response_codes()->elements().size();
  }
  // The three figures add up to 41, so this line also fixes the number of commands.
  EXPECT_THAT(operations, ElementsAre(19, 15, 7));
  // Six come from read_write_additional_info and one from each of the other 26 golden commands,
  // which leaves 14 for the 14 commands outside the table.
  EXPECT_EQ(transactions, 46u);
  EXPECT_EQ(references, 254u);
  // The six INFO transactions give 36, and the commands read_2_wire_ohms_lead_correction and
  // read_static_data_configuration give two each, which leaves two for the commands outside the
  // table.
  EXPECT_EQ(constants, 42u);
  EXPECT_EQ(codes, 193u);
  // Every field went in ahead of the others.
  std::size_t inserts = 0;
  for (const hart::HostCall& call : world_.journal().calls()) {
    // Lists of transactions and response codes can be filled through Add as well, so the target's
    // type is tested too. The "#" ends the type name and keeps out longer names that begin alike.
    if (call.member != "Add" || !call.target.starts_with("HartDataItemList#")) continue;
    ++inserts;
    // The item itself may be anything; the other two arguments are the position. With insertion at
    // the front, a list that reads a, b, c has to be filled in the order c, b, a.
    EXPECT_THAT(call.args, ElementsAre(::testing::_, "1", "0"));
  }
  // This is 254 references plus 42 constants, one Add for each field counted above. It holds as
  // long as the journal keeps the calls of all the requests, so nothing may clear it inside the
  // loop.
  EXPECT_EQ(inserts, 296u);
  EXPECT_THAT(world_.messages(), IsEmpty());
}

}  // namespace
}  // namespace m4q::testing::device_commands_test
