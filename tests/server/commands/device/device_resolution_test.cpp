// The device commands whose fields are resolved at request time: through the
// code variables (33, 53, 54, 55), through element 1 of `dynamic_variables`
// (34, 35, 40, 44, 45, 46) and through `sensor_1_variables` unchecked (136,
// 140); and the failures that end a request part-way (139).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/messages.h"
#include "tests/server/commands/command_text.h"
#include "tests/server/commands/device/device_world.h"

namespace m4q::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Requests device commands by name from a hand-built host world and compares the resulting fields,
// the reported messages and the journalled host calls with written expectations. DeviceWorld
// prepares the world; a test then alters a variable, array or collection, clears the records with
// Forget where earlier calls must not count, and makes its request. Two outcomes are kept apart:
// an unresolvable reference gives an empty field plus one or two reports in a request that
// succeeds, while a failed lookup ends the request unreported and without response codes. Reports
// follow filling order, the request list before the reply and the last field first.
constexpr std::string_view kNothing = "reference evaluates to Nothing";
// Reported when the member exists but is not a variable; kNothing covers a missing element or a
// missing member.
constexpr std::string_view kNoVariable = "reference must evaluate to variable";

// A report of the common-practice commands at a position.
std::string At(int line, int column, std::string_view text = kNothing) {
  // The path is fixed, so only positions in this one source can be expected through At. The line
  // number is padded to four places and the column to three: At(98, 76) starts with "COMMON7:  98,
  // 76: ".
  return PositionedMessage(SourcePosition{"00\\\\03\\\\0701\\\\COMMON7", line, column}, text);
}

// What the fields that are resolved at request time refer to, request
// before reply, each list in wire order ("<none>" for the empty reference).
std::vector<std::string> ResolvedFields(const Ref<hart::HartCommand>& command) {
  // Only the first transaction is examined, and at(0) throws if there is none, so the helper needs
  // a command whose request succeeded.
  std::vector<std::string> out;
  const auto& transaction = command->transactions()->elements().at(0);
  for (const auto& list : {transaction->request(), transaction->reply()}) {
    for (const auto& item : list->elements()) {
      const std::string text = FieldText(item);
      // Cuts off the mask and the flags: "sensor1_digital_units&0" becomes
      // "sensor1_digital_units". A text without '&' stays whole, because find then returns npos.
      const std::string target = text.substr(0, text.find('&'));
      // The filter goes by name. The prefix test drops transmitter_variable_code as well as its
      // forms _1 to _4, but a constant such as "=I2:0" would pass, so a command with constants
      // would show them among its resolved fields.
      if (target != "response_code" && target != "device_status" && !target.starts_with("transmitter_variable_code")) {
        out.push_back(target);
      }
    }
  }
  return out;
}

// GoogleTest constructs a new fixture for each test, so changes made to world_ by one test do not
// reach the next. Tests that remove items case by case build their own world inside the loop
// instead.
class Resolution : public ::testing::Test {
 protected:
  // DeviceWorld ends with Forget, so a test that makes its request straight away finds only that
  // request in the journal.
  void SetUp() override { DeviceWorld(world_); }

  // Every code variable of the code-indexed commands holds the value.
  void SetAllCodes(std::int16_t value) {
    // The unsuffixed variable serves the commands with a single code, the four numbered ones serve
    // the slots of read_transmitter_variables. Setting them together lets one table drive both
    // kinds of command.
    for (const char* code : {"transmitter_variable_code", "transmitter_variable_code_1", "transmitter_variable_code_2",
                             "transmitter_variable_code_3", "transmitter_variable_code_4"}) {
      world_.PlaceVariable(code, Variant::I2(value));
    }
  }
  // Element 1 of dynamic_variables refers to the collection; no element for
  // an empty name.
  void MapPrimaryVariable(std::string_view collection) {
    // An empty name still places the array, only without elements. That keeps the lookup of
    // dynamic_variables itself working, so the request reports a missing element instead of
    // failing.
    if (collection.empty()) {
      world_.PlaceArray("dynamic_variables", {});
    } else {
      world_.PlaceArray("dynamic_variables", {{1, collection}});
    }
  }

