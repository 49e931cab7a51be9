// The 14 universal commands as the host receives them: the whole definition
// of each, the fields resolved at run time under the mappings that matter,
// their reports, and what a failing request leaves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "commands/engine/response_texts.h"
#include "tests/server/commands/command_text.h"
#include "tests/server/commands/command_world.h"

namespace m4q::testing {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Sets of codes shared by several rows are spelled once. Each entry gives the code, its type name
// and its description, and entries run in ascending code order. The text is compared as a whole,
// so a changed word or a changed order fails a test just as a missing code does.
constexpr const char* kReadCodes =
    "0 Success No specific error, 6 MiscError Field device specific error, "
    "16 ModeError Access restricted";
// The read set plus 5, for a request with too few data bytes, and 7, for a device in write protect
// mode. write_polling_address also needs 2 and so writes out its own list in the table.
constexpr const char* kWriteCodes =
    "0 Success No specific error, 5 MiscError Too few data bytes received, 6 MiscError Field device specific "
    "error, 7 ModeError In write protect mode, 16 ModeError Access restricted";
// The read set plus 8, a warning rather than an error. It belongs to the rows for commands 1, 2
// and 3, which read measured values.
constexpr const char* kDynamicCodes =
    "0 Success No specific error, 6 MiscError Field device specific error, "
    "8 MiscWarning Update fail, 16 ModeError Access restricted";
// A macro and not a constant, because the rows join it to "#0 [] " or "#0 [tag&0] " as adjacent
// string literals. Commands 0 and 11 give the same reply and differ in request and codes. The
// numbers on hardware_revision and physical_signaling_code, 248 and 7, share no bit and add up to
// 255: the upper five and the lower three bits of one byte.
#define IDENTITY_REPLY                                                                            \
  "[response_code&0 device_status&0 =I2:254 manufacturer_id&0 device_type&0 request_preambles&0 " \
  "universal_revision&0 transmitter_revision&0 software_revision&0 hardware_revision&248 "        \
  "physical_signaling_code&7 device_flags&0 device_id&0]"

// Primary variable sensor 1, secondary the terminal temperature, third and
// fourth not used.
const Golden kGolden[] = {
    {"read_unique_identifier", 0, 0, "#0 [] " IDENTITY_REPLY, kReadCodes},
    {"read_pv", 1, 0, "#0 [] [response_code&0 device_status&0 sensor1_digital_units&0 sensor1_digital_value&0]",
     kDynamicCodes},
    {"read_pv_current_and_percent_range", 2, 0,
     "#0 [] [response_code&0 device_status&0 ma_analog_output_1_value&0 input_percent_range&0]", kDynamicCodes},
    {"read_dynamic_variables_and_pv_current", 3, 0,
     "#0 [] [response_code&0 device_status&0 ma_analog_output_1_value&0 sensor1_digital_units&0 "
     "sensor1_digital_value&0 electronics_temperature_digital_units&0 electronics_temperature_digital_value&0 "
     "not_used_measurement_digital_units&0 not_used_measurement_digital_value&0 "
     "not_used_measurement_digital_units&0 not_used_measurement_digital_value&0]",
     kDynamicCodes},
    {"write_polling_address", 6, 1, "#0 [polling_address&0] [response_code&0 device_status&0 polling_address&0]",
     "0 Success No specific error, 2 DataEntryError Invalid selection, 5 MiscError Too few data bytes received, "
     "6 MiscError Field device specific error, 7 ModeError In write protect mode, 16 ModeError Access restricted"},
    {"read_unique_identifier_with_tag", 11, 2, "#0 [tag&0] " IDENTITY_REPLY,
     "0 Success No specific error, 5 MiscError Too few data bytes received, 6 MiscError Field device specific "
     "error, 16 ModeError Access restricted"},
    {"read_message", 12, 0, "#0 [] [response_code&0 device_status&0 message&0]", kReadCodes},
    {"read_tag_descriptor_date", 13, 0, "#0 [] [response_code&0 device_status&0 tag&0 descriptor&0 date&0]",
     kReadCodes},
    {"read_pv_sensor_info", 14, 0,
     "#0 [] [response_code&0 device_status&0 sensor1_serial_number&0 sensor1_digital_units&0 "
     "sensor1_upper_sensor_limit&0 sensor1_lower_sensor_limit&0 sensor1_minimum_span&0]",
     kReadCodes},
    {"read_pv_output_info", 15, 0,
     "#0 [] [response_code&0 device_status&0 ma_analog_output_1_alarm_select&0 transfer_function_code&0 "
     "sensor1_digital_units&0 sensor1_upper_range_value&0 sensor1_lower_range_value&0 sensor1_damping_value&0 "
     "write_protect&0 private_label_distributor&0]",
     "0 Success No specific error"},
    {"read_final_assembly_number", 16, 0, "#0 [] [response_code&0 device_status&0 final_assembly_number&0]",
     kReadCodes},
    {"write_message", 17, 1, "#0 [message&0] [response_code&0 device_status&0 message&0]", kWriteCodes},
    {"write_tag_descriptor_date", 18, 1,
     "#0 [tag&0 descriptor&0 date&0] [response_code&0 device_status&0 tag&0 descriptor&0 date&0]", kWriteCodes},
    {"write_final_assembly_number", 19, 1,
     "#0 [final_assembly_number&0] [response_code&0 device_status&0 final_assembly_number&0]", kWriteCodes},
};
#undef IDENTITY_REPLY

// Each test gets a new fixture object and so a world of its own, which keeps journal entries and
// messages of one test out of the next.
class UniversalCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    world_.PlaceMeasurements();
    // The four codes are the primary, secondary, third and fourth variable, in that order. Code 2
    // leads to the sensor1 items, 1 to electronics_temperature and 250 to not_used_measurement,
    // which is the mapping kGolden is written for. Without this call the commands that follow
    // dynamic_variables would fail, as AMissingArrayEndsTheRequestWithoutReport shows.
    world_.PlaceMapping(2, 1, 250, 250);
  }
  CommandWorld world_;
};

