// ddhost end to end: the built tool on the built component library.
#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>

#include "host/excerpt.h"
#include "server/class_ids.h"
#include "server/dd_data_model.h"
#include "server/item_lists.h"
#include "server/kernel_information.h"
#include "server/registration_store.h"
#include "tests/support/sanitizer_build.h"
#include "tests/tools/ddhost_process.h"

namespace m4q::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

class DdhostTest : public DdhostFixture {
 protected:
  // Runs ddhost, expects success and gives its output as JSON.
  Json RunJson(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    const Outcome o = Run(args, env);
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(o.err, "");
    try {
      return Json::parse(o.out);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "no JSON: " << e.what() << "\n" << o.out;
      return nullptr;
    }
  }
};

// Every item of the description, in the order the host registers the kinds.
std::vector<std::pair<std::string, std::string>> RegisteredItems() {
  std::vector<std::pair<std::string, std::string>> items;
  auto add = [&](const auto& table, const char* kind) {
    for (const auto& entry : table) items.emplace_back(entry.name, kind);
  };
  add(kVariables, "Variable");
  add(kCommands, "Command");
  add(kMenus, "Menu");
  add(kMethods, "Method");
  add(kUnitRelations, "UnitRelation");
  add(kArrays, "Array");
  add(kCollections, "Collection");
  return items;
}

std::vector<std::pair<std::string, std::string>> NamesAndKinds(const Json& items) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const Json& item : items) out.emplace_back(item.at("Name"), item.at("Kind"));
  return out;
}

TEST_F(DdhostTest, InfoGivesTheIdentityVersionBlockAndMenus) {
  const Json info = RunJson({"info"});
  ASSERT_TRUE(info.is_object());
  EXPECT_EQ(info.at("ManufacturerName"), "PARLOW");
  EXPECT_EQ(info.at("DeviceName"), "M4Q V01.01");
  EXPECT_EQ(info.at("DeviceDescription"), "Temperature()");
  EXPECT_EQ(info.at("ExternalHelpFile"), "");
  EXPECT_EQ(info.at("ServerName"), "KVXWQZH997A0101.dll");
  EXPECT_EQ(info.at("ServerPath"), fs::path(M4Q_COMPONENT_LIBRARY).parent_path().string());
  EXPECT_EQ(info.at("GetLocalVersion"), " 1.4.181.1");
  EXPECT_EQ(info.at("ManufacturerIcon").at("Images").size(), 1u);
  EXPECT_EQ(info.at("DeviceIcon").at("Images").size(), 2u);
  EXPECT_EQ(info.at("DeviceIcon").at("BitDepth"), 4);
  EXPECT_EQ(info.at("StdMenuEntry").at("3"), "root_menu");
  EXPECT_EQ(info.at("StdMenuEntry").at("6"), "__KVX__status_display");
  EXPECT_EQ(info.at("StdMenuEntry").at("12"), "");
  const Json& version = info.at("VersionBlock");
  EXPECT_EQ(version.at("FileVersion"), "1.4.181.1");
  EXPECT_EQ(version.at("ProductVersion"), "1.4.0.181");
  const Json& strings = version.at("StringFileInfo").at("040904B0");
  EXPECT_EQ(strings.at("FileVersion"), "1.04.0181");
  EXPECT_EQ(strings.at("ProductVersion"), "1.4.181.1");
  EXPECT_EQ(strings.at("ProductName"), "M4Q V01.01");
  EXPECT_EQ(strings.at("InternalName"), "KVXWQZH997A0101");
  EXPECT_EQ(strings.at("OriginalFilename"), "KVXWQZH997A0101.dll");
  EXPECT_EQ(strings.at("OLESelfRegister"), "");
  EXPECT_EQ(version.at("VarFileInfo").at("Translation"), "0x0409 0x04B0");
  EXPECT_EQ(info.at("StringTable").at("1000"), "WQZHART");
}

TEST_F(DdhostTest, ItemsListsTheRegisteredItemsInOrder) {
  const Json items = RunJson({"items"});
  ASSERT_EQ(items.size(), kItemCount);
  EXPECT_EQ(NamesAndKinds(items), RegisteredItems());
}

TEST_F(DdhostTest, DumpDescribesEveryItemWithTheValuesAsDelivered) {
  const Json dump = RunJson({"--library", M4Q_COMPONENT_LIBRARY, "dump"});
  ASSERT_EQ(dump.size(), kItemCount);
  EXPECT_EQ(NamesAndKinds(dump), RegisteredItems());
  std::map<std::string, Json> values;
  for (const Json& item : dump) {
    ASSERT_TRUE(item.contains("Messages")) << item.dump();
    EXPECT_FALSE(item.contains("Error")) << item.dump();
    if (item.contains("Value")) values[item.at("Name")] = item.at("Value");
  }
  const std::map<std::string, Json> delivered{
      {"primary_variable_code", 2},         {"secondary_variable_code", 1},
      {"tertiary_variable_code", 250},      {"fourth_variable_code", 250},
      {"transmitter_variable_code", 2},     {"transmitter_variable_code_1", 2},
      {"transmitter_variable_code_2", 1},   {"transmitter_variable_code_3", 250},
      {"transmitter_variable_code_4", 250}, {"sensor_1_type", 1},
  };
  EXPECT_EQ(values, delivered);
}

TEST_F(DdhostTest, DumpHoldsTheWholeCommandSet) {
  const Json dump = RunJson({"--library", M4Q_COMPONENT_LIBRARY, "dump"});
  std::map<std::string, int> operations;
  std::size_t commands = 0, transactions = 0, references = 0, constants = 0, codes = 0;
  for (const Json& item : dump) {
    if (item.at("Kind") != "Command") continue;
    ++commands;
    ++operations[item.at("Operation")];
    EXPECT_EQ(item.at("Messages"), Json::array()) << item.at("Name");
    for (const Json& t : item.at("Transactions")) {
      ++transactions;
      for (const char* list : {"Request", "Reply"}) {
        for (const Json& field : t.at(list)) (field.at("DataKind") == "Constant" ? constants : references) += 1;
      }
    }
    codes += item.at("ResponseCodes").size();
  }
  EXPECT_EQ(commands, std::size(kCommands));
  EXPECT_EQ(operations, (std::map<std::string, int>{{"Command", 7}, {"Read", 19}, {"Write", 15}}));
  EXPECT_EQ(transactions, 46u);
  EXPECT_EQ(references, 254u);
  EXPECT_EQ(constants, 42u);
  EXPECT_EQ(codes, 193u);
}

