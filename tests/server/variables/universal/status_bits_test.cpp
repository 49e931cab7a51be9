// Every status bit of the universal variables, as the host holds it after a
// request: mask, description, help, Action and Class set to Nothing, the
// status classes, the output classes and their flags.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/server/variables/universal/universal_fixture.h"

namespace m4q::testing {
namespace {

using Ints = std::vector<std::int32_t>;

// Status classes, by HartStatusClassIndex.
constexpr std::int32_t Hw = 0, Pr = 2, Mo = 3, Da = 4, Mi = 5, Ev = 6, St = 7, SC = 8, Co = 9, Un = 10, Su = 11,
                       De = 12, Mr = 13, IT = 15;
// Output kinds, by HartOutputKind; None: the bit has no output class.
constexpr std::int32_t None = -1, Dyn = 0, Xmtr = 1, AO = 2, All = 3;

// One expected bit, filled from a row of Variables() and compared field by field with the entry
// the host holds. The last three members have defaults, so a row can stop after its classes, or
// after its output kind.
struct Bit {
  // Both the key in the type's map and the value the entry itself reports; the test checks the two
  // separately.
  std::int32_t mask;
  // The complete text with its language sections, compared as one string.
  std::string description;
  // An empty text means that the help was set to an empty string, which is not the same as a help
  // left unset.
  std::string help;
  // Compared as a vector with the indices the host holds, so order matters: the rows list them
  // ascending, as in {Hw, St, Un, De} for 0, 7, 10, 12.
  Ints classes;
  // The default -1 lies outside the kinds 0 to 3, so it cannot be mistaken for one of them.
  std::int32_t output = None;
  // Together with the next member, read only for bits that have an output class. The defaults
  // false and true fit those bits except mask 8 of device_status, which reverses both.
  bool manual = false;
  bool bad = true;
};

// Shared by the bits 16, 32 and 64 of xmtr_specific_status_0; a change here changes what is
// expected of all three.
const std::string kMicro = "The device has detected a problem in the Micro Hardware Errors Byte.";
// For the bits 1 and 2 of xmtr_specific_status_1, the receive and the transmission error.
const std::string kAsicComm = "The device software detected an error in the A/D ASIC communications.";
// For the five bits of xmtr_specific_status_2 that have a numbered "Status Bit" description: 1, 2,
// 4, 32 and 64.
const std::string kOperation = "The device has detected a problem in the Operation Status Byte.";
// For the bits 2, 32, 64 and 128 of xmtr_specific_status_3. Bit 4 has the same classes but a help
// of its own.
const std::string kSummary = "The device has detected a problem in the Errors Summary Byte.";
// For the bits 8, 16 and 32 of xmtr_specific_status_4.
const std::string kSensorByte = "The device has detected a problem in the Sensor Diagnostics Byte.";
// For both sensor 1 bits of xmtr_specific_status_4, failed and shorted, which differ in their
// description alone.
const std::string kSensorFailed =
    "The device software detected a failure in the attached sensor. Check the connections and verify the sensor "
    "integrity.";

// The table is built at the first call and handed out by reference, so a test that walks it copies
// no texts.
const std::map<std::string, std::vector<Bit>>& Variables() {
  // The key is the name to request. A mask may appear once per variable, because the test compares
  // the number of rows with the number of stored bits. Seven variables are listed: comm_status
  // with five bits and six others with eight each.
  static const std::map<std::string, std::vector<Bit>> variables = {
      {"comm_status",
       {{2, "Buffer overflow|fr|Débordement tampon|de|Pufferüberlauf|kt|baltufwa- o-ba-huro-", "", {Hw, Co}},
        {8, "Longitudinal parity error|fr|Erreur parité longitudinale|de|Längsparitätsfehler", "", {Hw, Co}},
        {16, "Framing error|fr|Erreur trame|de|Formfehler|kt|hure-mu era-", "", {Hw, Co}},
        {32, "Overrun error|fr|Erreur cadence|de|Ueberlauffehler|kt|o-ba-rann era-", "", {Hw, Co}},
        {64, "Vertical parity error|fr|Erreur parité verticale|de|Vertikalparitätsfehl", "", {Hw, Co}}}},
      {"device_status",
       {{1,
         "Process applied to the primary variable is outside the operating limits of the field device|fr|Variable "
         "primaire hors limites|de|Prozeß der Hauptvariablen ist außerhalb des Arbeitsbereiches des Feldgeräts|kt|"
         "purosesuno itizinyuuryokuga fwi-rudodebaisuno opere-thinngurimiltutowo koeteimasu",
         "",
         {},
         Dyn},
        {2,
         "Process applied to the non-primary variable is outside the operating limits of the field device|fr|"
         "Variable non primaire hors lim.|de|Prozeß der Nebenvariablen ist außerhalb des Arbeitsbereiches des "
         "Feldgeräts|kt|purosesuno itiziigainonyuuryokuga fwi-rudodebaisuno opere-thinngurimiltutowo koeteimasu",
         "",
         {},
         Dyn},
        {4,
         "Analog output 1 and its digital representation are outside the operating range limits, and not responding "
         "to input|fr|Var prim & sortie analog 1 sat|de|Analogausgang 1 und der digitale Wert sind außerhalb "
         "Meßbereich, keine Reaktion auf Eingangswert|kt|anarogusyuturyoku1to dezitaruhyouziga "
         "opere-thinngurennzirimiltutowo koeteimasu, nyuuryokuni outousimasenn",
         "",
         {},
         AO},
        {8,
         "Analog output 1 and its digital representation are in fixed mode, and not responsive to input changes|fr|"
         "Var prim & sortie analog 1 const|de|Analogausgang 1 und der digitale Wert sind auf Festwert, keine "
         "Uebereinstimmung mit Eingangswert|kt|anarogusyuturyoku1to dezitaruhyouziga koteimo-doni naltuteimasu, "
         "nyuuryokuga hennkasitemo outousimasenn",
         "",
         {},
         AO,
         true,
         false},
        {16,
         "Field device has more status available|fr|Il y a d'autres infos d'état|de|Feldgerät hat mehr "
         "Statusinformationen|kt|fwi-rudodebaisuniha madasute-tasuga nokoltuteimasu",
         "",
         {Mr}},
        {32,
         "A reset or self test of the field device has occurred, or power has been removed and reapplied|fr|"
         "Démarrage initial|de|Feldgerät Kaltstart oder Selbsttest erfolgt, bzw.Energiezufuhr war unterbrochen|kt|"
         "fwi-rudodebaisuwo riseltutomataha seruhutesutosuruka, denngennwo irenaositekudasai",
         "",
         {Mi}},
        {64,
         "A modification has been made to the configuration of the field device|fr|La configuration a changé|de|"
         "Feldgerät Konfiguration wurde verändert",
         "",
         {Mi, IT}},
        {128,
         "Field device has malfunctioned due to a hardware error or failure|fr|Mauvais fonctionnement instr.|de|"
         "Fehlfunktion Feldgerät: Gerätefehler oder Ausfall|kt|fwi-rudodebaisuha ha-dowheaera- mataha "
         "kosyounotame seizyounidousasimasenn",
         "",
         {Mr}}}},
      {"xmtr_specific_status_0",
       {{1,
         "Invalid EEPROM Configuration",
         "Invalid EEPROM Configuration - The DATA in the EEPROM is not valid. Return the device to the manufacturer.",
         {Hw, St, Un, De},
         All},
        {2,
         "RAM failure|fr|Défaut RAM|de|RAM Fehler|kt|.b.RAM .e.kosyou",
         "The device software has detected a RAM failure. Cycle the power on the device and if the problem persists, "
         "return the device to the manufacturer.",
         {Hw, St, Un, De},
         All},
        {4,
         "ROM Checksum Error",
         "ROM Checksum Error - The device software has detected a problem with the onboard ROM. Return the device to "
         "the manufacturer.",
         {Hw, St, Un, De},
         All},
        {8,
         "CPU EEPROM Failure",
         "CPU EEPROM Failure - The device software has detected a problem with the onboard EEPROM. Return the device "
         "to the manufacturer.",
         {Hw, St, Un, De},
         All},
        {16, "Status Bit 0-4", kMicro, {Hw, St, Un, De}, All},
        {32, "Status Bit 0-5", kMicro, {Hw, St, Un, De}, All},
        {64, "Status Bit 0-6", kMicro, {Hw, St, Un, De}, All},
        {128,
         "EEPROM Checksum Failure",
         "A User Area or Factory Area Checksum Failure has occured. Return the device to the manufacturer.",
         {Hw, St, Un, Su},
         All}}},
      {"xmtr_specific_status_1",
       {{1, "A/D ASIC Receive Error", kAsicComm, {Hw, St, SC, De}, All},
        {2, "A/D ASIC Transmission Error", kAsicComm, {Hw, St, SC, De}, All},
        {4,
         "A/D ASIC Conversion Error",
         "The device software detected that the A/Dconverter detected a conversion overflow.",
         {Hw, St, SC, De},
         All},
        {8,
         "A/D ASIC Reference Error",
         "The device software detected that the A/D converter reference is out of range.",
         {Hw, St, SC, De},
         All},
        {16, "A/D ASIC Interrupt Error", "The A/D ASIC interupt timing was invalid.", {Hw, St, SC, De}, All},
        {32,
         "Status Bit 1-5",
         "The device has detected a problem in the A/D Hardware Errors Byte.",
         {Hw, St, SC, De},
         All},
        {64,
         "A/D ASIC Calibration Error",
         "The device software detected an error in the A/D ASIC auto calibration.",
         {Hw, St, SC, De},
         All},
        {128,
         "A/D ASIC General Failure",
         "The device software has detected an A/D ASIC error.",
         {Hw, St, SC, Su},
         All}}},
      {"xmtr_specific_status_2",
       {{1, "Status Bit 2-0", kOperation, {Mo, St, Co}},
        {2, "Status Bit 2-1", kOperation, {Mo, St, Co}},
        {4, "Status Bit 2-2", kOperation, {Mo, St, Co}},
        {8,
         "Excess Correction",
         "The device software detected an attempt to apply too much correction during a trim. The trim did not "
         "complete.",
         {Da, Ev, Co, De}},
        {16, "Trim Update Failure", "The trim could not be completed due to missed sensor updates.", {Hw, St, SC, De}},
        {32, "Status Bit 2-5", kOperation, {Mo, St, Co}},
        {64, "Status Bit 2-6", kOperation, {Mo, St, Co}},
        {128, "Excessive EMFs", "The sensor(s) has an excessive amount of thermal EMFs.", {Mo, St, Co}}}},
      {"xmtr_specific_status_3",
       {{1, "Electronics Failure", "The device has detected an electronics hardware failure.", {Hw, St, Un, Su}, All},
        {2, "Status Bit 3-1", kSummary, {Da, St, Co, Su}},
        {4, "Operation Status", "One or more bits in the Operation Status byte are set.", {Da, St, Co, Su}},
        {8,
         "Sensor failure|de|Sensorausfall|fr|Défaut capteur|kt|sennsa- kosyou",
         "The device software detected an open, shorted or an incorrectly connected sensor. Check the connections of "
         "the sensor.",
         {Hw, St, Un, Su},
         All},
        {16,
         "Electronics Failure",
         "The device software detected that the sensor in the device terminal block has failed.",
         {Hw, St, Un, Su},
         All},
        {32, "Status Bit 3-5", kSummary, {Da, St, Co, Su}},
        {64, "Status Bit 3-6", kSummary, {Da, St, Co, Su}},
        {128, "Status Bit 3-7", kSummary, {Da, St, Co, Su}}}},
      {"xmtr_specific_status_4",
       {{1, "Sensor 1 Failed", kSensorFailed, {Hw, St, Co, De}, Xmtr},
        {2, "Sensor 1 Shorted", kSensorFailed, {Hw, St, Co, De}, Xmtr},
        {4, "Snsr 1 Out of Range", "The computed sensor value is outside the sensor limits.", {Pr, St, Co}},
        {8, "Status Bit 4-3", kSensorByte, {Da, St, Co, Su}},
        {16, "Status Bit 4-4", kSensorByte, {Da, St, Co, Su}},
        {32, "Status Bit 4-5", kSensorByte, {Da, St, Co, Su}},
        {64, "Terminal PRT Failure", "The terminal block sensor has failed.", {Hw, St, Un, De}, All},
        {128,
         "Terminal PRT Out of Range",
         "The computed terminal temperature is outside the device operating limits.",
         {Pr, St, Co}}}},
  };
  return variables;
}

// For each variable, equal size and a successful search for each expected mask together mean that
// the host holds these bits and no others. The entry is then checked from the outside in: texts,
// object properties, status classes, output classes.
TEST_F(UniversalRequest, EveryStatusBitHoldsExactlyItsOwnEntry) {
  // Counts the rows that were really visited, for the check at the end.
  std::size_t bits = 0;
  for (const auto& [variable, expected] : Variables()) {
    // A new variable for each name, so bits of the previous variable cannot add to the size or
    // satisfy a search.
    var_ = UsedVariable();
    ASSERT_TRUE(Request(variable).ok()) << variable;
    const auto& held = type().bit_enum_values;
    // Catches bits that the table does not know; the searches below would miss them.
    ASSERT_EQ(held.size(), expected.size()) << variable;
    for (const Bit& bit : expected) {
      // Adds the variable and the mask to each failure message in this round, since the checks
      // themselves do not name them.
      SCOPED_TRACE(variable + " bit " + std::to_string(bit.mask));
      ++bits;
      // The iterator is tested before it is dereferenced; a missing bit ends the test here.
      const auto it = held.find(bit.mask);
      ASSERT_NE(it, held.end());
      const hart::HartBitEnumValue& entry = *it->second;
      // Finding the entry under its mask does not prove its value, because the key and the value
      // are set by separate calls.
      EXPECT_EQ(entry.value(), bit.mask);
      // An unset description compares unequal to the expected text, so it fails here without being
      // dereferenced.
      EXPECT_EQ(entry.description(), bit.description);
      EXPECT_EQ(entry.help(), bit.help);
      // Set explicitly to Nothing, not left alone.
      ASSERT_TRUE(entry.action() && entry.class_flags());
      // There are two levels: the outer one tells whether the property was set, the inner one what
      // it was set to. Nothing is therefore a set property with an empty reference.
      EXPECT_FALSE(*entry.action());
      EXPECT_FALSE(*entry.class_flags());

      // The same two levels, but here the inner reference must hold an object, because the next
      // line dereferences both.
      ASSERT_TRUE(entry.status_classes() && *entry.status_classes());
      const hart::HartStatusClasses& classes = **entry.status_classes();
      // Lists the flags that are True, so a missing class and a surplus one both fail.
      EXPECT_EQ(SetIndices(classes), bit.classes);
      // SetIndices cannot show the difference between a flag left alone and one set to False.
      // Comparing with false passes for an unset flag and for True, and fails for an explicit
      // False.
      for (std::int32_t index = 0; index < hart::HartStatusClassIndex::Count; ++index) {
        EXPECT_NE(classes.flag(index), false) << "no status class is ever set to False: " << index;
      }
      // Required before the outputs are read, and also for bits without an output class, whose
      // list exists but is empty.
      ASSERT_TRUE(classes.output_classes()) << "every status-class object gets its output list";
      const auto& outputs = classes.output_classes()->elements();
      // Ends the round for such a bit: there is no element to look at, and manual and bad have no
      // meaning for it.
      if (bit.output == None) {
        EXPECT_TRUE(outputs.empty());
        continue;
      }
      // Must stop the test on any other size, since the checks below read element 0.
      ASSERT_EQ(outputs.size(), 1u);
      // The kind is compared by number, so a row with AO expects 2, the value the request assigns
      // to Kind.
      EXPECT_EQ(outputs[0]->kind(), bit.output);
      // For mask 8 of device_status this expects True and the next check False; the other bits
      // with an output class expect the opposite pair.
      EXPECT_EQ(outputs[0]->flag(hart::HartOutputClassFlag::OutputManual), bit.manual);
      EXPECT_EQ(outputs[0]->flag(hart::HartOutputClassFlag::OutputBad), bit.bad);
    }
  }
  // Five bits of comm_status and eight for each of the six other variables: 5 + 6 * 8 = 53. A
  // variable dropped from the table would otherwise go unnoticed, since the loop would simply not
  // visit it.
  EXPECT_EQ(bits, 53u);
}

// The counterpart to the status bits: here StatusClasses is also set to Nothing, where a status
// bit receives an object.
TEST_F(UniversalRequest, BitsWithoutStatusClassesSetEveryObjectPropertyToNothing) {
  ASSERT_TRUE(Request("device_flags").ok());
  // The three copied bits 1, 2 and 4; without this check an empty map would pass the loop below
  // unseen.
  ASSERT_EQ(type().bit_enum_values.size(), 3u);
  for (const auto& [mask, entry] : type().bit_enum_values) {
    // Shows that the three properties were set at all, and must hold before the next line
    // dereferences them.
    ASSERT_TRUE(entry->action() && entry->class_flags() && entry->status_classes()) << mask;
    // One expectation covers the three inner references: if a single one held an object, the
    // condition would be true and the check would fail.
    EXPECT_FALSE(*entry->action() || *entry->class_flags() || *entry->status_classes()) << mask;
  }
}

}  // namespace
}  // namespace m4q::testing
