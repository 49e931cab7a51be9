// The scripted method context's own rules: status actions, the status bytes
// it writes, command 48 for GetMoreStatus, the aborted state and the abort
// list, names that no variable has, answers, placeholders and languages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>

#include "host/memory/prompt_texts.h"
#include "tests/support/method_run.h"

namespace m4q::testing {
namespace {

using hart::ScriptAnswer;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Fixture for the tests that call builtins directly on a method context. A test must assign the
// result of Context() to the member context before it calls Id(), which looks names up through
// that member.
class ScriptedContextTest : public MethodTest {
 protected:
  // Begins a new run on the fixture's host and returns a context of it for a method called probe.
  // The script is taken by value, so a change that a test makes to its own script afterwards
  // reaches a run only through another call. Without arguments the script holds no answers, and
  // the first prompt that needs one aborts the run.
  Ref<hart::HartMethodContext> Context(hart::Script script = {}, std::string_view language = hart::kLanguages[0]) {
    host.Begin(std::move(script), language);
    Ref<hart::HartItem> obj;
    return hart::QueryInterface<hart::HartMethodContext>(t.model()->GetMethodContext(obj, BStr("probe")));
  }
  std::int16_t Id(std::string_view variable) {
    // The lookup belongs to the test and not to the method under test, so it is made under a
    // journal pause that ends with this call.
    hart::JournalPause pause;
    return context->GetVariableId(BStr(variable));
  }
  Ref<hart::HartMethodContext> context;
};

// One reply judged under the actions that presets sets on a fresh context. The reply is the one
// scripted for the command, so aborts depends on nothing but the presets and that reply.
struct ActionCase {
  const char* name;
  std::function<void(hart::HartMethodContext&)> presets;
  hart::ScriptReply reply;
  bool aborts;
  friend void PrintTo(const ActionCase& c, std::ostream* os) { *os << c.name; }
};

class StatusActionTest : public ScriptedContextTest, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(StatusActionTest, DecideWhetherAReplyAbortsTheRun) {
  const ActionCase& c = GetParam();
  // Both ways to send must judge a reply alike. Each pass begins its own run, since the aborted
  // state lasts for a run: with a shared one, an abort by SendCommand would make the second pass
  // succeed whatever SendCommandWithStatus did.
  for (const bool with_status : {false, true}) {
    SCOPED_TRACE(with_status ? "SendCommandWithStatus" : "SendCommand");
    hart::Script script;
    script.replies[40] = {c.reply};
    context = Context(script);
    // The actions must be in place before the command is sent, because the reply is judged during
    // the send and IsAborted then reports the outcome.
    c.presets(*context);
    if (with_status) {
      Ref<hart::HartByteArray> status = hart::MakeHostObject<hart::HartByteArray>();
      status->Size(3);
      context->SendCommandWithStatus(40, status);
    } else {
      context->SendCommand(40);
    }
    EXPECT_EQ(context->IsAborted(), c.aborts ? hart::VARIANT_TRUE : hart::VARIANT_FALSE);
  }
}

using Ctx = hart::HartMethodContext;
using R = hart::ScriptReply;
// In the presets, action 1 aborts and 0 ignores. For response codes the later call wins where two
// cover the same code. For the status bytes one shared bit is enough: 0x80 in the reply meets the
// mask 0x80, 0x40 does not, and 0x10 meets 255. Without a preset nothing aborts, not even status
// bytes of 0xFF or a device that does not answer.
INSTANTIATE_TEST_SUITE_P(
    Table, StatusActionTest,
    ::testing::Values(ActionCase{"NoPresetNeverAborts", [](Ctx&) {},
                                 R{.response_code = 5, .device_status = 0xFF, .comm_status = 0xFF}, false},
                      ActionCase{"NoPresetNoDevice", [](Ctx&) {}, NoDevice(), false},
                      ActionCase{"AllCodesAbort", [](Ctx& c) { c.SetAllResponseCodesAction(1); }, Reply(5), true},
                      ActionCase{"CodeZeroIsSuccess", [](Ctx& c) { c.SetAllResponseCodesAction(1); }, Reply(0), false},
                      ActionCase{"LaterSingleCodeOverridesAll",
                                 [](Ctx& c) {
                                   // All codes are set to abort first, then code 5 alone to
                                   // ignore, so a reply of 5 lets the run go on.
                                   c.SetAllResponseCodesAction(1);
                                   c.SetResponseCodeAction(5, 0);
                                 },
                                 Reply(5), false},
                      ActionCase{"OtherCodesKeepTheAllCodesAction",
                                 [](Ctx& c) {
                                   // The same two presets as in the case before, but the reply is
                                   // 6: the exception for 5 must not weaken the action for the
                                   // other codes.
                                   c.SetAllResponseCodesAction(1);
                                   c.SetResponseCodeAction(5, 0);
                                 },
                                 Reply(6), true},
                      ActionCase{"SingleCodeAbortOverAllIgnore",
                                 [](Ctx& c) {
                                   c.SetAllResponseCodesAction(0);
                                   c.SetResponseCodeAction(9, 1);
                                 },
                                 Reply(9), true},
                      ActionCase{"LaterAllCodesOverridesSingle",
                                 [](Ctx& c) {
                                   // The reverse order: the call for all codes comes last and
                                   // replaces the abort set for 9, so that a single code does not
                                   // outrank a later general one.
                                   c.SetResponseCodeAction(9, 1);
                                   c.SetAllResponseCodesAction(0);
                                 },
                                 Reply(9), false},
                      ActionCase{"DeviceStatusBitInMask", [](Ctx& c) { c.SetDeviceStatusAction(0x80, 1); },
                                 R{.device_status = 0x80}, true},
                      ActionCase{"DeviceStatusBitOutsideMask", [](Ctx& c) { c.SetDeviceStatusAction(0x80, 1); },
                                 R{.device_status = 0x40}, false},
                      ActionCase{"DeviceStatusIgnored", [](Ctx& c) { c.SetDeviceStatusAction(255, 0); },
                                 R{.device_status = 0xFF}, false},
                      ActionCase{"CommStatusBit", [](Ctx& c) { c.SetCommStatusAction(255, 1); }, R{.comm_status = 0x10},
                                 true},
                      ActionCase{"NoDeviceAbort", [](Ctx& c) { c.SetNoDeviceAction(1); }, NoDevice(), true},
                      ActionCase{"NoDeviceIgnore", [](Ctx& c) { c.SetNoDeviceAction(0); }, NoDevice(), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptedContextTest, StatusBytesComeFromEachReplyNeverStale) {
  hart::Script script;
  script.replies[51] = {R{.response_code = 7, .device_status = 0x40}, Reply(0)};
  // The replies are shorter than the array of four, and the second is shorter than the first. The
  // bytes that a reply does not give must read 0, and the 2 of the first reply must be gone after
  // the second.
  script.replies[48] = {Reply(32, {1, 2}), Reply(0, {3})};
  context = Context(script);
  Ref<hart::HartByteArray> status = hart::MakeHostObject<hart::HartByteArray>();
  // The three bytes are the response code, the device status and the communication status, in that
  // order.
  status->Size(3);
  Ref<hart::HartByteArray> more = hart::MakeHostObject<hart::HartByteArray>();
  more->Size(4);
  // The same array is passed to each call on purpose: a builtin that left a byte unwritten would
  // show the 7 or the 0x40 of this reply again in the next check.
  context->SendCommandWithStatus(51, status);
  EXPECT_THAT(status->bytes(), ElementsAre(7, 0x40, 0));
  context->SendCommandWithStatus(51, status);
  EXPECT_THAT(status->bytes(), ElementsAre(0, 0, 0));
  context->SendCommandWithStatus(51, status);  // the last reply repeats
  EXPECT_THAT(status->bytes(), ElementsAre(0, 0, 0));

  // GetMoreStatus reads the replies to command 48, in turn.
  context->GetMoreStatus(status, more);
  EXPECT_THAT(status->bytes(), ElementsAre(32, 0, 0));
  EXPECT_THAT(more->bytes(), ElementsAre(1, 2, 0, 0));
  // The second reply gives one byte, 3, so the array must read 3, 0, 0, 0 and not 3, 2, 0, 0.
  context->GetMoreStatus(status, more);
  EXPECT_THAT(status->bytes(), ElementsAre(0, 0, 0));
  EXPECT_THAT(more->bytes(), ElementsAre(3, 0, 0, 0));

  // A device that does not answer gives no response code: bit 7, a
  // communication error, in bytes 0 and 2, and no additional status.
  script.replies[40] = {R{.device_status = 0x10, .comm_status = 0x02, .no_device = true}};
  // This reply carries a response code, a device status and additional status although the device
  // does not answer. None of it may reach the arrays, which the checks below prove by expecting
  // zeros beside the two kNoReply bytes.
  script.replies[48] = {R{.response_code = 5, .device_status = 0x10, .no_device = true, .more_status = {1, 2}}};
  // The run begun above has its own copy of the script, so the new replies need a new run.
  context = Context(script);
  context->SendCommandWithStatus(40, status);
  EXPECT_THAT(status->bytes(), ElementsAre(hart::kNoReply, 0, hart::kNoReply));
  EXPECT_EQ(status->Element(0), 0x80);
  context->GetMoreStatus(status, more);
  EXPECT_THAT(status->bytes(), ElementsAre(0x80, 0, 0x80));
  EXPECT_THAT(more->bytes(), ElementsAre(0, 0, 0, 0));

  // A command without replies answers code 0; a cleared array gets one of the host's.
  Ref<hart::HartByteArray> cleared;
  // The array is passed as a null reference. The builtin must put an array into it, and the check
  // before the read of its bytes stops the test if it did not.
  context->SendCommandWithStatus(99, cleared);
  ASSERT_TRUE(cleared);
  EXPECT_THAT(cleared->bytes(), ElementsAre(0, 0, 0));
}

TEST_F(ScriptedContextTest, ReplyValuesReachTheHostsVariables) {
  hart::Script script;
  script.replies[15] = {Reply(0)};
  // The values belong to the reply and not to the script's starting values, so they are applied
  // when the command is answered: the variable reads 0 before the send and 1 after it.
  script.replies[15][0].values = {{"write_protect", Variant::I4(1)}};
  context = Context(script);
  EXPECT_EQ(context->GetIntegerValue(BStr("write_protect")), 0);
  context->SendCommand(15);
  EXPECT_EQ(context->GetIntegerValue(BStr("write_protect")), 1);
}

TEST_F(ScriptedContextTest, AbortStateAndAbortListLastForTheRunAndBuiltinsKeepAnswering) {
  // The one answer is meant for the selection made after the abort. An abort by ProcessAbort does
  // not use up or block the answers that are left, unlike an abort requested from outside.
  context = Context({{ScriptAnswer::Number(1)}, {}, {}});
  EXPECT_EQ(context->IsAborted(), hart::VARIANT_FALSE);
  context->AddAbortMethod(BStr("AM_re_read_mapping"));
  context->AddAbortMethod(BStr("auto_loop_msg"));
  context->ProcessAbort();
  EXPECT_EQ(context->IsAborted(), hart::VARIANT_TRUE);

  // Another context of the same run (an abort method's) sees the same state.
  Ref<hart::HartItem> obj;
  // The aborted state is held by the run and not by the context, so a context made after the abort
  // starts out aborted.
  auto other = hart::QueryInterface<hart::HartMethodContext>(t.model()->GetMethodContext(obj, BStr("auto_loop_msg")));
  EXPECT_EQ(other->IsAborted(), hart::VARIANT_TRUE);
  Variant ids = Variant::I2(0);
  EXPECT_EQ(other->SelectFromList(BStr("Pick"), ids, BStr("a;b")), 1);
  other->SendCommand(50);

  // Each call hands out a list object of its own. That is what lets the first list keep its two
  // entries below, after a method has been removed from the run's list.
  const auto first = context->GetAbortMethods();
  const auto second = context->GetAbortMethods();
  EXPECT_FALSE(first == second);
  std::vector<std::string> names;
  for (const auto& ref : first->elements())
    names.push_back(std::string(ref->name()) + "/" + std::to_string(ref->kind()));
  EXPECT_THAT(names, ElementsAre("AM_re_read_mapping/4", "auto_loop_msg/4"));
  context->RemoveAbortMethod(BStr("AM_re_read_mapping"));
  EXPECT_THAT(host.run().abort_list(), ElementsAre("auto_loop_msg"));
  EXPECT_EQ(first->elements().size(), 2u);  // a list handed out does not change
}

TEST_F(ScriptedContextTest, NamesThatNoVariableHasGetNeutralAnswers) {
  // Three answers for three edits, in order: 12.5 goes to the edit of a name that no variable has,
  // 1 to write_protect and 21.5 to high_alarm_value.
  context = Context({{ScriptAnswer::Number(12.5), ScriptAnswer::Number(1), ScriptAnswer::Number(21.5)}, {}, {}});
  const BStr nothing("!Nothing!");
  EXPECT_EQ(context->GetIntegerValue(nothing), 0);
  EXPECT_EQ(context->GetFloatValue(nothing), 0.0);
  EXPECT_EQ(context->GetVariableId(nothing), 0);
  context->AssignFloat(nothing, 4.0f);
  context->AssignInteger(BStr("no_such_variable"), 1);
  Variant ids = Variant::I2(0);
  // The edit still prompts and takes its answer, though there is no variable to set. If it left
  // the 12.5 in the queue, the later edits would each get the answer meant for the one before.
  context->EditDeviceVariable(BStr("Enter"), ids, nothing);
  EXPECT_EQ(context->IsAborted(), hart::VARIANT_FALSE);

  // A known variable: the edit and the assignment set its value.
  context->AssignFloat(BStr("ma_analog_output_1_value"), 4.0f);
  EXPECT_EQ(context->GetFloatValue(BStr("ma_analog_output_1_value")), 4.0);
  EXPECT_GT(context->GetVariableId(BStr("ma_analog_output_1_value")), 0);
  context->EditDeviceVariable(BStr("Enter"), ids, BStr("write_protect"));
  // The answer is a number in both edits, but the kind stored follows the variable: I4 here, and a
  // single for high_alarm_value below.
  EXPECT_EQ(t.Variable("write_protect")->value().kind(), hart::VariantKind::I4);
  context->EditDeviceVariable(BStr("Enter"), ids, BStr("high_alarm_value"));
  EXPECT_EQ(t.Variable("high_alarm_value")->value(), Variant::R4(21.5f));
}

// The transcript writes a number so that it reads back as the same number:
// two values that differ never read alike, and a single reads as a single.
TEST_F(ScriptedContextTest, TranscriptNumbersTellCloseValuesApart) {
  // Singles just above 4 lie about 4.8e-7 apart. So 4.0000001 is nearest to 4 itself, while
  // 4.0000005f is the next single and must not be written as 4.
  context = Context({{ScriptAnswer::Number(4.0000001)}, {}, {}});
  const BStr output("ma_analog_output_1_value");
  context->AssignFloat(output, 4.0f);
  context->GetFloatValue(output);
  context->AssignFloat(output, 4.0000005f);
  context->GetFloatValue(output);
  context->AssignFloat(output, 19.994f);
  context->GetFloatValue(output);
  Variant ids = Variant::I2(0);
  context->EditDeviceVariable(BStr("Enter"), ids, BStr("high_alarm_value"));
  context->GetFloatValue(BStr("high_alarm_value"));
  std::vector<std::string> shown;
  // Picks the number that each step shows: the result of a GetFloatValue, else the answer to an
  // edit, else the last argument, which for AssignFloat is the value assigned.
  for (const hart::TranscriptStep& step : host.run().transcript())
    shown.push_back(step.builtin + " " + step.result.value_or(step.answer.value_or(step.arguments.back())));
  EXPECT_THAT(shown, ElementsAre("AssignFloat 4", "GetFloatValue 4", "AssignFloat 4.0000005", "GetFloatValue 4.0000005",
                                 "AssignFloat 19.994", "GetFloatValue 19.994", "EditDeviceVariable 4.0000001",
                                 "GetFloatValue 4"));  // the variable holds the nearest single
}

// An answer that does not fit its prompt: from the script it aborts the run
// as the user would, with the neutral answer, and the run names it; an asker
// is asked again and told why.
TEST_F(ScriptedContextTest, AnswersMustFitTheirPrompt) {
  // One answer put to one prompt. The builtin's name is kept beside the call because the run must
  // report which prompt the answer failed at.
  struct AnswerCase {
    const char* name;
    ScriptAnswer answer;
    const char* prompt;  // the builtin asked
    std::function<void(Ctx&)> ask;
    bool fits;
  };
  // The lambdas in the table hold ids and local by reference, so both must be declared before the
  // table and outlive it.
  Variant ids = Variant::I2(0);
  float local = 1.5f;
  // clang-format off
  const AnswerCase cases[] = {
      {"a number to Acknowledge", ScriptAnswer::Number(1), "Acknowledge", [&](Ctx& c) { c.Acknowledge(BStr("x"), ids); }, false},
      {"a text to Acknowledge", ScriptAnswer::Text("y"), "Acknowledge", [&](Ctx& c) { c.Acknowledge(BStr("x"), ids); }, false},
      {"a confirmation to Acknowledge", ScriptAnswer::Confirm(), "Acknowledge", [&](Ctx& c) { c.Acknowledge(BStr("x"), ids); }, true},
      {"the last index", ScriptAnswer::Number(1), "SelectFromList", [&](Ctx& c) { c.SelectFromList(BStr("x"), ids, BStr("a;b")); }, true},
      {"an index past the options", ScriptAnswer::Number(2), "SelectFromList", [&](Ctx& c) { c.SelectFromList(BStr("x"), ids, BStr("a;b")); }, false},
      {"a negative index", ScriptAnswer::Number(-1), "SelectFromList", [&](Ctx& c) { c.SelectFromList(BStr("x"), ids, BStr("a;b")); }, false},
      {"a fraction as index", ScriptAnswer::Number(0.5), "SelectFromList", [&](Ctx& c) { c.SelectFromList(BStr("x"), ids, BStr("a;b")); }, false},
      {"a confirmation to a selection", ScriptAnswer::Confirm(), "SelectFromList", [&](Ctx& c) { c.SelectFromList(BStr("x"), ids, BStr("a;b")); }, false},
      {"a text for a local", ScriptAnswer::Text("high"), "EditLocalVariable", [&](Ctx& c) { c.EditLocalVariable(BStr("x"), ids, local); }, false},
      {"a number for a local", ScriptAnswer::Number(3.25), "EditLocalVariable", [&](Ctx& c) { c.EditLocalVariable(BStr("x"), ids, local); }, true},
      {"a text for a floating-point variable", ScriptAnswer::Text("4 mA"), "EditDeviceVariable",
       [&](Ctx& c) { c.EditDeviceVariable(BStr("x"), ids, BStr("ma_analog_output_1_value")); }, false},
      {"a text for a text variable", ScriptAnswer::Text("TT-101"), "EditDeviceVariable",
       [&](Ctx& c) { c.EditDeviceVariable(BStr("x"), ids, BStr("tag")); }, true},
      {"a text where no variable is named", ScriptAnswer::Text("4 mA"), "EditDeviceVariable",
       [&](Ctx& c) { c.EditDeviceVariable(BStr("x"), ids, BStr("!Nothing!")); }, true},
  };
  // clang-format on
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The case whose number fits writes 3.25 into the local, so it is set back before each case.
    local = 1.5f;
    // The confirmation in front is used up by the first Acknowledge. That puts the answer under
    // test at index 1, so a run that reported index 0 regardless would fail.
    context = Context({{ScriptAnswer::Confirm(), c.answer}, {}, {}});
    context->Acknowledge(BStr("first"), ids);
    // An unfit answer is an outcome of the run and not an error: the builtin returns normally, and
    // only the aborted state and the unfit answer tell of it.
    ASSERT_NO_THROW(c.ask(*context));
    EXPECT_EQ(context->IsAborted(), c.fits ? hart::VARIANT_FALSE : hart::VARIANT_TRUE);
    const auto& unfit = host.run().unfit_answer();
    // This must stop the test on a mismatch, since the checks below read through the optional.
    ASSERT_EQ(unfit.has_value(), !c.fits);
    if (!c.fits) {
      EXPECT_EQ(unfit->index, 1u);
      EXPECT_EQ(unfit->answer, c.answer.describe());
      EXPECT_EQ(unfit->method, "probe");
      EXPECT_EQ(unfit->prompt, c.prompt);
      EXPECT_FALSE(unfit->expected.empty());
      EXPECT_EQ(local, 1.5f);  // a local keeps its value
    }
  }
  // The refused text for the floating-point variable has left it without a value. The tag was set
  // in an earlier run than the last one, so this also shows that variable values belong to the
  // host and outlast a run.
  EXPECT_EQ(t.Variable("ma_analog_output_1_value")->value().kind(), hart::VariantKind::Empty);
  EXPECT_EQ(t.Variable("tag")->value(), Variant::Text("TT-101"));

  // The first unfit answer is the one the run names; the selection answers 0.
  context = Context({{ScriptAnswer::Number(7), ScriptAnswer::Text("x")}, {}, {}});
  EXPECT_EQ(context->SelectFromList(BStr("x"), ids, BStr("a;b;c")), 0);
  context->EditLocalVariable(BStr("x"), ids, local);
  ASSERT_TRUE(host.run().unfit_answer());
  EXPECT_EQ(host.run().unfit_answer()->answer, "7");
  EXPECT_EQ(host.run().unfit_answer()->expected, "the index of an option, from 0 to 2, or \"abort\"");

  // No answer left: the run is aborted as by the user, with a neutral answer.
  context = Context();
  EXPECT_EQ(context->SelectFromList(BStr("x"), ids, BStr("a;b")), 0);
  EXPECT_EQ(context->IsAborted(), hart::VARIANT_TRUE);
  EXPECT_FALSE(host.run().unfit_answer());
  context->EditLocalVariable(BStr("x"), ids, local);
  EXPECT_EQ(local, 1.5f);
  // Delay shows its text without waiting for an answer, so it works in an aborted run with an
  // empty script and records no answer.
  context->Delay(3, BStr("no answer needed"), ids);
  EXPECT_EQ(host.run().transcript().back().builtin, "Delay");
  EXPECT_FALSE(host.run().transcript().back().answer.has_value());
}

TEST_F(ScriptedContextTest, AnAskerIsAskedAgainUntilTheAnswerFits) {
  std::vector<std::string> refusals;
  // The first two do not fit a list of two options: 9 is past the last index 1, and b is no
  // number. A fourth question would make at() throw, so asking on after the answer that fits fails
  // the test.
  const std::vector<ScriptAnswer> typed = {ScriptAnswer::Number(9), ScriptAnswer::Text("b"), ScriptAnswer::Number(1)};
  std::size_t next = 0;
  context = Context();
  // The asker is set on the run just begun. It notes the refusal that each prompt carries, which
  // is empty the first time and afterwards names the answer turned down.
  host.run().set_asker([&](const hart::PromptView& prompt) -> std::optional<ScriptAnswer> {
    refusals.push_back(prompt.refusal);
    return typed.at(next++);
  });
  Variant ids = Variant::I2(0);
  EXPECT_EQ(context->SelectFromList(BStr("Pick"), ids, BStr("a;b")), 1);
  // The transcript holds the answer that was accepted; the two refused ones neither appear here
  // nor count as unfit answers of the run.
  EXPECT_EQ(host.run().transcript().back().answer, "1");
  EXPECT_EQ(context->IsAborted(), hart::VARIANT_FALSE);
  EXPECT_FALSE(host.run().unfit_answer());
  EXPECT_THAT(refusals, ElementsAre("", "9 does not fit here: the index of an option, from 0 to 1, or \"abort\"",
                                    "\"b\" does not fit here: the index of an option, from 0 to 1, or \"abort\""));
}

// A request to abort from outside (a signal to the host) aborts the run at
// the first prompt or IsAborted after it is made, not at other builtins; from
// then on no prompt is answered, neither by the script nor by an asker.
TEST_F(ScriptedContextTest, AnAbortRequestAbortsAtTheNextPromptOrCheckAndNoPromptIsAnsweredAfter) {
  Variant ids = Variant::I2(0);
  // The two kinds of builtin that notice a request. The selection must return the neutral 0
  // although the script still has a 1 for it, which shows that the request is looked at before an
  // answer is taken.
  const std::pair<const char*, std::function<void(Ctx&)>> first_looks[] = {
      {"SelectFromList", [&](Ctx& c) { EXPECT_EQ(c.SelectFromList(BStr("x"), ids, BStr("a;b")), 0); }},
      {"IsAborted", [](Ctx& c) { EXPECT_EQ(c.IsAborted(), hart::VARIANT_TRUE); }},
  };
  for (const auto& [builtin, look] : first_looks) {
    SCOPED_TRACE(builtin);
    // The first answer serves the selection made before the request. The others are there so that
    // the prompts after it go unanswered because of the request and not for want of answers.
    context = Context({{ScriptAnswer::Number(1), ScriptAnswer::Number(1), ScriptAnswer::Confirm()}, {}, {}});
    bool requested = false;
    host.run().set_abort_request([&requested] { return requested; });
    EXPECT_EQ(context->SelectFromList(BStr("x"), ids, BStr("a;b")), 1);
    EXPECT_EQ(context->IsAborted(), hart::VARIANT_FALSE);
    requested = true;
    // The request already stands here, but sending a command does not look at it. The run is asked
    // directly below, because a call to IsAborted on the context would itself notice the request
    // and abort.
    context->SendCommand(50);
    EXPECT_FALSE(host.run().aborted());
    look(*context);
    EXPECT_TRUE(host.run().aborted());
    // The step that noticed the request is the one marked as having aborted the run, so a reader
    // of the transcript can see where the method was stopped.
    EXPECT_EQ(host.run().transcript().back().builtin, builtin);
    EXPECT_TRUE(host.run().transcript().back().aborted_run);

    bool asked = false;
    // An asker set after the abort must not be called either, and the step reads as if the answers
    // had run out.
    host.run().set_asker([&asked](const hart::PromptView&) {
      asked = true;
      return std::optional<ScriptAnswer>(ScriptAnswer::Confirm());
    });
    context->Acknowledge(BStr("y"), ids);
    EXPECT_FALSE(asked);
    EXPECT_EQ(host.run().transcript().back().answer, "none left: abort");
    EXPECT_FALSE(host.run().transcript().back().aborted_run);  // aborted before
  }
}

// Enter at an edit keeps the value as it is, of every kind, whether the
// script's null or the user at a terminal confirms: the loop test's notice
// then shows the value that was fixed, not an empty one.
TEST_F(ScriptedContextTest, AConfirmedEditKeepsTheValue) {
  struct Case {
    const char* variable;
    // The last case uses the first variable again, this time with an empty value: it must stay
    // empty and not turn into a 0.
    Variant value;
  } const cases[] = {
      {"ma_analog_output_1_value", Variant::R4(4.0f)},
      {"high_alarm_value", Variant::R4(21.75f)},
      {"write_protect", Variant::I4(1)},
      {"tag", Variant::Text("TT-101")},
      {"ma_analog_output_1_value", Variant()},  // no value yet: still none
  };
  Variant ids = Variant::I2(0);
  for (const bool at_terminal : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(at_terminal ? "asked: " : "script: ") + c.variable + " " + c.value.describe());
      context = Context({{ScriptAnswer::Confirm()}, {}, {}});
      if (at_terminal) {
        host.run().set_asker([](const hart::PromptView&) { return std::optional(ScriptAnswer::Confirm()); });
      }
      // The value is set after the run has begun and before the edit, so what is compared below is
      // what the edit found.
      t.host().SetValue(c.variable, c.value);
      context->EditDeviceVariable(BStr("Enter"), ids, BStr(c.variable));
      EXPECT_EQ(host.run().transcript().back().answer, "confirm");
      EXPECT_EQ(context->IsAborted(), hart::VARIANT_FALSE);
      const Variant kept = t.Variable(c.variable)->value();
      // The kind is checked beside the value, so an edit that stored the same number back as
      // another kind would fail.
      EXPECT_EQ(kept.kind(), c.value.kind());
      EXPECT_EQ(kept, c.value);
    }
  }
  // A local keeps its value too.
  float local = 1.5f;
  context = Context({{ScriptAnswer::Confirm()}, {}, {}});
  context->EditLocalVariable(BStr("Enter"), ids, local);
  EXPECT_EQ(local, 1.5f);
  EXPECT_EQ(context->IsAborted(), hart::VARIANT_FALSE);
}

// With a step sink the run keeps only the step of the builtin being called:
// each step reaches the sink whole (its answer, its result, whether it
// aborted the run), in order, when the next builtin is called or the run
// finishes.
TEST_F(ScriptedContextTest, AStepSinkTakesEachStepWholeAndTheRunKeepsOnlyTheLast) {
  hart::Script script;
  script.answers = {ScriptAnswer::Number(1)};
  context = Context(script);
  std::vector<std::string> taken;
  // The sink writes a dash where a step has no answer or no result, so an incomplete step would
  // show in the comparison.
  host.run().set_step_sink([&](const hart::TranscriptStep& s) {
    taken.push_back(s.builtin + " " + s.answer.value_or("-") + " " + s.result.value_or("-") +
                    (s.aborted_run ? " aborts" : ""));
  });
  Variant ids = Variant::I2(0);
  context->SelectFromList(BStr("Pick"), ids, BStr("a;b"));
  // The selection is finished, but its step stays with the run until the next builtin is called.
  EXPECT_TRUE(taken.empty());
  context->ProcessAbort();
  // Each call hands the step before it to the sink and leaves its own, so the size stays at 1
  // however many builtins are called.
  for (int i = 0; i < 3; ++i) {
    context->IsAborted();
    EXPECT_EQ(host.run().transcript().size(), 1u);
  }
  // No builtin follows the last IsAborted, so Finish has to hand over its step. Without this call
  // the sink would have four of the five.
  host.run().Finish();
  EXPECT_TRUE(host.run().transcript().empty());
  EXPECT_THAT(taken, ElementsAre("SelectFromList 1 1", "ProcessAbort - - aborts", "IsAborted - True",
                                 "IsAborted - True", "IsAborted - True"));
}

// GetIntegerValue drops the fraction; what is no number, infinite or outside
// 16 bits fails with a clear error instead of a conversion.
TEST_F(ScriptedContextTest, IntegerValuesFitSixteenBitsOrFail) {
  struct Case {
    double value;
    // The fraction is dropped towards zero, so -2.5 reads -2, and before the range is judged:
    // 32767.9 becomes 32767 and fits, while 32768 does not.
    std::optional<std::int16_t> read;  // nothing: the call fails
  } const cases[] = {
      {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
      {std::numeric_limits<double>::infinity(), std::nullopt},
      {-std::numeric_limits<double>::infinity(), std::nullopt},
      {32768, std::nullopt},
      {-32769, std::nullopt},
      {1e300, std::nullopt},
      {2.5, 2},
      {-2.5, -2},
      {32767.9, 32767},
      {-32768, -32768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // The value goes in as a double through the script's starting values, so the kinds of the
    // variable and of an edit do not narrow it before GetIntegerValue reads it.
    context = Context({{}, {}, {{"write_protect", Variant::R8(c.value)}}});
    if (c.read) {
      EXPECT_EQ(context->GetIntegerValue(BStr("write_protect")), *c.read);
    } else {
      try {
        context->GetIntegerValue(BStr("write_protect"));
        ADD_FAILURE() << "no error";
      } catch (const hart::HostError& e) {
        EXPECT_EQ(e.code(), hart::E_INVALIDARG);
        // The message must name the variable, since the error code alone does not tell which read
        // failed.
        EXPECT_THAT(e.what(), ::testing::HasSubstr("the value of write_protect"));
      }
    }
  }
}

TEST_F(ScriptedContextTest, AFailingBuiltinChangesNothing) {
  hart::Script script;
  script.replies[41] = {Reply(1), Reply(2)};
  context = Context(script);
  // The failure is set for the next SendCommand and is spent by it. The retry must then get the
  // first reply, code 1: had the failed call taken it, the retry would show 2.
  t.journal().FailWhen(hart::Journal::Member("SendCommand"));
  EXPECT_THROW(context->SendCommand(41), hart::HostError);
  context->SendCommand(41);
  EXPECT_EQ(host.run().transcript().back().reply->response_code, 1);
}

// The text the user sees, in the host's language, with placeholders filled.
struct ShownCase {
  const char* name;
  std::string language;
  std::string prompt;
  // Whether the prompt gets the array of variable ids. Without it a numbered placeholder has
  // nothing to refer to and is shown as written.
  bool with_ids;
  std::string shown;
  friend void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }
};

class ShownTextTest : public ScriptedContextTest, public ::testing::WithParamInterface<ShownCase> {};

TEST_P(ShownTextTest, ShowsTheLanguagesSectionWithPlaceholdersFilled) {
  const ShownCase& c = GetParam();
  hart::Script script;
  script.answers = {ScriptAnswer::Confirm()};
  script.values = {{"primary_variable_code", Variant::I4(2)}, {"secondary_variable_code", Variant::I4(250)}};
  context = Context(script, c.language);
  // A placeholder's number is a position in this array and not a variable id: %{0} leads to
  // primary_variable_code and shows its value 2, %{1} to secondary_variable_code and 250.
  auto array = std::make_shared<std::vector<std::int32_t>>(
      std::vector<std::int32_t>{Id("primary_variable_code"), Id("secondary_variable_code")});
  Variant ids = c.with_ids ? Variant::Array(array) : Variant::I2(0);
  Ref<hart::MethodLocals> locals = hart::MakeHostObject<hart::MethodLocals>();
  {
    hart::JournalPause pause;
    auto buffer = hart::MakeHostObject<hart::HartByteArray>();
    buffer->Text("Snsr 1");
    locals->Add(Variant::I4(3), "retry");
    // A local can be an object: the byte array is shown by its text, Snsr 1, where the integer is
    // shown as a number.
    locals->Add(Variant::Object(buffer), "disp_string1");
  }
  // The locals must be registered before the prompt, or %{retry} would be an unknown name and stay
  // in the text.
  context->RegisterLocals(locals);
  context->Acknowledge(BStr(c.prompt), ids);
  EXPECT_EQ(host.run().transcript().back().shown, c.shown);
}

// The text before the first tag counts as English and is the fallback: Yes|fr|Oui shows Yes in de.
// The section is chosen and its placeholders filled, so the kt case shows PV 2 with its .b. and
// .e. markers left as they are. A placeholder that cannot be resolved, such as %{5} with two ids
// or %{unknown}, is shown unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, ShownTextTest,
    ::testing::Values(ShownCase{"PlainText", "en", "Self Test OK", false, "Self Test OK"},
                      ShownCase{"IdPlaceholders", "en", "PV is %{0}\r\nSV is %1", true, "PV is 2\r\nSV is 250"},
                      ShownCase{"ShortPlaceholder", "en", "Value %0 mA", true, "Value 2 mA"},
                      ShownCase{"NoIdsLeavesPlaceholders", "en", "Value %0 and %{0}", false, "Value %0 and %{0}"},
                      ShownCase{"IdPastTheArray", "en", "%{5}", true, "%{5}"},
                      ShownCase{"LocalPlaceholders", "en", "%{retry} tries, %{disp_string1}, %{unknown}", false,
                                "3 tries, Snsr 1, %{unknown}"},
                      ShownCase{"PercentSign", "en", "100%", false, "100%"},
                      ShownCase{"LeadingEnglishTag", "en", "|en|Select PV", false, "Select PV"},
                      ShownCase{"LeadingEnglishTagOtherLanguage", "de", "|en|Select PV", false, "Select PV"},
                      ShownCase{"FrenchSection", "fr", "No|fr|Non|de|Nein|kt|.b.No.e.", false, "Non"},
                      ShownCase{"JapaneseWithPlaceholderInsideMarkers", "kt",
                                "PV %{0}|fr|VP %{0}|kt|.b.PV %{0}.e. desu", true, ".b.PV 2.e. desu"},
                      ShownCase{"MissingSectionFallsBackToEnglish", "de", "Yes|fr|Oui", false, "Yes"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptedContextTest, OptionsAndDictionaryTextsFollowTheLanguage) {
  hart::Script script;
  script.answers = {ScriptAnswer::Number(2)};
  context = Context(script, "fr");
  Variant ids = Variant::I2(0);
  // Neither text has a French section, so both fall back to English with the leading tag removed.
  // The options are split at the semicolons after that; otherwise the first would read |en|4 mA.
  // Index 2 is Other.
  EXPECT_EQ(context->SelectFromList(BStr("|en|Choose"), ids, BStr("|en|4 mA;20 mA;Other;End")), 2);
  EXPECT_EQ(host.run().transcript().back().shown, "Choose");
  EXPECT_THAT(host.run().transcript().back().options, ElementsAre("4 mA", "20 mA", "Other", "End"));
  // A dictionary text is returned as the whole section, semicolon included, and is not split as
  // options are.
  EXPECT_EQ(context->GetDictionaryString(BStr("Yes;No|fr|Oui;Non|de|Ja;Nein")).view(), "Oui;Non");
  EXPECT_EQ(hart::SelectLanguage("Yes;No|fr|Oui;Non", "en"), "Yes;No");
  EXPECT_EQ(hart::SelectLanguage("", "fr"), "");
}

}  // namespace
}  // namespace m4q::testing

namespace m4q::testing {
namespace {

// Status displays take their texts from the host's command and variable
// definitions, in the host's language, and go to the display as they come.
TEST(ScriptedDisplayTest, ShowsTheDefinitionsTextsOrSaysWhatWasAsked) {
  // This test builds a host with no more than the two definitions it needs, so the texts shown can
  // come from nowhere else.
  hart::MemoryHost host;
  {
    // Building the definitions is set-up, so the journal is paused for this block and is running
    // again before the run begins.
    hart::JournalPause pause;
    auto command = MakeItem<hart::HartCommand>("enter_exit_fixed_pv_current_mode", hart::HartItemKind::Command);
    command->Number(40);
    auto codes = hart::MakeHostObject<hart::HartResponseCodeList>();
    auto code = hart::MakeHostObject<hart::HartResponseCode>();
    // Code 3 is the one code that gets a description. Code 9, asked for below, has none, so the
    // display must fall back to naming the command and the code.
    code->Code(3);
    code->Description("Value was too high|fr|Val trop haute");
    codes->Add(code);
    command->ResponseCodes(codes);
    host.items()->Add(command);
    auto variable = MakeItem<hart::HartVariable>("xmtr_specific_status_2", hart::HartItemKind::Variable);
    auto type = hart::MakeHostObject<hart::HartVariableType>();
    auto bit = hart::MakeHostObject<hart::HartBitEnumValue>();
    bit->Description("Sensor open|fr|Capteur ouvert");
    // The description is stored under the bit's value, 128, and not its position. The second
    // question asks for bit 1, which has none, and gets the variable's name with 0x01.
    type->BitEnumValue(128, bit);
    variable->VarType(type);
    host.items()->Add(variable);
  }
  // The run is begun before the context is asked for, as in the fixture. Its script is empty:
  // status displays and Delay show a text and need no answer.
  hart::ScriptedRun run(host, {}, "fr");
  std::vector<std::string> displayed;
  // Notes the builtin with its text, so the comparison below checks the order of the displays and
  // that each has come once, Delay's message among them.
  run.set_display([&](const hart::PromptView& v) { displayed.push_back(std::string(v.builtin) + ": " + v.text); });
  Ref<hart::HartItem> obj;
  auto context = hart::QueryInterface<hart::HartMethodContext>(host.model()->GetMethodContext(obj, BStr("probe")));
  Variant ids = Variant::I2(0);
  context->DisplayResponseStatus(40, 3);
  context->DisplayResponseStatus(40, 9);
  context->DisplayTransmitterStatus(BStr("xmtr_specific_status_2"), 128);
  context->DisplayTransmitterStatus(BStr("xmtr_specific_status_2"), 1);
  context->Delay(2, BStr("Wait|fr|Attendez"), ids);
  EXPECT_THAT(displayed,
              ElementsAre("DisplayResponseStatus: Val trop haute", "DisplayResponseStatus: Command 40: response code 9",
                          "DisplayTransmitterStatus: Capteur ouvert",
                          "DisplayTransmitterStatus: xmtr_specific_status_2: bit 0x01", "Delay: Attendez"));
}

}  // namespace
}  // namespace m4q::testing
