// The variable engine on rows written for the test: the step orders with
// each departure, the host calls of a device-order row, the comparison of
// current values with codes and the selected entry.
#include "variables/engine/variable_engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/journal_text.h"
#include "tests/support/test_host.h"

namespace m4q::variables {
namespace {

using ::testing::ElementsAreArray;

// Gives each step the short word used in the expected strings below. The switch has no default, so
// a compiler that checks enum switches can warn when a new Step has no word here.
std::string NameOf(Step step) {
  switch (step) {
    case Step::Help: return "help";
    case Step::Label: return "label";
    case Step::Handling: return "handling";
    case Step::ClassFlags: return "class";
    case Step::TypeObject: return "type";
    case Step::TypeCode: return "code";
    case Step::Size: return "size";
    case Step::NumericDefaults: return "defaults";
    case Step::DisplayFormat: return "display";
    case Step::EditFormat: return "edit";
    case Step::Limits: return "limits";
    case Step::ConstantUnit: return "unit";
    case Step::Entries: return "entries";
    case Step::EditActions: return "actions";
  }
  // Reached only by a value that is none of the enumerators above; the "?" then shows up as a
  // mismatch in the joined string.
  return "?";
}

// Joins the whole step sequence into one string, so a missing, extra, repeated or moved step fails
// a single comparison and the message shows both orders in full.
std::string Steps(Order order, Departure departure) {
  std::string out;
  // The parentheses matter because ?: binds more loosely than +. The separator is empty for the
  // first step only, so no leading space spoils the comparison.
  for (const Step step : StepsOf(order, departure)) out += (out.empty() ? "" : " ") + NameOf(step);
  return out;
}

struct OrderCase {
  Order order;
  Departure departure;
  const char* steps;
};

TEST(StepOrder, EachOrderAndDepartureRunsItsStepsInItsPlace) {
  // The two None rows are the baselines: Device moves class and handling behind entries and swaps
  // them. The other rows move steps within one baseline. The words in the departure names are
  // relative: EditFormatLast puts edit just after limits, not at the end, while ClassFlagsLast
  // does put class after actions.
  const OrderCase cases[] = {
      {Order::Universal, Departure::None,
       "help label handling class type code size defaults display edit limits unit entries actions"},
      {Order::Device, Departure::None,
       "help label type code size defaults display edit limits unit entries class handling actions"},
      {Order::Universal, Departure::LabelFirst,
       "label help handling class type code size defaults display edit limits unit entries actions"},
      {Order::Universal, Departure::EditFormatLast,
       "help label handling class type code size defaults display limits edit unit entries actions"},
      {Order::Universal, Departure::ClassFlagsLast,
       "help label handling type code size defaults display edit limits unit entries actions class"},
      {Order::Device, Departure::UnitFirst,
       "help label unit type code size defaults display edit limits entries class handling actions"},
      {Order::Device, Departure::HandlingFirst,
       "help label type code size defaults display edit limits unit entries handling class actions"},
      {Order::Device, Departure::UnitAfterClassFlags,
       "help label type code size defaults display edit limits entries class unit handling actions"},
  };
  for (const OrderCase& c : cases) {
    // The cast makes the departure printable as a number. None occurs under both orders, so for 0
    // the printed strings tell which row failed.
    EXPECT_EQ(Steps(c.order, c.departure), c.steps) << static_cast<int>(c.departure);
  }
}

TEST(CheckRow, RejectsRowsThatCannotBeFilledAsTheyStand) {
  using namespace hart::HartTypeCode;
  // Shared by the rows below so that a missing class flag is the fault only in the row meant to
  // show it.
  constexpr Codes kClass{hart::HartClassIndex::ClassDevice};
  // Static storage gives the arrays an address that a constant expression may hold. The largest
  // code is 3, so an upper bound of 1 is wrong and 3 is right.
  static constexpr EnumEntry kEntries[] = {Constant(1, "one"), Constant(3, "three")};
  // The mask 6 is binary 110, two bits in one entry. The row using it sets the upper bound to 6 as
  // well, so the bound is not what gets it rejected.
  static constexpr BitEntry kBits[] = {PlainBit(1, "a"), PlainBit(6, "b")};
  struct Case {
    const char* fault;
    VariableRow row;
  };
  // Keep each row to one fault, or it could be rejected for another reason and prove nothing. That
  // is why the unit-first row names the Device order, and the handling-first row supplies a
  // handling value.
  const Case bad[] = {
      {"no help", {.type_code = TypeDate, .size = 3, .class_flags = kClass}},
      {"no class flag", {.help = "h", .type_code = TypeDate, .size = 3}},
      {"float with a size", {.help = "h", .type_code = TypeFloat, .size = 1, .class_flags = kClass}},
      {"unsigned without size", {.help = "h", .type_code = TypeUnsigned, .class_flags = kClass}},
      {"limit on a text", {.help = "h", .type_code = TypePackedAscii, .size = 8, .max = I2(1), .class_flags = kClass}},
      {"format with %", {.help = "h", .type_code = TypeFloat, .display_format = "%G", .class_flags = kClass}},
      {"bound not the largest",
       {.help = "h",
        .type_code = TypeEnumerated,
        .size = 1,
        .upper_bound = 1,
        .entries = kEntries,
        .class_flags = kClass}},
      {"mask of two bits",
       {.help = "h",
        .type_code = TypeBitEnumerated,
        .size = 1,
        .upper_bound = 6,
        .bits = kBits,
        .class_flags = kClass}},
      {"index without array", {.help = "h", .type_code = TypeIndex, .size = 1, .class_flags = kClass}},
      {"entries on a date",
       {.help = "h", .type_code = TypeDate, .size = 3, .entries = kEntries, .class_flags = kClass}},
      {"unit first without unit",
       {.order = Order::Device,
        .departure = Departure::UnitFirst,
        .help = "h",
        .type_code = TypeFloat,
        .class_flags = kClass}},
      {"handling first in the universal order",
       {.departure = Departure::HandlingFirst,
        .help = "h",
        .type_code = TypeDate,
        .size = 3,
        .class_flags = kClass,
        .handling = {hart::HartHandlingIndex::HandlingRead}}},
  };
  // The thrown type is part of the check: an exception of another type, such as a std::exception,
  // fails the test too.
  for (const Case& c : bad) EXPECT_THROW(CheckRow(c.row), const char*) << c.fault;
  // The accepting counterpart of the "bound not the largest" row, differing only in its bound of
  // 3. It also holds CheckRow to being usable at compile time, where reaching a throw stops the
  // build.
  static_assert(CheckRow({.help = "h",
                          .type_code = TypeEnumerated,
                          .size = 1,
                          .upper_bound = 3,
                          .entries = kEntries,
                          .class_flags = kClass}));
}

// --- a device-order row --------------------------------------------------------

class EngineRequest : public ::testing::Test {
 protected:
  void SetUp() override { host_.RegisterAll(); }
  // Turns a HostError into a status holding its code and text, so a test can assert on the result.
  // Other exceptions, such as a const char*, pass through to the test framework.
  hart::Status Fill(const VariableRow& row) {
    try {
      FillVariable(row, host_.kernel(), host_.model(), var_);
    } catch (const hart::HostError& e) {
      return {e.code(), e.what()};
    }
    return {};
  }
  std::vector<std::string> JournalLines() { return m4q::testing::NormalizedLines(host_.journal()); }