  CommandWorld world_;
};

// --- code-indexed commands ------------------------------------------------------

std::vector<std::string> Repeat(std::initializer_list<std::string> group, int times) {
  // The group is copied whole, keeping its inner order: a pair of units and value repeated 4 times
  // gives 8 names, which matches the four slots of read_transmitter_variables.
  std::vector<std::string> out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), group);
  return out;
}

const std::vector<std::string> kS1Info{"sensor1_serial_number",      "sensor1_digital_units",
                                       "sensor1_upper_sensor_limit", "sensor1_lower_sensor_limit",
                                       "sensor1_damping_value",      "sensor1_minimum_span"};
// Same member order as kS1Info, for the collection reached by code 1.
const std::vector<std::string> kTerminalInfo{
    "electronics_temperature_serial_number",      "electronics_temperature_digital_units",
    "electronics_temperature_upper_sensor_limit", "electronics_temperature_lower_sensor_limit",
    "electronics_temperature_damping_value",      "electronics_temperature_minimum_span"};

// One request under one code. The fields are listed in wire order but the messages in filling
// order, so within a list the two run in opposite directions.
struct CodeCase {
  std::string_view command;
  std::int16_t code;
  std::vector<std::string> fields;
  std::vector<std::string> messages;
  // Expected number of GetVariable calls and also of GetArray calls, since one resolved field
  // makes one of each. Four slots with two fields give 8; one request field and one reply field
  // give 2.
  std::size_t code_reads;
};

// Code 0 has no array element and costs two reports per field, while a collection that lacks the
// member costs one. Code 250 shows the difference: its collection has the digital units that the
// units command asks for, but none of the six members read by
// read_transmitter_variable_information, which gives 6 reports against 12 under code 0.
TEST_F(Resolution, CodeIndexedFieldsFollowTheCodeAndReadItForEveryField) {
  // Eight empty references stand for the two fields of four slots; the code variables themselves
  // are left out by ResolvedFields.
  const std::vector<std::string> nothing8(8, "<none>");
  // clang-format off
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
      {"write_transmitter_variable_units", 0, {"<none>", "<none>"},
       {At(1424, 74), At(1424, 74), At(1430, 74), At(1430, 74)}, 2},
      {"read_transmitter_variable_information", 2, kS1Info, {}, 6},
      {"read_transmitter_variable_information", 1, kTerminalInfo, {}, 6},
      {"read_transmitter_variable_information", 250, std::vector<std::string>(6, "<none>"),
       {At(1467, 74), At(1466, 74), At(1465, 74), At(1464, 74), At(1463, 74), At(1462, 74)}, 6},
      {"read_transmitter_variable_information", 0, std::vector<std::string>(6, "<none>"),
       {At(1467, 74), At(1467, 74), At(1466, 74), At(1466, 74), At(1465, 74), At(1465, 74), At(1464, 74),
        At(1464, 74), At(1463, 74), At(1463, 74), At(1462, 74), At(1462, 74)},
       6},
      {"write_transmitter_variable_damping_value", 2, {"sensor1_damping_value", "sensor1_damping_value"}, {}, 2},
      {"write_transmitter_variable_damping_value", 1,
       {"electronics_temperature_damping_value", "electronics_temperature_damping_value"}, {}, 2},
      {"write_transmitter_variable_damping_value", 250, {"<none>", "<none>"}, {At(1492, 74), At(1498, 74)}, 2},
      {"write_transmitter_variable_damping_value", 0, {"<none>", "<none>"},
       {At(1492, 74), At(1492, 74), At(1498, 74), At(1498, 74)}, 2},
  };
  // clang-format on
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " under code " + std::to_string(c.code));
    SetAllCodes(c.code);
    // Must come after the codes are placed and before the request. Without it, messages and call
    // counts of the previous case would be added to this one.
    world_.Forget();
    const Ref<hart::HartCommand> command = world_.Request(c.command);
    EXPECT_THAT(ResolvedFields(command), ElementsAreArray(c.fields));
    EXPECT_THAT(world_.messages(), ElementsAreArray(c.messages));
    // The counts show that no value is cached between fields, even when several fields use the
    // same code variable.
    EXPECT_EQ(world_.journal().count("GetVariable"), c.code_reads);
    // The name is matched in full: GetArrayElement calls are not included, or the number would be
    // higher than the number of fields.
    EXPECT_EQ(world_.journal().count("GetArray"), c.code_reads);
  }
}

