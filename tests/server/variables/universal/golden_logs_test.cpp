// The exact host calls of one request, from the journal, for one variable of
// each family (unsigned, enumerated with a copied entry, bit-enumerated
// status, copied bits, packed ASCII, index) and for each departure from the
// universal order (label first, edit format last, class flags last).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/server/variables/universal/universal_fixture.h"
#include "tests/support/variable_calls.h"

namespace m4q::testing {
namespace {

using ::testing::ElementsAreArray;

// Makes one request per test and compares the host's journal with a hand-written list of calls.
// Objects of all types share one running number, given at first appearance: the variable is 1, and
// the class flags and the type mostly follow as 2 and 3, so one extra or missing object shifts the
// numbers after it. ExpectCalls makes the request, fills the text marks from var_ and compares the
// whole journal. The tests for device_status and transmitter_variable_code_1 make the request
// themselves and compare selected stretches.
class GoldenLog : public UniversalRequest {
 protected:
  // The journal after a request, with the request's texts in place of the
  // `{help}` and `{label}` marks of the expected lines.
  void ExpectCalls(std::string_view variable, const Lines& expected) {
    // The request has to come first: the help and label that replace the marks are read from the
    // variable it has just filled.
    const hart::Status status = Request(variable);
    // A failed ASSERT leaves this helper but not the test that called it, so the tests call
    // ExpectCalls as their last statement.
    ASSERT_TRUE(status.ok()) << status.text;
    Lines filled;
    // Taken by value, because the marks are replaced in the copy while the expected list stays
    // const.
    for (std::string line : expected) {
      // The 6 is the length of the mark. The help is dereferenced only when a line carries the
      // mark, so a list without one makes no demand on that property; comm_status relies on this
      // for its label.
      if (const auto at = line.find("{help}"); at != std::string::npos) line.replace(at, 6, hart::Quote(*var_->help()));
      if (const auto at = line.find("{label}"); at != std::string::npos)
        line.replace(at, 7, hart::Quote(*var_->label()));
      filled.push_back(line);
    }
    // Order and length both count here: a call too many fails as surely as a missing one.
    EXPECT_THAT(JournalLines(), ElementsAreArray(filled));
  }
};

// The usual order, help before label. A variable that sets its label first, or expects no label
// call, writes its own lines instead.
const Lines kHelpLabel{"HartVariable#1.Help = {help}", "HartVariable#1.Label = {label}"};
// Lists for variables without handling leave this out, so a handling call in their journal would
// fail the comparison.
const Lines kReadOnly = Handling({hart::HartHandlingIndex::HandlingRead});

// The bound of 0 is the highest index, so there is one pair of limits, at index 0, and the bound
// is set before that pair. Both limits, 2 and 20, are passed as I2.
TEST_F(GoldenLog, UnsignedWithNumericDefaultsAndBothLimits) {
  ExpectCalls(
      "request_preambles",
      Join({kHelpLabel, kReadOnly, ClassFlags("HartClassFlags#2", {7}),
            OnType("HartVariableType#3",
                   {"TypeCode = 3", "Size = 1", "ScalingFactor = I2:1", R"(DisplayFormat = "%G")",
                    R"(EditFormat = "%G")", "MinMaxUpperBound = 0", "MinValue(0) = I2:2", "MaxValue(0) = I2:20"})}));
}

// The edit format is assigned twice, first "%G" and after the maximum "8u", and the journal must
// show both. The maximum 16777215 is the largest value of three bytes, 2^24 - 1; it exceeds the I2
// range, hence I4. No minimum is expected.
TEST_F(GoldenLog, EditFormatLastSetsItAfterTheMaximum) {
  ExpectCalls(
      "final_assembly_number",
      Join({kHelpLabel, ClassFlags("HartClassFlags#2", {8}),
            OnType("HartVariableType#3", {"TypeCode = 3", "Size = 3", "ScalingFactor = I2:1", R"(DisplayFormat = "%G")",
                                          R"(EditFormat = "%G")", "MinMaxUpperBound = 0", "MaxValue(0) = I4:16777215",
                                          R"(EditFormat = "8u")"})}));
}

// With this type code, the size is the last call: no scaling factor, format or limit may follow
// it.
TEST_F(GoldenLog, PackedAsciiWithoutHandling) {
  ExpectCalls("tag", Join({kHelpLabel, ClassFlags("HartClassFlags#2", {8}),
                           OnType("HartVariableType#3", {"TypeCode = 8", "Size = 8"})}));
}

// The new entry (4) is filled completely and stored in the variable's type by the last call, so a
// copy that breaks off halfway stores nothing. From the table's entry (9) the description alone is
// read; the help is set to an empty text without reading the table's.
TEST_F(GoldenLog, EnumeratedWithACopiedEntry) {
  ExpectCalls(
      "physical_signaling_code",
      Join(
          {kHelpLabel,
           kReadOnly,
           ClassFlags("HartClassFlags#2", {8}),
           OnType("HartVariableType#3", {"TypeCode = 4", "Size = 1", "EnumUpperBound = 0"}),
           {
               "new HartEnumValue#4",
               "HartEnumValue#4.Value = 0",
               "new HartItemRef#5",
               R"(HartItemRef#5.Init("physical_signaling_codes", 0))",
               "MemoryKernel#6.GetVariable(HartItemRef#5)",
               "HartVariable#7.AsItem",
               "HartVariable#7.AsVariable",
               "HartVariable#7.VarType",
               "HartVariableType#8.EnumValue(0)",
               "HartEnumValue#9.Description",
               R"(HartEnumValue#4.Description = "Bell 202 current|fr|Courant Bell 202|de|Bell 202 Strom|kt|.b.Bell 202 .e.dennryuu")",
               R"(HartEnumValue#4.Help = "")",
               "HartVariable#1.VarType",
               "HartVariableType#3.EnumValue(0) = HartEnumValue#4",
           }}));
}

TEST_F(GoldenLog, CopiedBitsSetTheirObjectPropertiesToNothing) {
  // BitEnumUpperBound is the highest mask, not a count: the three bits 1, 2 and 4 give 4.
  Lines expected = Join({kHelpLabel, kReadOnly, ClassFlags("HartClassFlags#2", {7}),
                         OnType("HartVariableType#3", {"TypeCode = 5", "Size = 1", "BitEnumUpperBound = 4"})});
  // Indexed together with the numbers below. The description is copied whole, with its language
  // sections, so the expected texts hold these too.
  const char* const descriptions[] = {
      "Multisnsr dev|fr|App multicapteur|de|Mehrsensorengerät|kt|marutisennsa- debaisu",
      "Command #39, EEPROM cntrl, required|fr|Cde 39, EEPROM req|de|Befehl #39, EEPROM Steuerung benöt.|kt|komanndo "
      "#39, .b.EEPROM .e.konntoro-ru, rikuesuto",
      "Protocol bridge dev|fr|Conv protocole|de|Ger.z.Protokollums.|kt|purotokoru buriltuzi debaisu"};
  // The objects in order of first appearance: the kernel (6), the table (7)
  // and its type (8) come with the first bit.
  struct Numbers {
    // The new bit entry, the reference used to look up the table, and the table's own entry that
    // supplies the description.
    int bit, ref, entry;
  };
  // The first bit takes 4 and 5, then 6 to 8 go to the kernel, the table and its type, which
  // leaves 9 for the entry. Later bits meet those three again under their old numbers and add
  // three objects: 10 to 12, then 13 to 15.
  const Numbers numbers[] = {{4, 5, 9}, {10, 11, 12}, {13, 14, 15}};
  for (int i = 0; i < 3; ++i) {
    // Gives 1, 2 and 4. The same mask is the bit's value, the key read from the table and the key
    // it is stored under.
    const std::string mask = std::to_string(1 << i);
    const std::string bit = "HartBitEnumValue#" + std::to_string(numbers[i].bit);
    const std::string ref = "HartItemRef#" + std::to_string(numbers[i].ref);
    // The table is looked up again for each bit, with a fresh reference, rather than kept from the
    // bit before. The three object properties are set to Nothing before the bit is stored.
    Lines calls = {"new " + bit,
                   bit + ".Value = " + mask,
                   "new " + ref,
                   ref + R"(.Init("flag_assignment", 0))",
                   "MemoryKernel#6.GetVariable(" + ref + ")",
                   "HartVariable#7.AsItem",
                   "HartVariable#7.AsVariable",
                   "HartVariable#7.VarType",
                   "HartVariableType#8.EnumValue(" + mask + ")",
                   "HartEnumValue#" + std::to_string(numbers[i].entry) + ".Description",
                   bit + ".Description = " + hart::Quote(descriptions[i]),
                   bit + R"(.Help = "")",
                   bit + ".Action = Nothing",
                   bit + ".Class = Nothing",
                   bit + ".StatusClasses = Nothing",
                   "HartVariable#1.VarType",
                   "HartVariableType#3.BitEnumValue(" + mask + ") = " + bit};
    expected.insert(expected.end(), calls.begin(), calls.end());
  }
  ExpectCalls("device_flags", expected);
}

TEST_F(GoldenLog, StatusBitsWithTheirClassesAndEmptyOutputLists) {
  // Neither a label nor handling is expected here, so kHelpLabel does not fit.
  Lines expected = Join({{"HartVariable#1.Help = {help}"},
                         ClassFlags("HartClassFlags#2", {7, 9, 10}),
                         OnType("HartVariableType#3", {"TypeCode = 5", "Size = 1", "BitEnumUpperBound = 64"})});
  const char* const descriptions[] = {"Buffer overflow|fr|Débordement tampon|de|Pufferüberlauf|kt|baltufwa- o-ba-huro-",
                                      "Longitudinal parity error|fr|Erreur parité longitudinale|de|Längsparitätsfehler",
                                      "Framing error|fr|Erreur trame|de|Formfehler|kt|hure-mu era-",
                                      "Overrun error|fr|Erreur cadence|de|Ueberlauffehler|kt|o-ba-rann era-",
                                      "Vertical parity error|fr|Erreur parité verticale|de|Vertikalparitätsfehl"};
  // The masks skip 1 and 4, so they cannot be derived from the loop counter as in the copied bits.
  const int masks[] = {2, 8, 16, 32, 64};
  // Numbers 1 to 3 belong to the variable, its class flags and its type. Each bit then takes
  // three: 4, 5, 6 for mask 2, up to 16, 17, 18 for mask 64.
  int next = 4;
  for (int i = 0; i < 5; ++i) {
    const std::string mask = std::to_string(masks[i]);
    // These three increments must stay in the order in which the request creates the objects, or
    // the numbers no longer match.
    const std::string bit = "HartBitEnumValue#" + std::to_string(next++);
    const std::string classes = "HartStatusClasses#" + std::to_string(next++);
    const std::string list = "HartOutputClassList#" + std::to_string(next++);
    // The status classes are attached to the bit first and filled afterwards, and StatusClasses is
    // read back before the list and before each flag. The output list is created although nothing
    // is added to it.
    Lines calls = {"new " + bit,
                   bit + ".Value = " + mask,
                   bit + ".Description = " + hart::Quote(descriptions[i]),
                   bit + R"(.Help = "")",
                   bit + ".Action = Nothing",
                   bit + ".Class = Nothing",
                   "new " + classes,
                   bit + ".StatusClasses = " + classes,
                   bit + ".StatusClasses",
                   "new " + list,
                   classes + ".OutputClasses = " + list,
                   bit + ".StatusClasses",
                   classes + ".Flag(0) = True",
                   bit + ".StatusClasses",
                   classes + ".Flag(9) = True",
                   "HartVariable#1.VarType",
                   "HartVariableType#3.BitEnumValue(" + mask + ") = " + bit};
    expected.insert(expected.end(), calls.begin(), calls.end());
  }
  ExpectCalls("comm_status", expected);
}

TEST_F(GoldenLog, DeviceStatusSetsItsLabelFirstAndBuildsOutputClassesOnWhatTheEntryHolds) {
  ASSERT_TRUE(Request("device_status").ok());
  const Lines lines = JournalLines();
  // Built after the request, because it quotes the label and help directly instead of using marks.
  const Lines head = Join(
      {{"HartVariable#1.Label = " + hart::Quote(*var_->label()), "HartVariable#1.Help = " + hart::Quote(*var_->help())},
       kReadOnly,
       ClassFlags("HartClassFlags#2", {7, 9, 10}),
       OnType("HartVariableType#3", {"TypeCode = 5", "Size = 1", "BitEnumUpperBound = 128"})});
  // Guards the slice below against running past the end of a short journal.
  ASSERT_GE(lines.size(), head.size());
  EXPECT_THAT(Lines(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(head.size())), ElementsAreArray(head));

  // Bit 8: output class with OutputManual True and OutputBad False, no status class.
  const auto start = std::find(lines.begin(), lines.end(), std::string("HartBitEnumValue#16.Value = 8"));
  // The search finds the second call of the bit, so the slice steps back one line to its creation;
  // that needs a real match.
  ASSERT_NE(start, lines.end());
  // Twenty-one lines: the creation, the value, and nineteen more, ending with the creation of the
  // next bit to prove that nothing else follows. The bit is number 16 because the bits 1, 2 and 4
  // each take four objects, 4 to 15, an output class included.
  const Lines bit8(start - 1, start + 20);
  // The description is compared with itself, which keeps its place in the list without checking
  // its text.
  EXPECT_THAT(bit8, ElementsAreArray(Lines{
                        "new HartBitEnumValue#16",
                        "HartBitEnumValue#16.Value = 8",
                        bit8[2],  // the description
                        R"(HartBitEnumValue#16.Help = "")",
                        "HartBitEnumValue#16.Action = Nothing",
                        "HartBitEnumValue#16.Class = Nothing",
                        "new HartStatusClasses#17",
                        "HartBitEnumValue#16.StatusClasses = HartStatusClasses#17",
                        "HartBitEnumValue#16.StatusClasses",
                        "new HartOutputClassList#18",
                        "HartStatusClasses#17.OutputClasses = HartOutputClassList#18",
                        "new HartOutputClass#19",
                        "HartOutputClass#19.Kind = 2",
                        "HartOutputClass#19.Flag(0) = True",
                        "HartOutputClass#19.Flag(1) = False",
                        "HartBitEnumValue#16.StatusClasses",
                        "HartStatusClasses#17.OutputClasses",
                        "HartOutputClassList#18.Add(HartOutputClass#19)",
                        "HartVariable#1.VarType",
                        "HartVariableType#3.BitEnumValue(8) = HartBitEnumValue#16",
                        "new HartBitEnumValue#20",
                    }));
}

TEST_F(GoldenLog, AssignmentCodeWalksTheArrayAndAddsItsEditAction) {
  Lines expected = Join(
      {kHelpLabel, ClassFlags("HartClassFlags#2", {7}), OnType("HartVariableType#3", {"TypeCode = 6", "Size = 1"})});
  // Elements are fetched from 1 to the count, and their indices 2, 250 and 1 are added in array
  // order, not sorted. The array and the index list are attached to the type before the walk and
  // read back from it. The edit actions are filled before they are assigned, as the last call.
  const Lines walk = {
      "new HartItemRef#4",
      R"(HartItemRef#4.Init("transmitter_variables", 8))",
      "MemoryKernel#5.GetArray(HartItemRef#4)",
      "HartArray#6.AsItem",
      "HartArray#6.AsArray",
      "HartVariable#1.VarType",
      "HartVariableType#3.IndexedArray = HartArray#6",
      "new HartIndexList#7",
      "HartVariable#1.VarType",
      "HartVariableType#3.IndexList = HartIndexList#7",
      "HartVariable#1.VarType",
      "HartVariableType#3.IndexedArray",
      "HartArray#6.Elements",
      "HartArrayElementList#8.Count",
      "HartArrayElementList#8.Item(1)",
      "HartVariable#1.VarType",
      "HartVariableType#3.IndexList",
      "HartArrayElement#9.Index",
      "HartIndexList#7.Add(I2:2)",
      "HartArrayElementList#8.Item(2)",
      "HartVariable#1.VarType",
      "HartVariableType#3.IndexList",
      "HartArrayElement#10.Index",
      "HartIndexList#7.Add(I2:250)",
      "HartArrayElementList#8.Item(3)",
      "HartVariable#1.VarType",
      "HartVariableType#3.IndexList",
      "HartArrayElement#11.Index",
      "HartIndexList#7.Add(I2:1)",
      "new HartReferenceList#12",
      "new HartItemRef#13",
      R"(HartItemRef#13.Init("warning_message", 4))",
      "HartReferenceList#12.Add(HartItemRef#13, 1, 0)",
      "HartVariable#1.EditActions = HartReferenceList#12",
  };
  expected.insert(expected.end(), walk.begin(), walk.end());
  ExpectCalls("primary_variable_code", expected);
}

TEST_F(GoldenLog, TransmitterVariableCodeSetsItsClassFlagsLast) {
  ASSERT_TRUE(Request("transmitter_variable_code_1").ok());
  const Lines lines = JournalLines();
  // With no class flags yet, the type is number 2 and the first reference 3.
  const Lines head = Join({{"HartVariable#1.Help = " + hart::Quote(*var_->help())},
                           OnType("HartVariableType#2", {"TypeCode = 6", "Size = 1"}),
                           {"new HartItemRef#3"}});
  // The number 11 follows from the walk: kernel 4, array 5, index list 6, element list 7 and three
  // elements 8 to 10.
  const Lines tail = ClassFlags("HartClassFlags#11", {12});
  // The sum keeps head and tail from overlapping, and also covers the index used in the last
  // check.
  ASSERT_GE(lines.size(), head.size() + tail.size());
  EXPECT_THAT(Lines(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(head.size())), ElementsAreArray(head));
  EXPECT_THAT(Lines(lines.end() - static_cast<std::ptrdiff_t>(tail.size()), lines.end()), ElementsAreArray(tail));
  // The final index stands directly before the class flags, so no edit actions come between them.
  EXPECT_EQ(lines[lines.size() - tail.size() - 1], "HartIndexList#6.Add(I2:1)");
}

}  // namespace
}  // namespace m4q::testing
