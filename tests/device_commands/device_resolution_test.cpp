// The device commands whose fields are resolved at request time: through the
// code variables (33, 53, 54, 55), through element 1 of `dynamic_variables`
// (34, 35, 40, 44, 45, 46) and through `sensor_1_variables` unchecked (136,
// 140); and the failures that end a request part-way (139).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/messages.h"
#include "server/item_lists.h"
#include "tests/device_commands/command_host.h"
#include "tests/device_commands/command_text.h"

namespace m4q::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Expected when a lookup ends without an item, either because the array has no element for the
// index or because the collection has no such member.
constexpr std::string_view kNothing = "reference evaluates to Nothing";
// Expected when the member exists but refers to an item of another kind, such as a method.
constexpr std::string_view kNoVariable = "reference must evaluate to variable";

// A report of the common-practice commands at a position.
std::string At(int line, int column, std::string_view text = kNothing) {
  // Expected texts come from the same PositionedMessage that the server code offers, so the tables
  // state position and wording but do not test the format. The slot 2 test below does that by
  // spelling its messages out: At(98, 76) must read as the first of them.
  return PositionedMessage(SourcePosition{"00\\\\03\\\\0701\\\\COMMON7", line, column}, text);
}

// Prefixes are compared because FieldText may append flags and the slot variables end in a number:
// "transmitter_variable_code_3 info index" counts as fixed too. Constants are not filtered out, so
// the commands examined through ResolvedFields must be ones without constant fields.
bool IsFixedField(const std::string& text) {
  return text.starts_with("response_code") || text.starts_with("device_status") ||
         text.starts_with("transmitter_variable_code");
}

// The fields of the latest transaction that are resolved at request time,
// request before reply, each list in wire order.
std::vector<std::string> ResolvedFields(const Ref<hart::HartCommand>& command) {
  std::vector<std::string> out;
  // Repeated requests append to the same command object, so the last transaction belongs to the
  // latest one. The list must not be empty, which rules this helper out for a request that failed
  // before its first transaction was complete.
  const auto& transaction = command->transactions()->elements().back();
  for (const auto& list : {transaction->request(), transaction->reply()}) {
    for (const std::string& text : FieldTexts(list)) {
      // For command 35 this leaves six texts, three from the request and three from the reply. For
      // command 54 the request contributes nothing, as its one field is the code itself.
      if (!IsFixedField(text)) out.push_back(text);
    }
  }
  return out;
}

// Tests that only remap or change codes can run their cases on the shared host. Those that remove
// items or expect an empty transaction list across repeated requests for one command build a
// CommandHost per case instead.
class Resolution : public ::testing::Test {
 protected:
  void SetUp() override { host_.SetUp(); }

  // Every code variable of the code-indexed commands holds the value.
  void SetAllCodes(std::int16_t value) {
    // Commands 53, 54 and 55 read the first variable and command 33 the four slot variables.
    // Setting them together lets one table with a single code column serve the four commands.
    for (const char* code : {"transmitter_variable_code", "transmitter_variable_code_1", "transmitter_variable_code_2",
                             "transmitter_variable_code_3", "transmitter_variable_code_4"}) {
      host_.SetCode(code, value);
    }
  }

  CommandHost host_;
};

// --- code-indexed commands ------------------------------------------------------

std::vector<std::string> Repeat(std::initializer_list<std::string> group, int times) {
  // Repeat({"a", "b"}, 2) gives a, b, a, b, which is the shape of command 33's reply once the
  // codes are filtered out: a pair of units and value for each slot.
  std::vector<std::string> out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), group);
  return out;
}

// In the wire order of command 54's reply after the code. Tests use the position: index 4 is the
// damping value.
const std::vector<std::string> kS1Info{"sensor1_serial_number",      "sensor1_digital_units",
                                       "sensor1_upper_sensor_limit", "sensor1_lower_sensor_limit",
                                       "sensor1_damping_value",      "sensor1_minimum_span"};
