// The command engine on definitions written for the test: the host calls of
// each kind of field in their order, the run-time references with their
// reports, and what a failing host call leaves behind.
#include "commands/engine/command_engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/engine/response_texts.h"
#include "tests/server/commands/command_text.h"
#include "tests/server/commands/command_world.h"
#include "tests/support/journal_text.h"

namespace m4q::commands {
namespace {

using testing::CommandWorld;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::FieldText;
using ::testing::IsEmpty;
using testing::ListText;
using testing::NormalizedLines;
namespace measurement = members::measurement;
namespace sensor_1_variables = members::sensor_1_variables;

// Runs small hand-written command definitions through FillCommand against a fake host and checks
// the exact sequence of host calls, the resulting fields and the reports. Fill clears the journal,
// fills the command and returns renumbered lines; ReferenceLines cuts out the calls that resolve
// one reference, so the lookup kinds can be compared side by side. The definitions are nested
// constants, from fields to transactions to commands, and carry a source file and positions where
// a reference can be reported. Later tests let a lookup or a single host call fail and check which
// parts of the command remain.
constexpr std::string_view kUniv5 = "00\\\\02\\\\0501\\\\UNIV5";
constexpr std::string_view kCommon7 = "00\\\\03\\\\0701\\\\COMMON7";

// The engine fills a command that the caller supplies, so tests calling it directly need an object
// first; CommandWorld::Request also accepts an empty reference.
Ref<hart::HartCommand> NewCommand() { return hart::MakeHostObject<hart::HartCommand>(); }

// The journal lines of one request, renumbered.
std::vector<std::string> Fill(CommandWorld& world, const Command& definition, Ref<hart::HartCommand>& obj) {
  // Clearing first makes the command the first object in the lines, numbered #1, whatever the
  // world did before. An error thrown by FillCommand passes straight through.
  world.Forget();
  FillCommand(definition, world.kernel(), world.model(), obj);
  return NormalizedLines(world.journal());
}

// The lines of the first run-time field's reference, renumbered on their
// own: from its DataKind up to its Reference, both included.
std::vector<std::string> ReferenceLines(const std::vector<hart::HostCall>& calls) {
  // DataKind 1 marks a field that holds a reference and 0 a constant, so constants are skipped.
  // Fields are filled from the last, which makes the first match the last reference field of the
  // definition's list.
  const auto begin = std::find_if(calls.begin(), calls.end(), [](const hart::HostCall& c) {
    return c.member == "DataKind" && c.text().ends_with(" = 1");
  });
  // Searching from begin finds the assignment that ends the same field. The range is extended by
  // one to include it, but not past the end when the call is absent; with no match at all the
  // result is empty.
  const auto end = std::find_if(begin, calls.end(), [](const hart::HostCall& c) { return c.member == "Reference"; });
  return NormalizedLines(std::vector<hart::HostCall>(begin, end == calls.end() ? end : end + 1));
}

// --- Named variables and constants ---------------------------------------------

// Variables of the engine's own, which the device does not have.
constexpr ItemName<kinds::Var> kCodeVariable{"code_variable"}, kPassword{"password"}, kRevision{"revision"};

// InfoIndex sets both flags and Info only one. In the expected calls IsIndex is written for the
// first field alone, and fields without flags write neither property.
constexpr Field kFlagRequest[] = {Var(kCodeVariable).InfoIndex(), Var(kPassword).Info()};
// Covers three shapes of reply field: a plain variable with mask 0, a constant that is written as
// a Value without any reference, and a variable with a mask of its own.
constexpr Field kMaskReply[] = {kResponseCode, Const(254), Var(kRevision, 248)};
constexpr Transaction kFlagTransaction[] = {{0, kFlagRequest, kMaskReply}};
constexpr ResponseCode kOneCode[] = {{9, hart::HartResponseCodeType::DataEntryError, texts::kInvalidSensorNumber}};
// No source file is given, since variables named directly and constants are not looked up and so
// have no position to report.
constexpr Command kFlagCommand{7, hart::HartOperation::Write, kFlagTransaction, kOneCode};

// Fields are added from the last to the first, each at the front, which restores the written
// order: password goes in before code_variable, yet the final text lists code_variable first. The
// lists are attached to the transaction while still empty and fetched again for every Add. The
// transaction joins the command only when both lists are filled, and the code list is attached
// before its code is added.
TEST(CommandFiller, MakesTheHostCallsInTheirOrder) {
  CommandWorld world;
  Ref<hart::HartCommand> obj = NewCommand();
  EXPECT_THAT(
      Fill(world, kFlagCommand, obj),
      ElementsAre("HartCommand#1.Number = 7", "HartCommand#1.Operation = 1",  //
                  "new HartTransaction#2", "HartTransaction#2.Number = 0",    //
                  "new HartDataItemList#3", "HartTransaction#2.Request = HartDataItemList#3",
                  // request field 2, then 1
                  "new HartDataItem#4", "HartDataItem#4.DataKind = 1", "new HartItemRef#5",
                  "HartItemRef#5.Init(\"password\", 0)", "HartDataItem#4.Reference = HartItemRef#5",
                  "HartDataItem#4.Mask = 0", "HartDataItem#4.IsInfo = True", "HartTransaction#2.Request",
                  "HartDataItemList#3.Add(HartDataItem#4, 1, 0)",  //
                  "new HartDataItem#6", "HartDataItem#6.DataKind = 1", "new HartItemRef#7",
                  "HartItemRef#7.Init(\"code_variable\", 0)", "HartDataItem#6.Reference = HartItemRef#7",
                  "HartDataItem#6.Mask = 0", "HartDataItem#6.IsInfo = True", "HartDataItem#6.IsIndex = True",
                  "HartTransaction#2.Request", "HartDataItemList#3.Add(HartDataItem#6, 1, 0)",
                  // the reply, from its last field
                  "new HartDataItemList#8", "HartTransaction#2.Reply = HartDataItemList#8",  //
                  "new HartDataItem#9", "HartDataItem#9.DataKind = 1", "new HartItemRef#10",
                  "HartItemRef#10.Init(\"revision\", 0)", "HartDataItem#9.Reference = HartItemRef#10",
                  "HartDataItem#9.Mask = 248", "HartTransaction#2.Reply",
                  "HartDataItemList#8.Add(HartDataItem#9, 1, 0)",  //
                  "new HartDataItem#11", "HartDataItem#11.DataKind = 0", "HartDataItem#11.Value = I2:254",
                  "HartTransaction#2.Reply", "HartDataItemList#8.Add(HartDataItem#11, 1, 0)",  //
                  "new HartDataItem#12", "HartDataItem#12.DataKind = 1", "new HartItemRef#13",
                  "HartItemRef#13.Init(\"response_code\", 0)", "HartDataItem#12.Reference = HartItemRef#13",
                  "HartDataItem#12.Mask = 0", "HartTransaction#2.Reply",
                  "HartDataItemList#8.Add(HartDataItem#12, 1, 0)",
                  // the transaction complete, then the codes
                  "HartCommand#1.Transactions", "HartTransactionList#14.Add(HartTransaction#2)",
                  "new HartResponseCodeList#15", "HartCommand#1.ResponseCodes = HartResponseCodeList#15",
                  "new HartResponseCode#16", "HartResponseCode#16.Code = 9", "HartResponseCode#16.CodeType = 3",
                  "HartResponseCode#16.Description = \"Invalid Sensor Number\"", "HartResponseCode#16.Help = \"\"",
                  "HartCommand#1.ResponseCodes", "HartResponseCodeList#15.Add(HartResponseCode#16)"));
  // The calls alone do not show where an item lands in its list, so the finished structure is
  // checked as well.
  EXPECT_EQ(testing::TransactionsText(*obj),
            "#0 [code_variable&0+info+index password&0+info] [response_code&0 =I2:254 revision&248]");
}

// --- Fields resolved at run time ---------------------------------------------------

constexpr Field kDynamicReply[] = {DynamicMember(1, measurement::DIGITAL_UNITS, 668, 94)};
constexpr Transaction kDynamicTransaction[] = {{0, {}, kDynamicReply}};
// The file name is needed here because a report combines it with the line and column stored in the
// field.
constexpr Command kDynamicCommand{1, hart::HartOperation::Read, kDynamicTransaction, {}, kUniv5};

// The code variable takes the place of a constant index; the two numbers are again the line and
// column for reports.
constexpr Field kCodedReply[] = {
    TransmitterMember(names::transmitter_variable_code_1, measurement::DIGITAL_UNITS, 94, 76)};
constexpr Transaction kCodedTransaction[] = {{0, {}, kCodedReply}};
constexpr Command kCodedCommand{33, hart::HartOperation::Read, kCodedTransaction, {}, kCommon7};

// Carries no position: a member taken unchecked either resolves or fails the request, so it is not
// reported.
constexpr Field kSensorReply[] = {Sensor1Member(sensor_1_variables::TWO_WIRE_OFFSET)};
constexpr Transaction kSensorTransaction[] = {{0, {}, kSensorReply}};
constexpr Command kSensorCommand{136, hart::HartOperation::Read, kSensorTransaction};

// Holds a world in which the mapping and the sensor collection resolve. Code variables are not
// placed here, so a test using a coded command must place the one it names.
class RunTimeField : public ::testing::Test {
 protected:
  void SetUp() override {
    world_.PlaceMeasurements();
    // The first argument decides element 1 of dynamic_variables: 2 leads to sensor 1. Tests pass 0
    // to leave that element out, or 250 for a measurement lacking most members.
    world_.PlaceMapping(2, 1, 250, 250);
    world_.PlaceCollection("sensor_1_variables", {{"TWO_WIRE_OFFSET", "sensor_1_two_wire_offset"},
                                                  {"SENSOR_TYPE", "sensor_1_type"},
                                                  {"SENSOR_CONN", "sensor_1_connection"}});
  }
  // The command is dropped on return; the lines come from the calls kept in the world's journal,
  // so they outlive it.
  std::vector<std::string> ReferenceLinesOf(const Command& definition) {
    Ref<hart::HartCommand> obj = NewCommand();
    Fill(world_, definition, obj);
    return ReferenceLines(world_.journal().calls());
  }
  CommandWorld world_;
};

// The path runs from array to element to collection to member. The read of Kind just before the
// assignment is the check that the member is a variable, and a constant index reaches the host as
// I2.
TEST_F(RunTimeField, ArrayElementByConstantIndex) {
  EXPECT_THAT(
      ReferenceLinesOf(kDynamicCommand),
      ElementsAre("HartDataItem#1.DataKind = 1", "new HartItemRef#2", "HartItemRef#2.Init(\"dynamic_variables\", 8)",
                  "MemoryKernel#3.GetArray(HartItemRef#2)", "HartArray#4.AsItem", "HartArray#4.AsArray",
                  "MemoryKernel#3.GetArrayElement(HartArray#4, I2:1)", "HartCollection#5.AsCollection",
                  "MemoryKernel#3.GetCollectionMember(HartCollection#5, BSTR:\"DIGITAL_UNITS\")",
                  "HartVariable#6.ItemRef", "HartItemRef#7.Kind", "HartDataItem#1.Reference = HartItemRef#7"));
}

// The variable holds an I4 here, and the element lookup receives I4:2, so the value is passed on
// without conversion to the I2 used for constant indexes. The array is fetched before the code
// variable is read.
TEST_F(RunTimeField, ArrayElementByTheCodeVariablesValueAsItIs) {
  world_.PlaceVariable("transmitter_variable_code_1", Variant::I4(2));
  EXPECT_THAT(
      ReferenceLinesOf(kCodedCommand),
      ElementsAre("HartDataItem#1.DataKind = 1", "new HartItemRef#2",
                  "HartItemRef#2.Init(\"transmitter_variables\", 8)", "MemoryKernel#3.GetArray(HartItemRef#2)",
                  "HartArray#4.AsItem", "new HartItemRef#5", "HartItemRef#5.Init(\"transmitter_variable_code_1\", 0)",
                  "MemoryKernel#3.GetVariable(HartItemRef#5)", "HartVariable#6.Value", "HartArray#4.AsArray",
                  "MemoryKernel#3.GetArrayElement(HartArray#4, I4:2)", "HartCollection#7.AsCollection",
                  "MemoryKernel#3.GetCollectionMember(HartCollection#7, BSTR:\"DIGITAL_UNITS\")",
                  "HartVariable#8.ItemRef", "HartItemRef#9.Kind", "HartDataItem#1.Reference = HartItemRef#9"));
}

// Without an array there is no element step, and no Kind is read between ItemRef and the
// assignment, which is why a member of another kind gets through.
TEST_F(RunTimeField, CollectionMemberUnchecked) {
  EXPECT_THAT(
      ReferenceLinesOf(kSensorCommand),
      ElementsAre("HartDataItem#1.DataKind = 1", "new HartItemRef#2", "HartItemRef#2.Init(\"sensor_1_variables\", 9)",
                  "MemoryKernel#3.GetCollection(HartItemRef#2)", "HartCollection#4.AsItem",
                  "HartCollection#4.AsCollection",
                  "MemoryKernel#3.GetCollectionMember(HartCollection#4, BSTR:\"TWO_WIRE_OFFSET\")",
                  "HartVariable#5.ItemRef", "HartDataItem#1.Reference = HartItemRef#6"));
}

// A missing element does not stop the field: two equal reports go out, then Nothing is assigned as
// the reference. The journal doubles backslashes when it quotes text, so two in the message appear
// as four in the line.
TEST_F(RunTimeField, AMissingElementIsReportedTwiceWithASinkFetchedEachTime) {
  world_.PlaceMapping(0, 1, 250, 250);
  EXPECT_THAT(
      ReferenceLinesOf(kDynamicCommand),
      ElementsAre("HartDataItem#1.DataKind = 1", "new HartItemRef#2", "HartItemRef#2.Init(\"dynamic_variables\", 8)",
                  "MemoryKernel#3.GetArray(HartItemRef#2)", "HartArray#4.AsItem", "HartArray#4.AsArray",
                  "MemoryKernel#3.GetArrayElement(HartArray#4, I2:1)", "MemoryComponentModel#5.ErrorSink",
                  "HartErrorSink#6.ReportError(\"00\\\\\\\\02\\\\\\\\0501\\\\\\\\UNIV5: 668, 94: reference evaluates "
                  "to Nothing\")",
                  "MemoryComponentModel#5.ErrorSink",
                  "HartErrorSink#6.ReportError(\"00\\\\\\\\02\\\\\\\\0501\\\\\\\\UNIV5: 668, 94: reference evaluates "
                  "to Nothing\")",
                  "HartDataItem#1.Reference = Nothing"));
}

// The reports field is 0 or 2 because the only trouble in this table is an element that is not
// found.
struct CodeCase {
  const char* what;
  Variant value;
  const char* field;
  std::size_t reports;
};

// The element is matched by number across types, so a byte 2 and a double 250.0 both resolve. A
// fraction, a text that looks like a number and an empty value match no element and are treated
// like code 0, without failing the request.
TEST_F(RunTimeField, ACodeVariableOfAnyValueResolvesOrIsReported) {
  const CodeCase cases[] = {
      {"terminal temperature", Variant::I2(1), "electronics_temperature_digital_units&0", 0},
      {"sensor 1 as a byte", Variant::UI1(2), "sensor1_digital_units&0", 0},
      {"not used as a double", Variant::R8(250.0), "not_used_measurement_digital_units&0", 0},
      {"no such element", Variant::I2(0), "<none>&0", 2},
      {"a fraction", Variant::R8(1.5), "<none>&0", 2},
      {"a text", Variant::Text("2"), "<none>&0", 2},
      {"no value", Variant(), "<none>&0", 2},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.what);
    world_.PlaceVariable("transmitter_variable_code_1", c.value);
    // Drops the reports of the previous case, so a case that expects none is not given two left
    // over from another.
    world_.Forget();
    Ref<hart::HartCommand> obj = NewCommand();
    FillCommand(kCodedCommand, world_.kernel(), world_.model(), obj);
    EXPECT_EQ(ListText(obj->transactions()->elements()[0]->reply()), "[" + std::string(c.field) + "]");
    // A count of 0 makes an empty list and 2 makes the same message twice, so one comparison
    // serves both outcomes.
    EXPECT_EQ(
        world_.messages(),
        std::vector<std::string>(c.reports, "00\\\\03\\\\0701\\\\COMMON7:  94, 76: reference evaluates to Nothing"));
  }
}

// Each field runs its whole lookup again: two fields of one code read the
// code twice, and a code changed between two requests shows in the second.
constexpr Field kTwoCodedFields[] = {
    TransmitterMember(names::transmitter_variable_code, measurement::DIGITAL_UNITS, 1424, 74),
    TransmitterMember(names::transmitter_variable_code, measurement::DIGITAL_VALUE, 1430, 74)};
// Both fields sit in the request and the reply is left empty, so the two reads counted below come
// from one list.
constexpr Transaction kTwoCodedTransaction[] = {{0, kTwoCodedFields, {}}};
constexpr Command kTwoCodedCommand{53, hart::HartOperation::Write, kTwoCodedTransaction, {}, kCommon7};

// The two fields share one code variable, yet the count is 2 for the variable and 2 for the array.
TEST_F(RunTimeField, EveryFieldReadsItsCodeAgain) {
  world_.PlaceVariable("transmitter_variable_code", Variant::I2(2));
  Ref<hart::HartCommand> obj = NewCommand();
  Fill(world_, kTwoCodedCommand, obj);
  EXPECT_EQ(world_.journal().count("GetVariable"), 2u);
  EXPECT_EQ(world_.journal().count("GetArray"), 2u);
  world_.PlaceVariable("transmitter_variable_code", Variant::I2(1));
  // The same command is filled again, which appends a second transaction. Entry 0 keeps the
  // references resolved under code 2, and entry 1 shows those under code 1.
  Fill(world_, kTwoCodedCommand, obj);
  EXPECT_EQ(ListText(obj->transactions()->elements()[0]->request()),
            "[sensor1_digital_units&0 sensor1_digital_value&0]");
  EXPECT_EQ(ListText(obj->transactions()->elements()[1]->request()),
            "[electronics_temperature_digital_units&0 electronics_temperature_digital_value&0]");
}

// The sensor fields of a reply are looked up from the last to the first.
constexpr Field kSensorFields[] = {kResponseCode, kDeviceStatus, Const(0),
                                   Sensor1Member(sensor_1_variables::SENSOR_TYPE),
                                   Sensor1Member(sensor_1_variables::SENSOR_CONN)};
constexpr Transaction kSensorFieldsTransaction[] = {{0, {}, kSensorFields}};
// The three leading fields need no lookup, so the lookups in the journal come from the two sensor
// fields alone.
constexpr Command kStaticData{140, hart::HartOperation::Read, kSensorFieldsTransaction};

// The connection is a method in this world, which a checked lookup would report; here it lands in
// the reply as "METHOD_odd@4&0" with no message.
TEST_F(RunTimeField, CollectionMembersAreLookedUpLastFieldFirstAndTakenAsTheyAre) {
  world_.PlaceCollection("sensor_1_variables",
                         {{"SENSOR_TYPE", "sensor_1_type"}, {"SENSOR_CONN", "METHOD_odd", hart::HartItemKind::Method}});
  world_.Place<hart::HartMethod>("METHOD_odd", hart::HartItemKind::Method);
  Ref<hart::HartCommand> obj = NewCommand();
  std::vector<std::string> lookups;
  for (const std::string& line : Fill(world_, kStaticData, obj)) {
    // The cut starts at BSTR and runs to the end of the line, which is why the expected strings
    // keep the closing parenthesis.
    if (line.find("GetCollectionMember") != std::string::npos) lookups.push_back(line.substr(line.find("BSTR")));
  }
  EXPECT_THAT(lookups, ElementsAre("BSTR:\"SENSOR_CONN\")", "BSTR:\"SENSOR_TYPE\")"));
  // Full-name matching again: the two GetCollectionMember calls are not part of this count.
  EXPECT_EQ(world_.journal().count("GetCollection"), 2u);
  EXPECT_EQ(ListText(obj->transactions()->elements()[0]->reply()),
            "[response_code&0 device_status&0 =I2:0 sensor_1_type&0 METHOD_odd@4&0]");
  EXPECT_THAT(world_.messages(), IsEmpty());
}

// --- Lookups that fail the request -----------------------------------------------

struct MissingCase {
  const char* what;
  std::string_view name;
  std::int32_t kind;
  const Command& command;
};

// The sensor collection is placed with SENSOR_TYPE only, so kSensorCommand finds the collection
// but not TWO_WIRE_OFFSET.
TEST_F(RunTimeField, AMissingArrayCodeCollectionOrMemberFailsWithoutReport) {
  world_.PlaceVariable("transmitter_variable_code_1", Variant::I2(2));
  world_.PlaceCollection("sensor_1_variables", {{"SENSOR_TYPE", "sensor_1_type"}});
  const MissingCase cases[] = {
      {"no dynamic_variables", "dynamic_variables", hart::HartItemKind::Array, kDynamicCommand},
      {"no transmitter_variables", "transmitter_variables", hart::HartItemKind::Array, kCodedCommand},
      {"no code variable", "transmitter_variable_code_1", hart::HartItemKind::Variable, kCodedCommand},
      {"no sensor member", "", 0, kSensorCommand},
      {"no sensor collection", "sensor_1_variables", hart::HartItemKind::Collection, kSensorCommand},
  };
  for (const MissingCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.name.empty()) world_.host().Remove(c.name, c.kind);
    world_.Forget();
    Ref<hart::HartCommand> obj = NewCommand();
    // FillCommand lets the host error out as an exception, whereas CommandWorld::Request returns
    // it as a status. The command object remains usable afterwards for the checks below.
    EXPECT_THROW(FillCommand(c.command, world_.kernel(), world_.model(), obj), hart::HostError);
    EXPECT_THAT(world_.messages(), IsEmpty());
    // The number is written before any field is looked up, so it survives even when the first
    // lookup fails.
    EXPECT_EQ(obj->number(), c.command.number);
    EXPECT_THAT(obj->transactions()->elements(), IsEmpty());
    EXPECT_FALSE(obj->response_codes());
  }
}