// The slots end up with codes 2, 0, 250 and 1, so the three good slots resolve to three different
// collections and a mix-up between slots would show in the reply text.
TEST_F(Resolution, ABadCodeInSlot2TouchesOnlyItsTwoFields) {
  world_.PlaceVariable("transmitter_variable_code_2", Variant::I2(0));
  const Ref<hart::HartCommand> command = world_.Request("read_transmitter_variables");
  // The messages are spelled out instead of built with At, so this expectation does not move along
  // with PositionedMessage if the padding or the separators change.
  EXPECT_THAT(world_.messages(), ElementsAre("00\\\\03\\\\0701\\\\COMMON7:  98, 76: reference evaluates to Nothing",
                                             "00\\\\03\\\\0701\\\\COMMON7:  98, 76: reference evaluates to Nothing",
                                             "00\\\\03\\\\0701\\\\COMMON7:  97, 76: reference evaluates to Nothing",
                                             "00\\\\03\\\\0701\\\\COMMON7:  97, 76: reference evaluates to Nothing"));
  EXPECT_EQ(TransactionsText(*command),
            "#0 [transmitter_variable_code_1&0+info+index transmitter_variable_code_2&0+info+index "
            "transmitter_variable_code_3&0+info+index transmitter_variable_code_4&0+info+index] "
            "[response_code&0 device_status&0 transmitter_variable_code_1&0 sensor1_digital_units&0 "
            "sensor1_digital_value&0 transmitter_variable_code_2&0 <none>&0 <none>&0 transmitter_variable_code_3&0 "
            "not_used_measurement_digital_units&0 not_used_measurement_digital_value&0 transmitter_variable_code_4&0 "
            "electronics_temperature_digital_units&0 electronics_temperature_digital_value&0]");
  EXPECT_EQ(command->response_codes()->elements().size(), 4u);
}

// The array element is found here and so is the member, but the member is a method. That costs a
// single report with the other text, and the remaining five fields resolve as usual.
TEST_F(Resolution, AMemberOfAnotherKindIsReportedOnceAtItsPosition) {
  world_.Place<hart::HartMethod>("self_test", hart::HartItemKind::Method);
  world_.PlaceCollection("odd_measurement", {{"SENSOR_SERIAL_NUMBER", "sensor1_serial_number"},
                                             {"SENSOR_UNITS", "sensor1_digital_units"},
                                             {"UPPER_SENSOR_LIMIT", "sensor1_upper_sensor_limit"},
                                             {"LOWER_SENSOR_LIMIT", "sensor1_lower_sensor_limit"},
                                             {"DAMPING_VALUE", "self_test", hart::HartItemKind::Method},
                                             {"MINIMUM_SPAN", "sensor1_minimum_span"}});
  // Code 2 is what DeviceWorld gave transmitter_variable_code, so the request reaches this
  // collection without a change to the code.
  world_.PlaceArray("transmitter_variables", {{2, "odd_measurement"}});
  std::vector<std::string> expected = kS1Info;
  expected[4] = "<none>";
  const Ref<hart::HartCommand> command = world_.Request("read_transmitter_variable_information");
  EXPECT_THAT(ResolvedFields(command), ElementsAreArray(expected));
  EXPECT_THAT(world_.messages(), ElementsAre(At(1466, 74, kNoVariable)));
}