// The same six fields in the same order, as they must read when the code leads to
// `ambient_temperature`.
const std::vector<std::string> kTerminalInfo{
    "electronics_temperature_serial_number",      "electronics_temperature_digital_units",
    "electronics_temperature_upper_sensor_limit", "electronics_temperature_lower_sensor_limit",
    "electronics_temperature_damping_value",      "electronics_temperature_minimum_span"};

struct CodeCase {
  std::string_view command;
  std::int16_t code;
  // In the order of ResolvedFields, so a write command lists its variable twice, once for the
  // request and once for the reply.
  std::vector<std::string> fields;
  // In the order in which the reports are made, which is not the wire order.
  std::vector<std::string> messages;
  // Applies to the reads of the code variable and to the lookups of the array alike.
  std::size_t code_reads;
};

TEST_F(Resolution, CodeIndexedFieldsFollowTheCodeAndReadItForEveryField) {
  // Four slots with two fields each.
  const std::vector<std::string> nothing8(8, "Nothing");
  // Code 0 has no element in the array and costs two reports per field; code 250 has one, and a
  // member missing from its collection costs one. Commands 33 and 53 succeed under 250 because
  // that collection has units and value. Command 54 gets Nothing even for its units, so that field
  // cannot come from DIGITAL_UNITS, which the collection does have.
  const CodeCase cases[] = {
      {"read_transmitter_variables", 2, Repeat({"sensor1_digital_units", "sensor1_digital_value"}, 4), {}, 8},
      {"read_transmitter_variables", 1,
       Repeat({"electronics_temperature_digital_units", "electronics_temperature_digital_value"}, 4), {}, 8},
      {"read_transmitter_variables", 250,
       Repeat({"not_used_measurement_digital_units", "not_used_measurement_digital_value"}, 4), {}, 8},
      // Slot 4 first, the value before the units; two reports per field.
      {"read_transmitter_variables", 0, nothing8,
       {At(104, 76), At(104, 76), At(103, 76), At(103, 76), At(101, 76), At(101, 76), At(100, 76), At(100, 76),
        At(98, 76), At(98, 76), At(97, 76), At(97, 76), At(95, 76), At(95, 76), At(94, 76), At(94, 76)},
       8},
      {"write_transmitter_variable_units", 2, {"sensor1_digital_units", "sensor1_digital_units"}, {}, 2},
      {"write_transmitter_variable_units", 1,
       {"electronics_temperature_digital_units", "electronics_temperature_digital_units"}, {}, 2},
      {"write_transmitter_variable_units", 250,
       {"not_used_measurement_digital_units", "not_used_measurement_digital_units"}, {}, 2},
      {"write_transmitter_variable_units", 0, {"Nothing", "Nothing"},
       {At(1424, 74), At(1424, 74), At(1430, 74), At(1430, 74)}, 2},
      {"read_transmitter_variable_information", 2, kS1Info, {}, 6},
      {"read_transmitter_variable_information", 1, kTerminalInfo, {}, 6},
      {"read_transmitter_variable_information", 250, std::vector<std::string>(6, "Nothing"),
       {At(1467, 74), At(1466, 74), At(1465, 74), At(1464, 74), At(1463, 74), At(1462, 74)}, 6},
      {"read_transmitter_variable_information", 0, std::vector<std::string>(6, "Nothing"),
       {At(1467, 74), At(1467, 74), At(1466, 74), At(1466, 74), At(1465, 74), At(1465, 74), At(1464, 74),
        At(1464, 74), At(1463, 74), At(1463, 74), At(1462, 74), At(1462, 74)},
       6},
      {"write_transmitter_variable_damping_value", 2, {"sensor1_damping_value", "sensor1_damping_value"}, {}, 2},
      {"write_transmitter_variable_damping_value", 1,
       {"electronics_temperature_damping_value", "electronics_temperature_damping_value"}, {}, 2},
      {"write_transmitter_variable_damping_value", 250, {"Nothing", "Nothing"}, {At(1492, 74), At(1498, 74)}, 2},
      {"write_transmitter_variable_damping_value", 0, {"Nothing", "Nothing"},
       {At(1492, 74), At(1492, 74), At(1498, 74), At(1498, 74)}, 2},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " under code " + std::to_string(c.code));
    SetAllCodes(c.code);
    // Must follow SetAllCodes, so that whatever setting the codes leaves in the journal is gone
    // and the counts below belong to the request alone.
    host_.journal().Clear();
    hart::HartErrorSink& sink = *host_.test_host().model()->sink();
    // Reports of the previous case would otherwise still be in messages() and fail the comparison.
    sink.clear();
    const Ref<hart::HartCommand> command = host_.Request(c.command);
    EXPECT_THAT(ResolvedFields(command), ElementsAreArray(c.fields));
    EXPECT_THAT(host_.messages(), ElementsAreArray(c.messages));
    // Each resolved field reads the code and looks up the array anew: command 33 makes 4 x 2 = 8
    // reads of each kind. A version that kept the code or the array between fields would give
    // smaller counts, even when its fields came out right.
    EXPECT_EQ(host_.journal().count("GetVariable"), c.code_reads);
    EXPECT_EQ(host_.journal().count("GetArray"), c.code_reads);
  }
}

