// Every method run survives a failing host call at any point, its builtins
// included: each method along its scripted paths (tests/support/
// method_paths.h: the first or the last option taken at every choice,
// aborted at the first prompt, every command refused by the device, and the
// branches, loops and replies of its own) is run once to key its host calls,
// then once more for each chosen k (sweep_points.h) with the k-th call
// failing. Each time the run ends with the host's error and nothing crashes
// or leaks. The same runs made by ddhost run, as the host, their JSON
// written as ddhost writes it and read back, are told: the error in a line,
// and where the run left the output fixed (as its transcript shows it,
// abort methods included), that it may still be fixed.
// A last test checks that, for every method, the sweep fails every builtin
// its body calls at least once.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/memory/scripted_context.h"
#include "server/item_lists.h"
#include "tests/fault_sweep/sweep_points.h"
#include "tests/support/delivered_host.h"
#include "tests/support/fixed_output.h"
#include "tests/support/method_paths.h"
#include "tests/support/test_host.h"
#include "tests/support/written_run.h"

namespace m4q {
namespace {

using testing::MethodPath;
using testing::TestHost;

const std::vector<MethodPath>& Paths() {
  static const std::vector<MethodPath> paths = testing::AllMethodPaths(kMethods);
  return paths;
}

// A registered host with every item computed once; runs start from the
// values of a delivered transmitter.
class MethodRuns {
 public:
  MethodRuns() {
    t_.RegisterAll();
    const hart::Status computed = testing::DeliveredAndComputed(t_.host());
    if (!computed.ok()) ADD_FAILURE() << computed.text;
  }

  hart::Status Run(const MethodPath& path, std::vector<hart::TranscriptStep>* transcript = nullptr) {
    if (hart::Status reset = testing::ResetToDelivered(t_.host()); !reset.ok()) {
      ADD_FAILURE() << reset.text;
      return reset;
    }
    return testing::RunPath(t_.host(), t_.dd(), path, transcript);
  }

  // The path run by ddhost run, as the host: after a body that failed, it
  // runs the pending abort methods, and it tells how the run ended.
  testing::WrittenRun RunByHost(const MethodPath& path) {
    EXPECT_TRUE(testing::ResetToDelivered(t_.host()).ok());
    return testing::RunWritten(t_.host(), t_.dd(), path.method, path.script, testing::FittingAnswers(path.intents));
  }

  // The clean run, keyed, and its transcript.
  struct Clean : testing::CleanRun {
    std::vector<hart::TranscriptStep> transcript;
  };
  Clean RunClean(const MethodPath& path) {
    std::vector<hart::TranscriptStep> transcript;
    testing::CleanRun run = testing::KeyCleanRun(t_.journal(), [&] { return Run(path, &transcript); });
    return {std::move(run), std::move(transcript)};
  }

  hart::Journal& journal() { return t_.journal(); }