  m4q::testing::TestHost host_;
  // Declared after host_, so it is destroyed first, while the host still exists.
  Ref<hart::HartVariable> var_ = hart::MakeHostObject<hart::HartVariable>();
};

TEST_F(EngineRequest, AFloatRowWithItsUnitFirstMakesExactlyTheseCalls) {
  // The limits differ in kind on purpose, R8 and I2, and must reach the journal unconverted. No
  // edit format is given, so the default has to survive.
  constexpr VariableRow row{.order = Order::Device,
                            .departure = Departure::UnitFirst,
                            .help = "h",
                            .label = "l",
                            .type_code = hart::HartTypeCode::TypeFloat,
                            .display_format = "3.2f",
                            .min = R8(0.5),
                            .max = I2(7),
                            .constant_unit = "mA",
                            .class_flags = {hart::HartClassIndex::ClassDynamic, hart::HartClassIndex::Class2},
                            .handling = {hart::HartHandlingIndex::HandlingRead}};
  ASSERT_TRUE(Fill(row).ok());
  // The type object is read again through VarType before each write to it. The defaults come
  // before the row's own values: DisplayFormat is first "%G" and then "3.2f", while EditFormat
  // stays "%G". A float row makes no size call.
  std::vector<std::string> expected = {
      R"(HartVariable#1.Help = "h")",
      R"(HartVariable#1.Label = "l")",
      R"(HartVariable#1.ConstantUnit = "mA")",
      "new HartVariableType#2",
      "HartVariable#1.VarType = HartVariableType#2",
      "HartVariable#1.VarType",
      "HartVariableType#2.TypeCode = 0",
      "HartVariable#1.VarType",
      "HartVariableType#2.ScalingFactor = I2:1",
      "HartVariable#1.VarType",
      R"(HartVariableType#2.DisplayFormat = "%G")",
      "HartVariable#1.VarType",
      R"(HartVariableType#2.EditFormat = "%G")",
      "HartVariable#1.VarType",
      "HartVariableType#2.MinMaxUpperBound = 0",
      "HartVariable#1.VarType",
      R"(HartVariableType#2.DisplayFormat = "3.2f")",
      "HartVariable#1.VarType",
      "HartVariableType#2.MinValue(0) = R8:0.5",
      "HartVariable#1.VarType",
      "HartVariableType#2.MaxValue(0) = I2:7",
      "HartVariable#1.Class",
  };
  // All thirteen flags, 0 to 12, are cleared through a single read of Class.
  for (int index = 0; index <= 12; ++index) {
    expected.push_back("HartClassFlags#3.Flag(" + std::to_string(index) + ") = False");
  }
  // Each flag set afterwards reads Class again, and the flags follow the row's order, so 9 comes
  // before 2.
  for (const char* flag : {"9", "2"}) {
    expected.push_back("HartVariable#1.Class");
    expected.push_back(std::string("HartClassFlags#3.Flag(") + flag + ") = True");
  }
  // Both handling slots are cleared before the requested one is set, so slot 1 is written twice.
  for (const char* line : {"HartVariable#1.Handling(0) = False", "HartVariable#1.Handling(1) = False",
                           "HartVariable#1.Handling(1) = True"}) {
    expected.push_back(line);
  }
  // Compares count and order as well as content, so one additional host call fails the test.
  EXPECT_THAT(JournalLines(), ElementsAreArray(expected));
}

// --- comparing current values with codes ---------------------------------------

TEST(MatchesCode, NumbersMatchByValueWhateverTheirKindAndNothingElseMatches) {
  struct Case {
    hart::Variant value;
    bool matches_128;
  };
  // The misses guard against lossy conversions: 128 + 65536 is 65664, whose low 16 bits are 128,
  // and 128.5 would match if truncated. The text "128" must not be parsed as a number.
  const Case cases[] = {
      {hart::Variant::I2(128), true},          {hart::Variant::I4(128), true},    {hart::Variant::R8(128.0), true},
      {hart::Variant::UI1(128), true},         {hart::Variant::R4(128.0f), true}, {hart::Variant::R8(128.5), false},
      {hart::Variant::I4(128 + 65536), false}, {hart::Variant(), false},          {hart::Variant::Text("128"), false},
      {hart::Variant::Bool(true), false},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchesCode(c.value, 128), c.matches_128) << c.value.describe();
  // Code 0 needs its own checks: False and an empty value could both convert to 0, which the
  // comparisons with 128 would not reveal.
  EXPECT_FALSE(MatchesCode(hart::Variant::Bool(false), 0));
  EXPECT_FALSE(MatchesCode(hart::Variant(), 0));
}

}  // namespace
}  // namespace m4q::variables