TEST_F(UniversalCommands, EachDefinitionIsItsTable) {
  ExpectGolden(world_, kGolden);
  // Under this mapping each run-time reference in the table resolves, so a single message means
  // that one of them did not.
  EXPECT_THAT(world_.messages(), IsEmpty());
}

// Uses a world of its own instead of the fixture, since here the items come from RegisterAll and
// not from the hand-placed measurements. Comparing with the same kGolden shows that the small
// setup of the other tests stands in correctly for the whole description.
TEST(UniversalCommandsRegistered, TheWholeDescriptionGivesTheSameDefinitions) {
  CommandWorld world;
  world.RegisterAll();
  // The mapping must match the fixture's, as the golden replies name the items that these four
  // codes select.
  world.SetVariableCodes(2, 1, 250, 250);
  ExpectGolden(world, kGolden);
  EXPECT_THAT(world.messages(), IsEmpty());
}

// Gathers the addresses of the data items and of the references made for them, then looks for one
// that occurs twice. The golden text cannot show this, because two fields sharing one object print
// the same as two separate ones.
TEST_F(UniversalCommands, EveryFieldHasItsOwnDataItemAndNamedFieldsTheirOwnReference) {
  for (const Golden& g : kGolden) {
    SCOPED_TRACE(g.command);
    // Holding the command keeps its items and references alive while their addresses are compared.
    // Were they released earlier, a new object could take an old address and look like a
    // duplicate.
    const Ref<hart::HartCommand> c = world_.Request(g.command);
    std::vector<const void*> items, refs;
    for (const auto& t : c->transactions()->elements()) {
      for (const auto& list : {t->request(), t->reply()}) {
        for (const auto& d : list->elements()) {
          items.push_back(d.get());
          // A resolved field carries the member's own reference, which two
          // fields may share; every other reference is new.
          if (d->data_kind() != hart::HartDataKind::Reference || !d->reference()) continue;
          // The member is looked up by the reference's own name and kind. If the host's item holds
          // this very reference, the field was resolved and is left out of the check. In command 3
          // the third and fourth variables both resolve to not_used_measurement_digital_units, so
          // the same reference rightly occurs twice there.
          const auto owner = world_.host().Find(d->reference()->name(), d->reference()->kind());
          if (!owner || owner->item_ref() != d->reference()) refs.push_back(d->reference().get());
        }
      }
    }
    // Sorting puts equal addresses next to each other, so adjacent_find sees a duplicate wherever
    // the two fields stood in the lists.
    std::sort(items.begin(), items.end());
    std::sort(refs.begin(), refs.end());
    EXPECT_EQ(std::adjacent_find(items.begin(), items.end()), items.end());
    EXPECT_EQ(std::adjacent_find(refs.begin(), refs.end()), refs.end());
  }
}