TEST_F(Resolution, ABadCodeInSlot2TouchesOnlyItsTwoFields) {
  // Slots 1, 3 and 4 keep their codes 2, 250 and 1 from SetUp.
  host_.SetCode("transmitter_variable_code_2", 0);
  const Ref<hart::HartCommand> command = host_.Request("read_transmitter_variables");
  EXPECT_THAT(host_.messages(), ElementsAre("00\\\\03\\\\0701\\\\COMMON7:  98, 76: reference evaluates to Nothing",
                                            "00\\\\03\\\\0701\\\\COMMON7:  98, 76: reference evaluates to Nothing",
                                            "00\\\\03\\\\0701\\\\COMMON7:  97, 76: reference evaluates to Nothing",
                                            "00\\\\03\\\\0701\\\\COMMON7:  97, 76: reference evaluates to Nothing"));
  const auto& transaction = command->transactions()->elements().at(0);
  EXPECT_THAT(FieldTexts(transaction->request()),
              ElementsAre("transmitter_variable_code_1 info index", "transmitter_variable_code_2 info index",
                          "transmitter_variable_code_3 info index", "transmitter_variable_code_4 info index"));
  // The code of slot 2 still refers to its variable, because that reference does not depend on the
  // value. The two fields behind it keep their places as Nothing, so the later slots do not move
  // up on the wire.
  EXPECT_THAT(FieldTexts(transaction->reply()),
              ElementsAre("response_code", "device_status", "transmitter_variable_code_1", "sensor1_digital_units",
                          "sensor1_digital_value", "transmitter_variable_code_2", "Nothing", "Nothing",
                          "transmitter_variable_code_3", "not_used_measurement_digital_units",
                          "not_used_measurement_digital_value", "transmitter_variable_code_4",
                          "electronics_temperature_digital_units", "electronics_temperature_digital_value"));
  // A reference to Nothing is reported but does not fail the request, so the response codes are
  // still attached: the four of command 33.
  EXPECT_EQ(command->response_codes()->elements().size(), 4u);
}

TEST_F(Resolution, AMemberOfAnotherKindIsReportedOnceAtItsPosition) {
  // A copy, since the function returns a reference to a static table that the other tests use as
  // well.
  std::vector<MemberSpec> members = Sensor1Measurement();
  for (MemberSpec& m : members) {
    if (m.name == "DAMPING_VALUE") m = {"DAMPING_VALUE", "self_test", HartItemKind::Method};
  }
  host_.PlaceCollection("sensor1_measurement", members);
  std::vector<std::string> expected = kS1Info;
  // Index 4 is the damping value; the five other fields must come through unharmed.
  expected[4] = "Nothing";
  const Ref<hart::HartCommand> command = host_.Request("read_transmitter_variable_information");
  EXPECT_THAT(ResolvedFields(command), ElementsAreArray(expected));
  // One report, against two when the array has no element. Position 1466 is also where the table
  // above expects the damping field's report under code 250, so the position names the field and
  // the text names the cause.
  EXPECT_THAT(host_.messages(), ElementsAre(At(1466, 74, kNoVariable)));
}

