// The shared response-code texts, character for character: their English
// and Japanese sections and their lengths in characters.
#include "commands/engine/response_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace m4q::commands::texts {
namespace {

// The characters of a UTF-8 text, as code points.
std::u32string Characters(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    // Taken as unsigned, since char may be signed and a byte such as 0xC3 would then be negative
    // and pass for a value below 0x80.
    const auto byte = static_cast<unsigned char>(text[i]);
    const int extra = byte < 0x80 ? 0 : byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : 3;
    // The mask narrows as the character gets longer: 0x1F with one byte to follow, 0x0F with two.
    // For ß, stored as C3 9F, 3 is left of the first byte, and the loop makes (3 << 6) | 0x1F,
    // which is 0xDF.
    char32_t c = extra == 0 ? byte : byte & (0x3F >> extra);
    // Each following byte adds its low six bits; the loop stops early where the text ends inside a
    // character.
    for (int k = 1; k <= extra && i + k < text.size(); ++k) c = (c << 6) | (text[i + k] & 0x3F);
    out.push_back(c);
    // Moves past the whole character, so that the next round starts on a first byte again.
    i += 1 + extra;
  }
  return out;
}

// Pairs a named constant with what it must contain, so that a name bound to the wrong text is
// noticed as well as a wrong text.
struct Text {
  std::string_view text;
  const char* english;
  std::size_t characters;
  const char* japanese;  // the "|kt|" section, or nothing for an English-only text
};

TEST(ResponseTexts, EachWholeTextAsTheDeviceGivesIt) {
  // Listed in the order of kAll, which the loop relies on. The lengths are in characters: "Invalid
  // Sensor Number" has 21, and "Invalid unit" with its three further sections has 71.
  const Text expected[] = {
      {kNoSpecificError, "No specific error", 94, "tokuteino era-ha arimasenn"},
      {kInvalidSelection, "Invalid selection", 81, "mukouna senntakudesu"},
      {kValueTooHigh, "Value was too high", 80, "suutiga takasugimasu"},
      {kValueTooLow, "Value was too low", 79, "suutiga hikusugimasu"},
      {kTooFewDataBytes, "Too few data bytes received", 121, "tadasiku tuusinnsaremasenndesita"},
      {kFieldDeviceError, "Field device specific error", 109, "fwi-rudodebaisu era-"},
      {kInWriteProtectMode, "In write protect mode", 101, "kakikomikinnsi mo-do"},
      {kSetToNearestValue, "Set to nearest possible value", 127, "tikai ataini seltutosimasu"},
      {kUpdateInProgress, "Update In progress", 96, "altupude-to ziltukoutyuudesu"},
      {kUpdateFail, "Update fail", 90, "altupude-toni siltupaisimasita"},
      {kInvalidSensorNumber, "Invalid Sensor Number", 21, nullptr},
      {kLowerRangeTooHigh, "Lower range value too high", 119, ".b.Lower .e.rennzino ataiga takasugimasu"},
      {kNotInFixedCurrentMode, "Not in fixed current mode", 126, "kotei dennryuumo-doni naltuteimasenn"},
      {kInvalidHighAlarm, "Invalid High Alarm Value", 24, nullptr},
      {kLowerRangeTooLow, "Lower range value too low", 121, ".b.Lower .e.rennzino ataiga hikusugimasu"},
      {kInMultidropMode, "In multidrop mode", 99, "marutidoroltupu mo-doni naltuteimasu"},
      {kInvalidHighSaturation, "Invalid High Saturation Value", 29, nullptr},
      {kInvalidVariableCode, "Invalid field device variable code", 153, "mukouna fwi-rudodebaisuno koumokuko-dodesu"},
      {kUpperRangeTooHigh, "Upper range value too high", 120, ".b.Upper .e.rennzino ataiga takasugimasu"},
      {kInvalidLowAlarm, "Invalid Low Alarm Value", 23, nullptr},
      {kInvalidUnit, "Invalid unit", 71, "mukouna tannidesu"},
      {kUpperRangeTooLow, "Upper range value too low", 122, ".b.Upper .e.rennzino ataiga hikusugimasu"},
      {kInvalidLowSaturation, "Invalid Low Saturation Value", 28, nullptr},
      {kRangeOutOfLimits, "Lower range value and upper range value out of limits", 222,
       ".b.Lower .e.rennzino ataito .b.Upper .e.rennzino ataiga rimiltutowo koeteimasu"},
      {kSpanTooSmall, "Span too small", 100, "supannwo hirogetekudasai"},
      {kAccessRestricted, "Access restricted", 81, "siyouseigennsareteimasu"},
  };
  // Must hold before the loop, which uses one index for both tables.
  ASSERT_EQ(std::size(expected), std::size(kAll));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const Text& t = expected[i];
    SCOPED_TRACE(t.english);
    // Ties the named constant to its position in the table, so swapping two entries of kAll fails
    // even though each text is still right.
    EXPECT_EQ(kAll[i], t.text);
    const std::u32string characters = Characters(t.text);
    EXPECT_EQ(characters.size(), t.characters);
    // Each character must lie between 0x20 and 0xFF, which shuts out tabs and line breaks as well
    // as Japanese script: the Japanese sections are in Latin letters.
    EXPECT_TRUE(std::all_of(characters.begin(), characters.end(), [](char32_t c) { return c >= 0x20 && c < 0x100; }));
    if (t.japanese == nullptr) {
      EXPECT_EQ(t.text, t.english);  // no language sections, no marker
      continue;
    }
    const auto fr = t.text.find("|fr|"), de = t.text.find("|de|"), kt = t.text.find("|kt|");
    // The English wording runs from the start up to the first marker. Without |fr| the position is
    // npos and the whole text would be compared.
    EXPECT_EQ(t.text.substr(0, fr), t.english);
    // Together with the next check this fixes the order French, German, Japanese; a missing |fr|
    // or |de| yields npos, which is less than nothing and so fails.
    EXPECT_LT(fr, de);
    EXPECT_LT(de, kt);
    // Skips the four characters of the marker and takes the rest of the text, so the Japanese
    // section has to be the last.
    EXPECT_EQ(t.text.substr(kt + 4), t.japanese);
  }
}

TEST(ResponseTexts, EachTextIsHeldOnce) {
  // The set compares contents, so a text listed twice would leave it with fewer entries than the
  // table.
  const std::set<std::string_view> distinct(std::begin(kAll), std::end(kAll));
  EXPECT_EQ(distinct.size(), std::size(kAll));
}

TEST(ResponseTexts, AccentedSectionsAsWritten) {
  // These searches look across the marker between two sections, so a stray space at the seam is
  // noticed too. The French and German sections are spelt out in this file only here.
  EXPECT_NE(kNoSpecificError.find("|fr|Pas d'erreur spécifique|de|Kein spez.Fehler|"), std::string_view::npos);
  EXPECT_NE(kSetToNearestValue.find("|de|Auf nächstmögl.Wert gesetzt|"), std::string_view::npos);
  EXPECT_NE(kRangeOutOfLimits.find("|de|Meßanfang und -ende außerhalb Meßgrenzen|"), std::string_view::npos);
  EXPECT_NE(kUpdateFail.find("|fr|La mise à jour a échoué|"), std::string_view::npos);
  EXPECT_NE(kAccessRestricted.find("|fr|Accès limité|de|Zugriff eingeschr|"), std::string_view::npos);
}

}  // namespace
}  // namespace m4q::commands::texts