TEST_F(DdhostTest, SetGivesCurrentValuesBeforeTheRequests) {
  struct Case {
    std::string value;
    Json shown;
  };
  // A floating-point variable reads a number, a text variable takes the
  // text as written (what each reads as is SessionTest's and SetValueTest's;
  // here, that the host holds it).
  const Case cases[] = {{"128", 128}, {"-3", -3}, {"2.5", 2.5}, {"3000000000", 3000000000.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const Json shown = RunJson({"--set", "high_alarm_value=" + c.value, "--set", "tag=" + c.value, "--set=message=A=B",
                                "show", "high_alarm_value", "tag", "message", "primary_variable_code"});
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown.at(0).at("Name"), "high_alarm_value");
    EXPECT_EQ(shown.at(0).at("Value"), c.shown);
    EXPECT_EQ(shown.at(1).at("Value"), c.value);
    EXPECT_EQ(shown.at(2).at("Value"), "A=B");
    EXPECT_EQ(shown.at(3).at("Value"), 2);  // as delivered
  }
  // The largest values that a one-byte and a floating-point variable hold,
  // the largest single as it is usually written and a little more (one
  // more is refused, below).
  const Json largest =
      RunJson({"show", "ma_analog_output_1_alarm_select", "ma_analog_output_1_value", "high_alarm_value", "tag",
               "--set", "ma_analog_output_1_alarm_select=255", "--set", "ma_analog_output_1_value=3.4028235e38",
               "--set", "high_alarm_value=-3.40282356e38", "--set", "tag="});
  ASSERT_EQ(largest.size(), 4u);
  EXPECT_EQ(largest.at(0).at("Value"), 255);
  EXPECT_EQ(largest.at(1).at("Value"), 3.4028235e38);
  EXPECT_EQ(largest.at(2).at("Value"), -3.4028235e38);  // held as the single it rounds to
  EXPECT_EQ(largest.at(3).at("Value"), "");
}

TEST_F(DdhostTest, ConfigurationDependentItemsFollowTheValuesGiven) {
  const auto targets = [](const Json& array) {
    std::vector<std::string> out;
    for (const Json& e : array.at("Elements")) {
      out.push_back(e.contains("Reference") ? e.at("Reference").at("Name").get<std::string>() : "no reference");
    }
    return out;
  };
  const auto units = [](const Json& variable) {
    std::vector<std::pair<int, std::string>> out;
    for (const Json& e : variable.at("VarType").at("EnumValues")) out.emplace_back(e.at("Value"), e.at("Description"));
    return out;
  };

  // As delivered: a PT100 sensor, PV sensor 1, SV the terminal, TV and 4V not used.
  std::map<std::string, Json> dump;
  for (const Json& item : RunJson({"dump"})) dump[item.at("Name")] = item;
  EXPECT_EQ(units(dump.at("sensor1_digital_units")),
            (std::vector<std::pair<int, std::string>>{{32, "degC|fr|°C|de|°C|kt|.b.degC.e."}}));
  EXPECT_EQ(targets(dump.at("dynamic_variables")),
            (std::vector<std::string>{"sensor1_measurement", "ambient_temperature", "not_used_measurement",
                                      "not_used_measurement"}));
  EXPECT_EQ(dump.at("dynamic_variables").at("Messages"), Json::array());

  const Json millivolts = RunJson({"show", "sensor1_digital_units", "--set", "sensor_1_type=128"});
  ASSERT_EQ(millivolts.size(), 1u);
  EXPECT_EQ(units(millivolts.at(0)), (std::vector<std::pair<int, std::string>>{{36, "mV|kt|.b.mV.e."}}));

  const Json unmapped = RunJson({"show", "dynamic_variables", "--set", "primary_variable_code=7"});
  ASSERT_EQ(unmapped.size(), 1u);
  EXPECT_EQ(targets(unmapped.at(0)), (std::vector<std::string>{"no reference", "ambient_temperature",
                                                               "not_used_measurement", "not_used_measurement"}));
  EXPECT_EQ(unmapped.at(0).at("Messages"),
            Json::array({R"(..\\..\\Divisions\\stallard_measurement\\temperature\\hart\\M4Q\\0101\\src\\M4Q_51x)"
                         ":1759, 37: reference evaluates to Nothing"}));
}

TEST_F(DdhostTest, ShowGivesTheUniversalVariablesWithTheVariantKindsOfWhatTheyHandOver) {
  const Json shown = RunJson({"show", "final_assembly_number", "primary_variable_code", "device_flags"});
  ASSERT_EQ(shown.size(), 3u);
  const Json& number = shown.at(0).at("VarType");
  EXPECT_EQ(number.at("ScalingFactor"), Json::parse(R"({"Kind": "I2", "Value": 1})"));
  EXPECT_EQ(number.at("MaxValues"), Json::parse(R"([{"Index": 0, "Value": {"Kind": "I4", "Value": 16777215}}])"));
  EXPECT_FALSE(number.contains("MinValues"));
  EXPECT_EQ(number.at("EditFormat"), "8u");
  EXPECT_EQ(shown.at(1).at("VarType").at("IndexList"),
            Json::parse(R"([{"Kind": "I2", "Value": 2}, {"Kind": "I2", "Value": 250}, {"Kind": "I2", "Value": 1}])"));
  for (const Json& bit : shown.at(2).at("VarType").at("BitEnumValues")) {
    EXPECT_EQ(bit.at("Help"), "");
    EXPECT_TRUE(bit.at("Action").is_null() && bit.at("Class").is_null() && bit.at("StatusClasses").is_null())
        << bit.dump();
  }
}

TEST_F(DdhostTest, ShowGivesEachRequestsMessagesInOrder) {
  const Json shown = RunJson({"--library", M4Q_FAKE_COMPONENT, "show", "reporting_variable"});
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown.at(0).at("Label"), "Reporting");
  EXPECT_EQ(shown.at(0).at("Messages"), Json::array({"first message", "second message"}));
}

TEST_F(DdhostTest, ShowResolvesCommandFieldsAndReportsThoseThatDoNot) {
  // The primary variable not used: its collection has no analog value and no
  // percent of range.
  const Json shown =
      RunJson({"--set", "primary_variable_code=250", "show", "read_pv_current_and_percent_range", "read_pv"});
  ASSERT_EQ(shown.size(), 2u);
  const Json& reply = shown.at(0).at("Transactions").at(0).at("Reply");
  ASSERT_EQ(reply.size(), 4u);
  EXPECT_EQ(reply.at(1).at("Reference").at("Name"), "device_status");
  EXPECT_EQ(reply.at(2), Json::parse(R"({"DataKind": "Reference", "Reference": null, "Mask": 0})"));
  EXPECT_EQ(reply.at(3), Json::parse(R"({"DataKind": "Reference", "Reference": null, "Mask": 0})"));
  EXPECT_EQ(shown.at(0).at("Messages"),
            Json::array({"00\\\\02\\\\0501\\\\UNIV5: 694,131: reference evaluates to Nothing",
                         "00\\\\02\\\\0501\\\\UNIV5: 694, 94: reference evaluates to Nothing"}));
  EXPECT_EQ(shown.at(1).at("Transactions").at(0).at("Reply").at(3).at("Reference").at("Name"),
            "not_used_measurement_digital_value");
  EXPECT_EQ(shown.at(1).at("Messages"), Json::array());
}

TEST_F(DdhostTest, DumpGoesOnPastAFailingRequestAndFailsAtTheEnd) {
  const Outcome o = Run({"--library", M4Q_FAKE_COMPONENT, "dump"});
  EXPECT_EQ(o.exit_code, 1);
  EXPECT_NE(o.err.find("the request for broken_variable failed: call on an empty HartArray reference (0x80004003)"),
            std::string::npos)
      << o.err;
  const Json dump = Json::parse(o.out);
  ASSERT_EQ(dump.size(), 2u);
  EXPECT_EQ(dump.at(0).at("Messages").size(), 2u);
  EXPECT_EQ(dump.at(1).at("Error").at("Code"), "0x80004003");
}