// An absent code variable or array is a failed host call, not an empty reference, so nothing is
// reported and the request stops.
TEST_F(Resolution, AMissingCodeVariableOrArrayFailsTheRequestWithoutAReport) {
  const struct {
    std::string_view name;
    std::int32_t kind;
  } missing[] = {{"transmitter_variable_code", hart::HartItemKind::Variable},
                 {"transmitter_variables", hart::HartItemKind::Array}};
  for (const auto& m : missing) {
    SCOPED_TRACE(m.name);
    // A world per case keeps the removals apart; otherwise the second case would also lack the
    // code variable.
    CommandWorld world;
    DeviceWorld(world);
    ASSERT_TRUE(world.host().Remove(m.name, m.kind));
    Ref<hart::HartCommand> command;
    // The command starts out empty and is still filled in by a failing request, which makes the
    // partial result available to the checks below.
    EXPECT_FALSE(world.Request("write_transmitter_variable_units", command).ok());
    EXPECT_EQ(command->number(), 53);
    EXPECT_EQ(command->operation(), hart::HartOperation::Write);
    // Number and operation are set before the first field is resolved, but a transaction joins the
    // list only when complete, and the response codes come last.
    EXPECT_THAT(command->transactions()->elements(), IsEmpty());
    EXPECT_FALSE(command->response_codes());
    EXPECT_THAT(world.messages(), IsEmpty());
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
  // clang-format off
  const MappingCase cases[] = {
      {"write_pv_damping_value", "not_used_measurement", {"<none>", "<none>"}, {At(129, 48), At(134, 78)}},
      {"write_pv_damping_value", "", {"<none>", "<none>"},
       {At(129, 48), At(129, 48), At(134, 78), At(134, 78)}},
      {"write_pv_damping_value", "ambient_temperature",
       {"electronics_temperature_damping_value", "electronics_temperature_damping_value"}, {}},
      {"write_pv_range_values", "not_used_measurement",
       {"<none>", "<none>", "<none>", "<none>", "<none>", "<none>"},
       {At(161, 132), At(161, 90), At(161, 48), At(167, 132), At(167, 90), At(167, 48)}},
      {"write_pv_range_values", "",
       {"<none>", "<none>", "<none>", "<none>", "<none>", "<none>"},
       {At(161, 132), At(161, 132), At(161, 90), At(161, 90), At(161, 48), At(161, 48), At(167, 132), At(167, 132),
        At(167, 90), At(167, 90), At(167, 48), At(167, 48)}},
      {"write_pv_range_values", "ambient_temperature",
       {"electronics_temperature_digital_units", "electronics_temperature_upper_range_value",
        "electronics_temperature_lower_range_value", "electronics_temperature_digital_units",
        "electronics_temperature_upper_range_value", "electronics_temperature_lower_range_value"},
       {}},
      {"enter_exit_fixed_pv_current_mode", "not_used_measurement", {"<none>", "<none>"},
       {At(330, 48), At(334, 78)}},
      {"enter_exit_fixed_pv_current_mode", "", {"<none>", "<none>"},
       {At(330, 48), At(330, 48), At(334, 78), At(334, 78)}},
      {"write_pv_units", "not_used_measurement",
       {"not_used_measurement_digital_units", "not_used_measurement_digital_units"}, {}},
      {"write_pv_units", "", {"<none>", "<none>"}, {At(439, 48), At(439, 48), At(444, 78), At(444, 78)}},
      {"trim_pv_current_dac_zero", "not_used_measurement", {"<none>", "<none>"}, {At(469, 48), At(474, 78)}},
      {"trim_pv_current_dac_zero", "", {"<none>", "<none>"},
       {At(469, 48), At(469, 48), At(474, 78), At(474, 78)}},
      {"trim_pv_current_dac_gain", "not_used_measurement", {"<none>", "<none>"}, {At(502, 48), At(507, 78)}},
      {"trim_pv_current_dac_gain", "", {"<none>", "<none>"},
       {At(502, 48), At(502, 48), At(507, 78), At(507, 78)}},
  };
  // clang-format on
  for (const MappingCase& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " mapped to '" + std::string(c.mapped) + "'");
    // Replaces the array for every case, so no case depends on the mapping used before it.
    MapPrimaryVariable(c.mapped);
    world_.Forget();
    const Ref<hart::HartCommand> command = world_.Request(c.command);
    EXPECT_THAT(ResolvedFields(command), ElementsAreArray(c.fields));
    EXPECT_THAT(world_.messages(), ElementsAreArray(c.messages));
  }
}

