// ddhost run: the script's shape, and methods run end to end by the built
// tool with a script, as a person runs them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/run_method.h"

namespace m4q::testing {
namespace {

namespace fs = std::filesystem;
using ddhost::Json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

struct BadScript {
  const char* name;
  std::string text;
  std::string says;
  friend void PrintTo(const BadScript& c, std::ostream* os) { *os << c.name; }
};

class BadScriptTest : public ::testing::TestWithParam<BadScript> {};

TEST_P(BadScriptTest, IsToldInOneLine) {
  try {
    ddhost::ParseScript(GetParam().text);
    FAIL() << "no error";
  } catch (const ddhost::ScriptError& e) {
    EXPECT_THAT(e.what(), HasSubstr(GetParam().says));
    EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadScriptTest,
    ::testing::Values(
        BadScript{"NotJson", "{\"answers\": [", "the script is not JSON"},
        BadScript{"NotAnObject", "[null]", "the script is a JSON object, not array"},
        BadScript{"UnknownKey", "{\"answer\": []}", "unknown key \"answer\""},
        BadScript{"AnswersNotAList", "{\"answers\": 3}", "\"answers\" is a list"},
        BadScript{"AnswerAnObject", "{\"answers\": [null, {}]}", "answers[1] is null, a number, a text or \"abort\""},
        BadScript{"ReplyKeyNoNumber", "{\"replies\": {\"x48\": []}}", "\"x48\", which is no command number"},
        BadScript{"RepliesNotAList", "{\"replies\": {\"48\": {}}}", "replies.48 is a list of replies"},
        BadScript{"ReplyUnknownKey", "{\"replies\": {\"48\": [{\"Code\": 0}]}}", "replies.48[0] has an unknown key \"Code\""},
        BadScript{"CodeNoByte", "{\"replies\": {\"41\": [{\"ResponseCode\": 300}]}}",
                  "replies.41[0].ResponseCode is a byte (0 to 255), not 300"},
        BadScript{"MoreStatusNoList", "{\"replies\": {\"48\": [{\"MoreStatus\": 5}]}}", "MoreStatus is a list of bytes"},
        BadScript{"ValueOfWrongKind", "{\"values\": {\"write_protect\": true}}",
                  "values.write_protect is a number or a text, not true"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScriptTest, ReadsEveryPart) {
  const hart::Script s = ddhost::ParseScript(R"({
    "answers": [null, 1, 2.5, "high", "abort"],
    "replies": {"48": [{"ResponseCode": 32}, {"MoreStatus": [0, 1], "DeviceStatus": 64, "Values": {"write_protect": 1}}]},
    "values": {"sensor_1_type": 250}})");
  ASSERT_EQ(s.answers.size(), 5u);
  EXPECT_EQ(s.answers[0].kind, hart::ScriptAnswer::Kind::Confirm);
  EXPECT_EQ(s.answers[2].number, 2.5);
  EXPECT_EQ(s.answers[3].text, "high");
  EXPECT_EQ(s.answers[4].kind, hart::ScriptAnswer::Kind::Abort);
  ASSERT_EQ(s.replies.at(48).size(), 2u);
  EXPECT_EQ(s.replies.at(48)[0].response_code, 32);
  EXPECT_EQ(s.replies.at(48)[1].device_status, 64);
  EXPECT_THAT(s.replies.at(48)[1].more_status, ElementsAre(0, 1));
  EXPECT_EQ(s.replies.at(48)[1].values.at(0).first, "write_protect");
  EXPECT_EQ(s.values.at(0).second, hart::Variant::I4(250));
}

struct Outcome {
  int exit_code = -1;
  std::string out;
  std::string err;
};

class DdhostRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("m4q_run_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& text) {
    const fs::path p = dir_ / name;
    std::ofstream(p) << text;
    return p.string();
  }

  // The tool with the arguments, its standard input from /dev/null.
  Outcome Ddhost(const std::string& args) {
    const fs::path out = dir_ / "stdout", err = dir_ / "stderr";
    const std::string command = std::string("'") + M4Q_DDHOST + "' " + args + " </dev/null >'" + out.string() +
                                "' 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    auto read = [](const fs::path& p) {
      std::ostringstream s;
      s << std::ifstream(p).rdbuf();
      return s.str();
    };
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read(out), read(err)};
  }

