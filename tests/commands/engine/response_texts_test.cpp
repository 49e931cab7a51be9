// The shared response-code texts, character for character: each whole as
// quoted, its English and Japanese sections and its length in characters.
#include "commands/engine/response_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "tests/commands/engine/quoted_response_texts.h"

namespace m4q::commands::texts {
namespace {

// The characters of a UTF-8 text, as code points.
std::u32string Characters(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // The first byte of a character tells how many bytes follow it: none below 0x80, one below
    // 0xE0, two below 0xF0, otherwise three.
    const int extra = byte < 0x80 ? 0 : byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : 3;
    // Keeps the value bits of the first byte. For é, stored as C3 A9, extra is 1 and the mask
    // 0x1F, which leaves 3; the loop then gives (3 << 6) | 0x29, which is 0xE9.
    char32_t c = extra == 0 ? byte : byte & (0x3F >> extra);
    // The bound on i + k keeps a text that ends inside a character from being read past its end.
    for (int k = 1; k <= extra && i + k < text.size(); ++k) c = (c << 6) | (text[i + k] & 0x3F);
    out.push_back(c);
    i += 1 + extra;
  }
  return out;
}

struct Text {
  const char* english;
  const char* japanese;  // the "|kt|" section, or nothing for an English-only text
};

TEST(ResponseTexts, EachWholeTextAsTheDeviceGivesIt) {
  // The entries stand in the order of kAll, since the loop pairs them by index.
  const Text expected[] = {
      {"No specific error", "tokuteino era-ha arimasenn"},
      {"Invalid selection", "mukouna senntakudesu"},
      {"Value was too high", "suutiga takasugimasu"},
      {"Value was too low", "suutiga hikusugimasu"},
      {"Too few data bytes received", "tadasiku tuusinnsaremasenndesita"},
      {"Field device specific error", "fwi-rudodebaisu era-"},
      {"In write protect mode", "kakikomikinnsi mo-do"},
      {"Set to nearest possible value", "tikai ataini seltutosimasu"},
      {"Update In progress", "altupude-to ziltukoutyuudesu"},
      {"Update fail", "altupude-toni siltupaisimasita"},
      {"Invalid Sensor Number", nullptr},
      {"Lower range value too high", ".b.Lower .e.rennzino ataiga takasugimasu"},
      {"Not in fixed current mode", "kotei dennryuumo-doni naltuteimasenn"},
      {"Invalid High Alarm Value", nullptr},
      {"Lower range value too low", ".b.Lower .e.rennzino ataiga hikusugimasu"},
      {"In multidrop mode", "marutidoroltupu mo-doni naltuteimasu"},
      {"Invalid High Saturation Value", nullptr},
      {"Invalid field device variable code", "mukouna fwi-rudodebaisuno koumokuko-dodesu"},
      {"Upper range value too high", ".b.Upper .e.rennzino ataiga takasugimasu"},
      {"Invalid Low Alarm Value", nullptr},
      {"Invalid unit", "mukouna tannidesu"},
      {"Upper range value too low", ".b.Upper .e.rennzino ataiga hikusugimasu"},
      {"Invalid Low Saturation Value", nullptr},
      {"Lower range value and upper range value out of limits",
       ".b.Lower .e.rennzino ataito .b.Upper .e.rennzino ataiga rimiltutowo koeteimasu"},
      {"Span too small", "supannwo hirogetekudasai"},
      {"Access restricted", "siyouseigennsareteimasu"},
  };
  // One index runs through three tables, so differing sizes must end the test before the loop
  // starts.
  ASSERT_EQ(std::size(expected), std::size(kAll));
  ASSERT_EQ(std::size(testing::kQuotedResponseTexts), std::size(kAll));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const Text& t = expected[i];
    const std::string_view text = kAll[i];
    SCOPED_TRACE(t.english);
    EXPECT_EQ(text, testing::kQuotedResponseTexts[i].text);
    const std::u32string characters = Characters(text);
    // Compared in code points, because text.size() would count each accented letter twice.
    EXPECT_EQ(characters.size(), testing::kQuotedResponseTexts[i].characters);
    // Refuses control characters such as a line break, and whatever does not fit in one byte: ß is
    // 0xDF and passes, a curly apostrophe is 0x2019 and does not.
    EXPECT_TRUE(std::all_of(characters.begin(), characters.end(), [](char32_t c) { return c >= 0x20 && c < 0x100; }));
    if (t.japanese == nullptr) {
      EXPECT_EQ(text, t.english);  // no language sections, no marker
      continue;
    }
    const auto fr = text.find("|fr|"), de = text.find("|de|"), kt = text.find("|kt|");
    EXPECT_EQ(text.substr(0, fr), t.english);
    // A marker that is not found gives npos, the largest position, so a missing |fr| fails here
    // and a missing |de| fails in the next check.
    EXPECT_LT(fr, de);
    EXPECT_LT(de, kt);
    // The marker is four characters long; what follows it up to the end must be the Japanese
    // section, so nothing may come after it.
    EXPECT_EQ(text.substr(kt + 4), t.japanese);
  }
}

TEST(ResponseTexts, EachTextIsHeldOnce) {
  // Views are ordered by their characters, not their addresses, so two entries with equal text
  // fall together and make the set smaller.
  const std::set<std::string_view> distinct(std::begin(kAll), std::end(kAll));
  EXPECT_EQ(distinct.size(), std::size(kAll));
}

TEST(ResponseTexts, AccentedSectionsAsWritten) {
  // The closing bar is part of the search, so the German section must end right there and cannot
  // run on.
  EXPECT_NE(kNoSpecificError.find("|fr|Pas d'erreur spécifique|de|Kein spez.Fehler|"), std::string_view::npos);
  EXPECT_NE(kSetToNearestValue.find("|de|Auf nächstmögl.Wert gesetzt|"), std::string_view::npos);
  EXPECT_NE(kRangeOutOfLimits.find("|de|Meßanfang und -ende außerhalb Meßgrenzen|"), std::string_view::npos);
  EXPECT_NE(kUpdateFail.find("|fr|La mise à jour a échoué|"), std::string_view::npos);
  EXPECT_NE(kAccessRestricted.find("|fr|Accès limité|de|Zugriff eingeschr|"), std::string_view::npos);
}

}  // namespace
}  // namespace m4q::commands::texts