TEST_F(Resolution, AMissingCodeVariableOrArrayFailsTheRequestWithoutAReport) {
  const struct {
    std::string_view name;
    std::int32_t kind;
  } missing[] = {{"transmitter_variable_code", HartItemKind::Variable},
                 {"transmitter_variables", HartItemKind::Array}};
  for (const auto& m : missing) {
    SCOPED_TRACE(m.name);
    // The removal lasts as long as the host does, so the second case needs one where the first
    // item is still present.
    CommandHost host;
    host.SetUp();
    // Without this check a misspelt name would remove nothing, and the case would no longer test a
    // missing item.
    ASSERT_TRUE(host.host().Remove(m.name, m.kind));
    hart::Status status;
    // Handing over a status keeps Request from expecting success, so the failure can be examined
    // here.
    const Ref<hart::HartCommand> command = host.Request("write_transmitter_variable_units", &status);
    EXPECT_FALSE(status.ok());
    // The object shows how far the request got: number and operation are set, but neither the
    // transaction whose field failed nor the response codes have been attached.
    EXPECT_EQ(command->number(), 53);
    EXPECT_EQ(command->operation(), hart::HartOperation::Write);
    EXPECT_THAT(command->transactions()->elements(), IsEmpty());
    EXPECT_FALSE(command->response_codes());
    // This separates a missing item from a bad code: the latter is reported and the request
    // succeeds, the former fails the request in silence.
    EXPECT_THAT(host.messages(), IsEmpty());
  }
}

// --- element 1 of dynamic_variables -----------------------------------------------

struct MappingCase {
  std::string_view command;
  std::string_view mapped;  // the collection of element 1; empty: no element
  std::vector<std::string> fields;
  std::vector<std::string> messages;
};

TEST_F(Resolution, PrimaryVariableFieldsFollowTheMapping) {
  // As with the codes, a missing element gives two reports per field and a missing member one. The
  // unused measurement still serves command 44, because it has units. For command 35 the columns
  // run 132, 90, 48 on one line, so the last field is resolved first, and the units field keeps
  // its info flag even as "Nothing info".
  const MappingCase cases[] = {
      {"write_pv_damping_value", "not_used_measurement", {"Nothing", "Nothing"}, {At(129, 48), At(134, 78)}},
      {"write_pv_damping_value", "", {"Nothing", "Nothing"},
       {At(129, 48), At(129, 48), At(134, 78), At(134, 78)}},
      {"write_pv_damping_value", "ambient_temperature",
       {"electronics_temperature_damping_value", "electronics_temperature_damping_value"}, {}},
      {"write_pv_range_values", "not_used_measurement",
       {"Nothing info", "Nothing", "Nothing", "Nothing info", "Nothing", "Nothing"},
       {At(161, 132), At(161, 90), At(161, 48), At(167, 132), At(167, 90), At(167, 48)}},
      {"write_pv_range_values", "",
       {"Nothing info", "Nothing", "Nothing", "Nothing info", "Nothing", "Nothing"},
       {At(161, 132), At(161, 132), At(161, 90), At(161, 90), At(161, 48), At(161, 48), At(167, 132), At(167, 132),
        At(167, 90), At(167, 90), At(167, 48), At(167, 48)}},
      {"write_pv_range_values", "ambient_temperature",
       {"electronics_temperature_digital_units info", "electronics_temperature_upper_range_value",
        "electronics_temperature_lower_range_value", "electronics_temperature_digital_units info",
        "electronics_temperature_upper_range_value", "electronics_temperature_lower_range_value"},
       {}},
      {"enter_exit_fixed_pv_current_mode", "not_used_measurement", {"Nothing", "Nothing"},
       {At(330, 48), At(334, 78)}},
      {"enter_exit_fixed_pv_current_mode", "", {"Nothing", "Nothing"},
       {At(330, 48), At(330, 48), At(334, 78), At(334, 78)}},
      {"write_pv_units", "not_used_measurement",
       {"not_used_measurement_digital_units", "not_used_measurement_digital_units"}, {}},
      {"write_pv_units", "", {"Nothing", "Nothing"}, {At(439, 48), At(439, 48), At(444, 78), At(444, 78)}},
      {"trim_pv_current_dac_zero", "not_used_measurement", {"Nothing", "Nothing"}, {At(469, 48), At(474, 78)}},
      {"trim_pv_current_dac_zero", "", {"Nothing", "Nothing"},
       {At(469, 48), At(469, 48), At(474, 78), At(474, 78)}},
      {"trim_pv_current_dac_gain", "not_used_measurement", {"Nothing", "Nothing"}, {At(502, 48), At(507, 78)}},
      {"trim_pv_current_dac_gain", "", {"Nothing", "Nothing"},
       {At(502, 48), At(502, 48), At(507, 78), At(507, 78)}},
  };
  for (const MappingCase& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " mapped to '" + std::string(c.mapped) + "'");
    // The mapping is replaced before each request, so the rows do not depend on their order. The
    // same command may appear several times, since ResolvedFields looks at the latest transaction.
    host_.MapPrimaryVariable(c.mapped);
    host_.test_host().model()->sink()->clear();
    const Ref<hart::HartCommand> command = host_.Request(c.command);
    EXPECT_THAT(ResolvedFields(command), ElementsAreArray(c.fields));
    EXPECT_THAT(host_.messages(), ElementsAreArray(c.messages));
  }
}

