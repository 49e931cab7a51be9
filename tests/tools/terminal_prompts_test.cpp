// ddhost run on a terminal: each prompt is asked on standard error and
// answered on standard input; an answer that does not fit is told and the
// prompt asked again, so that one typo does not end a trim.
#include "tools/run/terminal_prompts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <optional>
#include <sstream>

#include "tests/support/test_host.h"
#include "tests/support/written_run.h"
#include "tools/cli/delivered.h"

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

// A prompt as the user sees it: the method, the builtin, the text, the
// options numbered from 0, and what may be typed; a refusal of the answer
// before, escaped, ahead of it. A text that waits for no answer is shown
// alone.
TEST(TerminalPrompt, ShowsThePromptAndWhatMayBeTyped) {
  struct Case {
    hart::PromptView prompt;
    const char* shown;
  };
  const Case cases[] = {
      {{"loop_test", "SelectFromList", "Choose", {"4mA", "Exit"}, ""},
       "\n[loop_test] SelectFromList:\nChoose\n  0: 4mA\n  1: Exit\n(the option's number, or abort) > "},
      {{"loop_test", "Acknowledge", "Note", {}, ""},
       "\n[loop_test] Acknowledge:\nNote\n(Enter to confirm, or abort) > "},
      {{"dac_trim", "EditDeviceVariable", "Reading", {}, "\"x\x1b\" does not fit here"},
       "\n\"x\\x1B\" does not fit here: asked again.\n[dac_trim] EditDeviceVariable:\nReading\n"
       "(a value, Enter to keep the current one, or abort) > "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prompt.builtin);
    Terminal terminal("\n");
    ddhost::TerminalAsker()(c.prompt);
    EXPECT_EQ(terminal.shown(), c.shown);
  }
  Terminal terminal("");
  ddhost::TerminalDisplay()({"self_test", "DisplayTransmitterStatus", "Excessive EMFs", {}, ""});
  EXPECT_EQ(terminal.shown(), "\n[self_test] DisplayTransmitterStatus:\nExcessive EMFs\n");
}

