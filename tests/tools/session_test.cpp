// What a ddhost command works with: the library chosen by the command line,
// and the host prepared with the values of a delivered transmitter and
// those of --set.
#include "tools/cli/session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/registration_store.h"
#include "tests/support/test_environment.h"
#include "tools/io/failure.h"

namespace m4q::testing {
namespace {

using ddhost::Options;
using ddhost::Session;
using ddhost::Setting;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

std::vector<Setting> Settings(std::initializer_list<std::pair<const char*, const char*>> given) {
  std::vector<Setting> out;
  for (const auto& [variable, value] : given) out.push_back({variable, value});
  return out;
}

std::string ValueOf(Session& s, std::string_view variable) {
  const auto found = hart::TryAs<hart::HartVariable>(s.host().Find(variable, hart::HartItemKind::Variable));
  return found ? found->value().describe() : "no variable";
}

// --clsid before --library before the default; --clsid and --library do
// not come together from the command line, but --clsid wins here too.
TEST(SessionTest, TheLibraryIsTheStoresElseTheOneGivenElseTheDefault) {
  TempFolder temp;
  const hart::Guid information{0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x01}};
  const hart::Guid model{0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x02}};
  const std::filesystem::path store = temp / "registrations.txt";
  WriteText(store, "[" + information.ToString() + "]\nClass=KernelInformation\nInprocServer=" M4Q_FAKE_COMPONENT "\n[" +
                       model.ToString() + "]\nClass=DDDataModel\nInprocServer=" M4Q_FAKE_COMPONENT "\n");
  ScopedEnv env(registration::kStoreVariable, store.string());

  Options none;
  const Session by_default(none, M4Q_COMPONENT_LIBRARY);
  EXPECT_EQ(by_default.library().path(), M4Q_COMPONENT_LIBRARY);
  EXPECT_EQ(by_default.component().data_model, class_ids::kDDDataModel);
  EXPECT_EQ(by_default.component().kernel_information, class_ids::kKernelInformation);

  Options given;
  given.library = M4Q_FAKE_COMPONENT;
  EXPECT_EQ(Session(given, M4Q_COMPONENT_LIBRARY).library().path(), M4Q_FAKE_COMPONENT);

  Options by_class;
  by_class.class_id = information;
  by_class.library = M4Q_COMPONENT_LIBRARY;
  const Session from_store(by_class, M4Q_COMPONENT_LIBRARY);
  EXPECT_EQ(from_store.library().path(), M4Q_FAKE_COMPONENT);
  EXPECT_EQ(from_store.component().data_model, model);
  EXPECT_EQ(from_store.component().kernel_information, information);
}

// The values of a delivered transmitter, then each --set in the order
// given: the last one for a variable counts.
TEST(SessionTest, TheHostHoldsTheDeliveredValuesThenThoseGivenInOrder) {
  Options o;
  o.settings = Settings({{"primary_variable_code", "7"},
                         {"tag", "PT100"},
                         {"primary_variable_code", "1"},
                         {"ma_analog_output_1_alarm_select", "255"}});
  Session s(o, M4Q_COMPONENT_LIBRARY);
  EXPECT_EQ(ValueOf(s, "primary_variable_code"), "I4:1");
  EXPECT_EQ(ValueOf(s, "tag"), "BSTR:\"PT100\"");
  EXPECT_EQ(ValueOf(s, "ma_analog_output_1_alarm_select"), "I4:255");
  EXPECT_EQ(ValueOf(s, "secondary_variable_code"), "UI1:1");  // as delivered
  EXPECT_EQ(ValueOf(s, "sensor_1_type"), "UI1:1");
}

// A library whose description registers none of the delivered variables
// (a stand-in) is prepared without them; one that registers some but not
// all fails when the host is prepared, and says which is missing.
TEST(SessionTest, ALibraryWithSomeOfTheDeliveredVariablesIsRefused) {
  Options o;
  o.library = M4Q_FAKE_COMPONENT;
  {
    Session none(o, M4Q_COMPONENT_LIBRARY);
    EXPECT_NO_THROW(none.host());
    EXPECT_EQ(ValueOf(none, "primary_variable_code"), "no variable");
  }
  ScopedEnv env("FAKE_COMPONENT_VARIABLE", "sensor_1_type");
  Session some(o, M4Q_COMPONENT_LIBRARY);
  EXPECT_THAT([&] { some.host(); },
              ThrowsMessage<hart::HostError>(StrEq("setting the values of a delivered transmitter failed: no variable "
                                                   "primary_variable_code is registered (0x80004005)")));
}

