// --set VARIABLE=VALUE: what a value reads as for a number variable, and
// what is refused. How a variable of each type reads VALUE is SessionTest's.
#include "tools/cli/set_value.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tools/io/failure.h"

namespace m4q::testing {
namespace {

using ddhost::ParseNumber;
using ddhost::ParseSetting;
using ddhost::UsageError;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

// The kind and value each text reads as for a number variable: a number
// written as a script writes one (the JSON way), as an integer while it fits
// 32 bits, then as a double; any other text as given, which the variable
// then refuses.
TEST(SetValueTest, ANumberWrittenTheJsonWayIsAnIntegerElseADoubleElseText) {
  struct Case {
    std::string text;
    std::string reads_as;  // Variant::describe()
  };
  const Case cases[] = {
      {"128", "I4:128"},
      {"-3", "I4:-3"},
      {"0", "I4:0"},
      {"-0", "I4:0"},
      {"2147483647", "I4:2147483647"},  // the integer's edges, and one past each
      {"2147483648", "R8:2147483648"},
      {"3000000000", "R8:3e+09"},
      {"-2147483648", "I4:-2147483648"},
      {"-2147483649", "R8:-2147483649"},
      {"2.5", "R8:2.5"},
      {"0.5", "R8:0.5"},
      {"1e3", "R8:1000"},
      {"1E+3", "R8:1000"},
      {"-1e-3", "R8:-0.001"},
      {"1e308", "R8:1e+308"},
      {"1.7976931348623157e308", "R8:1.7976931348623157e+308"},  // the largest double
      {"5e-324", "R8:5e-324"},                                   // the smallest
      {"-3.4028234663852886e38", "R8:-3.4028234663852886e+38"},
      {"3.4028235e38", "R8:3.4028235e+38"},
      // No sign +, no leading zero, no bare point, no hex, no space: texts.
      {"+1", "BSTR:\"+1\""},
      {"+7", "BSTR:\"+7\""},
      {"+1e3", "BSTR:\"+1e3\""},
      {"05", "BSTR:\"05\""},
      {"-05", "BSTR:\"-05\""},
      {"00", "BSTR:\"00\""},
      {".5", "BSTR:\".5\""},
      {"5.", "BSTR:\"5.\""},
      {"1e", "BSTR:\"1e\""},
      {"0x1", "BSTR:\"0x1\""},
      {" 5", "BSTR:\" 5\""},
      {"5 ", "BSTR:\"5 \""},
      {"+", "BSTR:\"+\""},
      {"-", "BSTR:\"-\""},
      {"+-5", "BSTR:\"+-5\""},
      {"+T1", "BSTR:\"+T1\""},
      {"-PT100", "BSTR:\"-PT100\""},
      {"PT100", "BSTR:\"PT100\""},
      {"", "BSTR:\"\""},
      {"A=B", "BSTR:\"A=B\""},
      {"[1]", "BSTR:\"[1]\""},
      {"true", "BSTR:\"true\""},
      {"info", "BSTR:\"info\""},  // begins like "inf", but is no number
      {"nano", "BSTR:\"nano\""},
      {"++inf", "BSTR:\"++inf\""},
      {"12abc", "BSTR:\"12abc\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseNumber({"sensor_1_type", c.text}).describe(), c.reads_as);
  }
}

// What is meant as a number is a finite double: a number written the JSON
// way beyond the range of a double, and infinity or NaN in any case and
// with either sign, are refused, with the variable named.
TEST(SetValueTest, WhatIsNoUsableNumberIsRefused) {
  struct Case {
    std::string text;
    std::string says;
  };
  const Case cases[] = {
      {"1e400", "1e400, which is beyond the range of a double"},
      {"-1e400", "-1e400, which is beyond the range of a double"},
      {"1.8e308", "1.8e308, which is beyond the range of a double"},
      {"2e-324", "2e-324, which is beyond the range of a double"},  // held only as 0
      {"1e-400", "1e-400, which is beyond the range of a double"},
      {"inf", "inf, which is no finite number"},
      {"-Infinity", "-Infinity, which is no finite number"},
      {"+inf", "+inf, which is no finite number"},
      {"nan", "nan, which is no finite number"},
      {"+NaN", "+NaN, which is no finite number"},
      {"-nan", "-nan, which is no finite number"},
      {"INF", "INF, which is no finite number"},
  };
  for (const Case& c : cases) {
    EXPECT_THAT(
        [&] {
          ParseNumber({"sensor_1_type", c.text});
        },
        ThrowsMessage<UsageError>(StrEq("--set: sensor_1_type cannot hold " + c.says)))
        << c.text;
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
