// The JSON of a run as it is written: each step described, and the whole
// document written piece by piece while the run goes on, the same text as
// the document written at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/journal_text.h"
#include "tests/support/test_host.h"
#include "tools/run_method.h"
#include "tools/transcript_writer.h"

namespace m4q::testing {
namespace {

using ddhost::Json;

// A step shows what it has, in a fixed order, and leaves out the rest: the
// status bytes of a reply always, its other parts where they are set.
TEST(TranscriptStep, ShowsWhatTheStepHasInOrder) {
  hart::TranscriptStep bare;
  bare.method = "loop_test";
  bare.builtin = "Delay";
  bare.arguments = {"3"};
  hart::TranscriptStep full = bare;
  full.builtin = "SendCommandWithStatus";
  full.shown = "Shown";
  full.options = {"Yes", "No"};
  full.answer = "1";
  full.command = 40;
  full.reply = hart::ScriptReply{3, 64, 2, true, {1, 2}, {{"write_protect", hart::Variant::I4(1)}}};
  full.result = "0";
  full.aborted_run = true;
  hart::TranscriptStep answered_zero = bare;
  answered_zero.reply = hart::ScriptReply{};
  EXPECT_EQ(ddhost::DescribeStep(bare).dump(), R"({"Method":"loop_test","Builtin":"Delay","Arguments":["3"]})");
  EXPECT_EQ(ddhost::DescribeStep(full).dump(),
            R"({"Method":"loop_test","Builtin":"SendCommandWithStatus","Arguments":["3"],"Shown":"Shown",)"
            R"("Options":["Yes","No"],"Answer":"1","Command":40,"Reply":{"ResponseCode":3,"DeviceStatus":64,)"
            R"("CommStatus":2,"NoDevice":true,"MoreStatus":[1,2],"Values":{"write_protect":1}},)"
            R"("Result":"0","AbortsTheRun":true})");
  EXPECT_EQ(ddhost::DescribeStep(answered_zero).dump(),
            R"({"Method":"loop_test","Builtin":"Delay","Arguments":["3"],"Reply":{"ResponseCode":0,"DeviceStatus":0}})");
}

// Written piece by piece, the document is the text that dump(2) gives of the
// whole, byte for byte: with no step, one, and several, and with texts that
// hold a line break or are no UTF-8.
TEST(TranscriptWriter, WritesTheTextOfTheWholeDocument) {
  hart::TranscriptStep step;
  step.method = "dac_trim";
  step.builtin = "EditDeviceVariable";
  step.arguments = {"\"ma_analog_output_1_value\"", "4"};
  step.shown = "Enter the meter value\r\n\x9b";
  step.answer = "4.01";
  hart::TranscriptStep command;
  command.method = "leave_fixed_current_mode";
  command.builtin = "SendCommandWithStatus";
  command.command = 40;
  command.reply = hart::ScriptReply{0, 0, 0, false, {}, {{"ma_analog_output_1_value", hart::Variant::R8(0)}}};
  const Json messages = Json::array({"a message", "two\nlines", "no UTF-8: \xff"});
  const Json outcome = Json::parse(R"({"Returned": false, "Aborted": true,
      "Error": {"Code": "0x80004005", "Text": "failed"}, "AbortMethodsPending": []})");
  const std::vector<std::vector<hart::TranscriptStep>> runs = {{}, {step}, {step, command, step}};
  for (const auto& steps : runs) {
    for (const std::size_t sent : {0, 1, 3}) {
      SCOPED_TRACE(std::to_string(steps.size()) + " steps, " + std::to_string(sent) + " messages");
      const Json sent_messages(messages.begin(), messages.begin() + static_cast<std::ptrdiff_t>(sent));
      std::string written;
      const ddhost::RunWriter writer = [&written](std::string_view text) { written += text; };
      ddhost::TranscriptWriter document(writer, "dac_trim", "fr");
      for (std::size_t i = 0; i < std::max(steps.size(), sent); ++i) {  // steps and messages interleaved
        if (i < steps.size()) document.Step(steps[i]);
        if (i < sent) document.Message(sent_messages[i].get<std::string>());
      }
      document.End(outcome);
      const Json whole = {{"Method", "dac_trim"},
                          {"Language", "fr"},
                          {"Transcript", ddhost::DescribeTranscript(steps)},
                          {"Messages", sent_messages},
                          {"Outcome", outcome}};
      EXPECT_EQ(written, whole.dump(2, ' ', false, Json::error_handler_t::replace));
    }
  }
}

// The messages are written out as they come, a block at a time: however
// many a run sends, the writer holds less than a block of them in memory,
// and the document holds them all, in order, as dump(2) writes them.
TEST(TranscriptWriter, HoldsLessThanABlockOfMessages) {
  std::string written;
  const ddhost::RunWriter writer = [&written](std::string_view text) { written += text; };
  ddhost::TranscriptWriter document(writer, "loop_test", "en");
  Json messages = Json::array();
  std::size_t most_held = 0;
  for (std::size_t i = 0, sent = 0; sent < 5 * ddhost::TranscriptWriter::kBlock; ++i) {
    messages.push_back("message " + std::to_string(i) + ": reference evaluates to Nothing");
    document.Message(messages.back().get<std::string>());
    sent += messages.back().get<std::string>().size();
    most_held = std::max(most_held, document.held());
  }
  EXPECT_LT(most_held, ddhost::TranscriptWriter::kBlock);
  const std::size_t before_end = written.size();
  const Json outcome = {{"Returned", true}};
  document.End(outcome);
  EXPECT_GT(written.size() - before_end, 4 * ddhost::TranscriptWriter::kBlock);  // not written before the end
  const Json whole = {{"Method", "loop_test"},
                      {"Language", "en"},
                      {"Transcript", Json::array()},
                      {"Messages", messages},
                      {"Outcome", outcome}};
  EXPECT_EQ(written, whole.dump(2, ' ', false, Json::error_handler_t::replace));
}

// Written as it is made, a run's JSON is the text of the whole document
// that the run gives without a writer, byte for byte: with steps and
// messages (a text that is no UTF-8 among them), and with none (the first
// host call of the body fails).
TEST(WrittenRun, IsTheWholeDocumentsText) {
  struct Case {
    const char* name;
    std::size_t failing_call;  // 0: none
  };
  for (const Case c : {Case{"steps", 0}, Case{"no step", 1}}) {
    SCOPED_TRACE(c.name);
    hart::Script script;
    script.answers = {hart::ScriptAnswer::Confirm(), hart::ScriptAnswer::Number(0), hart::ScriptAnswer::Text("\x9b")};
    std::string written;
    Json whole;
    for (const bool write : {false, true}) {
      TestHost t;
      t.RegisterAll();
      t.SetVariableCodes(250, 1, 250, 250);  // the primary variable not used: each use sends a message
      if (c.failing_call) t.journal().FailAt(c.failing_call);
      const ddhost::MethodRun run = ddhost::RunMethod(t.host(), t.dd(), "loop_test", script, {}, {},
                                                      write ? ddhost::RunWriter([&](std::string_view text) { written += text; })
                                                            : ddhost::RunWriter());
      if (write) {
        EXPECT_TRUE(run.out.is_null());
      } else {
        whole = run.out;
      }
    }
    EXPECT_EQ(whole["Transcript"].empty(), c.failing_call != 0);
    EXPECT_EQ(whole["Messages"].empty(), c.failing_call != 0);
    // Two hosts number their objects apart.
    EXPECT_EQ(WithoutSerials(written), WithoutSerials(whole.dump(2, ' ', false, Json::error_handler_t::replace)));
  }
}

// Each step is written when it is made, not held until the run ends: by
// each prompt, what the steps before it made has been written.
TEST(WrittenRun, WritesEachStepAsItIsMade) {
  TestHost t;
  t.RegisterAll();
  std::size_t written = 0;
  std::vector<std::size_t> written_at_prompts;
  const hart::ScriptedRun::Asker asker = [&](const hart::PromptView&) -> std::optional<hart::ScriptAnswer> {
    written_at_prompts.push_back(written);
    if (written_at_prompts.size() >= 3) return std::nullopt;
    return written_at_prompts.size() % 2 ? hart::ScriptAnswer::Confirm() : hart::ScriptAnswer::Number(0);
  };
  ddhost::RunMethod(t.host(), t.dd(), "loop_test", {}, asker, {}, [&](std::string_view text) { written += text.size(); });
  ASSERT_GE(written_at_prompts.size(), 3u);  // the abort method asks as well
  EXPECT_GT(written_at_prompts[0], 0u);  // the steps before the first prompt
  EXPECT_LT(written_at_prompts[0], written_at_prompts[1]);
  EXPECT_LT(written_at_prompts[1], written_at_prompts[2]);
}

}  // namespace
}  // namespace m4q::testing