  fs::path dir_;
};

TEST_F(DdhostRunTest, SelfTestRunsToItsEndWithTheScript) {
  const std::string script = Write("self_test.json", R"({
    "answers": [null, null],
    "replies": {"48": [{"ResponseCode": 32}, {"ResponseCode": 0, "MoreStatus": [0, 0, 129, 0, 2]}]}})");
  const Outcome o = Ddhost("run self_test --script '" + script + "'");
  ASSERT_EQ(o.exit_code, 0) << o.err;
  const Json out = Json::parse(o.out);
  EXPECT_EQ(out["Method"], "self_test");
  EXPECT_EQ(out["Outcome"], Json::parse(R"({"Returned": true, "Aborted": false, "AbortMethodsPending": ["auto_loop_msg"]})"));
  std::vector<std::string> calls;
  for (const auto& step : out["Transcript"]) {
    const std::string builtin = step["Builtin"];
    if (builtin == "IsAborted" || builtin == "RegisterLocals" || builtin.starts_with("Set")) continue;
    std::string line = builtin;
    if (step.contains("Command")) line += " " + std::to_string(step["Command"].get<int>()) + " -> " +
                                           std::to_string(step["Reply"]["ResponseCode"].get<int>());
    if (step.contains("Answer")) line += " [" + step["Answer"].get<std::string>() + "]";
    if (builtin == "DisplayTransmitterStatus") {
      line += " " + step["Arguments"][0].get<std::string>() + " " + step["Arguments"][1].get<std::string>() + ": " +
              step["Shown"].get<std::string>();
    }
    calls.push_back(line);
  }
  EXPECT_THAT(calls, ElementsAre("Acknowledge [confirm]", "AddAbortMethod", "SendCommand 41 -> 0", "Delay",
                                 "GetMoreStatus 48 -> 32", "Delay", "GetMoreStatus 48 -> 0",
                                 "DisplayTransmitterStatus \"xmtr_specific_status_2\" 1: Status Bit 2-0",
                                 "DisplayTransmitterStatus \"xmtr_specific_status_2\" 128: Excessive EMFs",
                                 "DisplayTransmitterStatus \"xmtr_specific_status_4\" 2: Sensor 1 Shorted",
                                 "Acknowledge [confirm]"));
  EXPECT_EQ(out["Transcript"][1]["Shown"], "   -WARNING-   \r\nPressing 'OK' will \r\nchange device output. \r\nPut loop in manual.");
}

TEST_F(DdhostRunTest, AnswersRunningOutAbortTheRunAsTheUserWould) {
  const Outcome o = Ddhost("run master_reset --script '" + Write("s.json", R"({"answers": [null]})") + "'");
  ASSERT_EQ(o.exit_code, 0) << o.err;
  const Json out = Json::parse(o.out);
  EXPECT_EQ(out["Outcome"]["Aborted"], true);
  std::vector<std::string> methods_sending_180;
  for (const auto& step : out["Transcript"]) {
    if (step.value("Command", 0) == 180) methods_sending_180.push_back(step["Method"]);
  }
  // The answers run out at the pass notice: the run is aborted there, so the
  // abort method, not the body, re-reads the calibrator mode.
  EXPECT_THAT(methods_sending_180, ElementsAre("AM_read_active_calibrator_mode"));
}

