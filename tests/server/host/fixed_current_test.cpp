// The scripted host follows the device's analog output through the commands
// that it sends and the replies it gets, by the rule of
// host/memory/fixed_current.h: a table of the current that command 40
// carries, how the device answers and its fixed-output status bit. The
// host's own work for it is neither journaled nor reported, and numbers no
// object of the run.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "tests/support/method_run.h"

namespace m4q::testing {
namespace {

constexpr std::string_view kOutput = "ma_analog_output_1_value";
constexpr std::int32_t kOther = 48;  // a command other than 40

using Reason = hart::OutputFix::Reason;
using Unread = hart::OutputFix::Unread;

// One step of a probe: a current assigned to a variable by a body, a value
// set by the host (as a script's or a reply's values and an edit set it), or
// a command sent (and answered with the script's next reply to it).
struct Assign {
  std::string_view variable;
  float current;
};
struct Set {
  std::string_view variable;
  Variant value;
};
struct Unregister {
  std::string_view command;
};
struct Send {
  std::int32_t command;
  bool with_status = true;
};
// After a command: the output may be fixed, why, and at what current ("":
// not known, and why, or not fixed by a command 40).
struct Fixed {
  Reason reason;
  std::string current;
  Unread unread = Unread::None;
};
struct Step {
  std::variant<Assign, Set, Unregister, Send> what;
  std::optional<Fixed> fixed = std::nullopt;
};

struct FixCase {
  const char* name;
  Primary primary;
  std::vector<hart::ScriptReply> replies;  // command 40's, in turn
  std::vector<Step> steps;
  std::vector<hart::ScriptReply> other_replies = {};  // kOther's, in turn
  friend void PrintTo(const FixCase& c, std::ostream* os) { *os << c.name; }
};

hart::ScriptReply WithValue(std::uint8_t code, Variant current) {
  hart::ScriptReply reply = Reply(code);
  reply.values = {{std::string(kOutput), std::move(current)}};
  return reply;
}
hart::ScriptReply WithValue(std::uint8_t code, float current) { return WithValue(code, Variant::R4(current)); }

// The reply with the device status bit that says that the output is fixed.
hart::ScriptReply SaysFixed(hart::ScriptReply reply) {
  reply.device_status |= hart::kOutputFixedStatus;
  return reply;
}

const Step Fix4{Assign{kOutput, 4}};
const Step Leave{Assign{kOutput, 0}};
const std::optional<Fixed> kFree;
Fixed At(std::string current, Reason reason = Reason::Accepted) { return {reason, std::move(current)}; }
Fixed NotKnown(Unread unread, Reason reason = Reason::Accepted) { return {reason, "", unread}; }
const Step kLargestSingle{Set{kOutput, Variant::R8(3.4028235e38)}};
const Step kBeyondASingle{Set{kOutput, Variant::R8(3.4028236e38)}};
const Fixed kUnconfirmed{Reason::LeaveUnconfirmed, ""};
const Fixed kBit{Reason::StatusBit, ""};
Step Sent(std::optional<Fixed> fixed, std::int32_t command = hart::kFixCurrentCommand) {
  return {Send{command}, std::move(fixed)};
}

// clang-format off
const FixCase kCases[] = {
    {"FixedThenLeft", Primary::Sensor1, Replies({0, 0}), {Fix4, Sent(At("4")), Leave, Sent(kFree)}},
    {"TheTerminalTemperatureMapsToTheSameOutput", Primary::Terminal, Replies({0}), {Fix4, Sent(At("4"))}},
    {"ARefusedFixChangesNothing", Primary::Sensor1, Replies({3, 16}), {Fix4, Sent(kFree), Sent(kFree)}},
    {"ARefusedLeaveKeepsItFixed", Primary::Sensor1, Replies({0, 16, 0}),
     {{Assign{kOutput, 12.5f}}, Sent(At("12.5")), Leave, Sent(At("12.5")), Sent(kFree)}},
    // A fix that the device does not answer, or answers with a
    // communication error, may have been acted on.
    {"AFixNotAnsweredMayLeaveItFixed", Primary::Sensor1, {NoDevice(), Reply(0), NoDevice(), Reply(0)},
     {Fix4, Sent(At("4", Reason::NoAnswer)), Sent(At("4")), Leave, Sent(At("4")), Sent(kFree)}},
    {"AFixWithACommunicationErrorMayLeaveItFixed", Primary::Sensor1, {CommError(16), CommError(0), Reply(0)},
     {Fix4, Sent(At("4", Reason::CommError)), Leave, Sent(At("4", Reason::CommError)), Sent(kFree)}},
    // The reply sets the variable after the watch has read the request: the
    // first fix carries 4 and its reply sets 0, so the second command
    // carries 0, a leave, whose reply gives 20.
    {"TheRequestCarriesTheCurrentBeforeTheReplySetsIt", Primary::Sensor1, {WithValue(0, 0), WithValue(0, 20)},
     {Fix4, Sent(At("4")), Sent(At("20", Reason::ReplyCurrent))}},
    {"AnotherCommandChangesNothing", Primary::Sensor1, Replies({0}), {Fix4, Sent(kFree, kOther), Sent(At("4"))}},
    {"SentWithoutStatus", Primary::Sensor1, Replies({0, 0}),
     {Fix4, {Send{40, false}, At("4")}, Leave, {Send{40, false}, kFree}}},
    // The current as the request carries it: a single, whatever set the
    // variable, so 1e-50 leaves fixed-current mode and 22.3 is told as such.
    {"ACurrentTooSmallForASingleLeaves", Primary::Sensor1, Replies({0, 0}),
     {Fix4, Sent(At("4")), {Set{kOutput, Variant::R8(1e-50)}}, Sent(kFree)}},
    {"ACurrentNotExactInBinaryIsToldAsEntered", Primary::Sensor1, Replies({0}),
     {{Set{kOutput, Variant::R8(22.3)}}, Sent(At("22.3"))}},
    {"AWholeCurrentSetAsAnInteger", Primary::Sensor1, Replies({0}), {{Set{kOutput, Variant::I4(20)}}, Sent(At("20"))}},
    // Not known: counted as fixed, and no leave is known to have left it.
    {"AVariableWithoutValue", Primary::Sensor1, Replies({0, 0}),
     {Sent(NotKnown(Unread::NoNumber)), Leave, Sent(kFree)}},
    {"AVariableThatHoldsNoNumber", Primary::Sensor1, {NoDevice()},
     {{Set{kOutput, Variant::Text("4 mA")}}, Sent(NotKnown(Unread::NoNumber, Reason::NoAnswer))}},
    {"APrimaryVariableNotUsed", Primary::NotUsed, Replies({0, 0}),
     {{Assign{"!Nothing!", 4}}, Sent(NotKnown(Unread::Unresolved)), {Assign{"!Nothing!", 0}},
      Sent(NotKnown(Unread::Unresolved))}},
    {"AnOutputThatIsNoVariable", Primary::OutputNotAVariable, Replies({0}), {Sent(NotKnown(Unread::Unresolved))}},
    {"NoCommand40Registered", Primary::Sensor1, Replies({0}),
     {{Unregister{"enter_exit_fixed_pv_current_mode"}}, Leave, Sent(NotKnown(Unread::NoCommand))}},
    // A single holds up to 3.4028235e+38; beyond, the current is not known,
    // and no leave either: a fix (refused: nothing) then one accepted.
    {"TheLargestSingleIsKnown", Primary::Sensor1, Replies({0}), {kLargestSingle, Sent(At("3.4028235e+38"))}},
    {"ACurrentBeyondASingleIsNotKnown", Primary::Sensor1, Replies({16, 0}),
     {kBeyondASingle, Sent(kFree), Sent(NotKnown(Unread::NotASingle))}},
    // A leave that the device does not confirm, with none confirmed before
    // it in the run: the output may have been fixed before the run.
    {"AnUnconfirmedLeaveMayLeaveItFixed", Primary::Sensor1, {Reply(16), NoDevice(), CommError(0), Reply(0)},
     {Leave, Sent(kUnconfirmed), Sent(kUnconfirmed), Sent(kUnconfirmed), Sent(kFree)}},
    {"AnUnconfirmedLeaveAfterALeaveChangesNothing", Primary::Sensor1, Replies({0, 16}),
     {Leave, Sent(kFree), Sent(kFree)}},
    {"AnUnconfirmedLeaveKeepsTheCurrentItWasFixedAt", Primary::Sensor1, Replies({0, 16}),
     {Fix4, Sent(At("4")), Leave, Sent(At("4"))}},
    // The device's own status bit: any reply that has it, to any command and
    // with any response code, leaves the output possibly fixed; only a leave
    // that the device accepts without it clears it.
    {"TheBitInALeaveAcceptedKeepsItFixed", Primary::Sensor1, {SaysFixed(Reply(0)), Reply(0)},
     {Leave, Sent(kBit), Sent(kFree)}},
    {"TheBitInALeaveRefused", Primary::Sensor1, {SaysFixed(Reply(16))}, {Leave, Sent(kBit)}},
    {"TheBitAfterAFixTellsTheLeaveWasNotTaken", Primary::Sensor1, {Reply(0), SaysFixed(Reply(0))},
     {Fix4, Sent(At("4")), Leave, Sent(kBit)}},
    {"TheBitInAFixAcceptedKeepsTheCurrent", Primary::Sensor1, {SaysFixed(Reply(0))}, {Fix4, Sent(At("4"))}},
    {"TheBitInAFixRefused", Primary::Sensor1, {SaysFixed(Reply(16))}, {Fix4, Sent(kBit)}},
    {"TheBitInAnotherCommandsReply", Primary::Sensor1, Replies({0}),
     {Sent(kBit, kOther), Sent(kBit, kOther), Sent(kBit, kOther), Leave, Sent(kFree), Sent(kFree, kOther)},
     {SaysFixed(Reply(32)), Reply(0), NoDevice(), Reply(0)}},
    {"TheBitWithACommunicationError", Primary::Sensor1, Replies({0}), {Sent(kBit, kOther)},
     {SaysFixed(CommError(0))}},
    {"NoAnswerHasNoBit", Primary::Sensor1, Replies({0}), {Sent(kFree, kOther)}, {SaysFixed(NoDevice())}},
    {"AReplyWithoutTheBitKeepsAFixByCommand40", Primary::Sensor1, Replies({0}),
     {Fix4, Sent(At("4")), Sent(At("4"), kOther), Sent(At("4"), kOther)}, {SaysFixed(Reply(0)), Reply(0)}},
    {"TheBitOverAnUnconfirmedLeave", Primary::Sensor1, Replies({16}), {Leave, Sent(kUnconfirmed), Sent(kBit, kOther)},
     {SaysFixed(Reply(0))}},
    // The device's word in command 40's reply: the current of the analog
    // output, given back. A leave accepted whose reply gives a current other
    // than 0 leaves the output possibly fixed at it; one that gives 0 or
    // none leaves. Only an accepted leave reads it.
    {"AnAcceptedLeaveWhoseReplyGivesACurrent", Primary::Sensor1, {WithValue(0, 4), WithValue(0, 0), WithValue(0, 3.5f)},
     {Leave, Sent(At("4", Reason::ReplyCurrent)), Leave, Sent(kFree), Leave, Sent(At("3.5", Reason::ReplyCurrent))}},
    {"AReplyWithoutACurrentLeaves", Primary::Sensor1, {Reply(0), WithValue(0, 20), Reply(0)},
     {Fix4, Sent(At("4")), Leave, Sent(At("20", Reason::ReplyCurrent)), Leave, Sent(kFree)}},
    {"ARefusedLeaveWhoseReplyGivesACurrent", Primary::Sensor1, {WithValue(16, 4), WithValue(0, 0)},
     {Leave, Sent(kUnconfirmed), Leave, Sent(kFree)}},
    {"AFixKeepsTheCurrentItCarries", Primary::Sensor1, {WithValue(0, 20)}, {Fix4, Sent(At("4"))}},
    {"TheBitOverTheReplysCurrent", Primary::Sensor1, {SaysFixed(WithValue(0, 4))}, {Leave, Sent(kBit)}},
    {"AReplyCurrentBeyondASingle", Primary::Sensor1, {WithValue(0, Variant::R8(1e39)), WithValue(0, Variant::Text("x"))},
     {Leave, Sent(NotKnown(Unread::NotASingle, Reason::ReplyCurrent)), Leave,
      Sent(NotKnown(Unread::NoNumber, Reason::ReplyCurrent))}},
    // Fixed again after a leave: the leave no longer counts.
    {"ALeaveThenFixedAgain", Primary::Sensor1, Replies({0, 0, 16, 0}),
     {Leave, Sent(kFree), Fix4, Sent(At("4")), Leave, Sent(At("4")), Sent(kFree)}},
};
// clang-format on

class FixedCurrentTest : public ::testing::TestWithParam<FixCase> {};

TEST_P(FixedCurrentTest, TheHostKnowsWhetherTheOutputMayBeFixed) {
  const FixCase& c = GetParam();
  MethodHost host(c.primary);
  TestHost& t = host.test();
  hart::Script script;
  script.replies[hart::kFixCurrentCommand] = c.replies;
  if (!c.other_replies.empty()) script.replies[kOther] = c.other_replies;
  hart::ScriptedRun& run = host.Begin(script);
  Ref<hart::HartItem> obj;
  const auto context = hart::QueryInterface<hart::HartMethodContext>(t.model()->GetMethodContext(obj, BStr("probe")));
  Ref<hart::HartByteArray> status = hart::MakeHostObject<hart::HartByteArray>();
  status->Size(3);
  EXPECT_FALSE(run.output_fix().may_be_fixed());
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    const Step& step = c.steps[i];
    if (const auto* assign = std::get_if<Assign>(&step.what)) {
      context->AssignFloat(BStr(assign->variable), assign->current);
      continue;
    }
    if (const auto* set = std::get_if<Set>(&step.what)) {
      ASSERT_TRUE(t.host().SetValue(set->variable, set->value));
      continue;
    }
    if (const auto* unregister = std::get_if<Unregister>(&step.what)) {
      ASSERT_TRUE(t.host().Remove(unregister->command, hart::HartItemKind::Command));
      continue;
    }
    const Send& send = std::get<Send>(step.what);
    const std::size_t calls = t.journal().calls().size();
    const std::size_t messages = t.messages().size();
    const std::uint64_t serial_before = hart::MakeHostObject<hart::HartByteArray>()->serial();
    if (send.with_status) {
      context->SendCommandWithStatus(send.command, status);
    } else {
      context->SendCommand(send.command);
    }
    EXPECT_EQ(t.journal().calls().size(), calls + 1) << "the host's own work is journaled";
    EXPECT_EQ(t.messages().size(), messages) << "the host's own work reports to the sink";
    EXPECT_EQ(hart::MakeHostObject<hart::HartByteArray>()->serial(), serial_before + 1)
        << "the host's own work numbers objects of the run";
    const hart::OutputFix& fix = run.output_fix();
    EXPECT_EQ(fix.may_be_fixed(), step.fixed.has_value());
    EXPECT_EQ(fix.reason, step.fixed ? step.fixed->reason : Reason::None);
    EXPECT_EQ(fix.current(), step.fixed ? step.fixed->current : "");
    EXPECT_EQ(fix.unread, step.fixed ? step.fixed->unread : Unread::None);
    if (fix.reason == Reason::StatusBit) {
      EXPECT_EQ(fix.status_command, send.command);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, FixedCurrentTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace m4q::testing