 private:
  TestHost t_;
};

class MethodFaultSweep : public ::testing::TestWithParam<MethodPath> {
 protected:
  MethodRuns runs_;
};

TEST_P(MethodFaultSweep, EveryFailingHostCallEndsTheRunWithItsError) {
  const MethodRuns::Clean clean = runs_.RunClean(GetParam());
  ASSERT_TRUE(clean.status.ok()) << clean.status.text;
  // A path that makes no host call has none to fail: it holds as it ran.
  for (const std::size_t k : clean.points) {
    SCOPED_TRACE(testing::FailingCall(k, clean));
    runs_.journal().Clear();
    runs_.journal().FailAt(k);
    const hart::Status status = runs_.Run(GetParam());
    ASSERT_NO_FATAL_FAILURE(testing::CheckStoppedAtFailure("run", clean, k, runs_.journal().calls(), status));
  }
}

TEST_P(MethodFaultSweep, EveryFailingHostCallIsToldAndAnOutputLeftFixedSaysSo) {
  testing::CleanRun clean = testing::KeyCleanRun(runs_.journal(), [&] {
    const testing::WrittenRun written = runs_.RunByHost(GetParam());
    return written.run.returned ? hart::Status{} : hart::Status{hart::E_FAIL, "the clean run failed"};
  });
  ASSERT_TRUE(clean.status.ok());
  for (const std::size_t k : clean.points) {
    SCOPED_TRACE(testing::FailingCall(k, clean));
    runs_.journal().Clear();
    runs_.journal().FailAt(k);
    const testing::WrittenRun written = runs_.RunByHost(GetParam());
    ASSERT_GE(runs_.journal().calls().size(), k);
    ASSERT_TRUE(runs_.journal().calls()[k - 1].failed);
    EXPECT_FALSE(written.run.returned);
    ASSERT_NO_FATAL_FAILURE(testing::ExpectEndTold(written));
  }
}

std::string PathName(const ::testing::TestParamInfo<MethodPath>& info) {
  return info.param.method + "_" + info.param.name;
}

INSTANTIATE_TEST_SUITE_P(AllMethods, MethodFaultSweep, ::testing::ValuesIn(Paths()), PathName);

// The builtins that each body calls on any of its paths, its own abort
// checks and local registrations included (the abort methods it runs count
// as theirs).
const std::map<std::string, std::set<std::string>>& BodyBuiltins() {
  static const std::set<std::string> kPresets = {"SetCommStatusAction", "SetDeviceStatusAction",
                                                 "SetAllResponseCodesAction", "SetNoDeviceAction"};
  static const std::set<std::string> kNotice = {"RegisterLocals", "Acknowledge", "IsAborted", "GetAbortMethods"};
  const auto join = [](std::initializer_list<std::set<std::string>> parts) {
    std::set<std::string> out;
    for (const auto& part : parts) out.insert(part.begin(), part.end());
    return out;
  };
  static const std::set<std::string> kTrim = join(
      {kPresets,
       kNotice,
       {"GetDictionaryString", "AddAbortMethod", "RemoveAbortMethod", "SendCommand", "GetIntegerValue", "ProcessAbort",
        "AssignFloat", "SendCommandWithStatus", "DisplayResponseStatus", "Delay", "SelectFromList"}});
  static const std::set<std::string> kSelfTest = join(
      {kPresets, kNotice, {"AddAbortMethod", "SendCommand", "Delay", "GetMoreStatus", "DisplayTransmitterStatus"}});
  static const std::map<std::string, std::set<std::string>> builtins = {
      {"dac_trim", join({kTrim, {"GetVariableId", "EditDeviceVariable"}})},
      {"loop_test", join({kTrim, {"GetVariableId", "EditDeviceVariable", "GetFloatValue"}})},
      {"leave_fixed_current_mode",
       join({kPresets,
             kNotice,
             {"AssignFloat", "GetDictionaryString", "Delay", "SendCommandWithStatus", "DisplayResponseStatus"}})},
      {"scaled_dac_trim", join({kTrim, {"EditLocalVariable"}})},
      {"return_to_normal", join({kNotice, {"GetDictionaryString"}})},
      {"warning_message", join({kNotice, {"GetDictionaryString"}})},
      {"self_test", kSelfTest},
      {"master_reset", join({kSelfTest, {"RemoveAbortMethod"}})},
      {"AM_read_active_calibrator_mode", join({kPresets, kNotice, {"SendCommand"}})},
      {"METHOD_Alarm_Select_Code", join({kNotice, {"AddAbortMethod", "GetIntegerValue", "RemoveAbortMethod"}})},
      {"auto_loop_msg", kNotice},
      {"give_unit_notice", join({kNotice, {"SetCommStatusAction", "SetDeviceStatusAction"}})},
      {"METHOD_change_sensor_units", kNotice},
      // Its presets ignore every reply: it is never aborted, so it never asks for its abort methods.
      {"AM_re_read_mapping", join({kPresets, {"SendCommand", "IsAborted"}})},
      {"METHOD_variable_remapping",
       join(
           {kNotice,
            {"SetCommStatusAction", "SetAllResponseCodesAction", "SetResponseCodeAction", "SetDeviceStatusAction",
             "AddAbortMethod", "RemoveAbortMethod", "SendCommand", "GetIntegerValue", "SelectFromList", "AssignInteger",
             "SendCommandWithStatus", "Delay", "DisplayResponseStatus", "ProcessAbort", "GetVariableId"}})},
  };
  return builtins;
}

// For every method: each builtin its body calls is failed by the sweep at
// least once, and no path calls a builtin that the list above leaves out.
TEST(MethodFaultSweepCoverage, EveryBuiltinThatABodyCallsIsFailedAtLeastOnce) {
  MethodRuns runs;
  std::map<std::string, std::set<std::string>> called;
  std::map<std::string, std::set<std::string>> failed;
  for (const MethodPath& path : Paths()) {
    SCOPED_TRACE(path.method + " " + path.name);
    const MethodRuns::Clean clean = runs.RunClean(path);
    ASSERT_TRUE(clean.status.ok()) << clean.status.text;
    // Each builtin is one call on a method context and one step of the
    // transcript, in the same order: the step says whose body made it.
    std::vector<std::string> owner(clean.calls.size());
    std::size_t step = 0;
    for (std::size_t i = 0; i < clean.calls.size(); ++i) {
      if (!clean.calls[i].target.starts_with("HartMethodContext")) continue;
      ASSERT_LT(step, clean.transcript.size());
      ASSERT_EQ(clean.transcript[step].builtin, clean.calls[i].member);
      owner[i] = clean.transcript[step++].method;
      called[owner[i]].insert(clean.calls[i].member);
    }
    ASSERT_EQ(step, clean.transcript.size()) << "a step of the transcript made no call on a method context";
    for (const std::size_t k : clean.points) {
      if (!owner[k - 1].empty()) failed[owner[k - 1]].insert(clean.calls[k - 1].member);
    }
  }
  for (const auto& entry : kMethods) {
    const std::string method(entry.name);
    SCOPED_TRACE(method);
    const auto& expected = BodyBuiltins().at(method);
    for (const std::string& builtin : expected) {
      EXPECT_TRUE(failed[method].contains(builtin)) << "the sweep never fails " << builtin;
    }
    for (const std::string& builtin : called[method]) {
      EXPECT_TRUE(expected.contains(builtin)) << "the body calls " << builtin << ", which the list leaves out";
    }
  }
}

}  // namespace
}  // namespace m4q
