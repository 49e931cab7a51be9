// The 27 common-practice and device-specific commands: each definition as
// the host receives it, the info and index flags where request and reply
// differ, and the figures of the whole set of 41 commands.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "commands/engine/response_texts.h"
#include "server/item_lists.h"
#include "tests/device_commands/command_host.h"
#include "tests/device_commands/command_text.h"

namespace m4q::testing {
namespace {

using ::testing::ElementsAreArray;
namespace op = hart::HartOperation;
namespace rc = hart::HartResponseCodeType;

// Both lists hold texts in the form that FieldText writes, in wire order. A bare name claims more
// than the reference: its mask must have been set to 0 and neither flag touched, since FieldText
// would otherwise append " no mask", " info" or " info=False".
struct GoldenTransaction {
  int number;
  std::vector<std::string> request;
  std::vector<std::string> reply;
};

// Code, type and text are compared one by one with the host's list at the same position, so the
// order of the codes in a row matters as much as their values.
struct GoldenCode {
  int code;
  int type;
  // The description's English section; for an English-only text the whole.
  std::string_view english;
};

// One row of the table. The name is what the host is asked for, while the number is the HART
// command number that the object must then carry: "write_pv_units" must answer with 44.
// Transactions and codes are matched by position, not looked up by number.
struct GoldenCommand {
  std::string_view name;
  int number;
  int operation;
  std::vector<GoldenTransaction> transactions;
  std::vector<GoldenCode> codes;
};

// Command 139's transactions differ only in the selector and the variable.
GoldenTransaction InfoTransaction(int number, int selector, const std::string& variable) {
  // The reply repeats the three request constants between the two status fields and the variable.
  // InfoTransaction(0, 74, "absolute_accuracy") expects the request I2:1, I2:0, I2:74 and the
  // reply response_code, device_status, I2:1, I2:0, I2:74, absolute_accuracy.
  const std::string s = "I2:" + std::to_string(selector);
  return {number,
          {"I2:1", "I2:0", s},
          {"response_code", "device_status", "I2:1", "I2:0", s, variable}};
}

// These five codes have the same type and text in whichever row they appear, so the rows share
// them. Codes such as 2, 8, 9 and 11 change meaning with the command and are written out in the
// row: 9 is "Not in fixed current mode" for command 45 but "Invalid Sensor Number" for command
// 136.
const GoldenCode kNoError{0, rc::Success, "No specific error"};
const GoldenCode kTooFew{5, rc::MiscError, "Too few data bytes received"};
const GoldenCode kDeviceError{6, rc::MiscError, "Field device specific error"};
const GoldenCode kWriteProtect{7, rc::ModeError, "In write protect mode"};
const GoldenCode kRestricted{16, rc::ModeError, "Access restricted"};

// Under the test host's mapping: primary variable sensor 1, slot codes 2, 1,
// 250, 1, `transmitter_variable_code` 2.
const std::vector<GoldenCommand>& Golden() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. Rows that depend on the mapping spell out its result: slot codes 2, 1, 250, 1 lead
  // through `transmitter_variables` to sensor 1, the electronics temperature, the unused
  // measurement and the electronics temperature again. A change to CommandHost::SetUp therefore
  // needs a matching change in these rows.
  static const std::vector<GoldenCommand> golden{
      {"read_transmitter_variables", 33, op::Read,
       {{0,
         {"transmitter_variable_code_1 info index", "transmitter_variable_code_2 info index",
          "transmitter_variable_code_3 info index", "transmitter_variable_code_4 info index"},
         {"response_code", "device_status",
          "transmitter_variable_code_1", "sensor1_digital_units", "sensor1_digital_value",
          "transmitter_variable_code_2", "electronics_temperature_digital_units",
          "electronics_temperature_digital_value",
          "transmitter_variable_code_3", "not_used_measurement_digital_units", "not_used_measurement_digital_value",
          "transmitter_variable_code_4", "electronics_temperature_digital_units",
          "electronics_temperature_digital_value"}}},
       {kNoError, {2, rc::MiscError, "Invalid selection"}, kTooFew, {8, rc::MiscWarning, "Update fail"}}},
      {"write_pv_damping_value", 34, op::Write,
       {{0, {"sensor1_damping_value"}, {"response_code", "device_status", "sensor1_damping_value"}}},
       {kNoError, {3, rc::DataEntryError, "Value was too high"}, {4, rc::DataEntryError, "Value was too low"},
        kTooFew, kDeviceError, kWriteProtect, {8, rc::DataEntryWarning, "Set to nearest possible value"},
        kRestricted}},
      {"write_pv_range_values", 35, op::Write,
       {{0,
         {"sensor1_digital_units info", "sensor1_upper_range_value", "sensor1_lower_range_value"},
         {"response_code", "device_status", "sensor1_digital_units info", "sensor1_upper_range_value",
          "sensor1_lower_range_value"}}},
       {kNoError, {2, rc::DataEntryError, "Invalid selection"}, kTooFew, kWriteProtect,
        {9, rc::DataEntryError, "Lower range value too high"}, {10, rc::DataEntryError, "Lower range value too low"},
        {11, rc::DataEntryError, "Upper range value too high"}, {12, rc::DataEntryError, "Upper range value too low"},
        {13, rc::DataEntryError, "Lower range value and upper range value out of limits"},
        {14, rc::DataEntryError, "Span too small"}, kRestricted}},
      {"reset_configuration_change_flag", 38, op::Command,
       {{0, {}, {"response_code", "device_status"}}},
       {kNoError, kDeviceError, kWriteProtect, kRestricted}},
      {"enter_exit_fixed_pv_current_mode", 40, op::Command,
       {{0, {"ma_analog_output_1_value"}, {"response_code", "device_status", "ma_analog_output_1_value"}}},
       {kNoError, {3, rc::DataEntryError, "Value was too high"}, {4, rc::DataEntryError, "Value was too low"},
        kTooFew, kDeviceError, kWriteProtect, {11, rc::ModeError, "In multidrop mode"}, kRestricted}},
      {"perform_transmitter_self_test", 41, op::Command,
       {{0, {}, {"response_code", "device_status"}}},
       {kNoError, kDeviceError, kRestricted}},
      {"perform_master_reset", 42, op::Command,
       {{0, {}, {"response_code", "device_status"}}},
       {kNoError, kDeviceError, kRestricted}},
      {"write_pv_units", 44, op::Write,
       {{0, {"sensor1_digital_units"}, {"response_code", "device_status", "sensor1_digital_units"}}},
       {kNoError, {2, rc::DataEntryError, "Invalid selection"}, kTooFew, kDeviceError, kWriteProtect, kRestricted}},
      {"trim_pv_current_dac_zero", 45, op::Command,
       {{0, {"ma_analog_output_1_value"}, {"response_code", "device_status", "ma_analog_output_1_value"}}},
       {kNoError, {3, rc::DataEntryError, "Value was too high"}, {4, rc::DataEntryError, "Value was too low"},
        kTooFew, kDeviceError, kWriteProtect, {9, rc::ModeError, "Not in fixed current mode"},
        {11, rc::ModeError, "In multidrop mode"}, kRestricted}},
      {"trim_pv_current_dac_gain", 46, op::Command,
       {{0, {"ma_analog_output_1_value"}, {"response_code", "device_status", "ma_analog_output_1_value"}}},
       {kNoError, {3, rc::DataEntryError, "Value was too high"}, {4, rc::DataEntryError, "Value was too low"},
        kTooFew, kDeviceError, kWriteProtect, {9, rc::ModeError, "Not in fixed current mode"},
        {11, rc::ModeError, "In multidrop mode"}, kRestricted}},
      {"read_additional_transmitter_status", 48, op::Read,
       {{0,
         {},
         {"response_code", "device_status", "xmtr_specific_status_0", "xmtr_specific_status_1",
          "xmtr_specific_status_2", "xmtr_specific_status_3", "xmtr_specific_status_4"}}},
       {kNoError, {8, rc::MiscWarning, "Update In progress"}}},
      {"read_transmitter_variable_assignments", 50, op::Read,
       {{0,
         {},
         {"response_code", "device_status", "primary_variable_code", "secondary_variable_code",
          "tertiary_variable_code", "fourth_variable_code"}}},
       {kNoError, kDeviceError, kRestricted}},
      {"write_transmitter_variable_assignments", 51, op::Write,
       {{0,
         {"primary_variable_code", "secondary_variable_code", "tertiary_variable_code", "fourth_variable_code"},
         {"response_code", "device_status", "primary_variable_code", "secondary_variable_code",
          "tertiary_variable_code", "fourth_variable_code"}}},
       {kNoError, {2, rc::DataEntryError, "Invalid selection"}, kTooFew, kDeviceError, kWriteProtect, kRestricted}},
      {"write_transmitter_variable_units", 53, op::Write,
       {{0,
         {"transmitter_variable_code info index", "sensor1_digital_units"},
         {"response_code", "device_status", "transmitter_variable_code info index", "sensor1_digital_units"}}},
       {kNoError, kTooFew, kDeviceError, kWriteProtect,
        {11, rc::DataEntryError, "Invalid field device variable code"}, {12, rc::DataEntryError, "Invalid unit"},
        kRestricted}},
      {"read_transmitter_variable_information", 54, op::Read,
       {{0,
         {"transmitter_variable_code info index"},
         {"response_code", "device_status", "transmitter_variable_code", "sensor1_serial_number",
          "sensor1_digital_units", "sensor1_upper_sensor_limit", "sensor1_lower_sensor_limit",
          "sensor1_damping_value", "sensor1_minimum_span"}}},
       {kNoError, {2, rc::MiscError, "Invalid selection"}, kTooFew, kDeviceError, kRestricted}},
      {"write_transmitter_variable_damping_value", 55, op::Write,
       {{0,
         {"transmitter_variable_code info index", "sensor1_damping_value"},
         {"response_code", "device_status", "transmitter_variable_code info index", "sensor1_damping_value"}}},
       {kNoError, {2, rc::DataEntryError, "Invalid selection"}, {3, rc::DataEntryError, "Value was too high"},
        {4, rc::DataEntryError, "Value was too low"}, kTooFew, kDeviceError, kWriteProtect,
        {8, rc::DataEntryWarning, "Set to nearest possible value"}, kRestricted}},
      {"read_2_wire_ohms_lead_correction", 136, op::Read,
       {{0, {"I2:0"}, {"response_code", "device_status", "I2:0", "sensor_1_two_wire_offset"}}},
       {kNoError, kTooFew, {9, rc::DataEntryError, "Invalid Sensor Number"}, kRestricted}},
      {"read_write_additional_info", 139, op::Read,
       {InfoTransaction(0, 74, "absolute_accuracy"), InfoTransaction(1, 75, "approval_versions"),
        InfoTransaction(2, 76, "protection_fitting"), InfoTransaction(3, 77, "issue_date"),
        InfoTransaction(4, 108, "trans_model"), InfoTransaction(5, 110, "mount_length")},
       {kNoError, kTooFew, kRestricted}},
      {"read_static_data_configuration", 140, op::Read,
       {{0, {"I2:0"}, {"response_code", "device_status", "I2:0", "sensor_1_type", "sensor_1_connection"}}},
       {kNoError, kTooFew, {9, rc::DataEntryError, "Invalid Sensor Number"}, kRestricted}},
      {"read_a_to_d_conversion_info", 150, op::Read,
       {{0, {}, {"response_code", "device_status", "a_to_d_conversion_info"}}},
       {kNoError, kRestricted}},
      {"write_a_to_d_conversion_info", 151, op::Write,
       {{0, {"a_to_d_conversion_info"}, {"response_code", "device_status", "a_to_d_conversion_info"}}},
       {kNoError, {2, rc::DataEntryError, "Invalid selection"}, kTooFew, kWriteProtect, kRestricted}},
      {"write_alarm_levels", 155, op::Write,
       {{0,
         {"high_alarm_value", "low_alarm_value", "high_sat_value", "low_sat_value"},
         {"response_code", "device_status", "high_alarm_value", "low_alarm_value", "high_sat_value",
          "low_sat_value"}}},
       {kNoError, kTooFew, kWriteProtect, {10, rc::DataEntryError, "Invalid High Alarm Value"},
        {11, rc::DataEntryError, "Invalid High Saturation Value"}, {12, rc::DataEntryError, "Invalid Low Alarm Value"},
        {13, rc::DataEntryError, "Invalid Low Saturation Value"}, kRestricted}},
      {"write_alarm_select_code", 162, op::Write,
       {{0,
         {"ma_analog_output_1_alarm_select"},
         {"response_code", "device_status", "ma_analog_output_1_alarm_select"}}},
       {kNoError, kTooFew, kWriteProtect, kRestricted}},
      {"read_calibrator_mode", 180, op::Read,
       {{0, {}, {"response_code", "device_status", "calibrator_mode"}}},
       {kNoError, kRestricted}},
      {"write_calibrator_mode", 181, op::Write,
       {{0, {"calibrator_mode"}, {"response_code", "device_status", "calibrator_mode"}}},
       {kNoError, {2, rc::MiscError, "Invalid selection"}, kTooFew, kWriteProtect, kRestricted}},
      {"read_alarm_levels", 189, op::Read,
       {{0,
         {},
         {"response_code", "device_status", "high_alarm_value", "low_alarm_value", "high_sat_value",
          "low_sat_value"}}},
       {kNoError, kRestricted}},
      {"write_write_protect_flag", 195, op::Write,
       {{0,
         {"write_protect_passwd info", "write_protect"},
         {"response_code", "device_status", "write_protect_passwd", "write_protect"}}},
       {kNoError, {2, rc::DataEntryError, "Invalid selection"}, kTooFew, kRestricted}},
  };
  return golden;
}

// The whole texts that the commands share.
bool IsSharedText(std::string_view text) {
  // The match is exact and covers the whole string, so a text that agrees in its English section
  // and differs after the first '|' is not found.
  for (const std::string_view t : commands::texts::kAll) {
    if (t == text) return true;
  }
  return false;
}

// The test framework makes a new fixture object for each test, so no test sees the transactions or
// reports of another. Within one test the host is shared, and both pile up from request to
// request.
class DeviceCommands : public ::testing::Test {
 protected:
  void SetUp() override { host_.SetUp(); }
  CommandHost host_;
};

TEST_F(DeviceCommands, EachCommandIsItsTable) {
  // A row dropped from the table by accident would otherwise go unnoticed, because the loop below
  // checks just the rows that are there.
  ASSERT_EQ(Golden().size(), 27u);
  for (const GoldenCommand& g : Golden()) {
    SCOPED_TRACE(g.name);
    // Without a status argument Request itself expects success, so a failing command is reported
    // there under its name. What comes back is the registered command object that the request has
    // filled in.
    const Ref<hart::HartCommand> c = host_.Request(g.name);
    // Number and operation may be unset on the object. An unset one compares unequal to the
    // expected integer and fails here, so no separate check is needed.
    EXPECT_EQ(c->number(), g.number);
    EXPECT_EQ(c->operation(), g.operation);
    const auto& transactions = c->transactions()->elements();
    // The loop indexes the row by the same t, so unequal sizes have to end the test first. The
    // sizes also rely on asking for each command once per host: a second request appends its
    // transactions again, and command 139 would show 12 instead of 6.
    ASSERT_EQ(transactions.size(), g.transactions.size());
    for (std::size_t t = 0; t < transactions.size(); ++t) {
      SCOPED_TRACE("transaction " + std::to_string(t));
      EXPECT_EQ(transactions[t]->number(), g.transactions[t].number);
      // FieldTexts gives the single text "no list" for a missing list. An empty request in the
      // table, as for command 38, therefore demands a list that exists and has no fields.
      EXPECT_THAT(FieldTexts(transactions[t]->request()), ElementsAreArray(g.transactions[t].request));
      EXPECT_THAT(FieldTexts(transactions[t]->reply()), ElementsAreArray(g.transactions[t].reply));
    }
    // The list is dereferenced on the next line, so a missing one must stop the test here. An
    // ASSERT leaves the whole test body, which means that the rows after the failing one are not
    // checked in that run.
    ASSERT_TRUE(c->response_codes());
    const auto& codes = c->response_codes()->elements();
    // Equal sizes make the index below valid for both lists and also catch a surplus code at the
    // end, which a walk over the row alone would miss.
    ASSERT_EQ(codes.size(), g.codes.size());
    for (std::size_t i = 0; i < codes.size(); ++i) {
      SCOPED_TRACE("code " + std::to_string(g.codes[i].code));
      EXPECT_EQ(codes[i]->code(), g.codes[i].code);
      EXPECT_EQ(codes[i]->code_type(), g.codes[i].type);
      ASSERT_TRUE(codes[i]->description());
      const std::string& text = *codes[i]->description();
      // Sections of a text are separated by '|', and the English one comes first: "A|B" yields
      // "A". When there is no '|', find returns npos and substr takes the whole string, which is
      // the case of an English-only text.
      EXPECT_EQ(text.substr(0, text.find('|')), g.codes[i].english);
      // The line above looks at the English section alone. This one compares the full text with
      // the shared ones, so a wrong or missing translation behind the '|' fails here.
      EXPECT_TRUE(IsSharedText(text)) << text;
      EXPECT_EQ(codes[i]->help(), "");
    }
  }
  // Reports add up over the 27 requests, so one check after the loop covers them together. It
  // holds because under the default mapping each reference in these commands leads to a variable.
  EXPECT_THAT(host_.messages(), ::testing::IsEmpty());
}

// Where a variable is flagged in one list and not, or otherwise, in the
// other.
struct FlagCase {
  std::string_view command;
  // False selects the request list, true the reply list; `field` then counts within that list
  // alone.
  bool reply;
  int field;  // wire position, 1 first
  // Both expectations treat a flag that was not set as false.
  bool info;
  bool index;
};

TEST_F(DeviceCommands, FlagsDifferBetweenRequestAndReplyAsEachTableGives) {
  // Reply positions count the two status fields first. In command 33 each slot then takes three
  // fields (code, units, value), so the codes stand at 3, 6, 9 and 12, while in the request the
  // four codes stand at 1 to 4. There the same code variable is flagged in the request and plain
  // in the reply; commands 53 and 55 flag it in both.
  const FlagCase cases[] = {
      {"read_transmitter_variables", false, 1, true, true},
      {"read_transmitter_variables", false, 4, true, true},
      {"read_transmitter_variables", true, 3, false, false},
      {"read_transmitter_variables", true, 6, false, false},
      {"read_transmitter_variables", true, 9, false, false},
      {"read_transmitter_variables", true, 12, false, false},
      {"read_transmitter_variable_information", false, 1, true, true},
      {"read_transmitter_variable_information", true, 3, false, false},
      {"write_transmitter_variable_units", false, 1, true, true},
      {"write_transmitter_variable_units", true, 3, true, true},
      {"write_transmitter_variable_damping_value", false, 1, true, true},
      {"write_transmitter_variable_damping_value", true, 3, true, true},
      {"write_pv_range_values", false, 1, true, false},
      {"write_pv_range_values", true, 3, true, false},
      {"write_write_protect_flag", false, 1, true, false},
      {"write_write_protect_flag", true, 3, false, false},
  };
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(std::string(c.command) + (c.reply ? " reply " : " request ") + std::to_string(c.field));
    // Several cases ask for the same command, and each request appends to the same object. Element
    // 0 is then the transaction of the first request, which serves as well because the mapping
    // does not change during this test.
    const Ref<hart::HartCommand> command = host_.Request(c.command);
    const auto& transaction = command->transactions()->elements().at(0);
    const auto& list = c.reply ? transaction->reply() : transaction->request();
    // Wire positions start at 1 and the list at 0, so field 12 reads element 11. With at(), a list
    // that is too short throws instead of reading past its end.
    const auto& item = list->elements().at(static_cast<std::size_t>(c.field - 1));
    // value_or(false) accepts an unset flag and an explicit False alike. The table test is the
    // stricter one: there a flag set to False would appear as " info=False" and not match.
    EXPECT_EQ(item->is_info().value_or(false), c.info);
    EXPECT_EQ(item->is_index().value_or(false), c.index);
  }
}

}  // namespace
}  // namespace m4q::testing
