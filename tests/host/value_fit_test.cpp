// The rule by which the host holds a variable's value, where a value enters:
// the user's edit of a device variable or a local, and a script's values and
// replies before a run. A host without a description, its variables placed
// by hand with the type each holds.
#include "host/memory/value_fit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "host/excerpt.h"
#include "host/memory/memory_host.h"
#include "host/memory/scripted_context.h"

namespace m4q::testing {
namespace {

using hart::BStr;
using hart::MakeHostObject;
using hart::Ref;
using hart::ScriptAnswer;
using hart::Variant;
using ::testing::HasSubstr;

constexpr double kLargestSingle = std::numeric_limits<float>::max();
// 2^128 - 2^103, halfway between the largest single and 2^128: from here on
// a number rounds to infinity, below it to a finite single.
constexpr double kSingleOverflow = 0x1.ffffffp127;

struct Type {
  const char* variable;
  std::int32_t code;
  std::optional<std::int16_t> size;
};

// The variables of the host below: one of each type the rule tells apart.
const Type kTypes[] = {
    {"single", hart::HartTypeCode::TypeFloat, std::nullopt},
    {"byte", hart::HartTypeCode::TypeUnsigned, 1},
    {"word_enum", hart::HartTypeCode::TypeEnumerated, 2},
    {"three_bytes", hart::HartTypeCode::TypeUnsigned, 3},
    {"bits", hart::HartTypeCode::TypeBitEnumerated, 1},
    {"index", hart::HartTypeCode::TypeIndex, 1},
    {"unsized", hart::HartTypeCode::TypeUnsigned, std::nullopt},
    {"tag", hart::HartTypeCode::TypePackedAscii, 8},
    {"date", hart::HartTypeCode::TypeDate, 3},
};

struct FitCase {
  const char* variable;
  Variant value;  // as the edit stores an answer: whole numbers within 32 bits as I4, others as R8
  bool fits;
};

const FitCase kCases[] = {
    {"single", Variant::R8(kLargestSingle), true},
    {"single", Variant::R8(-kLargestSingle), true},
    {"single", Variant::I4(0), true},
    // The largest single as it is written, a little above it as a double,
    // and what else rounds to it; from 2^128 - 2^103 on, a number rounds to
    // infinity.
    {"single", Variant::R8(3.4028235e38), true},
    {"single", Variant::R8(-3.4028235e38), true},
    {"single", Variant::R8(3.40282347e38), true},
    {"single", Variant::R8(3.40282356e38), true},
    {"single", Variant::R8(-3.40282356e38), true},
    {"single", Variant::R8(std::nextafter(kSingleOverflow, 0.0)), true},
    {"single", Variant::R8(kSingleOverflow), false},
    {"single", Variant::R8(-kSingleOverflow), false},
    {"single", Variant::R8(3.4028236e38), false},
    {"single", Variant::R8(-3.4028236e38), false},
    {"single", Variant::R8(3.5e38), false},
    {"single", Variant::R8(-3.5e38), false},
    {"single", Variant::R8(1e300), false},
    {"single", Variant::R8(std::numeric_limits<double>::infinity()), false},
    {"single", Variant::R8(std::numeric_limits<double>::quiet_NaN()), false},
    {"single", Variant::Text("4 mA"), false},
    {"byte", Variant::I4(255), true},
    {"byte", Variant::I4(0), true},
    {"byte", Variant::I4(256), false},
    {"byte", Variant::I4(-1), false},
    {"byte", Variant::R8(2.5), false},
    {"byte", Variant::Text("1"), false},
    {"word_enum", Variant::I4(65535), true},
    {"word_enum", Variant::I4(65536), false},
    {"three_bytes", Variant::I4(16777215), true},
    {"three_bytes", Variant::I4(16777216), false},
    {"bits", Variant::I4(255), true},
    {"bits", Variant::I4(256), false},
    {"index", Variant::I4(250), true},
    {"index", Variant::I4(32768), false},
    {"unsized", Variant::I4(255), true},  // one byte, where the type gives no size
    {"unsized", Variant::I4(256), false},
    {"tag", Variant::Text("TT-101"), true},
    {"tag", Variant::Text("+T1"), true},
    {"tag", Variant::Text("INF"), true},
    {"tag", Variant::I4(70000), true},
    {"date", Variant::Text("-1"), true},
};

// What the variable holds where it refuses a value.
std::string Holds(std::string_view variable) {
  if (variable == "single") return std::string(hart::kSingleRange);
  if (variable == "word_enum") return "a whole number from 0 to 65535";
  if (variable == "three_bytes") return "a whole number from 0 to 16777215";
  return "a whole number from 0 to 255";
}

std::string Describe(const FitCase& c) { return std::string(c.variable) + " " + c.value.describe(); }

// The answer that gives the case's value: a number, or a text.
ScriptAnswer AnswerOf(const Variant& value) {
  if (const auto text = value.text()) return ScriptAnswer::Text(std::string(*text));
  return ScriptAnswer::Number(*value.number());
}

class ValueFitTest : public ::testing::Test {
 protected:
  ValueFitTest() {
    hart::JournalPause pause;
    for (const Type& t : kTypes) {
      auto type = MakeHostObject<hart::HartVariableType>();
      type->TypeCode(t.code);
      if (t.size) type->Size(*t.size);
      auto variable = MakeHostObject<hart::HartVariable>();
      auto ref = MakeHostObject<hart::HartItemRef>();
      ref->Init(BStr(t.variable), hart::HartItemKind::Variable);
      variable->ItemRef(ref);
      variable->VarType(type);
      host.Place(variable);
    }
  }
  Ref<hart::HartVariable> Variable(std::string_view name) {
    return hart::TryAs<hart::HartVariable>(host.Find(name, hart::HartItemKind::Variable));
  }
  // A context of a run with the script; the run lives until the next one.
  Ref<hart::HartMethodContext> Context(hart::Script script) {
    run.reset();
    run.emplace(host, std::move(script));
    Ref<hart::HartItem> obj;
    return hart::QueryInterface<hart::HartMethodContext>(host.model()->GetMethodContext(obj, BStr("probe")));
  }