// --- sensor_1_variables, unchecked ---------------------------------------------------

struct SensorCase {
  std::string_view command;
  std::string_view change;  // what the host lacks or holds otherwise
  std::vector<CommandWorld::Member> members;
  bool fails;
  const char* reply;
};

// These members are not checked for their kind, so a menu, method or collection is taken as it
// stands and shows up with its kind, as in "root_menu@2&0". A missing member fails the request.
TEST_F(Resolution, SensorMembersAreTakenUncheckedAndAMissingOneFailsWithoutAReport) {
  // clang-format off
  const SensorCase cases[] = {
      {"read_2_wire_ohms_lead_correction", "no TWO_WIRE_OFFSET",
       {{"SENSOR_TYPE", "sensor_1_type"}, {"SENSOR_CONN", "sensor_1_connection"}}, true, ""},
      {"read_static_data_configuration", "no SENSOR_TYPE",
       {{"SENSOR_CONN", "sensor_1_connection"}, {"TWO_WIRE_OFFSET", "sensor_1_two_wire_offset"}}, true, ""},
      {"read_static_data_configuration", "no SENSOR_CONN",
       {{"SENSOR_TYPE", "sensor_1_type"}, {"TWO_WIRE_OFFSET", "sensor_1_two_wire_offset"}}, true, ""},
      {"read_2_wire_ohms_lead_correction", "TWO_WIRE_OFFSET a menu",
       {{"TWO_WIRE_OFFSET", "root_menu", hart::HartItemKind::Menu}}, false,
       "[response_code&0 device_status&0 =I2:0 root_menu@2&0]"},
      {"read_static_data_configuration", "SENSOR_TYPE a method, SENSOR_CONN a collection",
       {{"SENSOR_TYPE", "self_test", hart::HartItemKind::Method},
        {"SENSOR_CONN", "sensor1_measurement", hart::HartItemKind::Collection}},
       false, "[response_code&0 device_status&0 =I2:0 self_test@4&0 sensor1_measurement@9&0]"},
  };
  // clang-format on
  for (const SensorCase& c : cases) {
    SCOPED_TRACE(std::string(c.command) + ": " + std::string(c.change));
    CommandWorld world;
    DeviceWorld(world);
    world.Place<hart::HartMenu>("root_menu", hart::HartItemKind::Menu);
    world.Place<hart::HartMethod>("self_test", hart::HartItemKind::Method);
    // Placed after DeviceWorld so that it takes the place of the full collection made there.
    world.PlaceCollection("sensor_1_variables", c.members);
    Ref<hart::HartCommand> command;
    const hart::Status status = world.Request(c.command, command);
    EXPECT_EQ(status.ok(), !c.fails) << status.text;
    EXPECT_THAT(world.messages(), IsEmpty());
    if (c.fails) {
      // Tests that the optional holds a value, not that the value is nonzero.
      EXPECT_TRUE(command->number());
      EXPECT_TRUE(command->operation());
      EXPECT_THAT(command->transactions()->elements(), IsEmpty());
      EXPECT_FALSE(command->response_codes());
    } else {
      EXPECT_EQ(ListText(command->transactions()->elements().at(0)->reply()), c.reply);
    }
  }
}