TEST_F(DdhostTest, LoadsByClassIdentityThroughTheRegistrationStore) {
  const fs::path store = temp_ / "registrations.txt";
  const std::string env = std::string(registration::kStoreVariable) + "=" + store.string();
  const Json registered = RunJson({"register"}, {env});
  EXPECT_EQ(registered.at("Registered"), M4Q_COMPONENT_LIBRARY);
  EXPECT_EQ(registered.at("Store"), store.string());

  const Json items = RunJson({"--clsid", DDDataModel::kClassId.ToString(), "items"}, {env});
  EXPECT_EQ(items.size(), kItemCount);
  const Json info = RunJson({"--clsid", KernelInformation::kClassId.ToString(), "info"}, {env});
  EXPECT_EQ(info.at("Library"), M4Q_COMPONENT_LIBRARY);

  RunJson({"unregister"}, {env});
  const Outcome gone = Run({"--clsid", DDDataModel::kClassId.ToString(), "items"}, {env});
  EXPECT_EQ(gone.exit_code, 2);
  EXPECT_NE(gone.err.find("is not registered"), std::string::npos) << gone.err;
}

// register and unregister name the store as given ("Store") and the file
// they wrote ("StoreFile"), its path with no link left on it: the store
// itself, or where a link on its path leads; null where there is no store
// file.
TEST_F(DdhostTest, RegisterAndUnregisterNameTheFileTheyWrote) {
  const fs::path real = temp_ / "real" / "registrations.txt";
  fs::create_directories(real.parent_path());
  fs::create_symlink(real, temp_ / "store-link.txt");
  fs::create_symlink(real.parent_path(), temp_ / "folder-link");
  struct Case {
    const char* what;
    fs::path store;
  };
  const Case cases[] = {
      {"the store itself", real},
      {"a link to the store", temp_ / "store-link.txt"},
      {"a link to its folder", temp_ / "folder-link" / "registrations.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string env = std::string(registration::kStoreVariable) + "=" + c.store.string();
    for (const char* command : {"register", "unregister"}) {
      const Json written = RunJson({command}, {env});
      EXPECT_EQ(written.at("Store"), c.store.string());
      EXPECT_EQ(written.at("StoreFile"), real.string());
    }
    fs::remove(real);
    EXPECT_EQ(RunJson({"unregister"}, {env}).at("StoreFile"), nullptr);
  }
}

TEST_F(DdhostTest, RegisteringIntoAMalformedStoreSaysWhy) {
  const fs::path store = temp_ / "registrations.txt";
  WriteText(store, "[{broken\n");
  const Outcome o = Run({"register"}, {std::string(registration::kStoreVariable) + "=" + store.string()});
  EXPECT_EQ(o.exit_code, 1);
  EXPECT_NE(o.err.find("DllRegisterServer failed (0x8007000D): malformed registration store"), std::string::npos)
      << o.err;
  EXPECT_EQ(ReadText(store), "[{broken\n");
}

// A register that the store refuses for its size says so, not that the
// store can be written; the store stays as it was.
TEST_F(DdhostTest, RegisteringPastTheStoresSizeSaysWhy) {
  const fs::path store = temp_ / "registrations.txt";
  const std::string text = std::string((std::size_t{4} << 20) - 40, '#') + "\n";
  WriteText(store, text);
  const Outcome o = Run({"register"}, {std::string(registration::kStoreVariable) + "=" + store.string()});
  EXPECT_EQ(o.exit_code, 1);
  EXPECT_NE(o.err.find("DllRegisterServer failed (0x800700DF): the change would take the registration store"),
            std::string::npos)
      << o.err;
  EXPECT_EQ(o.err.find("can be written"), std::string::npos) << o.err;
  EXPECT_TRUE(ReadText(store) == text);  // not printed: 4 MiB
}

TEST_F(DdhostTest, BadInputGivesAMessageAndAFailingExit) {
  WriteText(temp_ / "garbage.so", "no library at all");
  // A copy cut short inside its loadable segments, a FIFO without a writer,
  // a folder: what the system loader would fault on, wait for or refuse.
  WriteText(temp_ / "cut.so", ReadText(M4Q_COMPONENT_LIBRARY).substr(0, 3000));
  ASSERT_EQ(::mkfifo((temp_ / "fifo.so").c_str(), 0600), 0);
  fs::create_directories(temp_ / "folder.so");
  const std::string cut = (temp_ / "cut.so").string();
  const std::string store = std::string(registration::kStoreVariable) + "=" + (temp_ / "empty.txt").string();
  struct Case {
    std::vector<std::string> args;
    std::string says;
    int exit_code;
    int within_ms = 0;  // where given, ddhost ends by then
  };
  const Case cases[] = {
      {{"--set", "sensor_1_type", "items"}, "--set takes VARIABLE=VALUE, not \"sensor_1_type\"", 2},
      {{"--set", "sensor_1_type=+-5", "items"},
       "--set: sensor_1_type cannot hold \"+-5\": it holds a whole number from 0 to 255",
       2},
      // A value that the variable cannot hold, as the host's edit refuses it
      // (SessionTest has the others).
      {{"--set", "primary_variable_code=-1", "info"},
       "--set: primary_variable_code cannot hold -1: it holds a whole number from 0 to 255",
       2},
      // What the user gave is told printably: no terminal escape passes.
      {{"--set", "tag=x", "show", "\x1b]0;title\x07\xc2\x9b\xff"},
       "no item \"\\x1B]0;title\\x07\\xC2\\x9B\\xFF\" is registered",
       2},
      {{"--library", cut, "info"},
       "cannot load the component library " + cut + ": a loadable segment lies beyond the end of the file",
       1},
      // Opened without waiting for a writer, at once.
      {{"--library", (temp_ / "fifo.so").string(), "items"}, "fifo.so: no regular file", 1, 10'000},
      {{"--library", (temp_ / "folder.so").string(), "items"}, "folder.so: no regular file", 1},
      {{"--library", (temp_ / "garbage.so").string(), "info"}, "garbage.so: no ELF file", 1},
      {{"--library", (temp_ / "line\nbreak.so").string(), "info"}, "line\\nbreak.so: No such file or directory", 1},
      {{"--library", (temp_ / "missing.so").string(), "info"}, "cannot load the component library", 1},
      {{"--library", (temp_ / "garbage.so").string(), "items"}, "cannot load the component library", 1},
      {{"--library", M4Q_HOST_LIBRARY, "items"}, "lacks the export DllGetClassObject", 1},
      {{"--library", M4Q_FAKE_COMPONENT, "info"}, "cannot get the class factory of class", 1},
      {{"--library", M4Q_FAKE_COMPONENT, "show", "broken_variable"},
       "the request for broken_variable failed: call on an empty HartArray reference (0x80004003)",
       1},
      {{"--clsid", "{not-a-class}", "items"}, "--clsid takes a class identity", 2},
      {{"--verbose", "items"}, "unknown option --verbose", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::vector<std::string> env{store};
    // ddhost loads a sealed copy of the file that it checked, so the host
    // library named here is mapped a second time, beside the copy that
    // ddhost links: clang's AddressSanitizer takes the second copy's globals
    // for a definition that breaks the one-definition rule.
    if (kAddressSanitizer && c.args[1] == M4Q_HOST_LIBRARY) {
      const char* options = std::getenv("ASAN_OPTIONS");
      env.push_back(std::string("ASAN_OPTIONS=") + (options != nullptr ? options : "") + ":detect_odr_violation=0");
    }
    const Outcome o = Run(c.args, env, {}, c.within_ms);
    EXPECT_EQ(o.exit_code, c.exit_code);
    EXPECT_TRUE(o.err.starts_with("ddhost: ")) << o.err;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << "one line: " << o.err;
  }
}

// One rule for every command: a name that the user gave and the component
// does not register (an item to show, a method to run, a variable to set, a
// class to load) is bad input, told in one line with exit code 2, before
// anything is printed or changed. The same commands with registered names
// succeed.
TEST_F(DdhostTest, ANameTheComponentDoesNotRegisterIsBadInput) {
  const fs::path store = temp_ / "registrations.txt";
  const std::string env = std::string(registration::kStoreVariable) + "=" + store.string();
  const std::string confirm = Write("confirm.json", R"({"answers": [null]})");
  const std::string clsid = DDDataModel::kClassId.ToString();
  struct Case {
    std::vector<std::string> args;
    std::string says;  // "": taken
  };
  const Case cases[] = {
      {{"show", "tag", "sensor_1_type"}, ""},
      {{"show", "no_such_item"}, "no item no_such_item is registered"},
      {{"show", "sensor_1_type", "Sensor_1_type"}, "no item Sensor_1_type is registered"},
      {{"run", "warning_message", "--script", confirm}, ""},
      {{"run", "no_such_method", "--script", confirm}, "no method no_such_method is registered"},
      {{"run", "tag", "--script", confirm}, "no method tag is registered"},  // an item, but no method
      {{"--set", "tag=x", "items"}, ""},
      {{"--set", "no_such_variable=1", "items"}, "--set: no variable no_such_variable is registered"},
      {{"--set", "no_such_variable=1", "info"}, "--set: no variable no_such_variable is registered"},
      {{"--set", "no_such_variable=1", "register"}, "--set: no variable no_such_variable is registered"},
      {{"--set", "no_such_variable=1", "unregister"}, "--set: no variable no_such_variable is registered"},
      {{"--set", "root_menu=1", "run", "warning_message", "--script", confirm},
       "--set: no variable root_menu is registered"},  // an item, but no variable
      {{"--clsid", clsid, "items"}, "class " + clsid + " is not registered in " + store.string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const Outcome o = Run(c.args, {env});
    if (c.says.empty()) {
      EXPECT_EQ(o.exit_code, 0) << o.err;
      EXPECT_EQ(o.err, "");
      continue;
    }
    EXPECT_EQ(o.exit_code, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "ddhost: " + c.says + "\n");
  }
  EXPECT_FALSE(fs::exists(store));  // the register refused registered nothing
}

// A variable that the description cannot compute holds no value from
// outside, by one rule wherever the value enters: the command line, the
// script's values, a reply's values. Refused before anything runs, with a
// line that names the variable and the description's reason, exit code 2.
TEST_F(DdhostTest, AVariableTheDescriptionCannotComputeIsRefusedWhereverItsValueEnters) {
  const std::string why =
      "broken_variable cannot be computed by the description: "
      "call on an empty HartArray reference";
  const std::vector<std::string> run = {"--library", M4Q_FAKE_COMPONENT, "run", "fake_method", "--script"};
  const auto with_script = [&](const char* name, const std::string& text) {
    std::vector<std::string> args = run;
    args.push_back(Write(name, text));
    return args;
  };
  struct Case {
    const char* where;
    std::vector<std::string> args;
    std::string line;
  };
  const std::string usage = " (ddhost --help tells the usage)";
  const Case cases[] = {
      {"--set", {"--library", M4Q_FAKE_COMPONENT, "--set", "broken_variable=1", "items"}, "--set: " + why + usage},
      {"--set, a text",
       {"--library", M4Q_FAKE_COMPONENT, "--set", "broken_variable=x", "items"},
       "--set: " + why + usage},
      {"the script's values", with_script("values.json", R"({"values": {"broken_variable": 1}})"),
       "in the script's values, " + why},
      {"a reply's values", with_script("reply.json", R"({"replies": {"3": [{"Values": {"broken_variable": "x"}}]}})"),
       "in the script's reply to command 3, " + why},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    const Outcome o = Run(c.args, {"FAKE_COMPONENT_METHOD=fake_method"});
    EXPECT_EQ(o.exit_code, 2);
    EXPECT_EQ(o.err, "ddhost: " + c.line + "\n");
    EXPECT_EQ(o.out, "");
  }
  // The variable beside it, which the description computes, takes a value.
  EXPECT_EQ(
      Run(with_script("fine.json", R"({"values": {"reporting_variable": 1}})"), {"FAKE_COMPONENT_METHOD=fake_method"})
          .exit_code,
      0);
}

// A refusal that quotes a name or a value from the script or the command
// line quotes it short, whole and printable: a NUL in a name does not cut
// the line, a 100 KB name does not make a 100 KB line, and no escape
// sequence reaches the terminal.
TEST_F(DdhostTest, ARefusalQuotesWhatItWasGivenShortWholeAndPrintable) {
  const std::string big(100000, 'n');
  int scripts = 0;
  const auto script = [&](const std::string& text) {
    return std::vector<std::string>{"run", "loop_test", "--script", Write(std::to_string(++scripts) + ".json", text)};
  };
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string says;  // what the line holds after what it quotes
    int exit_code;
  };
  const Case cases[] = {
      {"a NUL in a name of the script's values", script(R"({"values": {"no\u0000such": 1}})"),
       "values names \"no\\x00such\", which is no variable of the device", 2},
      {"a 100 KB name in a reply's values", script(R"({"replies": {"15": [{"Values": {")" + big + R"(": 1}}]}})"),
       "sets \"nnn", 2},
      {"an escape sequence in a text for a number variable",
       script(R"({"values": {"write_protect": "\u001b]0;title\u0007"}})"),
       "write_protect cannot hold \"\\x1B]0;title\\x07\": it holds a whole number from 0 to 255", 2},
      {"a NUL in a key of the script", script(R"({"values": {}, "no\u0000such": 1})"),
       "unknown key \"no\\x00such\" (known: answers, replies, values)", 2},
      {"a 100 KB key of a reply", script(R"({"replies": {"15": [{")" + big + R"(": 1}]}})"), "has an unknown key \"nnn",
       2},
      {"a 100 KB method", {"run", big}, "no method \"nnn", 2},
      {"a method with an escape sequence", {"run", "\x1b[2J"}, "no method \"\\x1B[2J\" is registered", 2},
      {"a 100 KB item", {"show", big}, "no item \"nnn", 2},
      {"a 100 KB variable to set", {"--set", big + "=1", "items"}, "--set: no variable \"nnn", 2},
      {"a 100 KB text for a number variable", {"--set", "write_protect=" + big, "items"}, "\"nnn", 2},
      {"a 100 KB signed value", {"--set", "write_protect=-" + big, "items"}, "\"-nnn", 2},
      {"a 100 KB setting without =", {"--set", big, "items"}, "--set takes VARIABLE=VALUE, not \"nnn", 2},
      {"a 100 KB command", {big}, "unknown command \"nnn", 2},
      {"a 100 KB option", {"--" + big, "items"}, "unknown option \"--nnn", 2},
      {"a 100 KB language", {"run", "self_test", "--language", big}, "not \"nnn", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.exit_code, c.exit_code);
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err.substr(0, 300);
    EXPECT_LT(o.err.size(), 300u) << o.err.substr(0, 300);
    ASSERT_TRUE(o.err.starts_with("ddhost: ") && o.err.ends_with("\n")) << o.err.substr(0, 300);
    for (const char ch : o.err.substr(0, o.err.size() - 1)) {
      ASSERT_TRUE(ch >= 0x20 && ch < 0x7F) << static_cast<int>(ch) << " in " << o.err.substr(0, 300);
    }
  }
}

// A value of the script that is no text is quoted as its JSON, each
// character outside printable ASCII as a \u escape, and cut short: an escape
// is shown whole or not at all, wherever the cut falls around it.
TEST_F(DdhostTest, AQuotedValueIsCutBeforeOrAfterAnEscapeNeverInsideIt) {
  const std::string opening = R"({"x":")", escape = R"(\u0001)", closing = R"(b"})";
  const std::string refused = "ddhost: the script's answers[0] is null, a number, a text or \"abort\", not ";
  // From a value that is quoted whole to one whose cut falls after the escape.
  const std::size_t first = hart::kExcerptSize - opening.size() - escape.size() - closing.size();
  for (std::size_t pad = first; pad <= first + escape.size() + closing.size() + 2; ++pad) {
    SCOPED_TRACE("the escape from " + std::to_string(opening.size() + pad));
    const std::string value = opening + std::string(pad, 'a') + escape + closing;
    const Outcome o = Run({"run", "loop_test", "--script", Write("cut.json", R"({"answers": [)" + value + "]}")});
    EXPECT_EQ(o.exit_code, 2);
    ASSERT_TRUE(o.err.starts_with(refused) && o.err.ends_with("\n")) << o.err;
    std::string shown = o.err.substr(refused.size(), o.err.size() - refused.size() - 1);
    if (!shown.ends_with("...")) {
      EXPECT_EQ(shown, value);
      continue;
    }
    shown.resize(shown.size() - 3);
    ASSERT_TRUE(value.starts_with(shown)) << shown;
    const std::size_t escape_at = opening.size() + pad;
    EXPECT_FALSE(shown.size() > escape_at && shown.size() < escape_at + escape.size()) << shown;
    // Cut no earlier than the escape needs.
    EXPECT_GT(shown.size() + escape.size(), hart::kExcerptSize) << shown;
    EXPECT_LE(shown.size(), hart::kExcerptSize) << shown;
  }
}

// The usage, made from the tables of commands and options, reviewed as it
// reads, for --help or -h given alone.
TEST_F(DdhostTest, HelpTellsTheUsage) {
  constexpr std::string_view kUsage =
      "ddhost - load the M4Q V01.01 device description as a host does, show it as JSON, run its methods\n"
      "usage: ddhost [--library PATH | --clsid GUID] [--set VARIABLE=VALUE]... COMMAND\n"
      "       ddhost [--library PATH | --clsid GUID] [--set VARIABLE=VALUE]... run METHOD [--script FILE] [--language "
      "LANG]\n"
      "       ddhost --help | -h\n"
      "commands:\n"
      "  info          the identity answers, the icons, the version block, the standard menu entries\n"
      "  items         the registered items in order, with their kinds\n"
      "  show NAME...  the named items' attributes after one request each\n"
      "  dump          every registered item with its attributes, in registration order\n"
      "  register      record the library's classes in the registration store\n"
      "  unregister    remove them from the registration store\n"
      "  run METHOD    run the method with a scripted method context; prints the transcript\n"
      "options:\n"
      "  --library PATH        the component library to load (default: KVXWQZH997A0101.so beside\n"
      "                        ddhost, else the one built with ddhost)\n"
      "  --clsid GUID          load the library that the registration store names for this class\n"
      "  --set VARIABLE=VALUE  the variable's value before the requests (repeatable); a number\n"
      "                        variable reads VALUE as a JSON number, any other takes it as written\n"
      "  --script FILE         run: the JSON script of answers, replies and values (without it, at a\n"
      "                        terminal, each prompt is asked on stderr and answered on stdin)\n"
      "  --language LANG       run: the language of the texts shown, en (default), fr, de or kt\n"
      "exit status:\n"
      "  0      the command did what it was asked; for run, the body returned and left the output free\n"
      "  1      a failure: a request failed, the library could not load, an output could not be\n"
      "         written, memory ran out, or a run ended with an error or with the output possibly fixed\n"
      "  2      the command line, a script or value that cannot be used, or a name that is not\n"
      "         registered; or a script's answer that did not fit its prompt\n"
      "  128+N  a run aborted by signal N, signal N while the library was tried, or a fault\n"
      "         (signal N) that ended ddhost\n"
      "environment:\n"
      "  M4Q_REGISTRATION_STORE  the registration store's file (default, also where it is set but\n"
      "                          empty: m4q/registrations.txt in the user's configuration folder)\n"
      "  XDG_CONFIG_HOME         the user's configuration folder, where it is an absolute path\n"
      "                          (default: ~/.config)\n"
      "  HOME                    the user's home folder (~ above), which must be an absolute path where\n"
      "                          the registration store is found through it\n"
      "  TMPDIR                  the folder of a run's temporary file (default: /tmp); where none can\n"
      "                          be made there, the run's messages wait in memory\n";
  for (const std::string flag : {"--help", "-h"}) {
    SCOPED_TRACE(flag);
    const Outcome o = Run({flag});
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(o.out, kUsage);
    EXPECT_EQ(o.err, "");
  }
  // As the synopsis has it, the flag stands alone.
  const std::vector<std::string> refused[] = {
      {"--help", "info"}, {"list", "--help"}, {"show", "--help"}, {"run", "-h"}};
  for (const auto& args : refused) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const Outcome o = Run(args);
    EXPECT_EQ(o.exit_code, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "ddhost: give " + std::string(args[0] == "run" ? "-h" : "--help") +
                         " alone (ddhost --help tells the usage)\n");
  }
}

// The usage's layout, whatever its words: in each table (the lines after
// "commands:", "options:", "exit status:" and "environment:"), the text of
// every row, and of each line that goes on with it, starts in one column, at
// least two spaces after the left column; and no line but the synopsis's is
// wider than the first, which says what ddhost is.
TEST_F(DdhostTest, TheUsageKeepsItsColumnsAndItsWidth) {
  const Outcome o = Run({"--help"});
  ASSERT_EQ(o.exit_code, 0);
  std::istringstream lines(o.out);
  std::string first;
  ASSERT_TRUE(std::getline(lines, first));
  int tables = 0;
  std::optional<std::size_t> column;  // the text's, in the table read; none before the first table
  for (std::string line; std::getline(lines, line);) {
    SCOPED_TRACE(line);
    if (!line.starts_with(' ')) {
      tables += line.ends_with(':') && line != "usage:" ? 1 : 0;
      column = tables > 0 ? std::optional<std::size_t>(0) : std::nullopt;
      continue;
    }
    if (!column) continue;  // the synopsis
    EXPECT_LE(line.size(), first.size());
    // A row: two spaces, its left column, two spaces or more, its text; a
    // line that goes on with it: spaces, then the text.
    const bool row = line.starts_with("  ") && line[2] != ' ';
    const std::size_t gap = row ? line.find("  ", 2) : 0;
    ASSERT_NE(gap, std::string::npos);
    const std::size_t text = line.find_first_not_of(' ', gap);
    ASSERT_NE(text, std::string::npos);
    if (*column == 0) {
      ASSERT_TRUE(row);
      column = text;
    }
    EXPECT_EQ(text, *column);
  }
  EXPECT_EQ(tables, 4);
}

// A usage error, wherever it is found (the command line, a --set value, a
// value the host cannot take), is the whole line with the hint, exit code 2,
// before anything is written. What each command takes is CommandLineTest's.
TEST_F(DdhostTest, AUsageErrorIsToldInOneLineWithTheHelpHint) {
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const Case cases[] = {
      {{"run"}, "run takes one method name"},
      {{"run", "self_test", "--script", "a.json", "--script", "b.json"}, "give --script once"},
      {{"run", "self_test", "--language", "xx"}, "--language takes en, fr, de or kt, not \"xx\""},
      {{"info", "--script", "x.json"}, "--script and --language go with run"},
      {{"--set", "=5", "items"}, "--set takes VARIABLE=VALUE, not \"=5\""},
      {{"--set", "sensor_1_type=1e400", "items"},
       "--set: sensor_1_type cannot hold 1e400, which is beyond the range of a double"},
      {{"--set", "sensor_1_type=NaN", "items"}, "--set: sensor_1_type cannot hold NaN, which is no finite number"},
      {{"--set", "sensor_1_type=+T1", "items"},
       "--set: sensor_1_type cannot hold \"+T1\": it holds a whole number from 0 to 255"},
      {{"--set", "sensor_1_type=+1", "items"},
       "--set: sensor_1_type cannot hold \"+1\": it holds a whole number from 0 to 255"},
      {{"--set", "sensor_1_type=05", "items"},
       "--set: sensor_1_type cannot hold \"05\": it holds a whole number from 0 to 255"},
      {{"show", "ma_analog_output_1_value", "--set", "ma_analog_output_1_value=3.4028236e38"},
       "--set: ma_analog_output_1_value cannot hold 3.4028236e+38: it holds a finite number from -3.4028235e+38 to "
       "3.4028235e+38"},
      {{"--set", "primary_variable_code=-1", "info"},
       "--set: primary_variable_code cannot hold -1: it holds a whole number from 0 to 255"},
      {{"--verbose=1", "items"}, "unknown option --verbose"},
      {{"-x"}, "unknown option -x"},
      {{"list", "items"}, "unknown command list"},
      {{"info", "--language", "en"}, "--script and --language go with run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.exit_code, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "ddhost: " + c.says + " (ddhost --help tells the usage)\n");
  }
}

// Given again, the last language counts.
TEST_F(DdhostTest, TheLastLanguageCounts) {
  const Json run = RunJson({"--library", M4Q_FAKE_COMPONENT, "run", "fake_method", "--language", "fr", "--language=kt"},
                           {"FAKE_COMPONENT_METHOD=fake_method"});
  EXPECT_EQ(run.at("Language"), "kt");
}

// The method runs in the data model that the host registered the items
// with, not in another instance of the class.
TEST_F(DdhostTest, RunUsesTheDataModelThatRegisteredTheItems) {
  const Json run =
      RunJson({"--library", M4Q_FAKE_COMPONENT, "run", "fake_method"}, {"FAKE_COMPONENT_METHOD=fake_method"});
  EXPECT_EQ(run.at("Messages"), Json::array({"run by the data model that registered the items"}));
  EXPECT_EQ(run.at("Outcome").at("Returned"), true);
}

// A script that cannot be used ends ddhost run with exit code 2 and one
// line that names the problem, before anything runs.
TEST_F(DdhostTest, AScriptThatCannotBeUsedIsToldInOneLine) {
  const std::string fifo = (temp_ / "fifo.json").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directories(temp_ / "folder.json");
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  struct Case {
    std::string script;
    std::string says;
    int within_ms = 0;  // where given, ddhost ends by then (it loads the library first)
  };
  const Case cases[] = {
      {Write("overflow.json", R"({"values":{"write_protect":1e400}})"),
       "the script holds a number that does not fit a double: 1e400"},
      {Write("wrap.json", R"({"values":{"write_protect":18446744073709551615}})"),
       "the script's values.write_protect does not fit 32 bits: 18446744073709551615"},
      {Write("deep.json", "{\"answers\":" + deep + "}"), "the script nests lists and objects more than 16 deep"},
      // What follows a NUL byte is not dropped unread.
      {Write("nul.json", R"({"answers":[null,0,null,4,null]})" + std::string(1, '\0') +
                             R"({"replies":{"40":[{"ResponseCode":16}]}})"),
       "the script is not JSON: parse error at line 1, column 33: a NUL byte, which JSON allows nowhere"},
      {Write("keys.json", R"({"replies": {"40": [{}], "040": [{"ResponseCode": 16}]}})"),
       "the script gives the key replies.040, which is no command number: one is written in decimal from 0 to 255, "
       "without sign or leading zeros"},
      {"/dev/zero", "cannot read the script /dev/zero: no regular file"},
      {fifo, "cannot read the script " + fifo + ": no regular file", 60'000},
      {(temp_ / "folder.json").string(),
       "cannot read the script " + (temp_ / "folder.json").string() + ": no regular file"},
      {Write("large.json", "{}" + std::string(1 << 20, ' ')),
       "cannot read the script " + (temp_ / "large.json").string() + ": larger than 1 MiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    const Outcome o = Run({"run", "self_test", "--script", c.script}, {}, {}, c.within_ms);
    EXPECT_EQ(o.exit_code, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "ddhost: " + c.says + "\n");
  }
}

// Copies of the library with bytes of the ELF header or of the dynamic
// segment overwritten: the system loader faults, asserts or refuses on each
// (or the component's unloading would), and ddhost tells it in one line
// instead of ending by a signal.
TEST_F(DdhostTest, ADamagedLibraryIsToldInOneLineNeverBySignal) {
  const std::string original = ReadText(M4Q_COMPONENT_LIBRARY);
  Elf64_Ehdr header;
  ASSERT_GE(original.size(), sizeof header);
  std::memcpy(&header, original.data(), sizeof header);
  std::size_t dynamic = 0, dynamic_size = 0;
  for (std::size_t i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment;
    std::memcpy(&segment, original.data() + header.e_phoff + i * sizeof segment, sizeof segment);
    if (segment.p_type == PT_DYNAMIC) std::tie(dynamic, dynamic_size) = std::pair(segment.p_offset, segment.p_filesz);
  }
  ASSERT_NE(dynamic, 0u);
  // The offset of the value of the dynamic entry with the tag.
  const auto value_of = [&](std::int64_t tag) -> std::size_t {
    for (std::size_t at = dynamic; at + sizeof(Elf64_Dyn) <= dynamic + dynamic_size; at += sizeof(Elf64_Dyn)) {
      Elf64_Dyn entry;
      std::memcpy(&entry, original.data() + at, sizeof entry);
      if (entry.d_tag == tag) return at + offsetof(Elf64_Dyn, d_un);
    }
    ADD_FAILURE() << "no dynamic entry " << tag;
    return 0;
  };
  struct Case {
    const char* what;
    std::size_t offset;
    std::string bytes;
  };
  const std::string far = "\x7f", all = "\xff\xff";  // into byte 3 of a value; over its low bytes
  const Case cases[] = {
      {"program header size", offsetof(Elf64_Ehdr, e_phentsize), "\x01"},
      {"file type", offsetof(Elf64_Ehdr, e_type), "\x02"},
      {"program headers' offset", offsetof(Elf64_Ehdr, e_phoff), all},
      {"a needed library's name", value_of(DT_NEEDED) + 3, far},
      {"initialisation function", value_of(DT_INIT) + 3, far},
      {"initialisation functions", value_of(DT_INIT_ARRAY), all},
      {"finalisation functions", value_of(DT_FINI_ARRAY) + 3, far},
      {"number of finalisation functions", value_of(DT_FINI_ARRAYSZ), all},
      {"symbol hash table", value_of(DT_GNU_HASH) + 3, far},
      {"string table", value_of(DT_STRTAB) + 3, far},
      {"symbol table", value_of(DT_SYMTAB) + 3, far},
      {"procedure linkage relocations", value_of(DT_JMPREL) + 3, far},
      {"their kind", value_of(DT_PLTREL), all},
      {"relocations", value_of(DT_RELA) + 3, far},
      {"their size", value_of(DT_RELASZ) + 3, far},
      {"the size of one", value_of(DT_RELAENT), all},
      {"number of relative relocations", value_of(DT_RELACOUNT), all},
      {"symbol versions", value_of(DT_VERSYM) + 3, far},
      {"needed versions", value_of(DT_VERNEED) + 3, far},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string damaged = original;
    damaged.replace(c.offset, c.bytes.size(), c.bytes);
    const fs::path copy = temp_ / "damaged.so";
    WriteText(copy, damaged);
    for (const char* command : {"items", "info"}) {
      const Outcome o = Run({"--library", copy.string(), command});
      EXPECT_EQ(o.exit_code, 1) << o.err;
      EXPECT_TRUE(o.err.starts_with("ddhost: ")) << o.err;
      EXPECT_NE(o.err.find(copy.string()), std::string::npos) << o.err;
      EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    }
  }
}

// ddhost loads the library through a descriptor of the file it checked;
// the component still tells the file itself: ServerPath is its folder and
// register records it, also where the kernel's own naming of files would
// escape characters or where the path given was a symbolic link.
TEST_F(DdhostTest, TheComponentNamesTheFileItWasLoadedFrom) {
  const fs::path folder = temp_ / "back\\slash";
  fs::create_directories(folder);
  const fs::path library = folder / "component.so";
  fs::copy_file(M4Q_COMPONENT_LIBRARY, library);
  fs::create_directories(temp_ / "links");
  fs::create_symlink(library, temp_ / "links" / "link.so");
  const std::string store = std::string(registration::kStoreVariable) + "=" + (temp_ / "registrations.txt").string();
  for (const fs::path& given : {library, temp_ / "links" / "link.so"}) {
    SCOPED_TRACE(given);
    const Json info = RunJson({"--library", given.string(), "info"});
    EXPECT_EQ(info.at("Library"), given.string());
    EXPECT_EQ(info.at("ServerPath"), folder.string());
    RunJson({"--library", given.string(), "register"}, {store});
    const Json registered = RunJson({"--clsid", KernelInformation::kClassId.ToString(), "info"}, {store});
    EXPECT_EQ(registered.at("Library"), library.string());
  }
}

TEST_F(DdhostTest, FailuresOfTheOutputAndOfTheStoreSayWhy) {
  // A run's output is written while it goes on: a failure that comes in the
  // middle of it is told once, when the run has ended.
  std::string answers = "null";
  for (int i = 0; i < 100; ++i) answers += ", 0, null";
  const std::string long_run = Write("long_run.json", R"({"answers": [)" + answers + "]}");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"info"}, std::vector<std::string>{"run", "loop_test", "--script", long_run}}) {
    SCOPED_TRACE(args.front());
    const Outcome full = Run(args, {}, "/dev/full");
    EXPECT_EQ(full.exit_code, 1);
    EXPECT_EQ(full.err, "ddhost: cannot write the output: " + std::string(std::strerror(ENOSPC)) + "\n");
  }

  // A folder that nobody may write into, root included.
  const std::string store = std::string(registration::kStoreVariable) + "=/sys/m4q-registrations.txt";
  const Outcome registered = Run({"register"}, {store});
  EXPECT_EQ(registered.exit_code, 1);
  // The result code carries the reason that the line tells.
  const std::string prefix = "ddhost: DllRegisterServer failed (0x";
  ASSERT_TRUE(registered.err.starts_with(prefix)) << registered.err;
  const auto code = static_cast<hart::HResult>(std::stoul(registered.err.substr(prefix.size(), 8), nullptr, 16));
  const std::optional<int> error = registration::SystemErrorOf(code);
  ASSERT_TRUE(error.has_value()) << registered.err;
  EXPECT_EQ(registered.err.substr(prefix.size() + 8),
            "): cannot create a lock file beside the registration store /sys/m4q-registrations.txt: " +
                std::string(std::strerror(*error)) + "\n");
}

// Makes this process a user and mount namespace of its own, with a small
// filesystem on `folder`; false where the system lets no user make one.
bool SmallFilesystemOn(const fs::path& folder) {
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  auto put = [](const char* file, const std::string& text) {
    const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
    const bool put = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (fd >= 0) ::close(fd);
    return put;
  };
  if (!put("/proc/self/setgroups", "deny") || !put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
      !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1") ||
      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0) {
    return false;
  }
  return true;
}

bool Fill(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const std::string block(4096, '#');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  const bool full = errno == ENOSPC;
  ::close(fd);
  return full;
}

// On a full filesystem, register and unregister tell the component's own
// line: the step that failed, and the error that the code carries.
TEST_F(DdhostTest, RegisteringOnAFullFilesystemSaysSo) {
  const fs::path folder = temp_ / "full";
  fs::create_directory(folder);
  const fs::path store = folder / "registrations.txt";
  const std::string env = std::string(registration::kStoreVariable) + "=" + store.string();
  const int exit_code = InChild([&] {
    if (!SmallFilesystemOn(folder)) return 77;
    WriteText(store, "# another component's notes\n" + std::string(2000, '#') + "\n");  // stays after unregister
    if (Run({"register"}, {env}).exit_code != 0) return 10;
    const std::string text = ReadText(store);
    if (!Fill(folder / "filler")) return 11;
    for (const auto& [command, name] :
         {std::pair("register", "DllRegisterServer"), std::pair("unregister", "DllUnregisterServer")}) {
      const Outcome o = Run({command}, {env});
      // The component's own line, which names the store beside which it
      // could not write the new one.
      const std::string says = "ddhost: " + std::string(name) +
                               " failed (0xA0E0001C): cannot write the new registration store beside " +
                               store.string() + ": " + std::strerror(ENOSPC) + "\n";
      if (o.exit_code != 1 || o.err != says) {
        std::fprintf(stderr, "%s: exit %d, %s", command, o.exit_code, o.err.c_str());
        return 12;
      }
    }
    if (ReadText(store) != text) return 13;
    return std::distance(fs::directory_iterator(folder), fs::directory_iterator()) == 2 ? 0 : 14;
  });
  if (exit_code == 77) GTEST_SKIP() << "the system lets no test make a filesystem of its own";
  EXPECT_EQ(exit_code, 0) << "10: not registered, 11: not filled, 12: another line, 13: the store changed, "
                             "14: a new store left behind";
}

// On a read-only filesystem, an unregister that finds none of the
// library's classes in the store (or no store) has nothing to change: it
// exits with 0 and makes nothing, not even a lock file; one that finds a
// class there still fails, with the lock file's line. The store stays as
// it was.
TEST_F(DdhostTest, UnregisterOnAReadOnlyFilesystemFailsOnlyWhereItHasSomethingToRemove) {
  const fs::path folder = temp_ / "read-only";
  fs::create_directory(folder);
  const fs::path store = folder / "registrations.txt";
  const std::string env = std::string(registration::kStoreVariable) + "=" + store.string();
  const std::string theirs = "# another component's notes\n[{CCCCCCCC-0000-0000-0000-000000000003}]\nClass=Theirs\n";
  struct Case {
    const char* what;
    std::optional<std::string> text;  // none: no store
    int exit_code;
    std::string said;
  };
  const Case cases[] = {
      {"no store", std::nullopt, 0, ""},
      {"a store that lists none of the classes", theirs, 0, ""},
      {"a store that lists one of them", theirs + "\n[" + class_ids::kDDDataModel.ToString() + "]\nClass=DDDataModel\n",
       1,
       "ddhost: DllUnregisterServer failed (0xA0E0001E): cannot create a lock file beside the registration store " +
           store.string() + ": " + std::strerror(EROFS) + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int exit_code = InChild([&] {
      if (!SmallFilesystemOn(folder)) return 77;
      if (c.text) WriteText(store, *c.text);
      if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) return 77;
      const Outcome o = Run({"unregister"}, {env});
      if (o.exit_code != c.exit_code || o.err != c.said) {
        std::fprintf(stderr, "exit %d, %s", o.exit_code, o.err.c_str());
        return 10;
      }
      if (ReadText(store) != c.text.value_or("")) return 11;
      return std::distance(fs::directory_iterator(folder), fs::directory_iterator()) == (c.text ? 1 : 0) ? 0 : 12;
    });
    if (exit_code == 77) GTEST_SKIP() << "the system lets no test make a filesystem of its own, nor make it read-only";
    EXPECT_EQ(exit_code, 0) << "10: another exit or line (above), 11: the store changed, 12: a file was made";
  }
}

// A library whose path holds a line break: register cannot record it, and
// unregister records no path at all. Each tells the component's own reason
// in one line, and no guess of ddhost's before it: here, for unregister,
// that the store's folder may be written by every user.
TEST_F(DdhostTest, RegisterAndUnregisterOfALibraryWhosePathHoldsALineBreakTellTheComponentsReason) {
  fs::create_directories(temp_ / "line\nbreak");
  const fs::path library = temp_ / "line\nbreak" / "component.so";
  fs::copy_file(M4Q_COMPONENT_LIBRARY, library);
  const fs::path folder = temp_ / "S", store = folder / "registrations.txt";
  fs::create_directory(folder);
  const struct {
    const char* command;
    mode_t folder_mode;
    std::string told;
  } cases[] = {
      {"register", 0755, "DllRegisterServer failed (0x80070057): cannot store a value with a line break: InprocServer"},
      {"unregister", 0777,
       "DllUnregisterServer failed (0xA0E0000D): the registration store " + store.string() +
           " is not trusted: the folder " + folder.string() +
           " on its path may be written by its group or other users and is not sticky (mode 0777)"},
  };
  const std::string text = "[{AAAAAAAA-0000-0000-0000-000000000001}]\nClass=Other\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    ASSERT_EQ(::chmod(folder.c_str(), c.folder_mode), 0);
    WriteText(store, text);
    const Outcome o = Run({"--library", library.string(), c.command},
                          {std::string(registration::kStoreVariable) + "=" + store.string()});
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, "ddhost: " + c.told + "\n");
    EXPECT_EQ(ReadText(store), text);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  }
}