// Reads the journal of host calls instead of the finished command, since the order of inserts and
// the number of property puts leave no trace in the result.
TEST_F(UniversalCommands, EveryInsertGoesAheadOfTheOthersIntoListsSetOnce) {
  for (const Golden& g : kGolden) {
    SCOPED_TRACE(g.command);
    // The counts below are for one command. With calls of the previous one still in the journal,
    // the puts would come to two and more.
    world_.Forget();
    world_.Request(g.command);
    std::size_t inserts = 0;
    for (const hart::HostCall& call : world_.journal().calls()) {
      // rfind with position 0 tests for a prefix, so a target such as "HartDataItemList#3" counts,
      // while an Add to a transaction or response code list is passed over.
      if (call.member != "Add" || call.target.rfind("HartDataItemList#", 0) != 0) continue;
      ++inserts;
      // Must stop the test here, as the next lines index into args.
      ASSERT_EQ(call.args.size(), 3u);
      // Each item goes in before position 1, so a list is built from its last field to its first.
      // The reports in Scenarios show the same order: for command 2 the percent range at 694,131
      // comes before the analog value at 694, 94.
      EXPECT_EQ(call.args[1], "1");
      EXPECT_EQ(call.args[2], "0");
    }
    // Ties the inserts to the items that were given a kind: an item prepared but left out of its
    // list, or one inserted twice, upsets the balance.
    EXPECT_EQ(inserts, world_.journal().count("DataKind"));
    // Counts property puts only, so reading Request or Reply back to fill the list does not add to
    // the number. One put each is right because each row of kGolden has a single transaction.
    const auto puts = [&](std::string_view member) {
      return std::count_if(
          world_.journal().calls().begin(), world_.journal().calls().end(),
          [&](const hart::HostCall& call) { return call.kind == hart::CallKind::Put && call.member == member; });
    };
    EXPECT_EQ(puts("Request"), 1);
    EXPECT_EQ(puts("Reply"), 1);
    EXPECT_EQ(puts("ResponseCodes"), 1);
  }
}

// --- Run-time references -------------------------------------------------------

constexpr std::string_view kUniv5 = "00\\\\02\\\\0501\\\\UNIV5:";
// Expected report for a reference that leads to no item. The position is part of the text and is
// padded, the first number to four places and the second to three, so the blanks in " 694, 94" and
// "1000, 64" matter.
std::string Nothing(std::string_view at) {
  return std::string(kUniv5) + std::string(at) + ": reference evaluates to Nothing";
}
// Expected report for a reference that does lead to an item, but to one of another kind, such as
// the method in the last scenario.
std::string NoVariable(std::string_view at) {
  return std::string(kUniv5) + std::string(at) + ": reference must evaluate to variable";
}

// One mapping, one command and what must come of it. The setup runs after PlaceMeasurements and
// before the request, and messages lists the reports in the order they are made.
struct Scenario {
  const char* what;
  std::function<void(CommandWorld&)> setup;
  const char* command;
  const char* reply;  // the reply, as in the golden table
  std::vector<std::string> messages;
};

