// The script of ddhost run as it is read: what each key gives, the numbers
// it holds, its bounds, and the one line that tells a script that cannot be
// used.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/test_environment.h"
#include "tools/run/run_method.h"

namespace m4q::testing {
namespace {

namespace fs = std::filesystem;
using hart::Variant;
using hart::VariantKind;
using ::testing::ElementsAre;

// The error that the script text gives, or "" when it is read.
std::string ErrorOf(const std::string& text) {
  try {
    ddhost::ParseScript(text);
  } catch (const ddhost::RunRefused& e) {
    return e.what();
  }
  return "";
}

// One line of printable ASCII, short whatever the script held.
void ExpectShortPrintableLine(const std::string& line) {
  EXPECT_LT(line.size(), 300u) << line.substr(0, 300);
  for (const char c : line) {
    ASSERT_TRUE(c >= 0x20 && c < 0x7F) << "character " << static_cast<int>(static_cast<unsigned char>(c)) << " in "
                                       << line;
  }
}

TEST(ScriptTest, ReadsEveryPart) {
  const hart::Script s = ddhost::ParseScript(R"({
    "answers": [null, 1, 2.5, "high", "abort"],
    "replies": {"48": [{"ResponseCode": 32}, {"MoreStatus": [0, 1], "DeviceStatus": 64, "Values": {"write_protect": 1}}]},
    "values": {"sensor_1_type": 250}})");
  ASSERT_EQ(s.answers.size(), 5u);
  EXPECT_EQ(s.answers[0].kind, hart::ScriptAnswer::Kind::Confirm);
  EXPECT_EQ(s.answers[2].number, 2.5);
  EXPECT_EQ(s.answers[3].text, "high");
  EXPECT_EQ(s.answers[4].kind, hart::ScriptAnswer::Kind::Abort);
  ASSERT_EQ(s.replies.at(48).size(), 2u);
  EXPECT_EQ(s.replies.at(48)[0].response_code, 32);
  EXPECT_EQ(s.replies.at(48)[1].device_status, 64);
  EXPECT_THAT(s.replies.at(48)[1].more_status, ElementsAre(0, 1));
  EXPECT_EQ(s.replies.at(48)[1].values.at(0).first, "write_protect");
  EXPECT_EQ(s.values.at(0).second, hart::Variant::I4(250));
}

// Every refusal of a script, one case for each: the line names the script
// first (the guide's DIAGNOSTICS counts on it) and the place in it, in one
// line.
struct BadScript {
  const char* name;
  std::string text;
  std::string starts;
  friend void PrintTo(const BadScript& c, std::ostream* os) { *os << c.name; }
};

class BadScriptTest : public ::testing::TestWithParam<BadScript> {};

TEST_P(BadScriptTest, IsToldInOneLineThatNamesTheScript) {
  const std::string error = ErrorOf(GetParam().text);
  EXPECT_TRUE(error.starts_with(GetParam().starts)) << error;
  ExpectShortPrintableLine(error);
}

using std::string_literals::operator""s;

INSTANTIATE_TEST_SUITE_P(
    Table, BadScriptTest,
    ::testing::Values(
        // The text as a whole.
        BadScript{"TooLarge", R"({"answers": []})" + std::string(1 << 20, ' '), "the script is larger than 1 MiB"},
        BadScript{"NotJson", "{\"answers\": [", "the script is not JSON: parse error at line 1, column 14"},
        BadScript{"Nul", "{}\0"s, "the script is not JSON: parse error at line 1, column 3: a NUL byte"},
        BadScript{"BeyondADouble", R"({"answers": [1e400]})",
                  "the script holds a number that does not fit a double: 1e400"},
        BadScript{"IntegerBeyondADouble", R"({"values": {"tag": 1)" + std::string(400, '0') + "}}",
                  "the script holds a number that does not fit a double: 1000"},
        BadScript{"TooDeep", R"({"answers": [[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]})",
                  "the script nests lists and objects more than 16 deep"},
        BadScript{"KeyTwice", R"({"values": {}, "values": {}})", "the script gives the key values twice"},
        BadScript{"AList", "[]", "the script must be a JSON object, not []"},
        BadScript{"AText", R"("answers")", "the script must be a JSON object, not \"answers\""},
        BadScript{"UnknownKey", R"({"answer": []})",
                  "the script has an unknown key answer (known: answers, replies, values)"},
        // The answers.
        BadScript{"AnswersNotAList", R"({"answers": 3})", "the script's answers is a list, not 3"},
        BadScript{"AnswerTrue", R"({"answers": [true]})",
                  "the script's answers[0] is null, a number, a text or \"abort\", not true"},
        BadScript{"AnswerAnObject", R"({"answers": [null, {}]})",
                  "the script's answers[1] is null, a number, a text or \"abort\", not {}"},
        // The replies.
        BadScript{"RepliesNotAnObject", R"({"replies": []})",
                  "the script's replies is an object of command number: list of replies, not []"},
        BadScript{"ReplyKeyNoNumber", R"({"replies": {"x48": []}})",
                  "the script gives the key replies.x48, which is no command number"},
        BadScript{"RepliesNotAList", R"({"replies": {"48": {}}})",
                  "the script's replies.48 is a list of replies, not {}"},
        BadScript{"ReplyNotAnObject", R"({"replies": {"48": [3]}})", "the script's replies.48[0] is an object, not 3"},
        BadScript{"ReplyUnknownKey", R"({"replies": {"48": [{"Code": 0}]}})",
                  "the script's replies.48[0] has an unknown key Code (known: ResponseCode, "},
        BadScript{"CodeNoByte", R"({"replies": {"48": [{"ResponseCode": 300}]}})",
                  "the script's replies.48[0].ResponseCode is a byte (0 to 255), not 300"},
        BadScript{"NoDeviceNotTrueOrFalse", R"({"replies": {"48": [{}, {"NoDevice": 1}]}})",
                  "the script's replies.48[1].NoDevice is true or false, not 1"},
        BadScript{"MoreStatusNoList", R"({"replies": {"48": [{"MoreStatus": 5}]}})",
                  "the script's replies.48[0].MoreStatus is a list of bytes, not 5"},
        BadScript{"MoreStatusNoByte", R"({"replies": {"48": [{"MoreStatus": [0, -1]}]}})",
                  "the script's replies.48[0].MoreStatus[1] is a byte (0 to 255), not -1"},
        BadScript{"ReplyValuesNotAnObject", R"({"replies": {"48": [{"Values": []}]}})",
                  "the script's replies.48[0].Values is an object of variable: value, not []"},
        BadScript{"ReplyValueOfWrongKind", R"({"replies": {"48": [{"Values": {"tag": null}}]}})",
                  "the script's replies.48[0].Values.tag is a number or a text, not null"},
        // The values.
        BadScript{"ValuesNotAnObject", R"({"values": 3})",
                  "the script's values is an object of variable: value, not 3"},
        BadScript{"ValueOfWrongKind", R"({"values": {"write_protect": true}})",
                  "the script's values.write_protect is a number or a text, not true"},
        BadScript{"ValueBeyond32Bits", R"({"values": {"write_protect": 2147483648}})",
                  "the script's values.write_protect does not fit 32 bits: 2147483648"},
        BadScript{"ValueBeyond64Bits", R"({"values": {"write_protect": 18446744073709551616}})",
                  "the script's values.write_protect does not fit 32 bits: 18446744073709551616"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScriptNumbers, AVariableValueIsA32BitIntegerOrAFiniteDouble) {
  struct Case {
    const char* json;
    std::optional<Variant> value;  // none: refused
    const char* says = "";
  };
  const Case cases[] = {
      {"2147483647", Variant::I4(2147483647)},
      {"-2147483648", Variant::I4(-2147483647 - 1)},
      {"0", Variant::I4(0)},
      {"2147483648", std::nullopt, "write_protect does not fit 32 bits: 2147483648"},
      {"-2147483649", std::nullopt, "does not fit 32 bits: -2147483649"},
      {"18446744073709551615", std::nullopt, "does not fit 32 bits: 18446744073709551615"},  // no wrap to -1
      {"9223372036854775808", std::nullopt, "does not fit 32 bits"},
      {"-9223372036854775808", std::nullopt, "does not fit 32 bits"},
      // Integers beyond 64 bits, which the JSON library reads as doubles.
      {"18446744073709551616", std::nullopt, "write_protect does not fit 32 bits: 18446744073709551616"},
      {"-9223372036854775809", std::nullopt, "write_protect does not fit 32 bits: -9223372036854775809"},
      {"100000000000000000000000000", std::nullopt, "does not fit 32 bits: 100000000000000000000000000"},
      // A fraction or an exponent, in either case, makes a double, however
      // many digits stand before it.
      {"2147483648.0", Variant::R8(2147483648.0)},
      {"1.0", Variant::R8(1)},
      {"1E1", Variant::R8(10)},
      {"1e1", Variant::R8(10)},
      {"1E+1", Variant::R8(10)},
      {"-1e-1", Variant::R8(-0.1)},
      {"18446744073709551616E0", Variant::R8(18446744073709551616.0)},
      {"-9223372036854775809e0", Variant::R8(-9223372036854775809.0)},
      {"-0", Variant::I4(0)},
      {"1e308", Variant::R8(1e308)},
      {"-1.5e-300", Variant::R8(-1.5e-300)},
      {"4.9e-324", Variant::R8(4.9e-324)},  // the smallest double above 0
      {"0e-500", Variant::R8(0)},
      {"1e-400", std::nullopt, "the script holds a number that does not fit a double: 1e-400"},
      {"-2e-324", std::nullopt, "the script holds a number that does not fit a double: -2e-324"},
      {"1e400", std::nullopt, "the script holds a number that does not fit a double: 1e400"},
      {"-1e400", std::nullopt, "the script holds a number that does not fit a double: -1e400"},
      // An integer too long for 64 bits is read as a double, and overflows.
      {"1000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000",
       std::nullopt, "does not fit a double: 1000000000"},
      {"\"12\"", Variant::Text("12")},
      {"true", std::nullopt, "write_protect is a number or a text, not true"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    for (const char* form :
         {R"({"values": {"write_protect": %}})", R"({"replies": {"15": [{"Values": {"write_protect": %}}]}})"}) {
      std::string text = form;
      text.replace(text.find('%'), 1, c.json);
      if (!c.value) {
        const std::string error = ErrorOf(text);
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        ExpectShortPrintableLine(error);
        continue;
      }
      const hart::Script script = ddhost::ParseScript(text);
      const auto& values = script.values.empty() ? script.replies.at(15).at(0).values : script.values;
      ASSERT_EQ(values.size(), 1u);
      EXPECT_EQ(values[0].second.kind(), c.value->kind());
      EXPECT_EQ(values[0].second, *c.value);
    }
  }
}

TEST(ScriptNumbers, AByteIsAnIntegerFrom0To255) {
  struct Case {
    const char* json;
    int byte;  // -1: refused
  };
  const Case cases[] = {{"0", 0},    {"255", 255}, {"256", -1},   {"-1", -1},   {"18446744073709551615", -1},
                        {"1.0", -1}, {"2.5", -1},  {"\"7\"", -1}, {"true", -1}, {"null", -1}};
  for (const char* key : {"ResponseCode", "DeviceStatus", "CommStatus"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(key) + " " + c.json);
      const std::string text = std::string(R"({"replies": {"48": [{")") + key + "\": " + c.json + "}]}}";
      if (c.byte < 0) {
        EXPECT_EQ(ErrorOf(text),
                  std::string("the script's replies.48[0].") + key + " is a byte (0 to 255), not " + c.json);
        continue;
      }
      const hart::ScriptReply reply = ddhost::ParseScript(text).replies.at(48).at(0);
      const std::uint8_t got = std::string_view(key) == "ResponseCode"   ? reply.response_code
                               : std::string_view(key) == "DeviceStatus" ? reply.device_status
                                                                         : reply.comm_status;
      EXPECT_EQ(got, c.byte);
    }
  }
  // The additional status bytes too.
  EXPECT_EQ(ErrorOf(R"({"replies": {"48": [{"MoreStatus": [0, 255, 256]}]}})"),
            "the script's replies.48[0].MoreStatus[2] is a byte (0 to 255), not 256");
}

TEST(ScriptNumbers, AnAnswerNumberIsReadAsADouble) {
  const hart::Script s = ddhost::ParseScript(R"({"answers": [18446744073709551615, -1, 2147483648, 1e308, 0.25]})");
  std::vector<double> numbers;
  for (const auto& answer : s.answers) {
    EXPECT_EQ(answer.kind, hart::ScriptAnswer::Kind::Number);
    numbers.push_back(answer.number);
  }
  EXPECT_EQ(numbers, (std::vector<double>{18446744073709551615.0, -1, 2147483648.0, 1e308, 0.25}));
  EXPECT_NE(ErrorOf(R"({"answers": [4, 1e400]})").find("does not fit a double: 1e400"), std::string::npos);
  EXPECT_NE(ErrorOf(R"({"answers": [4, 1e-400]})").find("does not fit a double: 1e-400"), std::string::npos);
  // An integer beyond 64 bits answers as the double it reads as.
  EXPECT_EQ(ddhost::ParseScript(R"({"answers": [18446744073709551616]})").answers.at(0).number, 18446744073709551616.0);
}

// A key of "replies" is the command's number in decimal, without sign or
// leading zeros, from 0 to 255: any other spelling is refused, with the key
// and its place, so that no two keys give one command's replies ("40" and
// "040" were once one command, their lists joined).
TEST(ScriptShape, AReplyKeyIsTheCommandNumberSpelledOneWay) {
  const std::string refused =
      ", which is no command number: one is written in decimal from 0 to 255, without sign "
      "or leading zeros";
  struct Case {
    std::string key;
    std::string place;  // "": taken
  };
  const Case cases[] = {
      {"0", ""},
      {"40", ""},
      {"255", ""},
      {"040", "replies.040"},
      {"00", "replies.00"},
      {"-0", "replies.-0"},
      {"-1", "replies.-1"},
      {"+40", "replies.+40"},
      {"4e1", "replies.4e1"},
      {"40.0", "replies.40.0"},
      {"0x28", "replies.0x28"},
      {" 40", R"(replies." 40")"},
      {"40 ", R"(replies."40 ")"},
      {"", R"(replies."")"},
      {"256", "replies.256"},
      {"4294967336", "replies.4294967336"},  // 40 modulo 2^32
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("key \"" + c.key + "\"");
    const std::string text = R"({"replies": {")" + c.key + R"(": [{"ResponseCode": 7}]}})";
    if (!c.place.empty()) {
      EXPECT_EQ(ErrorOf(text), "the script gives the key " + c.place + refused);
      continue;
    }
    const hart::Script s = ddhost::ParseScript(text);
    ASSERT_EQ(s.replies.size(), 1u);
    EXPECT_EQ(s.replies.begin()->first, std::stoi(c.key));
    ASSERT_EQ(s.replies.begin()->second.size(), 1u);
    EXPECT_EQ(s.replies.begin()->second[0].response_code, 7);
  }
  // A second spelling beside the command's own is refused, not joined to it.
  EXPECT_EQ(ErrorOf(R"({"replies": {"40": [{"ResponseCode": 0}], "040": [{"ResponseCode": 16}]}})"),
            "the script gives the key replies.040" + refused);
}

// Nothing follows the JSON but white space. The JSON library takes a NUL
// byte for the end of the text, and what followed one was once dropped
// unread, where after a space it was refused: a NUL is refused wherever it
// stands, named with its place, and an error before it is told as it is.
TEST(ScriptShape, NoByteFollowsTheJsonNotEvenANul) {
  using std::string_literals::operator""s;
  const std::string json = R"({"answers":[null,0,null,4,null]})";  // 32 bytes
  const std::string not_json = "the script is not JSON: parse error at ";
  const std::string nul = ": a NUL byte, which JSON allows nowhere";
  struct Case {
    std::string text;
    std::string says;  // "": read
  };
  const Case cases[] = {
      {json, ""},
      {json + " \n\t\r", ""},
      {json + "\0"s + R"({"replies":{}})", not_json + "line 1, column 33" + nul},
      {json + "\0"s, not_json + "line 1, column 33" + nul},
      {json + "\n  \0"s, not_json + "line 2, column 3" + nul},
      {json + " " + R"({"replies":{}})",
       not_json + "line 1, column 34: syntax error while parsing value - unexpected '{'; expected end of input"},
      {R"({"answers": )" + "\0"s + "[]}", not_json + "line 1, column 13" + nul},
      {R"({"answers": ["a)" + "\0"s + R"(b"]})", not_json + "line 1, column 16" + nul},
      {R"({"answers": [nul)" + "\0"s + "]}", not_json + "line 1, column 17" + nul},
      {"\0"s, not_json + "line 1, column 1" + nul},
      {R"({"answers": x)" + "\0"s,
       not_json +
           R"(line 1, column 13: syntax error while parsing value - invalid literal; last read: "\"answers\": x")"},
      {R"({"answers": [], "answers": [])" + "\0"s, "the script gives the key answers twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    const std::string error = ErrorOf(c.text);
    EXPECT_EQ(error, c.says);
    ExpectShortPrintableLine(error);
  }
}

// Nesting is refused while parsing, before anything walks or prints the
// value: 100,000 levels once overflowed the stack.
TEST(ScriptShape, DeepNestingIsRefusedInOneLine) {
  const auto nested = [](std::size_t depth, const std::string& open, const std::string& close) {
    std::string inner;
    for (std::size_t i = 0; i < depth; ++i) inner += open;
    for (std::size_t i = 0; i < depth; ++i) inner += close;
    return inner;
  };
  const std::string deep = "the script nests lists and objects more than 16 deep";
  struct Case {
    std::string text;
    std::string says;
  };
  const Case cases[] = {
      {R"({"answers": )" + nested(100000, "[", "]") + "}", deep},
      {R"({"values": {"write_protect": )" + nested(100000, "{\"a\":", "}") + "}}", deep},
      {R"({"replies": {"48": [{"MoreStatus": )" + nested(100000, "[", "]") + "}]}}", deep},
      {nested(100000, "[", "]"), deep},
      // The root and 15 more levels are read (the shape is then wrong); one more is not.
      {R"({"answers": )" + nested(15, "[", "]") + "}", "answers[0] is null, a number, a text or \"abort\", not [[[["},
      {R"({"answers": )" + nested(16, "[", "]") + "}", deep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    const std::string error = ErrorOf(c.text);
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    ExpectShortPrintableLine(error);
  }
}

// A key given twice in one object is refused where it stands, named with
// its place: the JSON library would keep the last one silently, and a
// refused leave in the first could vanish. The same key in two objects, and
// two keys that differ, are read.
TEST(ScriptShape, AKeyGivenTwiceInOneObjectIsRefusedWithItsPlace) {
  struct Case {
    std::string text;
    std::string says;  // "": read
  };
  const Case cases[] = {
      {R"({"replies": {"40": [{"ResponseCode": 16}]}, "replies": {"40": [{}]}})",
       "the script gives the key replies twice"},
      {R"({"replies": {"40": [{"ResponseCode": 16}], "40": [{}]}})", "the script gives the key replies.40 twice"},
      {R"({"replies": {"40": [{}], "\u0034\u0030": [{}]}})", "the script gives the key replies.40 twice"},
      {R"({"replies": {"48": [{}, {"ResponseCode": 0, "ResponseCode": 3}]}})",
       "the script gives the key replies.48[1].ResponseCode twice"},
      {R"({"replies": {"48": [{"Values": {"tag": 1, "tag": 2}}]}})",
       "the script gives the key replies.48[0].Values.tag twice"},
      {R"({"values": {"tag": 1, "tag": 1}})", "the script gives the key values.tag twice"},
      {R"({"answers": [null, [0, {"a": 1, "a": 2}]]})", "the script gives the key answers[1][1].a twice"},
      {R"({"values": {"\u001b[2J": 1, "\u001b[2J": 2}})", R"(the script gives the key values."\x1B[2J" twice)"},
      {R"({"answers": [], "answers": []})", "the script gives the key answers twice"},
      {R"({"replies": {"40": [{"ResponseCode": 0}], "48": [{"ResponseCode": 0}]}, "values": {"tag": 1}})", ""},
      {R"({"values": {"tag": 1, "Tag": 2, "tag ": 3}})", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ErrorOf(c.text), c.says);
  }
}

// A key stands in a line as a name does, wherever the line puts it:
// unquoted where it is 1 to 40 letters, digits and "_-+.", else quoted and
// cut. Each place, on both sides of each bound.
TEST(ScriptShape, AKeyStandsInALineAsANameDoes) {
  struct Key {
    std::string json;   // as the script writes it
    std::string shown;  // as the line shows it
  };
  const Key keys[] = {
      {"foo_bar", "foo_bar"},
      {"a-b+c.9", "a-b+c.9"},
      {std::string(40, 'k'), std::string(40, 'k')},
      {std::string(41, 'k'), "\"" + std::string(38, 'k') + "\"..."},
      {"foo bar", "\"foo bar\""},
      {"foo/bar", "\"foo/bar\""},
      {"caf\\u00e9", "\"caf\xC3\xA9\""},
      {"", "\"\""},
  };
  // Each place as the text around a key (given twice where `twice`) and the
  // line around the key as shown.
  struct Place {
    std::string before;
    std::string after;
    std::string says_before;
    std::string says_after;
    bool twice = false;
  };
  const Place places[] = {
      {R"({")", R"(": 1})", "the script has an unknown key ", " (known: answers, replies, values)"},
      {R"({"replies": {"48": [{")", R"(": 1}]}})", "the script's replies.48[0] has an unknown key ", " (known: "},
      {R"({"values": {")", R"(": true}})", "the script's values.", " is a number or a text, not true"},
      {R"({"replies": {"48": [{"Values": {")", R"(": null}}]}})", "the script's replies.48[0].Values.",
       " is a number or a text, not null"},
      {R"({"replies": {")", R"(": []}})", "the script gives the key replies.", ", which is no command number"},
      {R"({"values": {")", R"(": 1}})", "the script gives the key values.", " twice", true},
  };
  for (const Place& place : places) {
    for (const Key& key : keys) {
      const std::string text = place.before + key.json + (place.twice ? R"(": 1, ")" + key.json : "") + place.after;
      SCOPED_TRACE(text.substr(0, 120));
      const std::string says = place.says_before + key.shown + place.says_after;
      EXPECT_EQ(ErrorOf(text).substr(0, says.size()), says);
    }
  }
}

// What a script quotes in an error line is a short excerpt, with every
// control character escaped, whether the script's JSON is broken or its
// shape is wrong.
TEST(ScriptShape, AnErrorLineQuotesAShortPrintableExcerpt) {
  const std::string big(200000, 'a');
  struct Case {
    std::string text;
    std::string says;
  };
  const Case cases[] = {
      {R"({"answers": [{"x": ")" + big + "\"}]}",
       "answers[0] is null, a number, a text or \"abort\", not {\"x\":\"aaaa"},
      {R"({"\u001b[2J": 1})", "the script has an unknown key \"\\x1B[2J\""},
      {R"({"values": {"\u001b[31m": true}})", "values.\"\\x1B[31m\" is a number or a text, not true"},
      {R"({"replies": {"48": [{"\u0000Code": 1}]}})", "unknown key \"\\x00Code\""},
      {R"({"replies": {"\u009b2J": []}})", "\"\\xC2\\x9B2J\", which is no command number"},
      {R"({"values": {"write_protect": ")" + big + "\u0007", "the script is not JSON"},
      {"{\"answers\": [\x1b[31m]}", "the script is not JSON"},
      {std::string("{\"answers\": [\"a\0b\x1b\"]}", 20), "the script is not JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    const std::string error = ErrorOf(c.text);
    EXPECT_NE(error.find(c.says), std::string::npos) << error.substr(0, 300);
    ExpectShortPrintableLine(error);
  }
}

// A bound on the calls made while it lives: once `seconds` have passed,
// SIGALRM interrupts the one that waits (EINTR, not made again), so that a
// read that waits for a FIFO's writer fails the test by then.
class InterruptAfter {
 public:
  explicit InterruptAfter(unsigned seconds) {
    struct sigaction interrupt {};
    interrupt.sa_handler = [](int) {};
    ::sigaction(SIGALRM, &interrupt, &before_);
    ::alarm(seconds);
  }
  ~InterruptAfter() {
    ::alarm(0);
    ::sigaction(SIGALRM, &before_, nullptr);
  }
  InterruptAfter(const InterruptAfter&) = delete;
  InterruptAfter& operator=(const InterruptAfter&) = delete;

 private:
  struct sigaction before_ {};
};

TEST(ScriptFile, OnlyARegularFileOfAtMost1MiBIsRead) {
  TempFolder temp;
  const fs::path fifo = temp / "fifo.json", folder = temp / "folder.json", large = temp / "large.json",
                 largest = temp / "largest.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directories(folder);
  // JSON padded with spaces to exactly 1 MiB, and one byte more.
  WriteText(largest, R"({"answers": [null]})" + std::string((1 << 20) - 19, ' '));
  WriteText(large, ReadText(largest) + " ");
  ASSERT_EQ(fs::file_size(largest), 1u << 20);
  EXPECT_EQ(ddhost::ReadScript(largest.string()).answers.size(), 1u);
  // Text handed over directly is held to the same limit, told the same way.
  EXPECT_EQ(ddhost::ParseScript(ReadText(largest)).answers.size(), 1u);
  try {
    ddhost::ParseScript(ReadText(large));
    ADD_FAILURE() << "parsed";
  } catch (const ddhost::RunRefused& e) {
    EXPECT_STREQ(e.what(), "the script is larger than 1 MiB");
  }
  struct Case {
    fs::path path;
    std::string says;
  };
  const Case cases[] = {
      {"/dev/zero", "cannot read the script /dev/zero: no regular file"},
      {fifo, "cannot read the script " + fifo.string() + ": no regular file"},
      {folder, "cannot read the script " + folder.string() + ": no regular file"},
      {large, "cannot read the script " + large.string() + ": larger than 1 MiB"},
      {temp / "missing.json",
       "cannot read the script " + (temp / "missing.json").string() + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const InterruptAfter bound(5);  // a FIFO is opened without waiting for a writer
    try {
      ddhost::ReadScript(c.path.string());
      ADD_FAILURE() << "read";
    } catch (const ddhost::RunRefused& e) {
      EXPECT_EQ(e.what(), c.says);
    }
  }
}

}  // namespace
}  // namespace m4q::testing