  hart::MemoryHost host;
  std::optional<hart::ScriptedRun> run;
  Variant ids = Variant::I2(0);
};

// From a script, the edit keeps a value that fits as the host holds it; one
// that does not fit aborts the run as the user would, leaves the variable as
// it was, and the run names the edit, the answer and what was expected.
TEST_F(ValueFitTest, TheEditTakesOnlyWhatTheVariableHolds) {
  for (const FitCase& c : kCases) {
    SCOPED_TRACE(Describe(c));
    const auto context = Context({{ScriptAnswer::Confirm(), AnswerOf(c.value)}, {}, {}});
    context->Acknowledge(BStr("first"), ids);
    Variable(c.variable)->set_value(Variant::I4(7));
    context->EditDeviceVariable(BStr("Enter"), ids, BStr(c.variable));
    EXPECT_EQ(context->IsAborted(), c.fits ? hart::VARIANT_FALSE : hart::VARIANT_TRUE);
    const auto& unfit = run->unfit_answer();
    ASSERT_EQ(unfit.has_value(), !c.fits);
    if (c.fits) {
      const Variant held =
          std::string_view(c.variable) == "single" ? Variant::R4(static_cast<float>(*c.value.number())) : c.value;
      EXPECT_EQ(Variable(c.variable)->value().kind(), held.kind());
      EXPECT_EQ(Variable(c.variable)->value(), held);
      continue;
    }
    EXPECT_EQ(Variable(c.variable)->value(), Variant::I4(7));
    EXPECT_EQ(unfit->index, 1u);
    EXPECT_EQ(unfit->answer, AnswerOf(c.value).describe());
    EXPECT_EQ(unfit->prompt, "EditDeviceVariable");
    EXPECT_EQ(unfit->expected, Holds(c.variable) + ", a confirmation (null, Enter: the value stays) or \"abort\"");
  }
}

// The host holds a value as the variable's type holds it, whatever sets it
// (a script's or a reply's values, an edit, the command line): a number in
// a floating-point variable as the nearest single, so that what a command
// then carries is what the host holds. Anything else as it is given.
TEST_F(ValueFitTest, TheHostHoldsAValueAsItsTypeHoldsIt) {
  const struct {
    const char* variable;
    Variant given;
    Variant held;
  } cases[] = {
      {"single", Variant::R8(1e-50), Variant::R4(0)},
      {"single", Variant::R8(-1e-50), Variant::R4(-0.0f)},
      {"single", Variant::R8(22.3), Variant::R4(22.3f)},
      {"single", Variant::R8(4.0000001), Variant::R4(4)},
      {"single", Variant::I4(20), Variant::R4(20)},
      {"single", Variant::R4(12.5f), Variant::R4(12.5f)},
      {"single", Variant::R8(1e300), Variant::R8(1e300)},  // refused where it enters; not narrowed
      {"single", Variant::Text("4 mA"), Variant::Text("4 mA")},
      {"byte", Variant::R8(7), Variant::R8(7)},
      {"tag", Variant::R8(22.3), Variant::R8(22.3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + " " + c.given.describe());
    ASSERT_TRUE(host.SetValue(c.variable, c.given));
    EXPECT_EQ(Variable(c.variable)->value().kind(), c.held.kind());
    EXPECT_EQ(Variable(c.variable)->value().describe(), c.held.describe());
  }
}

// Before a run, a value that the script's values or a reply's values would
// put into a variable that cannot hold it makes the script unusable, told in
// one line that names the variable, the value and what the variable holds.
TEST_F(ValueFitTest, ScriptValuesAndReplyValuesTakeOnlyWhatTheVariableHolds) {
  for (const FitCase& c : kCases) {
    SCOPED_TRACE(Describe(c));
    const std::string why =
        std::string(c.variable) + " cannot hold " + hart::RefusedValueText(c.value) + ": it holds " + Holds(c.variable);
    hart::Script values;
    values.values = {{c.variable, c.value}};
    hart::Script replies;
    hart::ScriptReply setting;
    setting.values = {{c.variable, c.value}};
    replies.replies[15] = {hart::ScriptReply{}, setting};
    const auto values_fault = hart::ScriptedRun::Check(host, values);
    const auto replies_fault = hart::ScriptedRun::Check(host, replies);
    if (c.fits) {
      EXPECT_FALSE(values_fault) << *values_fault;
      EXPECT_FALSE(replies_fault) << *replies_fault;
      continue;
    }
    EXPECT_EQ(values_fault, "in the script's values, " + why);
    EXPECT_EQ(replies_fault, "in the script's reply to command 15, " + why);
  }
  // A name that no variable has is told as before.
  hart::Script unknown;
  unknown.values = {{"no_such_variable", Variant::I4(1)}};
  EXPECT_THAT(hart::ScriptedRun::Check(host, unknown).value_or(""), HasSubstr("which is no variable of the device"));
}

// The check before a run reads each variable's type once, however many
// values name it: a script of 1 MiB holds tens of thousands of reply values,
// and reading a type is the work of bringing the variable up to date. Told
// by the host objects that the check makes (numbered aside): as many for a
// thousand values of one variable as for one.
TEST_F(ValueFitTest, TheCheckReadsEachVariablesTypeOnceHoweverManyValuesNameIt) {
  const auto objects_made_by_check = [&](std::size_t count) {
    const auto next_serial = [] {
      const hart::SerialsAside aside;
      return MakeHostObject<hart::HartItemRef>()->serial();
    };
    hart::Script script;
    hart::ScriptReply setting;
    setting.values = {{"byte", Variant::I4(1)}, {"single", Variant::R8(1)}};
    script.replies[15] = std::vector<hart::ScriptReply>(count, setting);
    script.values = std::vector<std::pair<std::string, Variant>>(count, {"byte", Variant::I4(2)});
    const std::uint64_t before = next_serial();
    EXPECT_EQ(hart::ScriptedRun::Check(host, script), std::nullopt);
    return next_serial() - before - 1;
  };
  const std::uint64_t one = objects_made_by_check(1);
  EXPECT_GT(one, 0u);
  EXPECT_EQ(objects_made_by_check(1000), one);
}

// A number variable, which reads a value from the command line as a
// number, is one that holds no text; every other takes the text as written.
TEST_F(ValueFitTest, ANumberVariableIsOneThatHoldsNoText) {
  const std::pair<const char*, bool> cases[] = {
      {"single", true}, {"byte", true},    {"word_enum", true}, {"three_bytes", true}, {"bits", true},
      {"index", true},  {"unsized", true}, {"tag", false},      {"date", false},       {"no_such_variable", false},
  };
  for (const auto& [variable, numbers] : cases) EXPECT_EQ(hart::HoldsOnlyNumbers(host, variable), numbers) << variable;
}

// The range a refusal names is one the user can enter: its bounds, as they
// read, are taken, as the largest single.
TEST(SingleRange, TheBoundsItNamesAreTaken) {
  const std::string range(hart::kSingleRange);
  for (const auto& [before, largest] : {std::pair{"from ", -kLargestSingle}, std::pair{" to ", kLargestSingle}}) {
    const std::size_t at = range.find(before);
    ASSERT_NE(at, std::string::npos) << before;
    const double bound = std::strtod(range.c_str() + at + std::strlen(before), nullptr);
    EXPECT_TRUE(hart::FitsSingle(bound)) << bound;
    EXPECT_EQ(static_cast<float>(bound), largest) << bound;
  }
}

// A name or a text that the script gives is quoted short, whole and
// printable: a NUL does not end the line, 100 KB do not make it 100 KB long,
// and no escape sequence reaches a terminal.
TEST_F(ValueFitTest, ARefusalQuotesTheScriptsNamesAndTextsShortWholeAndPrintable) {
  using namespace std::string_literals;
  const std::string big(100000, 'n');
  const std::string odd_names[] = {"no\0such"s, big, "\x1b]0;title\x07\xc2\x9b"};
  const auto expect_short_printable = [](const std::string& line, const std::string& ends) {
    EXPECT_LT(line.size(), 200u) << line.substr(0, 200);
    EXPECT_TRUE(line.ends_with(ends)) << line.substr(0, 200);
    for (const char c : line)
      ASSERT_TRUE(c >= 0x20 && c < 0x7F) << static_cast<int>(c) << " in " << line.substr(0, 200);
  };
  for (const std::string& name : odd_names) {
    SCOPED_TRACE(hart::Excerpt(name));
    hart::Script values;
    values.values = {{name, Variant::I4(1)}};
    hart::Script replies;
    hart::ScriptReply setting;
    setting.values = {{name, Variant::I4(1)}};
    replies.replies[15] = {setting};
    expect_short_printable(hart::ScriptedRun::Check(host, values).value_or(""), ", which is no variable of the device");
    expect_short_printable(hart::ScriptedRun::Check(host, replies).value_or(""),
                           ", which is no variable of the device");
    // A text that a number variable cannot hold.
    hart::Script text;
    text.values = {{"byte", Variant::Text(name)}};
    expect_short_printable(hart::ScriptedRun::Check(host, text).value_or(""),
                           ": it holds a whole number from 0 to 255");
  }
}

TEST_F(ValueFitTest, RefusalsNameTheValueSoThatItReadsBack) {
  EXPECT_EQ(hart::RefusedValueText(Variant::I4(32768)), "32768");
  EXPECT_EQ(hart::RefusedValueText(Variant::R8(1e300)), "1e+300");
  EXPECT_EQ(hart::RefusedValueText(Variant::R8(3.4028235677973366e38)), "3.4028235677973366e+38");
  EXPECT_EQ(hart::RefusedValueText(Variant::Text("4 mA")), "\"4 mA\"");
}

// A local is a single: a number that rounds to a finite single is taken, as
// the nearest single; beyond, the run is aborted with the unfit answer and
// the local keeps its value.
TEST_F(ValueFitTest, ALocalTakesOnlyASingle) {
  struct Case {
    double entered;
    std::optional<float> stored;  // nothing: refused
  } const cases[] = {
      {kLargestSingle, std::numeric_limits<float>::max()},
      {-kLargestSingle, -std::numeric_limits<float>::max()},
      {3.4028235e38, std::numeric_limits<float>::max()},
      {-3.40282356e38, -std::numeric_limits<float>::max()},
      {0.1, 0.1f},
      {3.4028236e38, std::nullopt},
      {-kSingleOverflow, std::nullopt},
      {3.5e38, std::nullopt},
      {-3.5e38, std::nullopt},
      {1e300, std::nullopt},
      {std::numeric_limits<double>::infinity(), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entered);
    const auto context = Context({{ScriptAnswer::Number(c.entered)}, {}, {}});
    float local = 1.5f;
    context->EditLocalVariable(BStr("x"), ids, local);
    EXPECT_EQ(local, c.stored.value_or(1.5f));
    ASSERT_EQ(run->unfit_answer().has_value(), !c.stored);
    if (!c.stored) {
      EXPECT_EQ(run->unfit_answer()->expected,
                std::string(hart::kSingleRange) + ", a confirmation (null, Enter: the value stays) or \"abort\"");
    }
  }
}

// On a terminal the user who types a value that does not fit is told why
// and asked again; the run goes on with the value that fits.
TEST_F(ValueFitTest, AnAskerIsAskedAgainUntilTheValueFits) {
  const std::vector<ScriptAnswer> typed = {ScriptAnswer::Number(256), ScriptAnswer::Number(2.5),
                                           ScriptAnswer::Number(255)};
  std::vector<std::string> refusals;
  std::size_t next = 0;
  const auto context = Context({});
  run->set_asker([&](const hart::PromptView& prompt) -> std::optional<ScriptAnswer> {
    refusals.push_back(prompt.refusal);
    return typed.at(next++);
  });
  context->EditDeviceVariable(BStr("Enter"), ids, BStr("byte"));
  EXPECT_EQ(Variable("byte")->value(), Variant::I4(255));
  EXPECT_EQ(context->IsAborted(), hart::VARIANT_FALSE);
  const std::string expected =
      "a whole number from 0 to 255, a confirmation (null, Enter: the value stays) or \"abort\"";
  EXPECT_EQ(refusals,
            (std::vector<std::string>{"", "256 does not fit here: " + expected, "2.5 does not fit here: " + expected}));
}

}  // namespace
}  // namespace m4q::testing