// --- Reports -------------------------------------------------------------------------

struct ReportCase {
  std::string_view file;
  int line, column;
  bool member_is_a_method;
  const char* message;
};

TEST_F(RunTimeField, ReportsCarryFileLineAndColumnPadded) {
  world_.Place<hart::HartMethod>("dac_trim", hart::HartItemKind::Method);
  world_.PlaceCollection("odd_measurement", {{"ANALOG_VALUE", "dac_trim", hart::HartItemKind::Method}});
  const ReportCase cases[] = {
      {kUniv5, 668, 132, false, "00\\\\02\\\\0501\\\\UNIV5: 668,132: reference evaluates to Nothing"},
      {kUniv5, 668, 94, true, "00\\\\02\\\\0501\\\\UNIV5: 668, 94: reference must evaluate to variable"},
      {kUniv5, 1000, 64, false, "00\\\\02\\\\0501\\\\UNIV5:1000, 64: reference evaluates to Nothing"},
      {kCommon7, 94, 76, false, "00\\\\03\\\\0701\\\\COMMON7:  94, 76: reference evaluates to Nothing"},
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.message);
    // Element 1 is a measurement without ANALOG_VALUE, or one whose
    // ANALOG_VALUE is a method.
    world_.PlaceArray("dynamic_variables", {{1, c.member_is_a_method ? "odd_measurement" : "not_used_measurement"}});
    // Built inside the loop because the position changes with the case. The arrays stay in scope
    // until the checks are done, so the definition can be used throughout.
    const Field fields[] = {DynamicMember(1, measurement::ANALOG_VALUE, c.line, c.column)};
    const Transaction transactions[] = {{0, {}, fields}};
    const Command command{40, hart::HartOperation::Command, transactions, {}, c.file};
    world_.Forget();
    Ref<hart::HartCommand> obj = NewCommand();
    FillCommand(command, world_.kernel(), world_.model(), obj);
    // Exactly one report is expected, as element 1 exists in both setups and only the member is at
    // fault.
    EXPECT_THAT(world_.messages(), ElementsAre(c.message));
    EXPECT_EQ(FieldText(obj->transactions()->elements()[0]->reply()->elements()[0]), "<none>&0");
  }
}

