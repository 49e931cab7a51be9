// ddhost run on a terminal: each prompt is asked on standard error and
// answered on standard input; an answer that does not fit is told and the
// prompt asked again, so that one typo does not end a trim.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "tests/support/test_host.h"
#include "tools/run_method.h"

namespace m4q::testing {
namespace {

using ::testing::HasSubstr;

// Standard input and error replaced for the life of the object.
class Terminal {
 public:
  explicit Terminal(const std::string& typed) : in_(typed) {
    old_in_ = std::cin.rdbuf(in_.rdbuf());
    old_err_ = std::cerr.rdbuf(err_.rdbuf());
  }
  ~Terminal() {
    std::cin.rdbuf(old_in_);
    std::cerr.rdbuf(old_err_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  std::string shown() const { return err_.str(); }

 private:
  std::istringstream in_;
  std::ostringstream err_;
  std::streambuf* old_in_;
  std::streambuf* old_err_;
};

TEST(TerminalRun, ATypoIsToldAndThePromptAskedAgain) {
  TestHost t;
  t.RegisterAll();
  hart::Script script;
  script.values = {{"write_protect", hart::Variant::I4(0)}};
  // The warning, then "9" and "x" for the selection, then Exit, then the note.
  Terminal terminal("\n9\nx\n4\n\n");
  const ddhost::MethodRun run = ddhost::RunMethod(t.host(), t.dd(), "loop_test", script, ddhost::TerminalAsker());
  EXPECT_TRUE(run.returned);
  EXPECT_EQ(run.out["Outcome"]["Aborted"], true);  // by Exit, the body's own
  EXPECT_FALSE(run.out["Outcome"].contains("UnfitAnswer"));
  EXPECT_EQ(run.out["Outcome"]["AbortMethodsPending"], ddhost::Json::parse(R"(["return_to_normal"])"));
  const std::string shown = terminal.shown();
  EXPECT_THAT(shown, HasSubstr("9 does not fit here: the index of an option, from 0 to 4, or \"abort\": asked again."));
  EXPECT_THAT(shown, HasSubstr("\"x\" does not fit here"));
  std::vector<std::string> answers;
  for (const auto& step : run.out["Transcript"]) {
    if (step.contains("Answer")) answers.push_back(step["Answer"]);
  }
  EXPECT_THAT(answers, ::testing::ElementsAre("confirm", "4", "confirm"));
}

}  // namespace
}  // namespace m4q::testing