// The collections and transmitter_variables are always there; each scenario
// sets dynamic_variables its own way.
const std::vector<Scenario>& Scenarios() {
  // The defaults let a scenario name only the codes it is about: map(250) places 250, 1, 250, 250,
  // and map(1, 2) swaps the first two codes of the usual mapping.
  const auto map = [](std::int16_t pv, std::int16_t sv = 1, std::int16_t tv = 250, std::int16_t qv = 250) {
    // Captures by value, because the returned function is kept in the static list and runs long
    // after map has returned.
    return [=](CommandWorld& w) { w.PlaceMapping(pv, sv, tv, qv); };
  };
  static const std::vector<Scenario> scenarios = {
      {"primary sensor 1",
       map(2),
       "read_pv_sensor_info",
       "[response_code&0 device_status&0 sensor1_serial_number&0 sensor1_digital_units&0 "
       "sensor1_upper_sensor_limit&0 sensor1_lower_sensor_limit&0 sensor1_minimum_span&0]",
       {}},
      {"primary terminal temperature",
       map(1, 2),
       "read_pv_sensor_info",
       "[response_code&0 device_status&0 electronics_temperature_serial_number&0 "
       "electronics_temperature_digital_units&0 electronics_temperature_upper_sensor_limit&0 "
       "electronics_temperature_lower_sensor_limit&0 electronics_temperature_minimum_span&0]",
       {}},
      {"primary terminal temperature",
       map(1, 2),
       "read_pv_output_info",
       "[response_code&0 device_status&0 ma_analog_output_1_alarm_select&0 transfer_function_code&0 "
       "electronics_temperature_digital_units&0 electronics_temperature_upper_range_value&0 "
       "electronics_temperature_lower_range_value&0 electronics_temperature_damping_value&0 write_protect&0 "
       "private_label_distributor&0]",
       {}},
      {"primary not used",
       map(250),
       "read_pv",
       "[response_code&0 device_status&0 not_used_measurement_digital_units&0 not_used_measurement_digital_value&0]",
       {}},
      {"primary not used",
       map(250),
       "read_pv_current_and_percent_range",
       "[response_code&0 device_status&0 <none>&0 <none>&0]",
       {Nothing(" 694,131"), Nothing(" 694, 94")}},
      {"primary not used",
       map(250),
       "read_dynamic_variables_and_pv_current",
       "[response_code&0 device_status&0 <none>&0 not_used_measurement_digital_units&0 "
       "not_used_measurement_digital_value&0 electronics_temperature_digital_units&0 "
       "electronics_temperature_digital_value&0 not_used_measurement_digital_units&0 "
       "not_used_measurement_digital_value&0 not_used_measurement_digital_units&0 "
       "not_used_measurement_digital_value&0]",
       {Nothing(" 721, 64")}},
      {"primary not used",
       map(250),
       "read_pv_sensor_info",
       "[response_code&0 device_status&0 <none>&0 <none>&0 <none>&0 <none>&0 <none>&0]",
       {Nothing(" 931, 64"), Nothing(" 930,107"), Nothing(" 930, 64"), Nothing(" 929,109"), Nothing(" 929, 64")}},
      {"primary not used",
       map(250),
       "read_pv_output_info",
       "[response_code&0 device_status&0 <none>&0 <none>&0 <none>&0 <none>&0 <none>&0 <none>&0 write_protect&0 "
       "private_label_distributor&0]",
       {Nothing("1000, 64"), Nothing(" 999,142"), Nothing(" 999,100"), Nothing(" 999, 64"), Nothing(" 998, 99"),
        Nothing(" 998, 64")}},
      {"no fourth dynamic variable",
       map(2, 1, 250, 0),
       "read_dynamic_variables_and_pv_current",
       "[response_code&0 device_status&0 ma_analog_output_1_value&0 sensor1_digital_units&0 sensor1_digital_value&0 "
       "electronics_temperature_digital_units&0 electronics_temperature_digital_value&0 "
       "not_used_measurement_digital_units&0 not_used_measurement_digital_value&0 <none>&0 <none>&0]",
       {Nothing(" 725,104"), Nothing(" 725,104"), Nothing(" 725, 65"), Nothing(" 725, 65")}},
      {"no primary variable",
       map(0),
       "read_pv",
       "[response_code&0 device_status&0 <none>&0 <none>&0]",
       {Nothing(" 668,132"), Nothing(" 668,132"), Nothing(" 668, 94"), Nothing(" 668, 94")}},
      {"analog value is a method",
       [](CommandWorld& w) {
         // This measurement has both members that command 2 asks for, but ANALOG_VALUE leads to a
         // method. Only that field loses its reference and is reported; PERCENT_RANGE resolves as
         // usual.
         w.PlaceCollection("odd_measurement", {{"ANALOG_VALUE", "dac_trim", hart::HartItemKind::Method},
                                               {"PERCENT_RANGE", "input_percent_range"}});
         w.Place<hart::HartMethod>("dac_trim", hart::HartItemKind::Method);
         // Only element 1, the primary variable, is placed, as command 2 follows no other.
         w.PlaceArray("dynamic_variables", {{1, "odd_measurement"}});
       },
       "read_pv_current_and_percent_range",
       "[response_code&0 device_status&0 <none>&0 input_percent_range&0]",
       {NoVariable(" 694, 94")}},
  };
  return scenarios;
}