// --- Failing host calls ----------------------------------------------------------------

// Whichever host call fails, the request ends with that error: the number
// and operation set before stay, a transaction is there only when it was
// complete, and the codes only as far as they were added.
TEST(CommandFailures, AFailingHostCallLeavesOnlyWhatWasComplete) {
  CommandWorld world;
  world.PlaceMeasurements();
  world.PlaceMapping(250, 1, 250, 250);  // the primary variable's fields are reported
  // A run without failures supplies both the finished text to compare with and the call positions.
  // The positions count from the start of the journal, so preparing the world must leave no calls
  // in it.
  const Ref<hart::HartCommand> clean = world.Request("read_pv_output_info");
  const std::string complete = testing::TransactionsText(*clean);
  // Where, in a request that runs through, the transaction is appended, the
  // code list set and the code added.
  std::size_t transaction_added = 0, codes_set = 0, code_added = 0;
  const auto& calls = world.journal().calls();
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const hart::HostCall& h = calls[i];
    // Add is called on several kinds of list, so the target's name decides; rfind with position 0
    // is a prefix test. Positions are stored from 1 to match the argument of FailAt.
    if (h.member == "Add" && h.target.rfind("HartTransactionList#", 0) == 0) transaction_added = i + 1;
    // The list is also read through ResponseCodes before the code is added. Accepting only the Put
    // keeps that later read from moving the position.
    if (h.member == "ResponseCodes" && h.kind == hart::CallKind::Put) codes_set = i + 1;
    if (h.member == "Add" && h.target.rfind("HartResponseCodeList#", 0) == 0) code_added = i + 1;
  }
  // Adding the code is the last call of the request, so a loop up to code_added makes every call
  // fail once.
  ASSERT_EQ(code_added, calls.size());
  ASSERT_LT(transaction_added, codes_set);
  for (std::size_t k = 1; k <= code_added; ++k) {
    SCOPED_TRACE(k);
    world.Forget();
    // Set after Forget, so that k counts from the first call of the coming request.
    world.journal().FailAt(k);
    Ref<hart::HartCommand> obj;
    EXPECT_FALSE(world.Request("read_pv_output_info", obj).ok());
    // Call 1 writes the number and call 2 the operation, so a value is there only when the failure
    // comes after its own call: k = 2 leaves a number but no operation.
    EXPECT_EQ(obj->number().has_value(), k > 1);
    EXPECT_EQ(obj->operation().has_value(), k > 2);
    // If k equals transaction_added, the Add itself fails and the list stays empty, hence the
    // strict comparison. No value of k may show a half-filled transaction.
    EXPECT_EQ(testing::TransactionsText(*obj), k > transaction_added ? complete : "");
    EXPECT_EQ(static_cast<bool>(obj->response_codes()), k > codes_set);
    if (obj->response_codes()) {
      // The loop ends with the Add of the only code, so in every round that has a list that code
      // has not been added.
      EXPECT_THAT(obj->response_codes()->elements(), IsEmpty());
    }
  }
}

}  // namespace
}  // namespace m4q::commands
