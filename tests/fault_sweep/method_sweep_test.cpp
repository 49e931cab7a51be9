// Every method run survives a failing host call at any point, its builtins
// included: each method under four scripted paths (the first option taken
// at every choice, the last option taken, aborted at the first prompt, every
// command refused by the device) is run once to count its host calls, then
// once more for every k with the k-th call failing. Each time the run ends
// with the host's error and nothing crashes or leaks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/scripted_context.h"
#include "server/item_lists.h"
#include "tests/fault_sweep/sweep_points.h"
#include "tests/support/computed_host.h"
#include "tests/support/scripted_answers.h"
#include "tests/support/test_host.h"
#include "tools/delivered.h"

namespace m4q {
namespace {

using testing::TestHost;

enum class Path { FirstOption, LastOption, AbortAtFirstPrompt, CommandsRefused };

struct MethodPath {
  std::string_view method;
  Path path;
};

// How many prompts a run gets answered; where they run out the run is
// aborted, so that a method that loops until the user ends it ends too.
constexpr int kAnswers = 20;

hart::ScriptedRun::Asker AskerFor(Path path) {
  if (path == Path::AbortAtFirstPrompt) {
    return [](const hart::PromptView&) -> std::optional<hart::ScriptAnswer> { return hart::ScriptAnswer::Abort(); };
  }
  return testing::AnswerEveryPrompt(path == Path::LastOption ? testing::Choice::Last : testing::Choice::First,
                                    kAnswers);
}

hart::Script ScriptFor(Path path) {
  hart::Script script;
  if (path == Path::CommandsRefused) {
    for (std::int32_t command = 0; command < 256; ++command) {
      hart::ScriptReply refused;
      refused.response_code = 16;  // access restricted
      script.replies[command].push_back(refused);
    }
  }
  return script;
}

std::vector<MethodPath> AllMethodPaths() {
  std::vector<MethodPath> out;
  for (const auto& entry : kMethods) {
    for (const Path path : {Path::FirstOption, Path::LastOption, Path::AbortAtFirstPrompt, Path::CommandsRefused}) {
      out.push_back({entry.name, path});
    }
  }
  return out;
}

void PrintTo(const MethodPath& p, std::ostream* os) { *os << p.method << " path " << static_cast<int>(p.path); }

class MethodFaultSweep : public ::testing::TestWithParam<MethodPath> {
 protected:
  void SetUp() override {
    t_.RegisterAll();
    const hart::Status computed = testing::DeliveredAndComputed(t_.host());
    ASSERT_TRUE(computed.ok()) << computed.text;
    obj_ = t_.host().Find(GetParam().method, hart::HartItemKind::Method);
    ASSERT_TRUE(obj_) << GetParam().method << " is not registered";
  }

  // One run from the delivered values with a fresh script.
  hart::Status Run() {
    {
      hart::JournalPause pause;
      ddhost::SetDelivered(t_.host());
    }
    hart::ScriptedRun run(t_.host(), ScriptFor(GetParam().path));
    run.set_asker(AskerFor(GetParam().path));
    BStr name(GetParam().method);
    hart::VariantBool in_abort = hart::VARIANT_FALSE;
    return t_.dd().ExecuteMethodBody(t_.kernel(), t_.model(), name, obj_, in_abort);
  }

  TestHost t_;
  Ref<hart::HartItem> obj_;
};

TEST_P(MethodFaultSweep, EveryFailingHostCallEndsTheRunWithItsError) {
  t_.journal().Clear();
  const hart::Status clean = Run();
  ASSERT_TRUE(clean.ok()) << clean.text;
  const std::size_t calls = t_.journal().calls().size();
  if (calls == 0) GTEST_SKIP() << GetParam().method << " makes no host call";

  for (const std::size_t k : testing::SweepPoints(calls)) {
    SCOPED_TRACE("host call " + std::to_string(k) + " of " + std::to_string(calls) + " fails");
    t_.journal().Clear();
    t_.journal().FailAt(k);
    const hart::Status status = Run();
    const auto& journal = t_.journal().calls();
    ASSERT_EQ(journal.size(), k) << "the run went on after the failing call";
    ASSERT_TRUE(journal.back().failed);
    EXPECT_EQ(status.code, hart::E_FAIL);
    EXPECT_NE(status.text.find(journal.back().text()), std::string::npos) << status.text;
  }
}

std::string PathName(const ::testing::TestParamInfo<MethodPath>& info) {
  static const char* const kPaths[] = {"first_options", "last_options", "aborted_at_first_prompt",
                                       "commands_refused"};
  return std::string(info.param.method) + "_" + kPaths[static_cast<int>(info.param.path)];
}

INSTANTIATE_TEST_SUITE_P(AllMethods, MethodFaultSweep, ::testing::ValuesIn(AllMethodPaths()), PathName);

}  // namespace
}  // namespace m4q