TEST(UniversalCommandReferences, ResolveUnderEachMapping) {
  for (const Scenario& s : Scenarios()) {
    SCOPED_TRACE(std::string(s.what) + ": " + s.command);
    // A new world for each scenario, or the mapping and messages of the one before would still be
    // there.
    CommandWorld world;
    world.PlaceMeasurements();
    s.setup(world);
    const Ref<hart::HartCommand> c = world.Request(s.command);
    ASSERT_EQ(c->transactions()->elements().size(), 1u);
    EXPECT_EQ(ListText(c->transactions()->elements()[0]->reply()), s.reply);
    EXPECT_THAT(world.messages(), ElementsAreArray(s.messages));
    // An unresolved field does not end the routine: the codes, which are set after the
    // transaction, are still reached.
    ASSERT_TRUE(c->response_codes());
  }
}

// Checks identity, which the golden text cannot: a new reference with the same name would print
// alike. Positions 0 and 1 are response_code and device_status, so the resolved fields start at 2.
TEST(UniversalCommandReferences, ResolvedReferenceIsTheMembersOwn) {
  CommandWorld world;
  world.PlaceMeasurements();
  world.PlaceMapping(2, 1, 250, 250);
  const Ref<hart::HartCommand> c = world.Request("read_pv");
  const auto& reply = c->transactions()->elements()[0]->reply()->elements();
  EXPECT_TRUE(reply[2]->reference() == world.host().Find("sensor1_digital_units", 0)->item_ref());
  EXPECT_TRUE(reply[3]->reference() == world.host().Find("sensor1_digital_value", 0)->item_ref());
}

// The five commands that go through dynamic_variables, run without PlaceMapping. A missing array
// fails the whole request through its status, unlike a missing element, which is reported and
// leaves one field empty.
TEST(UniversalCommandReferences, AMissingArrayEndsTheRequestWithoutReport) {
  for (const char* command : {"read_pv", "read_pv_current_and_percent_range", "read_dynamic_variables_and_pv_current",
                              "read_pv_sensor_info", "read_pv_output_info"}) {
    SCOPED_TRACE(command);
    CommandWorld world;
    world.PlaceMeasurements();
    Ref<hart::HartCommand> c;
    // This form of Request returns the status and leaves the command in c, so what was set before
    // the failure can be examined.
    const hart::Status status = world.Request(command, c);
    EXPECT_FALSE(status.ok());
    EXPECT_THAT(world.messages(), IsEmpty());
    EXPECT_TRUE(c->number().has_value());
    EXPECT_TRUE(c->operation().has_value());
    // Number and operation are set first, and the transaction is added only once its fields are
    // built. A failure among the fields therefore leaves the list present but empty, and the
    // response codes not yet set.
    EXPECT_THAT(c->transactions()->elements(), IsEmpty());
    EXPECT_FALSE(c->response_codes());
  }
}

TEST(UniversalCommandReferences, EachRequestFollowsTheMappingOfItsMoment) {
  CommandWorld world;
  world.PlaceMeasurements();
  world.PlaceMapping(2, 1, 250, 250);
  Ref<hart::HartCommand> c = world.Request("read_pv_sensor_info");
  // Kept so that the first list stays alive; the comparison further down then cannot be misled by
  // a new list at the same address.
  const Ref<hart::HartResponseCodeList> first_codes = c->response_codes();
  // Swaps the first two codes. The transaction already built keeps its sensor1 fields, since
  // references are resolved during the request and not when the reply is read.
  world.PlaceMapping(1, 2, 250, 250);
  ASSERT_TRUE(world.Request("read_pv_sensor_info", c).ok());
  // Asked twice, the command holds both transactions and the codes once.
  ASSERT_EQ(c->transactions()->elements().size(), 2u);
  EXPECT_EQ(FieldText(c->transactions()->elements()[0]->reply()->elements()[2]), "sensor1_serial_number&0");
  EXPECT_EQ(FieldText(c->transactions()->elements()[1]->reply()->elements()[2]),
            "electronics_temperature_serial_number&0");
  // The second request puts a new list in place of the first instead of adding to it, so the codes
  // do not double as the transactions do.
  EXPECT_FALSE(c->response_codes() == first_codes);
  EXPECT_EQ(CodesText(*c), kReadCodes);
}

}  // namespace
}  // namespace m4q::testing