// What a typed line answers: Enter confirms, "abort" aborts, a line that is
// a number as a script writes one (the JSON way: an optional minus, digits,
// an optional fraction and exponent) and that a double holds, and nothing
// else, a number; any other line a text; input that ends before the line
// does, nothing (the run aborts).
TEST(TerminalPrompt, ReadsALineAsTheAnswerItIs) {
  struct Case {
    std::string typed;
    const char* answer;  // as the transcript tells it; null: none
  };
  const Case cases[] = {
      {"\n", "confirm"},
      {"abort\n", "abort"},
      {"Abort\n", "\"Abort\""},
      {"abort ", nullptr},
      {"caf\xc3\xa9\n", "\"caf\xc3\xa9\""},  // a character of two bytes at the end is text, not refused
      // Numbers, and the texts beside them.
      {"4.5\n", "4.5"},
      {"4.5x\n", "\"4.5x\""},
      {"3\n", "3"},
      {"3abc\n", "\"3abc\""},
      {"-1\n", "-1"},
      {"0\n", "0"},
      {"-0\n", "-0"},
      {"1e5\n", "1e+05"},
      {"1E+5\n", "1e+05"},
      {"2.5e-3\n", "0.0025"},
      {"0x1\n", "\"0x1\""},
      {" 1\n", "\" 1\""},
      {"1 \n", "\"1 \""},
      {"+1\n", "\"+1\""},
      {".5\n", "\".5\""},
      {"5.\n", "\"5.\""},
      {"05\n", "\"05\""},
      {"-\n", "\"-\""},
      {"1e\n", "\"1e\""},
      {"1e+\n", "\"1e+\""},
      {"1,5\n", "\"1,5\""},
      {"inf\n", "\"inf\""},
      {"-Infinity\n", "\"-Infinity\""},
      {"nan\n", "\"nan\""},
      // What a double holds: from the smallest above 0 to the largest.
      {"1.7976931348623157e308\n", "1.7976931348623157e+308"},
      {"1e309\n", "\"1e309\""},
      {"4.9e-324\n", "5e-324"},
      {"1e-400\n", "\"1e-400\""},
      {"18446744073709551616\n", "18446744073709551616"},
      // Only an ended line answers.
      {"4.5", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Terminal terminal(c.typed);
    const auto answer = ddhost::TerminalAsker()({"dac_trim", "EditDeviceVariable", "Reading", {}, ""});
    EXPECT_EQ(answer ? std::optional(answer->describe()) : std::nullopt,
              c.answer ? std::optional<std::string>(c.answer) : std::nullopt);
  }
}

TEST(TerminalRun, ATypoIsToldAndThePromptAskedAgain) {
  TestHost t;
  t.RegisterAll();
  hart::Script script;
  script.values = {{"write_protect", hart::Variant::I4(0)}};
  // The warning, then "9", "x", "3abc" (not "3", which would pick Other) and
  // 100 KB for the selection, then Exit, then the note.
  Terminal terminal("\n9\nx\n3abc\n" + std::string(100000, 'x') + "\n4\n\n");
  const WrittenRun written = RunWritten(t.host(), t.dd(), "loop_test", script, ddhost::TerminalAsker());
  EXPECT_TRUE(written.run.returned);
  EXPECT_EQ(written.document["Outcome"]["Aborted"], true);  // by Exit, the body's own
  EXPECT_FALSE(written.document["Outcome"].contains("UnfitAnswer"));
  EXPECT_EQ(written.document["Outcome"]["AbortMethodsPending"], ddhost::Json::parse(R"(["return_to_normal"])"));
  const std::string shown = terminal.shown();
  EXPECT_THAT(shown, HasSubstr("9 does not fit here: the index of an option, from 0 to 4, or \"abort\": asked again."));
  EXPECT_THAT(shown, HasSubstr("\"x\" does not fit here"));
  EXPECT_THAT(shown, HasSubstr("\"3abc\" does not fit here"));
  EXPECT_THAT(shown, HasSubstr("\"" + std::string(38, 'x') + "\"... does not fit here"));  // echoed short
  EXPECT_LT(shown.size(), 5000u);
  std::vector<std::string> answers;
  for (const auto& step : written.document["Transcript"]) {
    if (step.contains("Answer")) answers.push_back(step["Answer"]);
  }
  EXPECT_THAT(answers, ::testing::ElementsAre("confirm", "4", "confirm"));
}

// Enter at the edit of "Other" keeps the value that was fixed before: the
// notice after it tells the same value again.
TEST(TerminalRun, EnterAtAnEditKeepsTheValue) {
  TestHost t;
  t.RegisterAll();
  ASSERT_TRUE(ddhost::SetDelivered(t.host()).ok());  // the output that the notice names is sensor 1's
  hart::Script script;
  script.values = {{"write_protect", hart::Variant::I4(0)}};
  // The warning; 4 mA and its notice; Other, Enter at its edit, its notice; Exit; the note.
  Terminal terminal("\n0\n\n3\n\n\n4\n\n");
  const WrittenRun written = RunWritten(t.host(), t.dd(), "loop_test", script, ddhost::TerminalAsker());
  EXPECT_TRUE(written.run.returned);
  std::vector<std::string> notices;
  for (const auto& step : written.document["Transcript"]) {
    if (step["Builtin"] == "Acknowledge" && step["Shown"].get<std::string>().find("fixed at") != std::string::npos) {
      notices.push_back(step["Shown"]);
    }
  }
  EXPECT_THAT(notices, ::testing::ElementsAre("Fld dev output is fixed at 4 mA", "Fld dev output is fixed at 4 mA"));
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
    std::string shown;     // told on the terminal, or ""
  };
  using namespace std::string_literals;
  const Case cases[] = {
      {"an ended line", "\n\n\n4.0\n", "4", ""},
      {"a line cut off by the end of input", "\n\n\n4.0", nullptr, ""},
      {"no line at all", "\n\n\n", nullptr, ""},
      {"a NUL in the line", "\n\n\n4\0junk\n"s, nullptr, "\"4\\x00junk\" does not fit here"},
      {"a NUL, then the line again", "\n\n\n4\0junk\n4.5\n"s, "4.5", "does not fit here"},
      {"a tab", "\n\n\n4\t\n", nullptr, "\"4\\x09\" does not fit here"},
      {"DEL and a C1 byte, echoed escaped", "\n\n\n\x7f\x9b\n", nullptr, "\"\\x7F\\x9B\" does not fit here"},
      // What was typed is echoed short, however long the line.
      {"100 KB and a NUL", "\n\n\n" + std::string(100000, 'x') + "\0\n"s, nullptr,
       "\"" + std::string(38, 'x') + "\"... does not fit here: a line of text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestHost t;
    t.RegisterAll();
    Terminal terminal(c.typed);
    const WrittenRun written = RunWritten(t.host(), t.dd(), "dac_trim", {}, ddhost::TerminalAsker());
    std::optional<std::string> answered;
    std::vector<int> commands;
    for (const auto& step : written.document["Transcript"]) {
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
      EXPECT_EQ(written.document["Outcome"]["Aborted"], true);
      EXPECT_EQ(written.document["Outcome"]["AbortMethodsPending"],
                ddhost::Json::parse(R"(["leave_fixed_current_mode"])"));
    }
    const std::string shown = terminal.shown();
    EXPECT_THAT(shown, HasSubstr(c.shown));
    EXPECT_EQ(shown.find_first_of("\x7f\x9b"s), std::string::npos)
        << "a raw byte of what was typed reached the terminal";
  }
}

}  // namespace
}  // namespace m4q::testing