TEST_F(DdhostTest, InfoReadsOnlyWhatItNeedsOfAHugeLibraryFile) {
  const fs::path huge = temp_ / "huge.so";
  fs::copy_file(M4Q_COMPONENT_LIBRARY, huge);
  fs::resize_file(huge, std::uintmax_t{16} << 30);  // sparse: no room taken on the disk
  const Json info = RunJson({"--library", huge.string(), "info"});
  EXPECT_EQ(info.at("DeviceName"), "M4Q V01.01");
  EXPECT_EQ(info.at("StringTable").at("1000"), "WQZHART");
}

// The menus as ddhost shows them: under a primary_variable_code that selects
// no transmitter variable, the 32 primary-variable entries stand without
// reference beside the 128 fixed ones; under code 1 they follow the terminal
// temperature.
TEST_F(DdhostTest, MenusShowTheirEntriesAndFollowTheMapping) {
  const Json dump = RunJson({"--set", "primary_variable_code=7", "dump"});
  std::map<std::string, int> qualifiers, kinds;
  int menus = 0;
  for (const Json& item : dump) {
    if (item.at("Kind") != "Menu") continue;
    ++menus;
    for (const Json& entry : item.at("Items")) {
      std::string q;
      for (const Json& name : entry.value("Qualifier", Json::array())) {
        q += (q.empty() ? "" : " ") + name.get<std::string>();
      }
      ++qualifiers[q.empty() ? "none" : q];
      ++kinds[entry.at("Reference").is_null() ? "unresolved" : entry.at("Reference").at("Kind").get<std::string>()];
      EXPECT_FALSE(entry.contains("ClearedQualifier")) << item.at("Name");
    }
  }
  EXPECT_EQ(menus, static_cast<int>(std::size(kMenus)));
  EXPECT_EQ(qualifiers, (std::map<std::string, int>{
                            {"none", 42}, {"DisplayValue", 34}, {"DisplayValue ReadOnly", 73}, {"ReadOnly", 11}}));
  EXPECT_EQ(kinds, (std::map<std::string, int>{{"Variable", 89}, {"Menu", 34}, {"Method", 5}, {"unresolved", 32}}));

  const Json unmapped = RunJson({"--set", "primary_variable_code=7", "show", "root_menu"});
  ASSERT_EQ(unmapped.size(), 1u);
  EXPECT_EQ(unmapped.at(0).at("Messages").size(), 10u);
  EXPECT_EQ(unmapped.at(0).at("Messages").at(9),
            R"(..\\..\\Divisions\\stallard_measurement\\temperature\\hart\\M4Q\\0101\\src\\M4Q_51x:4286, 36: )"
            "reference evaluates to Nothing");

  const Json terminal = RunJson({"--set", "primary_variable_code=1", "show", "root_menu"});
  ASSERT_EQ(terminal.size(), 1u);
  EXPECT_EQ(terminal.at(0).at("Messages"), Json::array());
  std::vector<std::string> references;
  for (const Json& entry : terminal.at(0).at("Items")) references.push_back(entry.at("Reference").at("Name"));
  EXPECT_EQ(references, (std::vector<std::string>{"device_setup", "primary_variable_code",
                                                  "electronics_temperature_digital_value", "ma_analog_output_1_value",
                                                  "input_percent_range", "electronics_temperature_lower_range_value",
                                                  "electronics_temperature_upper_range_value"}));
}

}  // namespace
}  // namespace m4q::testing
