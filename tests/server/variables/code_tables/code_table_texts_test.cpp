// Entry texts exactly as the host receives them: every text that the
// device's documentation quotes, compared whole, and a choice of rows whose
// every section is fixed: quirks, missing sections, sections out of the
// usual order, blanks inside a Latin run and long helps.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/server/variables/code_tables/expected_entries.h"
#include "tests/support/test_host.h"

namespace m4q {
namespace {

// One expected entry. A null help means that the help is not compared, while an empty string
// demands a help text that is present but empty, since an entry's texts are optional values and an
// unset one does not equal "".
struct Row {
  const char* table;
  std::int32_t code;
  const char* description;
  const char* help;
};

// A text starts with its English section, without a marker; |fr|, |de| and |kt| open the others,
// which may be absent or reordered. Code 163 of units_code has just kt behind the English
// description, but de and kt in its help, and code 233 of transfer_function_code puts de before
// fr. Odd spellings such as inH20 with a zero are expected as they stand, so do not tidy them.
const Row kRows[] = {
    {"unique_device_type_code", 0, "ASCII Term|fr|Term ASCII|kt|.b.ASCII Term.e.", ""},
    {"physical_signaling_codes", 0, "Bell 202 current|fr|Courant Bell 202|de|Bell 202 Strom|kt|.b.Bell 202 .e.dennryuu",
     ""},
    {"physical_signaling_codes", 3, "RS-232|fr|RS 232|de|RS-232|kt|.b.RS-232.e.",
     "Standards designation.|fr|Désignation standard.|de|Standard Schnittstelle.|kt|hyouzyunn meisyou"},
    {"physical_signaling_codes", 6, "Spcl|fr|Spécial|de|Sonder|kt|supesyaru", ""},
    {"flag_assignment", 2,
     "Command #39, EEPROM cntrl, required|fr|Cde 39, EEPROM req|de|Befehl #39, EEPROM Steuerung benöt.|kt|komanndo "
     "#39, .b.EEPROM .e.konntoro-ru, rikuesuto",
     ""},
    {"analog_output_numbers_code", 4, "AO4|fr|Sortie ana 4|de|Analogausgang 4|kt|.b.AO4.e.",
     "Analog Output 4|fr|Sortie analogique 4|de|Analogausgang 4|kt|anarogusyuturyoku 4"},
    {"operating_mode_code", 0, "Normal|fr|Normal|kt|no-maru", ""},
    {"units_code", 1, "inH2O|fr|inH20|kt|.b.inH2O.e.",
     "Inches of Water at 68 Degrees Fahrenheit|fr|Pouces d'eau à 20°C (68°F)|de|Inch Wassersäule bei 20°C "
     "(68°F)|kt|innti suityuu .b.at 68 deg .e.fwa-rennhaito"},
    {"units_code", 239, "mmH2O @4DegC|fr|mmH20 (4°C)|de|mmH2O (4°C)|kt|.b.mmH2O @4DegC.e.", nullptr},
    {"units_code", 56, "uMho|fr|µS|de|uS|kt|.b.uMho.e.", nullptr},
    {"units_code", 117, "deg/s|fr|Degrés/s|de|Grad/s",
     "Degrees per Second- Unit for angular frequency.|fr|Degrés par seconde : unité de fréquence angulaire.|de|Grad "
     "pro Sekunde: Einheit für Winkelfrequenz."},
    {"units_code", 123, "StdCuft/min|fr|Std ft3/min|de|Stdft3/min|kt|.b.Std ft3/min.e.",
     "Cubic feet (at 32 degrees Fahrenheit, 1 Atmosphere) per minute.|fr|Pieds cubes standard (32°F, 1 atm) par "
     "minute.|de|Cubic feet (bei 32 Grad Fahrenheit, Atmosph.druck) pro Minute.|kt|kyu-biltuku fwi-to (.b.at 32 deg "
     ".e.fwa-rennhaito, 1 .b.atm) .e.pa- miniltutu."},
    {"units_code", 163, "kO|kt|.b.kO.e.", "Kilo ohms|de|Kiloohm|kt|kiroo-mu"},
    {"units_code", 151, "ft.in16|fr|ft.en16|kt|.b.ft.in16.e.", ""},
    {"units_code", 68, "N", "Newton- Unit of force."},
    {"transfer_function_code", 233,
     "Sq R to 5th P+SC|de|Rad:5.Pot.+Sondk|fr|R carrée p 5 + cs|kt|5zi kinnzi + supesyaru ka-bu",
     "Square Root to the Fifth Power Plus Special Curve|fr|Racine carrée à la puissance 5 plus courbe spéciale|de|"
     "Radiziert zur fünften Potenz plus Sonderkurve|kt|sukuwhea ru-to 5zi kinnzi purasu supesyaru ka-bu"},
    {"transfer_function_code", 5, "Square|fr|Carré|de|Quadrat", "Square"},
    {"transfer_function_code", 230, "discrete (switch)", "Discrete (Switch)- binary on/off"},
    {"alarm_selection_code", 239, "Hold last out valu|fr|Figer der val sortie|de|L.Wert Ausg.geh.|kt|saisinn ho-rudoti",
     "Hold Last Output Value|fr|Conserver la dernière valeur de sortie|de|Letzt.Wert Ausg.gehalt|kt|saigono "
     "syuturyokutiwo ho-rudo"},
    {"write_protect_code", 0, "No|fr|Non|de|Nein|kt|.b.No.e.",
     "Not Write Protected|fr|Non protégé en écriture|de|Nicht schreibgesch.|kt|kakikomikinnsini naltuteimasenn"},
    {"material_code", 27, "FEP|de|FEP|kt|.b.FEP.e.",
     "Perfluoraethylenpropylene.|fr|Poly(éthylène/propylène) perfluoré.|de|Perfluoräthylenpropylen."},
    {"material_code", 31, "4401|kt|4401", nullptr},
    {"material_code", 237, "gold plated SST|de|Vergoldeter Edelstahl", "Gold Plated Stainless Steel"},
    {"company_identification_code", 1, "Acromag|kt|.b.Acromag.e.", ""},
    {"company_identification_code", 100, "Oval|kt|o-baru", ""},
};

// Computes tables on demand and keeps them for one test; GoogleTest builds a new fixture for the
// next, so nothing carries over between tests.
class CodeTableTexts : public ::testing::Test {
 protected:
  // The table's entries after one request, made on first use.
  const hart::HartVariableType::Snapshot& Table(const std::string& name) {
    // try_emplace inserts an empty reference just when the name is new, and made reports that, so
    // the many units_code rows cost a single ComputeVar.
    auto [it, made] = variables_.try_emplace(name);
    if (made) {
      it->second = hart::MakeHostObject<hart::HartVariable>();
      const hart::Status status = host_.ComputeVar(name, it->second);
      // An ASSERT would not compile here, because it returns without a value and this function
      // returns a reference. After a failure the test therefore goes on with whatever the variable
      // holds.
      EXPECT_TRUE(status.ok()) << status.text;
    }
    return it->second->var_type()->state();
  }