// --- sensor_1_variables, unchecked ---------------------------------------------------

struct SensorCase {
  std::string_view command;
  // Goes into the trace alone; the members below make the actual change.
  std::string_view change;  // what the host lacks or holds otherwise
  // Replaces the whole collection, so a member left out here is missing from the host.
  std::vector<MemberSpec> members;
  bool fails;
  std::vector<std::string> reply;
};

TEST_F(Resolution, SensorMembersAreTakenUncheckedAndAMissingOneFailsWithoutAReport) {
  // FieldText adds the kind number for an item that is not a variable, hence "root_menu:2" and
  // "self_test:4". Such members pass into the reply as they are, whereas a code-indexed field
  // turns the same method into Nothing with a report.
  const SensorCase cases[] = {
      {"read_2_wire_ohms_lead_correction", "no TWO_WIRE_OFFSET",
       {{"SENSOR_TYPE", "sensor_1_type"}, {"SENSOR_CONN", "sensor_1_connection"}}, true, {}},
      {"read_static_data_configuration", "no SENSOR_TYPE",
       {{"SENSOR_CONN", "sensor_1_connection"}, {"TWO_WIRE_OFFSET", "sensor_1_two_wire_offset"}}, true, {}},
      {"read_static_data_configuration", "no SENSOR_CONN",
       {{"SENSOR_TYPE", "sensor_1_type"}, {"TWO_WIRE_OFFSET", "sensor_1_two_wire_offset"}}, true, {}},
      {"read_2_wire_ohms_lead_correction", "TWO_WIRE_OFFSET a menu",
       {{"TWO_WIRE_OFFSET", "root_menu", HartItemKind::Menu}}, false,
       {"response_code", "device_status", "I2:0", "root_menu:2"}},
      {"read_static_data_configuration", "SENSOR_TYPE a method, SENSOR_CONN a collection",
       {{"SENSOR_TYPE", "self_test", HartItemKind::Method},
        {"SENSOR_CONN", "sensor1_measurement", HartItemKind::Collection}},
       false, {"response_code", "device_status", "I2:0", "self_test:4", "sensor1_measurement:9"}},
  };
  for (const SensorCase& c : cases) {
    SCOPED_TRACE(std::string(c.command) + ": " + std::string(c.change));
    // With a shared host the command would still carry the transaction of an earlier successful
    // case, and the check for an empty list would fail.
    CommandHost host;
    host.SetUp();
    host.PlaceCollection("sensor_1_variables", c.members);
    hart::Status status;
    const Ref<hart::HartCommand> command = host.Request(c.command, &status);
    EXPECT_EQ(status.ok(), !c.fails) << status.text;
    EXPECT_THAT(host.messages(), IsEmpty());
    if (c.fails) {
      // Number and operation need only be present here; their values are compared in the table
      // test.
      EXPECT_TRUE(command->number());
      EXPECT_TRUE(command->operation());
      EXPECT_THAT(command->transactions()->elements(), IsEmpty());
      EXPECT_FALSE(command->response_codes());
    } else {
      EXPECT_THAT(FieldTexts(command->transactions()->elements().at(0)->reply()), ElementsAreArray(c.reply));
    }
  }
}

