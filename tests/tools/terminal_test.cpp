// ddhost run on a terminal: each prompt is asked on standard error and
// answered on standard input; an answer that does not fit is told and the
// prompt asked again, so that one typo does not end a trim.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <optional>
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

// What reaches the device from what was typed at dac_trim: the three
// notices confirmed, then the meter reading. Only an ended line of
// printable text is an answer: input that ends in the middle of a line
// aborts the run as it does at a prompt, and a line with a control
// character is told, escaped, and asked again.
TEST(TerminalRun, OnlyAnEndedPrintableLineIsAnAnswer) {
  struct Case {
    const char* name;
    std::string typed;
    const char* answered;  // at the meter reading; null: the run aborted there
    const char* shown;     // told on the terminal, or ""
  };
  using namespace std::string_literals;
  const Case cases[] = {
      {"an ended line", "\n\n\n4.0\n", "4", ""},
      {"a line cut off by the end of input", "\n\n\n4.0", nullptr, ""},
      {"no line at all", "\n\n\n", nullptr, ""},
      {"a NUL in the line", "\n\n\n4\0junk\n"s, nullptr, "\"4\\x00junk\" does not fit here"},
      {"a NUL, then the line again", "\n\n\n4\0junk\n4.5\n"s, "4.5", "does not fit here"},
      {"a tab", "\n\n\n4\t\n", nullptr, "\"4\\t\" does not fit here"},
      {"DEL and a C1 byte, echoed escaped", "\n\n\n\x7f\x9b\n", nullptr, "\"\\x7F\\x9B\" does not fit here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestHost t;
    t.RegisterAll();
    Terminal terminal(c.typed);
    const ddhost::MethodRun run = ddhost::RunMethod(t.host(), t.dd(), "dac_trim", {}, ddhost::TerminalAsker());
    std::optional<std::string> answered;
    std::vector<int> commands;
    for (const auto& step : run.out["Transcript"]) {
      if (step["Method"] != "dac_trim") continue;
      if (step["Builtin"] == "EditDeviceVariable") answered = step["Answer"];
      if (step.contains("Command")) commands.push_back(step["Command"]);
    }
    const bool sent_45 = std::ranges::count(commands, 45) > 0;
    if (c.answered) {
      EXPECT_EQ(answered, c.answered);
      EXPECT_TRUE(sent_45);
    } else {
      EXPECT_EQ(answered, "none left: abort");
      EXPECT_FALSE(sent_45);
      EXPECT_EQ(run.out["Outcome"]["Aborted"], true);
      EXPECT_EQ(run.out["Outcome"]["AbortMethodsPending"], ddhost::Json::parse(R"(["leave_fixed_current_mode"])"));
    }
    const std::string shown = terminal.shown();
    EXPECT_THAT(shown, HasSubstr(c.shown));
    EXPECT_EQ(shown.find_first_of("\x7f\x9b"s), std::string::npos) << "a raw byte of what was typed reached the terminal";
  }
}

}  // namespace
}  // namespace m4q::testing
