// --set VARIABLE=VALUE: what a value reads as for a number variable, and
// what is refused. How a variable of each type reads VALUE is SessionTest's.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tools/failure.h"
#include "tools/set_value.h"

namespace m4q::testing {
namespace {

using ddhost::ParseSetting;
using ddhost::ParseNumber;
using ddhost::UsageError;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

// The kind and value each text reads as for a number variable: an integer
// while it fits 32 bits, then a double, else the text as given, which the
// variable then refuses.
TEST(SetValueTest, ANumberIsAnIntegerElseADoubleElseText) {
  struct Case {
    std::string text;
    std::string reads_as;  // Variant::describe()
  };
  const Case cases[] = {
      {"128", "I4:128"},
      {"-3", "I4:-3"},
      {"+7", "I4:7"},
      {"2147483647", "I4:2147483647"},  // the integer's edges, and one past each
      {"2147483648", "R8:2147483648"},
      {"3000000000", "R8:3e+09"},
      {"-2147483648", "I4:-2147483648"},
      {"-2147483649", "R8:-2147483649"},
      {"2.5", "R8:2.5"},
      {"1e3", "R8:1000"},
      {"+1e3", "R8:1000"},
      {"1e308", "R8:1e+308"},
      {"-3.4028234663852886e38", "R8:-3.4028234663852886e+38"},
      {"3.4028235e38", "R8:3.4028235e+38"},
      {"PT100", "BSTR:\"PT100\""},
      {"", "BSTR:\"\""},
      {"A=B", "BSTR:\"A=B\""},
      {"info", "BSTR:\"info\""},  // begins like "inf", but is no number
      {"nano", "BSTR:\"nano\""},
      {"12abc", "BSTR:\"12abc\""},
      {" 5", "BSTR:\" 5\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseNumber(c.text).describe(), c.reads_as);
  }
}

// What reads as a number is a finite double, whatever its sign; a value
// that begins with a sign is a number or nothing.
TEST(SetValueTest, WhatIsNoUsableNumberIsRefused) {
  struct Case {
    std::string text;
    std::string says;
  };
  const Case cases[] = {
      {"+-5", "--set: +-5 is no number"},
      {"-+5", "--set: -+5 is no number"},
      {"++5", "--set: ++5 is no number"},
      {"-PT100", "--set: -PT100 is no number"},
      {"+T1", "--set: +T1 is no number"},
      {"- NOTE -", "--set: \"- NOTE -\" is no number"},  // quoted, as it holds spaces
      {"+", "--set: + is no number"},
      {"-", "--set: - is no number"},
      {"1e400", "--set: 1e400 is beyond the range of a double"},
      {"-1e400", "--set: -1e400 is beyond the range of a double"},
      {"1e-400", "--set: 1e-400 is beyond the range of a double"},
      {"inf", "--set: inf is no finite number"},
      {"-Infinity", "--set: -Infinity is no finite number"},
      {"nan", "--set: nan is no finite number"},
      {"+NaN", "--set: +NaN is no finite number"},
      {"INF", "--set: INF is no finite number"},
  };
  for (const Case& c : cases) {
    EXPECT_THAT([&] { ParseNumber(c.text); }, ThrowsMessage<UsageError>(StrEq(c.says))) << c.text;
  }
}

// The variable is what comes before the first '='; the rest is the value,
// as written: it is read once the variable's type is known.
TEST(SetValueTest, ASettingIsPartedAtItsFirstEqualsSign) {
  const auto setting = ParseSetting("message=A=B");
  EXPECT_EQ(setting.variable, "message");
  EXPECT_EQ(setting.value, "A=B");
  const auto empty = ParseSetting("tag=");
  EXPECT_EQ(empty.variable, "tag");
  EXPECT_EQ(empty.value, "");
  for (const std::string value : {"5", "+-5", "1e400", "- NOTE -"}) {
    EXPECT_EQ(ParseSetting("x=" + value).value, value);
  }
  for (const std::string text : {"sensor_1_type", "=5", "="}) {
    EXPECT_THAT([&] { ParseSetting(text); },
                ThrowsMessage<UsageError>(StrEq("--set takes VARIABLE=VALUE, not \"" + text + "\"")));
  }
}

}  // namespace
}  // namespace m4q::testing