TEST_F(Resolution, AMissingSensorCollectionFailsWithoutAReport) {
  ASSERT_TRUE(host_.host().Remove("sensor_1_variables", HartItemKind::Collection));
  // The two commands are separate objects, so both can be asked on one host and still start
  // without transactions.
  for (const char* name : {"read_2_wire_ohms_lead_correction", "read_static_data_configuration"}) {
    SCOPED_TRACE(name);
    hart::Status status;
    const Ref<hart::HartCommand> command = host_.Request(name, &status);
    EXPECT_FALSE(status.ok());
    EXPECT_THAT(command->transactions()->elements(), IsEmpty());
    EXPECT_FALSE(command->response_codes());
  }
  EXPECT_THAT(host_.messages(), IsEmpty());
}

TEST_F(Resolution, Command140LooksUpTheConnectionBeforeTheTypeEachFromTheCollectionAnew) {
  // SetUp ends by clearing the journal, so the calls examined below come from this request.
  host_.Request("read_static_data_configuration");
  std::vector<std::string> lookups;
  for (const hart::HostCall& call : host_.journal().calls()) {
    if (call.member == "GetCollection") lookups.push_back("collection");
    if (call.member == "GetCollectionMember") lookups.push_back(call.args.at(1));
  }
  // The reply carries the type before the connection, so the lookups run against the wire order.
  // The second "collection" shows that the collection is fetched again for the second member and
  // not kept from the first.
  EXPECT_THAT(lookups, ElementsAre("collection", "BSTR:\"SENSOR_CONN\"", "collection", "BSTR:\"SENSOR_TYPE\""));
}

// --- failures part-way ---------------------------------------------------------------

TEST_F(Resolution, AFailureInATransactionOf139KeepsTheTransactionsBeforeIt) {
  // The first, a middle and the last of the six transactions.
  for (const std::size_t failing : {0u, 3u, 5u}) {
    SCOPED_TRACE("failure in transaction " + std::to_string(failing));
    CommandHost host;
    host.SetUp();
    // The reply list of the failing transaction cannot be attached.
    host.journal().FailWhen(hart::Journal::NthMatch(hart::Journal::Text(".Reply = "), failing + 1));
    hart::Status status;
    const Ref<hart::HartCommand> command = host.Request("read_write_additional_info", &status);
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(command->number(), 139);
    EXPECT_EQ(command->operation(), hart::HartOperation::Read);
    std::vector<std::int32_t> numbers;
    for (const auto& t : command->transactions()->elements()) numbers.push_back(t->number().value_or(-1));
    // The transactions before the failing one stay, numbered from 0: a failure in transaction 3
    // leaves 0, 1, 2, and one in transaction 0 leaves none. An unset number would appear as -1 and
    // match nothing.
    std::vector<std::int32_t> expected(failing);
    for (std::size_t i = 0; i < failing; ++i) expected[i] = static_cast<std::int32_t>(i);
    EXPECT_THAT(numbers, ElementsAreArray(expected));
    // The codes are still missing when transaction 5 fails, so they are attached after the last
    // transaction.
    EXPECT_FALSE(command->response_codes());
  }
}