  testing::TestHost host_;
  // Holding the variables here keeps earlier tables alive while a test asks for more. Being
  // declared after host_, they are released before it.
  std::map<std::string, Ref<hart::HartVariable>> variables_;
};

TEST_F(CodeTableTexts, RowsReachTheHostExactlyAsTheDeviceWritesThem) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(std::string(row.table) + " " + std::to_string(row.code));
    const auto& entries = Table(row.table).enum_values;
    const auto it = entries.find(row.code);
    // A missing code ends the whole test, so the rows behind it go unchecked; going on would
    // dereference end().
    ASSERT_NE(it, entries.end());
    EXPECT_EQ(it->second->description(), row.description);
    if (row.help) {
      EXPECT_EQ(it->second->help(), row.help);
    }
  }
}

// Each quoted text whole, or, where only the English section is quoted, that
// section and the markers of the sections behind it.
TEST_F(CodeTableTexts, EveryQuotedTextReachesTheHostAsQuoted) {
  const auto quoted = testing::ReadQuotedTexts();
  // Without a fixed count, a reader that returned few or no texts would let the loop pass having
  // checked little or nothing.
  ASSERT_EQ(quoted.size(), 528u);
  for (const testing::QuotedText& q : quoted) {
    SCOPED_TRACE(q.table + " " + std::to_string(q.code) + " " + q.field);
    const auto& entries = Table(q.table).enum_values;
    const auto it = entries.find(q.code);
    ASSERT_NE(it, entries.end());
    const auto& text = q.field == "help" ? it->second->help() : it->second->description();
    ASSERT_TRUE(text.has_value());
    if (q.whole) {
      EXPECT_EQ(*text, q.text);
    } else {
      // For a text like "kO|kt|.b.kO.e." this checks kO and that a kt section follows, but not the
      // wording of that section.
      EXPECT_EQ(testing::English(*text), q.text);
      EXPECT_EQ(testing::Sections(*text), q.sections);
    }
  }
}

TEST_F(CodeTableTexts, ManufacturersOfOneCompanyShareOneName) {
  const auto& companies = Table("company_identification_code").enum_values;
  EXPECT_EQ(companies.at(5)->description(), companies.at(18)->description());
  EXPECT_EQ(companies.at(5)->description(), companies.at(22)->description());
  EXPECT_EQ(companies.at(118)->description(), companies.at(137)->description());
  EXPECT_NE(companies.at(5), companies.at(18));
  // Apart from those, every company has a name of its own.
  std::map<std::string, int> names;
  // An entry without a description is counted under the empty name, so two such entries would
  // collapse into one and fail the check below.
  for (const auto& [code, entry] : companies) ++names[entry->description().value_or("")];
  // Codes 5, 18 and 22 share one name, which makes two names fewer than entries, and 118 and 137
  // make one fewer: three in all. Another shared name would lower the count further and fail.
  EXPECT_EQ(names.size(), companies.size() - 3);
}

// Codes 250 to 253 read the same in both tables, yet the entries must be separate objects. A code
// missing from either table makes at() throw, which also fails the test.
TEST_F(CodeTableTexts, EveryTableHasEntryObjectsOfItsOwn) {
  const auto& burst = Table("burst_mode_control_code").enum_values;
  const auto& operating = Table("operating_mode_code").enum_values;
  for (std::int32_t code = 250; code <= 253; ++code) {
    EXPECT_EQ(burst.at(code)->description(), operating.at(code)->description());
    EXPECT_NE(burst.at(code), operating.at(code)) << code;
  }
}

}  // namespace
}  // namespace m4q