// VALUE is read by the type of the variable it sets: a text, packed-text or
// date variable takes it as written, whatever it looks like; a number
// variable reads a number (SetValueTest has what each text reads as).
TEST(SessionTest, AValueIsReadByTheTypeOfItsVariable) {
  struct Case {
    const char* variable;
    const char* value;
    std::string number = {};  // Variant::describe(); empty: the text as written
  };
  const Case cases[] = {
      {"tag", "+T1"},
      {"message", "-HELLO-"},
      {"descriptor", "- NOTE -"},
      {"tag", "INF"},
      {"tag", "NaN"},
      {"tag", "1e400"},
      {"tag", "123"},
      {"date", "-1"},
      {"primary_variable_code", "1", "I4:1"},
      // A floating-point variable holds a single.
      {"high_alarm_value", "-2.5", "R4:-2.5"},
      {"high_alarm_value", "1e-50", "R4:0"},
      // What rounds to the largest single, as it is usually written and a
      // little more (3.4028236e38 is refused, below).
      {"high_alarm_value", "3.4028235e38", "R4:3.4028235e+38"},
      {"ma_analog_output_1_value", "-3.40282356e38", "R4:-3.4028235e+38"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
    Options o;
    o.settings = Settings({{c.variable, c.value}});
    Session s(o, M4Q_COMPONENT_LIBRARY);
    EXPECT_EQ(ValueOf(s, c.variable), c.number.empty() ? hart::Variant::Text(c.value).describe() : c.number);
  }
}

// A value that its variable cannot hold is bad command-line input (a
// UsageError); a name that is no registered variable, bad input told
// without the usage (an InputError, not a UsageError); both once the host
// is asked for, after the library has loaded.
TEST(SessionTest, ASettingTheHostCannotTakeIsToldWhenTheHostIsPrepared) {
  struct Case {
    std::vector<Setting> settings;
    std::string says;
    bool usage;
  };
  const Case cases[] = {
      {Settings({{"ma_analog_output_1_alarm_select", "256"}}),
       "--set: ma_analog_output_1_alarm_select cannot hold 256: it holds a whole number from 0 to 255", true},
      {Settings({{"primary_variable_code", "-1"}}),
       "--set: primary_variable_code cannot hold -1: it holds a whole number from 0 to 255", true},
      // A number variable given a text.
      {Settings({{"sensor_1_type", "PT100"}}),
       "--set: sensor_1_type cannot hold \"PT100\": it holds a whole number from 0 to 255", true},
      {Settings({{"sensor_1_type", "+T1"}}),
       "--set: sensor_1_type cannot hold \"+T1\": it holds a whole number from 0 to 255", true},
      // A number as the terminal and a script write one has no sign +: a text.
      {Settings({{"high_alarm_value", "+1"}}),
       "--set: high_alarm_value cannot hold \"+1\": it holds a finite number from -3.4028235e+38 to 3.4028235e+38",
       true},
      {Settings({{"high_alarm_value", "INF"}}), "--set: high_alarm_value cannot hold INF, which is no finite number",
       true},
      {Settings({{"high_alarm_value", "3.4028236e38"}}),
       "--set: high_alarm_value cannot hold 3.4028236e+38: it holds a finite number from -3.4028235e+38 to "
       "3.4028235e+38",
       true},
      {Settings({{"ma_analog_output_1_value", "-3.4028236e38"}}),
       "--set: ma_analog_output_1_value cannot hold -3.4028236e+38: it holds a finite number from -3.4028235e+38 to "
       "3.4028235e+38",
       true},
      {Settings({{"no_such_variable", "1"}}), "--set: no variable no_such_variable is registered", false},
      {Settings({{"root_menu", "1"}}), "--set: no variable root_menu is registered", false},
      // A name that no variable has reads no number: what it lacks is a variable.
      {Settings({{"no_such_variable", "+-5"}}), "--set: no variable no_such_variable is registered", false},
      // Told at the first that fails.
      {Settings({{"tag", "1"}, {"no_such_variable", "1"}, {"sensor_1_type", "PT100"}}),
       "--set: no variable no_such_variable is registered", false},
      {Settings({{"tag", "+-5"}, {"sensor_1_type", "+-5"}, {"no_such_variable", "1"}}),
       "--set: sensor_1_type cannot hold \"+-5\": it holds a whole number from 0 to 255", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    Options o;
    o.settings = c.settings;
    Session s(o, M4Q_COMPONENT_LIBRARY);
    try {
      s.host();
      ADD_FAILURE() << "taken";
    } catch (const ddhost::UsageError& e) {
      EXPECT_TRUE(c.usage);
      EXPECT_EQ(e.what(), c.says);
    } catch (const ddhost::InputError& e) {
      EXPECT_FALSE(c.usage);
      EXPECT_EQ(e.what(), c.says);
    }
  }
}

}  // namespace
}  // namespace m4q::testing
