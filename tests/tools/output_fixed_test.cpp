// ddhost run tells every run that ends with the device's output possibly
// fixed, and every run that fails: every method with every golden script,
// on a delivered transmitter and with the primary variable not used; and
// each run that sends command 40 once more with a device that accepts a
// fixed current and then refuses, does not answer or answers with a
// communication error every command 40 after it.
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
#include "tools/script.h"

namespace m4q::testing {
namespace {

namespace fs = std::filesystem;

const struct {
  const char* name;
  std::vector<hart::ScriptReply> replies;
} kFixThen[] = {
    {"fixed, then every command 40 refused", {Reply(0), Reply(16)}},
    {"fixed, then no answer", {Reply(0), NoDevice()}},
    {"fixed, then answered with a communication error", {Reply(0), CommError(0)}},
};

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
    left_fixed += out.run.output_may_be_fixed ? 1 : 0;
    failed_left_fixed += out.run.output_may_be_fixed && !out.run.returned ? 1 : 0;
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
