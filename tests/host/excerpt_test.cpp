// What a refusal quotes of a text from outside: short, whole and printable,
// whatever the text holds.
#include "host/excerpt.h"

#include <gtest/gtest.h>

#include <string>

namespace m4q::testing {
namespace {

using namespace std::string_literals;

TEST(ExcerptTest, QuotesATextShortWholeAndPrintable) {
  const std::string a37(37, 'a'), a38(38, 'a');
  struct Case {
    const char* name;
    std::string text;
    std::string quoted;
  };
  const Case cases[] = {
      {"plain", "4 mA", "\"4 mA\""},
      {"empty", "", "\"\""},
      {"a NUL does not end it", "a\0b"s, "\"a\\x00b\""},
      {"an escape sequence", "\x1b]0;title\x07", "\"\\x1B]0;title\\x07\""},
      {"a quote and a backslash escaped, so that only the last quote ends it", "\"\\", "\"\\\"\\\\\""},
      {"a backslash that looks like an escape stays apart from one", "\\x1B", "\"\\\\x1B\""},
      {"a line break and other controls as they are shown", "\n\r\t", "\"\\n\\x0D\\x09\""},
      {"an escaped quote at the cut is kept whole or left out", std::string(37, 'a') + "\"b", "\"" + a37 + "\"..."},
      {"DEL, and UTF-8 as it is", "\177caf\xc3\xa9", "\"\\x7Fcaf\xc3\xa9\""},
      {"bytes that are no UTF-8, a C1 control", "\xff\xc2\x9b", "\"\\xFF\\xC2\\x9B\""},
      // At most 40 characters with both quotes; a longer text is cut and
      // keeps its closing quote, "..." after it.
      {"38 characters: 40 with the quotes", a38, "\"" + a38 + "\""},
      {"39 characters: cut", a38 + "b", "\"" + a38 + "\"..."},
      {"100 KB", std::string(100000, 'x'), "\"" + std::string(38, 'x') + "\"..."},
      {"a character of two bytes counts one", a37 + "\xc3\xa9", "\"" + a37 + "\xc3\xa9\""},
      {"a character of two bytes at the cut", a37 + "\xc3\xa9" + "b", "\"" + a37 + "\xc3\xa9\"..."},
      {"an escape that would cross the cut is left out whole", a37 + "\x1b", "\"" + a37 + "\"..."},
      {"an escape that ends at the cut is kept", std::string(34, 'a') + "\033b",
       "\"" + std::string(34, 'a') + "\\x1B\"..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hart::Excerpt(c.text), c.quoted);
  }
}

// An escape of four characters (\x1B) that starts N characters into the
// quoted text, its opening quote counted: kept whole where it ends by the
// cut, which leaves room for the closing quote within 40 characters, else
// cut off before it, never inside it.
TEST(ExcerptTest, AnEscapeAtTheCutIsKeptWholeOrLeftOut) {
  const auto quoted_as = [](std::size_t letters, std::string_view rest) {
    return "\"" + std::string(letters, 'a') + std::string(rest);
  };
  struct Case {
    std::size_t starts_at;
    std::string quoted;
  };
  const Case cases[] = {
      {35, quoted_as(34, "\\x1B\"...")},  // ends at the cut
      {36, quoted_as(35, "\"...")},      {37, quoted_as(36, "\"...")},
      {38, quoted_as(37, "\"...")},      {39, quoted_as(38, "\"...")},  // starts at the cut
      {40, quoted_as(38, "\"...")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.starts_at);
    EXPECT_EQ(hart::Excerpt(std::string(c.starts_at - 1, 'a') + "\x1b" + std::string(10, 'b')), c.quoted);
  }
}

TEST(ExcerptTest, ANameStaysAsItIsOnlyWhereItIsPlain) {
  struct Case {
    std::string name;
    std::string quoted;
  };
  const Case cases[] = {
      {"write_protect", "write_protect"},
      {"--verbose", "--verbose"},
      {"-1.5e+3", "-1.5e+3"},
      {std::string(40, 'n'), std::string(40, 'n')},
      {std::string(41, 'n'), "\"" + std::string(38, 'n') + "\"..."},  // cut as a text is
      {"", "\"\""},
      {"two words", "\"two words\""},
      {"a\0b"s, "\"a\\x00b\""},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
      {"a/b", "\"a/b\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quoted);
    EXPECT_EQ(hart::NameExcerpt(c.name), c.quoted);
  }
}

TEST(ExcerptTest, PrintableTextIsCutAtTheSameLengthNeverInsideAnEscape) {
  EXPECT_EQ(hart::Shortened(std::string(40, '1')), std::string(40, '1'));
  EXPECT_EQ(hart::Shortened(std::string(41, '1')), std::string(40, '1') + "...");
  EXPECT_EQ(hart::Shortened(std::string(39, '[') + "\\\"]"), std::string(39, '[') + "...");
  EXPECT_EQ(hart::Shortened(std::string(38, '[') + "\\\"]"), std::string(38, '[') + "\\\"...");
}

}  // namespace
}  // namespace m4q::testing
