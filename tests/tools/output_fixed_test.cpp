// ddhost run tells every run that ends with the device's output possibly
// fixed (host/memory/fixed_current.h), and every run that fails: each rule
// run by ddhost as a process, with the line it tells; and every method with
// every golden script, on a delivered transmitter and with the primary
// variable not used, and each run that sends command 40 once more with a
// device that answers command 40 otherwise (accepts a fixed current and then
// refuses, does not answer or answers with a communication error every
// command 40 after it; does not answer the first; says that its output is
// fixed while it refuses or accepts the first).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "server/item_lists.h"
#include "tests/support/delivered_host.h"
#include "tests/support/fixed_output.h"
#include "tests/support/script_replies.h"
#include "tests/support/test_host.h"
#include "tests/support/written_run.h"
#include "tests/tools/ddhost_process.h"
#include "tools/run/script.h"

namespace m4q::testing {
namespace {

namespace fs = std::filesystem;

hart::ScriptReply SaysFixed(hart::ScriptReply reply) {
  reply.device_status |= hart::kOutputFixedStatus;
  return reply;
}

const struct {
  const char* name;
  std::vector<hart::ScriptReply> replies;
  bool not_used_too = true;  // also with the primary variable not used
} kFixThen[] = {
    {"fixed, then every command 40 refused", {Reply(0), Reply(16)}},
    {"fixed, then no answer", {Reply(0), NoDevice()}},
    {"fixed, then answered with a communication error", {Reply(0), CommError(0)}},
    // The first command 40 not answered; refused or accepted while the
    // device says that its output is fixed.
    {"no answer, then accepted", {NoDevice(), Reply(0)}, false},
    {"refused with the fixed bit, then accepted", {SaysFixed(Reply(16)), Reply(0)}, false},
    {"accepted with the fixed bit, then without", {SaysFixed(Reply(0)), Reply(0)}, false},
};

// Each rule, as ddhost tells it: the exit code and the lines on stderr.
class OutputFixedRun : public DdhostFixture {};

TEST_F(OutputFixedRun, EachRuleIsTold) {
  const auto fixed = [](const std::string& method, const std::string& why) {
    return "ddhost: " + method + " ended, and the output may still be fixed" + why + "\n";
  };
  const std::string no_answer_at_4 =
      " at 4 mA: the device did not answer command 40 with that current, so it may have acted on it, and accepted "
      "none that leaves fixed-current mode after it";
  const auto bit = [](const std::string& command) {
    return ": the device's status said so (bit 0x08: analog output 1 and its digital representation are in fixed "
           "mode) in its reply to command " +
           command + ", and no command 40 that leaves fixed-current mode was confirmed after it";
  };
  const struct {
    const char* name;
    const char* method;
    const char* script;
    std::string err;  // empty: exit code 0
  } cases[] = {
      // A command 40 with a current other than 0, by the device's reply.
      {"4 mA, accepted; the leave accepted", "loop_test", R"({"answers": [null, 0, null, 4, null]})", ""},
      {"4 mA, not answered", "loop_test", R"({"answers": [null, 0], "replies": {"40": [{"NoDevice": true}]}})",
       fixed("loop_test", no_answer_at_4)},
      {"4 mA, not answered, in a trim", "dac_trim",
       R"({"answers": [null, null, null, null], "replies": {"40": [{"NoDevice": true}]}})",
       fixed("dac_trim", no_answer_at_4)},
      {"4 mA, a communication error", "loop_test", R"({"answers": [null, 0], "replies": {"40": [{"CommStatus": 64}]}})",
       fixed("loop_test",
             " at 4 mA: the device's reply to command 40 with that current had a communication error, so it may have "
             "acted on it, and accepted none that leaves fixed-current mode after it")},
      {"4 mA, refused; the leave accepted", "loop_test",
       R"({"answers": [null, 0, null, 4, null], "replies": {"40": [{"ResponseCode": 16}, {"ResponseCode": 0}]}})", ""},
      // The device's status bit, whatever the command and the response code.
      {"4 mA, accepted with the bit; the leave accepted without it", "loop_test",
       R"({"answers": [null, 0, null, 4, null], "replies": {"40": [{"DeviceStatus": 8}, {"ResponseCode": 0}]}})", ""},
      {"4 mA, refused with the bit", "loop_test",
       R"({"answers": [null, 0, null, 4, null], "replies": {"40": [{"ResponseCode": 16, "DeviceStatus": 8}]}})",
       fixed("loop_test", bit("40"))},
      {"the leave accepted with the bit", "leave_fixed_current_mode",
       R"({"answers": [null], "replies": {"40": [{"DeviceStatus": 8}]}})",
       fixed("leave_fixed_current_mode", bit("40"))},
      {"the leave accepted with another status bit", "leave_fixed_current_mode",
       R"({"answers": [null], "replies": {"40": [{"DeviceStatus": 247}]}})", ""},
      {"the bit in a busy reply to command 48, then not", "self_test",
       R"({"answers": [null, null], "replies": {"48": [{"ResponseCode": 32, "DeviceStatus": 8}, {"ResponseCode": 0}]}})",
       fixed("self_test", bit("48"))},
      // The current as the request carries it: a single.
      {"1e-50 is 0, which leaves", "loop_test",
       R"({"answers": [null, 3, 1e-50, null, 4, null], "replies": {"40": [{"ResponseCode": 0}, {"ResponseCode": 16}]}})",
       ""},
      {"1e-45, the least single, does not", "loop_test",
       R"({"answers": [null, 3, 1e-45, null, 4, null], "replies": {"40": [{"ResponseCode": 0}, {"ResponseCode": 16}]}})",
       fixed("loop_test",
             " at 1e-45 mA: the device accepted command 40 with that current, and none that leaves fixed-current mode "
             "after it")},
      {"22.3 as entered", "loop_test",
       R"({"answers": [null, 3, 22.3, null], "replies": {"40": [{"ResponseCode": 0}, {"ResponseCode": 16}]}})",
       fixed("loop_test",
             " at 22.3 mA: the device accepted command 40 with that current, and none that leaves fixed-current mode "
             "after it")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = Run({"run", c.method, "--script", Write("s.json", c.script)});
    EXPECT_EQ(o.exit_code, c.err.empty() ? 0 : 1);
    EXPECT_EQ(o.err, c.err);
    const ddhost::Json outcome = ddhost::Json::parse(o.out).at("Outcome");
    EXPECT_EQ(outcome.value("OutputMayBeFixed", false), !c.err.empty());
  }
}

bool SendsFixCurrent(const ddhost::Json& transcript) {
  return std::any_of(transcript.begin(), transcript.end(),
                     [](const ddhost::Json& step) { return step.value("Command", -1) == hart::kFixCurrentCommand; });
}

TEST(OutputFixed, EveryMethodWithEveryScriptTellsHowItEnded) {
  TestHost t;
  t.RegisterAll();
  int left_fixed = 0;
  int failed_left_fixed = 0;
  auto run = [&](const std::string& method, const hart::Script& script, bool used) {
    EXPECT_TRUE(ResetToDelivered(t.host()).ok());
    if (!used) {
      EXPECT_TRUE(t.host().SetValue("primary_variable_code", hart::Variant::UI1(250)));
    }
    WrittenRun out = RunWritten(t.host(), t.dd(), method, script);
    ExpectEndTold(out);
    left_fixed += out.run.output_fix.may_be_fixed() ? 1 : 0;
    failed_left_fixed += out.run.output_fix.may_be_fixed() && !out.run.returned ? 1 : 0;
    return out;
  };
  std::vector<fs::path> scripts(fs::directory_iterator(M4Q_GOLDEN_SCRIPTS), fs::directory_iterator());
  std::sort(scripts.begin(), scripts.end());
  for (const fs::path& path : scripts) {
    const hart::Script script = ddhost::ReadScript(path.string());
    for (const auto& entry : kMethods) {
      const std::string method(entry.name);
      for (const bool used : {true, false}) {
        const std::string trace =
            method + " with " + path.stem().string() + (used ? "" : ", primary variable not used");
        SCOPED_TRACE(trace);
        if (!SendsFixCurrent(run(method, script, used).document.at("Transcript"))) continue;
        for (const auto& fix_then : kFixThen) {
          if (!used && !fix_then.not_used_too) continue;
          SCOPED_TRACE(fix_then.name);
          hart::Script changed = script;
          changed.replies[hart::kFixCurrentCommand] = fix_then.replies;
          run(method, changed, used);
        }
      }
    }
  }
  // The sweep reaches runs that leave the output fixed, and ones that also fail.
  EXPECT_GT(left_fixed, 0);
  EXPECT_GT(failed_left_fixed, 0);
}

}  // namespace
}  // namespace m4q::testing