TEST_F(Resolution, ASecondRequestAppendsTheTransactionsAgainAndReplacesTheCodes) {
  const Ref<hart::HartCommand> first = host_.Request("read_write_additional_info");
  // Holding this reference keeps the first list alive. Were it released, the new list could be
  // given the same address, and the inequality below would prove nothing.
  const Ref<hart::HartResponseCodeList> codes = first->response_codes();
  const Ref<hart::HartCommand> second = host_.Request("read_write_additional_info");
  std::vector<std::int32_t> numbers;
  for (const auto& t : second->transactions()->elements()) numbers.push_back(t->number().value_or(-1));
  // Both names refer to the one registered command, so its list now holds the six transactions
  // twice.
  EXPECT_THAT(numbers, ElementsAre(0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5));
  EXPECT_NE(second->response_codes(), codes);
  // Three as after a single request: the codes are replaced and not added to.
  EXPECT_EQ(second->response_codes()->elements().size(), 3u);
}

// --- the whole set of 41 commands -------------------------------------------------------

TEST_F(Resolution, TheWholeSetHasItsFigures) {
  // SetUp maps element 1 alone. Here elements 2, 3 and 4 exist too, and the test ends by expecting
  // that none of the 41 commands reports a reference to Nothing.
  host_.PlaceArray("dynamic_variables", {{1, "sensor1_measurement"},
                                         {2, "ambient_temperature"},
                                         {3, "not_used_measurement"},
                                         {4, "not_used_measurement"}});
  // Indexed by the operation's value, which has to lie between 0 and 2; an unset operation is
  // counted under 0.
  int operations[3] = {0, 0, 0};
  std::size_t transactions = 0, references = 0, constants = 0, codes = 0;
  // Each command is asked once, so its list holds one set of transactions and nothing is counted
  // twice.
  for (const auto& entry : kCommands) {
    SCOPED_TRACE(entry.name);
    const Ref<hart::HartCommand> command = host_.Request(entry.name);
    ++operations[command->operation().value_or(0)];
    for (const auto& t : command->transactions()->elements()) {
      ++transactions;
      for (const auto& list : {t->request(), t->reply()}) {
        for (const auto& item : list->elements()) {
          (item->data_kind() == hart::HartDataKind::Constant ? constants : references) += 1;
        }
      }
    }
    codes += command->response_codes()->elements().size();
  }
  EXPECT_EQ(std::size(kCommands), 41u);
  EXPECT_THAT(operations, ElementsAre(19, 15, 7));
  // Command 139 has six transactions, which leaves 40 for the 40 other commands.
  EXPECT_EQ(transactions, 46u);
  // The split is 254 references and 42 constants. Command 139 accounts for 36 of the constants,
  // with three in the request and three in the reply of each of its six transactions.
  EXPECT_EQ(references + constants, 296u);
  EXPECT_EQ(references, 254u);
  EXPECT_EQ(constants, 42u);
  EXPECT_EQ(codes, 193u);
  // Every field went in ahead of the others.
  std::size_t adds = 0;
  // The journal has run since the end of SetUp, and PlaceArray pauses it, so it holds the calls of
  // the 41 requests.
  for (const hart::HostCall& call : host_.journal().calls()) {
    if (call.member != "Add" || !call.target.starts_with("HartDataItemList")) continue;
    ++adds;
    // The arguments after the item ask for a place before element 1. Fields are thus added from
    // last to first and end up in wire order, which is also why the reports in the tests above
    // start with the last field.
    EXPECT_THAT(call.args, ElementsAre(::testing::_, "1", "0"));
  }
  // Equal to the fields found in the lists, so no field was added and then lost along the way.
  EXPECT_EQ(adds, 296u);
  EXPECT_THAT(host_.messages(), IsEmpty());
}

}  // namespace
}  // namespace m4q::testing