// Both requests run in one world without Forget between them, so the single message check at the
// end covers both.
TEST_F(Resolution, AMissingSensorCollectionFailsWithoutAReport) {
  ASSERT_TRUE(world_.host().Remove("sensor_1_variables", hart::HartItemKind::Collection));
  for (const char* name : {"read_2_wire_ohms_lead_correction", "read_static_data_configuration"}) {
    SCOPED_TRACE(name);
    Ref<hart::HartCommand> command;
    EXPECT_FALSE(world_.Request(name, command).ok());
    EXPECT_THAT(command->transactions()->elements(), IsEmpty());
    EXPECT_FALSE(command->response_codes());
  }
  EXPECT_THAT(world_.messages(), IsEmpty());
}

// The reply is filled from its last field, which puts the connection first. The collection is
// fetched for each member, so the expected list alternates.
TEST_F(Resolution, Command140LooksUpTheConnectionBeforeTheTypeEachFromTheCollectionAnew) {
  world_.Request("read_static_data_configuration");
  std::vector<std::string> lookups;
  for (const hart::HostCall& call : world_.journal().calls()) {
    if (call.member == "GetCollection") lookups.push_back("collection");
    // Argument 0 is the collection; argument 1 is the member name as journalled text.
    if (call.member == "GetCollectionMember") lookups.push_back(call.args.at(1));
  }
  EXPECT_THAT(lookups, ElementsAre("collection", "BSTR:\"SENSOR_CONN\"", "collection", "BSTR:\"SENSOR_TYPE\""));
}

// --- failures part-way ---------------------------------------------------------------

TEST_F(Resolution, AFailureInATransactionOf139KeepsTheTransactionsBeforeIt) {
  for (const std::size_t failing : {0u, 3u, 5u}) {
    SCOPED_TRACE("failure in transaction " + std::to_string(failing));
    CommandWorld world;
    DeviceWorld(world);
    // The reply list of the failing transaction cannot be attached.
    world.journal().FailWhen(hart::Journal::NthMatch(hart::Journal::Text(".Reply = "), failing + 1));
    Ref<hart::HartCommand> command;
    EXPECT_FALSE(world.Request("read_write_additional_info", command).ok());
    EXPECT_EQ(command->number(), 139);
    EXPECT_EQ(command->operation(), hart::HartOperation::Read);
    std::vector<std::int32_t> numbers;
    // An unset number shows as -1, which no expected list contains.
    for (const auto& t : command->transactions()->elements()) numbers.push_back(t->number().value_or(-1));
    std::vector<std::int32_t> expected(failing);
    for (std::size_t i = 0; i < failing; ++i) expected[i] = static_cast<std::int32_t>(i);
    EXPECT_THAT(numbers, ElementsAreArray(expected));
    EXPECT_FALSE(command->response_codes());
  }
}

// Reusing a command doubles its transactions to twelve, but the codes stay at three because a new
// list takes the place of the old one.
TEST_F(Resolution, ASecondRequestAppendsTheTransactionsAgainAndReplacesTheCodes) {
  Ref<hart::HartCommand> command;
  ASSERT_TRUE(world_.Request("read_write_additional_info", command).ok());
  // Keeps hold of the first list so that the second can be told apart from it by identity, not by
  // content.
  const Ref<hart::HartResponseCodeList> codes = command->response_codes();
  ASSERT_TRUE(world_.Request("read_write_additional_info", command).ok());
  std::vector<std::int32_t> numbers;
  for (const auto& t : command->transactions()->elements()) numbers.push_back(t->number().value_or(-1));
  EXPECT_THAT(numbers, ElementsAre(0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5));
  EXPECT_FALSE(command->response_codes() == codes);
  EXPECT_EQ(command->response_codes()->elements().size(), 3u);
}

}  // namespace
}  // namespace m4q::testing
