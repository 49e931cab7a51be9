// The scripted host follows the device's analog output through the commands
// 40 that it sends: the current that each request carries, read as the host
// would send it, and the device's reply decide whether the output may be
// fixed when the run ends. The host's own work for it is neither journaled
// nor reported, and numbers no object of the run.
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

// One step of a probe: a current assigned to a variable, or a command sent
// (and answered with the script's next reply to it).
struct Assign {
  std::string_view variable;
  float current;
};
struct Send {
  std::int32_t command;
  bool with_status = true;
};
struct Step {
  std::variant<Assign, Send> what;
  std::optional<std::string> fixed_at;  // after the step: the output may be fixed, at this current ("": not known)
};

struct FixCase {
  const char* name;
  Primary primary;
  std::vector<hart::ScriptReply> replies;  // command 40's, in turn
  std::vector<Step> steps;
  friend void PrintTo(const FixCase& c, std::ostream* os) { *os << c.name; }
};

hart::ScriptReply WithValue(std::uint8_t code, float current) {
  hart::ScriptReply reply = Reply(code);
  reply.values = {{std::string(kOutput), Variant::R4(current)}};
  return reply;
}

const Step Fix4{Assign{kOutput, 4}, std::nullopt};
const Step Leave{Assign{kOutput, 0}, std::nullopt};
Step Sent(std::optional<std::string> fixed_at, std::int32_t command = hart::kFixCurrentCommand) {
  return {Send{command}, std::move(fixed_at)};
}

const FixCase kCases[] = {
    {"FixedThenLeft", Primary::Sensor1, Replies({0, 0}), {Fix4, Sent("4"), Leave, Sent(std::nullopt)}},
    {"TheTerminalTemperatureMapsToTheSameOutput", Primary::Terminal, Replies({0}), {Fix4, Sent("4")}},
    {"ARefusedFixChangesNothing", Primary::Sensor1, Replies({3, 16}), {Fix4, Sent(std::nullopt), Sent(std::nullopt)}},
    {"ARefusedLeaveKeepsItFixed", Primary::Sensor1, Replies({0, 16, 0}),
     {{Assign{kOutput, 12.5f}, std::nullopt}, Sent("12.5"), Leave, Sent("12.5"), Sent(std::nullopt)}},
    {"NoDeviceChangesNothing", Primary::Sensor1, {NoDevice(), Reply(0), NoDevice()},
     {Fix4, Sent(std::nullopt), Sent("4"), Leave, Sent("4")}},
    {"ALeaveWithACommunicationErrorIsNotTaken", Primary::Sensor1, {CommError(0), CommError(0)},
     {Fix4, Sent("4"), Leave, Sent("4")}},
    {"TheRequestCarriesTheCurrentBeforeTheReplySetsIt", Primary::Sensor1, {WithValue(0, 0), WithValue(0, 20)},
     {Fix4, Sent("4"), Sent(std::nullopt)}},
    {"AnotherCommandChangesNothing", Primary::Sensor1, Replies({0}), {Fix4, Sent(std::nullopt, 45), Sent("4")}},
    {"SentWithoutStatus", Primary::Sensor1, Replies({0, 0}),
     {Fix4, {Send{40, false}, "4"}, Leave, {Send{40, false}, std::nullopt}}},
    // Not known: counted as fixed, and no leave is known to have left it.
    {"AVariableWithoutValue", Primary::Sensor1, Replies({0, 0}), {Sent(""), Leave, Sent(std::nullopt)}},
    {"APrimaryVariableNotUsed", Primary::NotUsed, Replies({0, 0}),
     {{Assign{"!Nothing!", 4}, std::nullopt}, Sent(""), {Assign{"!Nothing!", 0}, std::nullopt}, Sent("")}},
    {"AnOutputThatIsNoVariable", Primary::OutputNotAVariable, Replies({0}), {Sent("")}},
    // A leave that the device does not confirm, with none confirmed before
    // it in the run: the output may have been fixed before the run.
    {"AnUnconfirmedLeaveMayLeaveItFixed", Primary::Sensor1, {Reply(16), NoDevice(), CommError(0), Reply(0)},
     {Leave, Sent(""), Sent(""), Sent(""), Sent(std::nullopt)}},
    {"AnUnconfirmedLeaveAfterALeaveChangesNothing", Primary::Sensor1, Replies({0, 16}),
     {Leave, Sent(std::nullopt), Sent(std::nullopt)}},
    {"AnUnconfirmedLeaveKeepsTheCurrentItWasFixedAt", Primary::Sensor1, Replies({0, 16}),
     {Fix4, Sent("4"), Leave, Sent("4")}},
};

class FixedCurrentTest : public ::testing::TestWithParam<FixCase> {};

TEST_P(FixedCurrentTest, TheHostKnowsWhetherTheOutputMayBeFixed) {
  const FixCase& c = GetParam();
  MethodHost host(c.primary);
  TestHost& t = host.test();
  hart::Script script;
  script.replies[hart::kFixCurrentCommand] = c.replies;
  hart::ScriptedRun& run = host.Begin(script);
  Ref<hart::HartItem> obj;
  const auto context =
      hart::QueryInterface<hart::HartMethodContext>(t.model()->GetMethodContext(obj, BStr("probe")));
  Ref<hart::HartByteArray> status = hart::MakeHostObject<hart::HartByteArray>();
  status->Size(3);
  EXPECT_FALSE(run.output_fix().may_be_fixed);
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    const Step& step = c.steps[i];
    if (const auto* assign = std::get_if<Assign>(&step.what)) {
      context->AssignFloat(BStr(assign->variable), assign->current);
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
    EXPECT_EQ(run.output_fix().may_be_fixed, step.fixed_at.has_value());
    if (step.fixed_at) {
      EXPECT_EQ(run.output_fix().current, *step.fixed_at);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, FixedCurrentTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace m4q::testing