TEST_F(DdhostRunTest, AFailingBuiltinEndsTheRunWithItsError) {
  // write_protect holds what GetIntegerValue cannot give in 16 bits.
  const Outcome o = Ddhost("run dac_trim --script '" +
                           Write("s.json", R"({"answers": [null], "values": {"write_protect": 70000}})") + "'");
  EXPECT_EQ(o.exit_code, 1);
  const Json out = Json::parse(o.out);
  EXPECT_EQ(out["Outcome"]["Returned"], false);
  EXPECT_THAT(out["Outcome"]["Error"]["Text"].get<std::string>(), HasSubstr("write_protect does not fit 16 bits"));
}

// An answer that does not fit its prompt aborts the run as the user would:
// the abort methods return the loop, and the outcome names the answer.
TEST_F(DdhostRunTest, AnUnfitAnswerAbortsTheRunAndIsNamed) {
  const Outcome o = Ddhost("run loop_test --script '" + Write("s.json", R"({"answers": [null, 3, 7, null, 9]})") + "'");
  ASSERT_EQ(o.exit_code, 0) << o.err;
  const Json out = Json::parse(o.out);
  EXPECT_EQ(out["Outcome"], Json::parse(R"({"Returned": true, "Aborted": true,
      "UnfitAnswer": {"Index": 4, "Answer": "9", "Method": "loop_test", "Prompt": "SelectFromList",
                      "Expected": "the index of an option, from 0 to 4, or \"abort\""},
      "AbortMethodsPending": ["leave_fixed_current_mode"]})"));
  std::vector<std::string> commands;
  for (const auto& step : out["Transcript"]) {
    if (step.contains("Command")) commands.push_back(step["Method"].get<std::string>() + " " + step["Command"].dump());
  }
  EXPECT_THAT(commands, ElementsAre("loop_test 15", "loop_test 40", "leave_fixed_current_mode 40"));
}

TEST_F(DdhostRunTest, WithoutScriptOrTerminalTheFirstPromptAborts) {
  const Outcome o = Ddhost("run give_unit_notice --language fr");
  ASSERT_EQ(o.exit_code, 0) << o.err;
  const Json out = Json::parse(o.out);
  EXPECT_EQ(out["Language"], "fr");
  EXPECT_EQ(out["Outcome"]["Aborted"], true);
  EXPECT_EQ(out["Transcript"].back()["Builtin"], "GetAbortMethods");
}

TEST_F(DdhostRunTest, BadInputIsToldInOneLineAndNothingRuns) {
  struct Case {
    const char* name;
    std::string args;
    std::string says;
  };
  const Case cases[] = {
      {"not JSON", "run self_test --script '" + Write("a.json", "{nope") + "'", "the script is not JSON"},
      {"wrong shape", "run self_test --script '" + Write("b.json", R"({"answers": {}})") + "'", "\"answers\" is a list"},
      {"unknown variable", "run self_test --script '" + Write("c.json", R"({"values": {"no_such_variable": 1}})") + "'",
       "no_such_variable, which is no variable"},
      {"unknown variable in a reply",
       "run self_test --script '" + Write("d.json", R"({"replies": {"48": [{"Values": {"nope": 1}}]}})") + "'",
       "a reply to command 48 sets nope"},
      {"unknown method", "run no_such_method --script '" + Write("e.json", "{}") + "'", "no method no_such_method"},
      {"not a method", "run self_test_x", "no method self_test_x"},
      {"missing file", "run self_test --script '" + (dir_ / "missing.json").string() + "'", "cannot read the script"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = Ddhost(c.args);
    EXPECT_EQ(o.exit_code, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_THAT(o.err, HasSubstr(c.says));
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  }
  // Options of run on the command line are told with the usage.
  EXPECT_EQ(Ddhost("run self_test --language jp").exit_code, 2);
  EXPECT_EQ(Ddhost("run").exit_code, 2);
  EXPECT_EQ(Ddhost("dump --script x").exit_code, 2);
}

}  // namespace
}  // namespace m4q::testing
