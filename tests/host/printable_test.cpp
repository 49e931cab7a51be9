// The one filter between what a file, an argument or the user gave and the
// terminal: UTF-8 text passes as it is, a line break shows as \n, and every
// byte that could start an escape sequence, or that is no UTF-8, as \xNN.
#include "host/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace m4q::testing {
namespace {

using namespace std::string_literals;

// Each boundary of the rule from both sides: the last character that passes
// and the first that does not (or the other way round), alone, at the end
// of a text and in its middle.
TEST(PrintableTest, PassesUtf8TextAndEscapesEverythingElse) {
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      // ASCII: the controls, a line break as \n, a carriage return as any other control, DEL.
      {"printable ASCII, space to tilde", " A~", " A~"},
      {"NUL and ESC, neither the end of the text", "a\0b\x1b[2J"s, "a\\x00b\\x1B[2J"},
      {"US, the last C0 control", "\x1f", "\\x1F"},
      {"a tab", "\t", "\\x09"},
      {"a line break and a carriage return", "a\r\nb", "a\\x0D\\nb"},
      {"DEL, U+007F", "\x7f", "\\x7F"},
      // Two bytes: C1 controls (U+0080 to U+009F) escaped, U+00A0 on passes.
      {"U+0080, the first C1 control", "\xc2\x80", "\\xC2\\x80"},
      {"U+009F, the last C1 control", "\xc2\x9f", "\\xC2\\x9F"},
      {"U+00A0, the first after them", "\xc2\xa0", "\xc2\xa0"},
      {"a character of two bytes at the very end", "caf\xc3\xa9", "caf\xc3\xa9"},
      {"U+07FF, the last of two bytes", "\xdf\xbf", "\xdf\xbf"},
      {"C1 lead: an overlong form", "\xc1\xbf", "\\xC1\\xBF"},
      {"C0 lead: an overlong NUL", "\xc0\x80", "\\xC0\\x80"},
      // Three bytes: no overlong form, no surrogate.
      {"E0 9F: an overlong form", "\xe0\x9f\xbf", "\\xE0\\x9F\\xBF"},
      {"E0 A0 80, U+0800", "\xe0\xa0\x80", "\xe0\xa0\x80"},
      {"a character of three bytes at the very end", "5 \xe2\x82\xac", "5 \xe2\x82\xac"},
      {"ED 9F BF, U+D7FF", "\xed\x9f\xbf", "\xed\x9f\xbf"},
      {"ED A0 80, the first surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
      {"ED BF BF, the last surrogate", "x\xed\xbf\xbfx", "x\\xED\\xBF\\xBFx"},
      {"EE 80 80, U+E000", "\xee\x80\x80", "\xee\x80\x80"},
      // Four bytes: no overlong form, nothing above U+10FFFF.
      {"F0 8F: an overlong form", "\xf0\x8f\xbf\xbf", "\\xF0\\x8F\\xBF\\xBF"},
      {"F0 90 80 80, U+10000", "\xf0\x90\x80\x80", "\xf0\x90\x80\x80"},
      {"a character of four bytes at the very end", "ok \xf0\x9f\x98\x80", "ok \xf0\x9f\x98\x80"},
      {"F4 8F BF BF, U+10FFFF", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
      {"F4 90 80 80, beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
      {"F5, a lead no character has", "\xf5\x80\x80\x80", "\\xF5\\x80\\x80\\x80"},
      {"FF", "\xff", "\\xFF"},
      // Sequences cut short, and followers without a lead.
      {"a lead alone at the end", "caf\xc3", "caf\\xC3"},
      {"three bytes cut short at the end", "\xe2\x82", "\\xE2\\x82"},
      {"four bytes cut short at the end", "\xf0\x9f\x98", "\\xF0\\x9F\\x98"},
      {"a sequence cut short in the middle", "\xe2\x82x\xc3\xa9", "\\xE2\\x82x\xc3\xa9"},
      {"a lone continuation byte",
       "a\x80"
       "b",
       "a\\x80b"},
      {"the empty text", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hart::Printable(c.text), c.shown);
    // Character by character, each piece whole, as a line that takes no memory writes it.
    std::string pieces;
    hart::WritePrintable(c.text, [&pieces](std::string_view shown) { pieces += shown; });
    EXPECT_EQ(pieces, c.shown);
  }
}

}  // namespace
}  // namespace m4q::testing
