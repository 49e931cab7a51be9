// The universal device variables as rows of the variable engine: identity
// and revisions, addressing and identification, response code and status,
// the five transmitter-specific status bytes and the variable-assignment
// codes.
#include "variables/universal/universal_variables.h"

#include <array>

#include "variables/engine/variable_engine.h"

namespace m4q {
namespace universal {

namespace {

using namespace variables;
using namespace hart::HartClassIndex;
using namespace hart::HartHandlingIndex;
using namespace hart::HartStatusClassIndex;
using namespace hart::HartOutputKind;
using hart::HartTypeCode::TypeBitEnumerated;
using hart::HartTypeCode::TypeDate;
using hart::HartTypeCode::TypeEnumerated;
using hart::HartTypeCode::TypeIndex;
using hart::HartTypeCode::TypePackedAscii;
using hart::HartTypeCode::TypeUnsigned;

// --- texts shared by several variables -----------------------------------------

constexpr std::string_view kParlow = "Parlow";
// Used twice: as the label of xmtr_specific_status_2 and as the description of mask 4 in
// kStatusByte3, the summary bit that points to that byte. Changing it changes both texts together.
constexpr std::string_view kOperationStatus = "Operation Status";
// Describes two bits of kStatusByte3, masks 1 and 16. Their help texts tell them apart.
constexpr std::string_view kElectronicsFailure = "Electronics Failure";

// The class flags of the status variables, in the order they are set.
constexpr Codes kStatusClasses{ClassHart, ClassDynamic, ClassDiagnostic};
// For the five transmitter-specific bytes: ClassDevice instead of ClassHart, and the diagnostic
// flag before the dynamic one. Codes keeps the order given and SetClassFlags makes one call per
// value in that order, so sorting this list to match kStatusClasses would change the sequence of
// host calls.
constexpr Codes kStatusByteClasses{ClassDevice, ClassDiagnostic, ClassDynamic};
// Read without write. A row that leaves its handling out is a different case from one with a short
// list: FillVariable then skips the reset as well, and the variable keeps the handling it came
// with.
constexpr Codes kRead{HandlingRead};

// --- response code and status ----------------------------------------------------

constexpr auto kResponseCodes = std::to_array<EnumEntry>({Constant(0, "Success|fr|Succès|de|Erfolg|kt|seikou")});

// Shared by all five communication error bits. They name no output class, so AddBit gives each of
// them an output list that stays empty.
constexpr Codes kCommError{StatusHardware, StatusCorrectable};
// The masks have gaps: 1, 4 and 128 have no bit here. The largest, 64, has to equal the upper
// bound of comm_status, so adding a bit for 128 means raising that bound too, or CheckRow stops
// the build.
constexpr auto kCommStatusBits = std::to_array<BitEntry>({
    StatusBit(2, "Buffer overflow|fr|Débordement tampon|de|Pufferüberlauf|kt|baltufwa- o-ba-huro-", "", kCommError),
    StatusBit(8, "Longitudinal parity error|fr|Erreur parité longitudinale|de|Längsparitätsfehler", "", kCommError),
    StatusBit(16, "Framing error|fr|Erreur trame|de|Formfehler|kt|hure-mu era-", "", kCommError),
    StatusBit(32, "Overrun error|fr|Erreur cadence|de|Ueberlauffehler|kt|o-ba-rann era-", "", kCommError),
    StatusBit(64, "Vertical parity error|fr|Erreur parité verticale|de|Vertikalparitätsfehl", "", kCommError),
});

// A function in spite of its constant-like name. It fixes manual to false and bad to true and
// leaves only the kind open, so kBad(OutputKindDynamic) gives {OutputKindDynamic, false, true}.
constexpr OutputClass kBad(std::int32_t kind) { return {kind, false, true}; }

// Masks 1 to 8 carry an output class and no status class; masks 16 to 128 carry status classes and
// no output class. The empty braces in the first four still make status bits, because StatusBit
// sets has_status_classes whatever the list holds, and AddBit hangs the output class on that
// object. Mask 8 is written out instead of using kBad because it needs the opposite flags: manual
// true and bad false.
constexpr auto kDeviceStatusBits = std::to_array<BitEntry>({
    StatusBit(1,
              "Process applied to the primary variable is outside the operating limits of the field device|fr|"
              "Variable primaire hors limites|de|Prozeß der Hauptvariablen ist außerhalb des Arbeitsbereiches des "
              "Feldgeräts|kt|purosesuno itizinyuuryokuga fwi-rudodebaisuno opere-thinngurimiltutowo koeteimasu",
              "", {}, kBad(OutputKindDynamic)),
    StatusBit(2,
              "Process applied to the non-primary variable is outside the operating limits of the field device|fr|"
              "Variable non primaire hors lim.|de|Prozeß der Nebenvariablen ist außerhalb des Arbeitsbereiches des "
              "Feldgeräts|kt|purosesuno itiziigainonyuuryokuga fwi-rudodebaisuno opere-thinngurimiltutowo "
              "koeteimasu",
              "", {}, kBad(OutputKindDynamic)),
    StatusBit(4,
              "Analog output 1 and its digital representation are outside the operating range limits, and not "
              "responding to input|fr|Var prim & sortie analog 1 sat|de|Analogausgang 1 und der digitale Wert sind "
              "außerhalb Meßbereich, keine Reaktion auf Eingangswert|kt|anarogusyuturyoku1to dezitaruhyouziga "
              "opere-thinngurennzirimiltutowo koeteimasu, nyuuryokuni outousimasenn",
              "", {}, kBad(OutputKindAnalogOutput)),
    StatusBit(8,
              "Analog output 1 and its digital representation are in fixed mode, and not responsive to input "
              "changes|fr|Var prim & sortie analog 1 const|de|Analogausgang 1 und der digitale Wert sind auf "
              "Festwert, keine Uebereinstimmung mit Eingangswert|kt|anarogusyuturyoku1to dezitaruhyouziga "
              "koteimo-doni naltuteimasu, nyuuryokuga hennkasitemo outousimasenn",
              "", {}, OutputClass{.kind = OutputKindAnalogOutput, .manual = true, .bad = false}),
    StatusBit(16,
              "Field device has more status available|fr|Il y a d'autres infos d'état|de|Feldgerät hat mehr "
              "Statusinformationen|kt|fwi-rudodebaisuniha madasute-tasuga nokoltuteimasu",
              "", {StatusMore}),
    StatusBit(32,
              "A reset or self test of the field device has occurred, or power has been removed and reapplied|fr|"
              "Démarrage initial|de|Feldgerät Kaltstart oder Selbsttest erfolgt, bzw.Energiezufuhr war "
              "unterbrochen|kt|fwi-rudodebaisuwo riseltutomataha seruhutesutosuruka, denngennwo irenaositekudasai",
              "", {StatusMisc}),
    StatusBit(64,
              "A modification has been made to the configuration of the field device|fr|La configuration a "
              "changé|de|Feldgerät Konfiguration wurde verändert",
              "", {StatusMisc, StatusIgnoreInTemporaryMaster}),
    StatusBit(128,
              "Field device has malfunctioned due to a hardware error or failure|fr|Mauvais fonctionnement "
              "instr.|de|Fehlfunktion Feldgerät: Gerätefehler oder Ausfall|kt|fwi-rudodebaisuha ha-dowheaera- "
              "mataha kosyounotame seizyounidousasimasenn",
              "", {StatusMore}),
});

// --- the transmitter-specific status bytes --------------------------------------

constexpr Codes kMicroDetail{StatusHardware, StatusState, StatusUncorrectable, StatusDetail};
// Differs from kMicroDetail in its last value only, summary in place of detail. It marks mask 128
// of kStatusByte0 and masks 1, 8 and 16 of kStatusByte3.
constexpr Codes kMicroSummary{StatusHardware, StatusState, StatusUncorrectable, StatusSummary};
// The pattern of kMicroDetail with self-correcting in place of uncorrectable. It is not confined
// to kStatusByte1: the trim update bit, mask 16 of kStatusByte2, uses it too, there without an
// output class.
constexpr Codes kAsicDetail{StatusHardware, StatusState, StatusSelfCorrecting, StatusDetail};
// For mask 128 of kStatusByte1, the general failure bit; the other seven bits of that byte use
// kAsicDetail.
constexpr Codes kAsicSummary{StatusHardware, StatusState, StatusSelfCorrecting, StatusSummary};
// Neither detail nor summary is set here. Six bits of kStatusByte2 share it: all but masks 8 and
// 16.
constexpr Codes kModeState{StatusMode, StatusState, StatusCorrectable};
// For summary bits that name no output class: masks 2, 4, 32, 64 and 128 of kStatusByte3 and masks
// 8, 16 and 32 of kStatusByte4.
constexpr Codes kDataSummary{StatusData, StatusState, StatusCorrectable, StatusSummary};
// For the two out-of-range bits of kStatusByte4, masks 4 and 128, which report a computed value
// outside its limits and name no output class.
constexpr Codes kProcessState{StatusProcess, StatusState, StatusCorrectable};
// Shared by many bits, but only as a constant: AddBit makes a new HartOutputClass for each bit, so
// no two bits hold the same host object.
constexpr OutputClass kAll = kBad(OutputKindAll);
// For masks 1 and 2 of kStatusByte4, the failed and the shorted sensor. The terminal sensor
// failure in that table, mask 64, uses kAll instead.
constexpr OutputClass kTransmitter = kBad(OutputKindTransmitter);

// Help for bits that have no text of their own. There is one such text per byte, shared by that
// byte's numbered bits; kStatusByte1 has a single numbered bit and writes its help in place.
constexpr std::string_view kMicroByteHelp = "The device has detected a problem in the Micro Hardware Errors Byte.";
// Shared by the receive and transmission errors, masks 1 and 2 of kStatusByte1. Only their
// descriptions say which direction failed.
constexpr std::string_view kAsicCommHelp = "The device software detected an error in the A/D ASIC communications.";
constexpr std::string_view kOperationByteHelp = "The device has detected a problem in the Operation Status Byte.";
constexpr std::string_view kSummaryByteHelp = "The device has detected a problem in the Errors Summary Byte.";
constexpr std::string_view kSensorByteHelp = "The device has detected a problem in the Sensor Diagnostics Byte.";
// Serves both the failed and the shorted bit of sensor 1, so the wording has to fit either case.
constexpr std::string_view kSensorFailedHelp =
    "The device software detected a failure in the attached sensor. Check the connections and verify the sensor "
    "integrity.";

// A description such as "Status Bit 0-4" gives the byte number and then the bit position counted
// from 0, so its mask is 1 shifted left by 4, which is 16. Keep number and mask in step when a bit
// gets a real text. All eight bits name kAll as their output class, and only mask 128 is a
// summary.
constexpr auto kStatusByte0 = std::to_array<BitEntry>({
    StatusBit(1, "Invalid EEPROM Configuration",
              "Invalid EEPROM Configuration - The DATA in the EEPROM is not valid. Return the device to the "
              "manufacturer.",
              kMicroDetail, kAll),
    StatusBit(2, "RAM failure|fr|Défaut RAM|de|RAM Fehler|kt|.b.RAM .e.kosyou",
              "The device software has detected a RAM failure. Cycle the power on the device and if the problem "
              "persists, return the device to the manufacturer.",
              kMicroDetail, kAll),
    StatusBit(4, "ROM Checksum Error",
              "ROM Checksum Error - The device software has detected a problem with the onboard ROM. Return the "
              "device to the manufacturer.",
              kMicroDetail, kAll),
    StatusBit(8, "CPU EEPROM Failure",
              "CPU EEPROM Failure - The device software has detected a problem with the onboard EEPROM. Return the "
              "device to the manufacturer.",
              kMicroDetail, kAll),
    StatusBit(16, "Status Bit 0-4", kMicroByteHelp, kMicroDetail, kAll),
    StatusBit(32, "Status Bit 0-5", kMicroByteHelp, kMicroDetail, kAll),
    StatusBit(64, "Status Bit 0-6", kMicroByteHelp, kMicroDetail, kAll),
    StatusBit(128, "EEPROM Checksum Failure",
              "A User Area or Factory Area Checksum Failure has occured. Return the device to the manufacturer.",
              kMicroSummary, kAll),
});

// Built like kStatusByte0, with the self-correcting class sets: seven detail bits, one summary bit
// at mask 128, and kAll on each of them.
constexpr auto kStatusByte1 = std::to_array<BitEntry>({
    StatusBit(1, "A/D ASIC Receive Error", kAsicCommHelp, kAsicDetail, kAll),
    StatusBit(2, "A/D ASIC Transmission Error", kAsicCommHelp, kAsicDetail, kAll),
    StatusBit(4, "A/D ASIC Conversion Error",
              "The device software detected that the A/Dconverter detected a conversion overflow.", kAsicDetail, kAll),
    StatusBit(8, "A/D ASIC Reference Error",
              "The device software detected that the A/D converter reference is out of range.", kAsicDetail, kAll),
    StatusBit(16, "A/D ASIC Interrupt Error", "The A/D ASIC interupt timing was invalid.", kAsicDetail, kAll),
    StatusBit(32, "Status Bit 1-5", "The device has detected a problem in the A/D Hardware Errors Byte.", kAsicDetail,
              kAll),
    StatusBit(64, "A/D ASIC Calibration Error",
              "The device software detected an error in the A/D ASIC auto calibration.", kAsicDetail, kAll),
    StatusBit(128, "A/D ASIC General Failure", "The device software has detected an A/D ASIC error.", kAsicSummary,
              kAll),
});

// No bit here passes an output class, so the last argument of StatusBit falls back to none and
// each output list stays empty. Mask 8 spells out its own class list because no shared set fits:
// it is the one bit in these tables with StatusEvent. Mask 16 borrows kAsicDetail.
constexpr auto kStatusByte2 = std::to_array<BitEntry>({
    StatusBit(1, "Status Bit 2-0", kOperationByteHelp, kModeState),
    StatusBit(2, "Status Bit 2-1", kOperationByteHelp, kModeState),
    StatusBit(4, "Status Bit 2-2", kOperationByteHelp, kModeState),
    StatusBit(8, "Excess Correction",
              "The device software detected an attempt to apply too much correction during a trim. The trim did "
              "not complete.",
              {StatusData, StatusEvent, StatusCorrectable, StatusDetail}),
    StatusBit(16, "Trim Update Failure", "The trim could not be completed due to missed sensor updates.", kAsicDetail),
    StatusBit(32, "Status Bit 2-5", kOperationByteHelp, kModeState),
    StatusBit(64, "Status Bit 2-6", kOperationByteHelp, kModeState),
    StatusBit(128, "Excessive EMFs", "The sensor(s) has an excessive amount of thermal EMFs.", kModeState),
});

// Two groups. Masks 1, 8 and 16 report hardware or sensor failures, with kMicroSummary and the
// output class kAll; the other five use kDataSummary and name no output class. The description of
// mask 8 holds several languages in one string, which goes to the host whole: nothing in the
// engine splits it.
constexpr auto kStatusByte3 = std::to_array<BitEntry>({
    StatusBit(1, kElectronicsFailure, "The device has detected an electronics hardware failure.", kMicroSummary, kAll),
    StatusBit(2, "Status Bit 3-1", kSummaryByteHelp, kDataSummary),
    StatusBit(4, kOperationStatus, "One or more bits in the Operation Status byte are set.", kDataSummary),
    StatusBit(8, "Sensor failure|de|Sensorausfall|fr|Défaut capteur|kt|sennsa- kosyou",
              "The device software detected an open, shorted or an incorrectly connected sensor. Check the "
              "connections of the sensor.",
              kMicroSummary, kAll),
    StatusBit(16, kElectronicsFailure,
              "The device software detected that the sensor in the device terminal block has failed.", kMicroSummary,
              kAll),
    StatusBit(32, "Status Bit 3-5", kSummaryByteHelp, kDataSummary),
    StatusBit(64, "Status Bit 3-6", kSummaryByteHelp, kDataSummary),
    StatusBit(128, "Status Bit 3-7", kSummaryByteHelp, kDataSummary),
});

// The output class depends on the bit: kTransmitter for masks 1 and 2, kAll for mask 64, none for
// the rest. The class list written out for the first two is kMicroDetail with correctable in place
// of uncorrectable, which suits a help text that asks for the connections to be checked.
constexpr auto kStatusByte4 = std::to_array<BitEntry>({
    StatusBit(1, "Sensor 1 Failed", kSensorFailedHelp, {StatusHardware, StatusState, StatusCorrectable, StatusDetail},
              kTransmitter),
    StatusBit(2, "Sensor 1 Shorted", kSensorFailedHelp, {StatusHardware, StatusState, StatusCorrectable, StatusDetail},
              kTransmitter),
    StatusBit(4, "Snsr 1 Out of Range", "The computed sensor value is outside the sensor limits.", kProcessState),
    StatusBit(8, "Status Bit 4-3", kSensorByteHelp, kDataSummary),
    StatusBit(16, "Status Bit 4-4", kSensorByteHelp, kDataSummary),
    StatusBit(32, "Status Bit 4-5", kSensorByteHelp, kDataSummary),
    StatusBit(64, "Terminal PRT Failure", "The terminal block sensor has failed.", kMicroDetail, kAll),
    StatusBit(128, "Terminal PRT Out of Range",
              "The computed terminal temperature is outside the device operating limits.", kProcessState),
});

// Builds the rows of the five status bytes, which differ only in label, help and bits. The row
// stores a span and string views, not copies, so a table passed in must outlive it; the constexpr
// tables at namespace scope do.
constexpr VariableRow StatusByte(std::string_view label, std::string_view help, std::span<const BitEntry> bits) {
  // The bound is fixed at 128, so each table given must contain mask 128, or CheckRow refuses the
  // row. Size 1 fits: eight single-bit masks, 1 to 128, fill one byte. Order and departure keep
  // their defaults, which puts handling and class flags before the type code.
  return {.help = help,
          .label = label,
          .type_code = TypeBitEnumerated,
          .size = 1,
          .upper_bound = 128,
          .bits = bits,
          .class_flags = kStatusByteClasses,
          .handling = kRead};
}

// --- identity and revisions ------------------------------------------------------

constexpr auto kParlowEntry = std::to_array<EnumEntry>({Constant(153, kParlow)});
// The one value listed has to equal the upper bound of device_type. A second type with a larger
// value needs that bound raised, while a smaller one leaves it as it is.
constexpr auto kDeviceTypes = std::to_array<EnumEntry>({Constant(122, "M4Q-I")});
// Carries the value 0 and no text. AddEntry reads the description of entry 0 of
// physical_signaling_codes on each request, so a failure of that lookup ends the request.
constexpr auto kPhysicalSignaling = std::to_array<EnumEntry>({Copied(0, names::physical_signaling_codes)});
// The three lookups in flag_assignment go by mask, so they read its entries 1, 2 and 4. CopiedBit
// makes plain bits, whose StatusClasses are set to nullptr, unlike the status bits above.
constexpr auto kDeviceFlags = std::to_array<BitEntry>(
    {CopiedBit(1, names::flag_assignment), CopiedBit(2, names::flag_assignment), CopiedBit(4, names::flag_assignment)});
// Two entries mean two separate lookups in write_protect_code. If the second fails, entry 0 is
// already on the type object and stays there.
constexpr auto kWriteProtect =
    std::to_array<EnumEntry>({Copied(0, names::write_protect_code), Copied(1, names::write_protect_code)});

// A read-only unsigned identity variable of one byte.
constexpr VariableRow IdentityByte(std::string_view label, std::string_view help, Limit min, Limit max,
                                   std::int32_t class_flag) {
  // A limit passed as {} has Kind::None and makes no host call, which is how a row leaves out one
  // limit or both. The type is unsigned, so the numeric defaults run first and both formats end as
  // "%G". The one class flag is an argument because the callers differ in it.
  return {.help = help,
          .label = label,
          .type_code = TypeUnsigned,
          .size = 1,
          .min = min,
          .max = max,
          .class_flags = {class_flag},
          .handling = kRead};
}

// A packed-ASCII text or a date, without handling.
constexpr VariableRow DeviceText(std::string_view label, std::string_view help, std::int32_t type_code,
                                 std::int16_t size) {
  // Neither type used with this builder, packed ASCII or date, gets numeric defaults, so formats
  // and limits have no place here and CheckRow would refuse them. With no handling given, the
  // calls are Help, Label, the class flags, TypeCode and Size, in that order.
  return {.help = help, .label = label, .type_code = type_code, .size = size, .class_flags = {ClassDevice}};
}

// --- the variable-assignment codes -----------------------------------------------

constexpr VariableRow AssignmentCode(std::string_view label, std::string_view help) {
  // The row lists no values: they are the element indices of transmitter_variables, read when the
  // variable is filled. A bound or entries here would fail CheckRow, while the size is required as
  // on each type that is not a float. The edit action comes last and puts one reference, to
  // warning_message, into a new list.
  return {.help = help,
          .label = label,
          .type_code = TypeIndex,
          .size = 1,
          .indexed_array = names::transmitter_variables,
          .class_flags = {ClassHart},
          .edit_action = names::warning_message};
}

// For index variables without label, handling or edit action. With those steps empty and the class
// flags moved to the end, the host sees Help, TypeCode, Size, the index type and then the reset
// and setting of ClassLocal.
constexpr VariableRow TransmitterVariableCode(std::string_view help) {
  return {.departure = Departure::ClassFlagsLast,
          .help = help,
          .type_code = TypeIndex,
          .size = 1,
          .indexed_array = names::transmitter_variables,
          .class_flags = {ClassLocal}};
}

}  // namespace

// --- the rows, by item name ------------------------------------------------------

constexpr VariableRow response_code{
    .help =
        "Command Specific Response Code- Data that is returned in the Field Device response, that indicates the "
        "relative success of the Command sent in the Host request. This information may relate to the Data of "
        "the Host request or to the command itself.|fr|Code de réponse spécifique à la commande- Données "
        "renvoyées dans la réponse de l'appareil de terrain, qui indiquent dans quelle mesure la commande "
        "envoyée dans la requête de l'hôte a réussi. Elles peuvent concerner les données de la requête ou la "
        "commande elle-même.|de|Befehlsspezifischer Antwortcode- Daten in der Antwort des Feldgeräts, die "
        "angeben, wie erfolgreich der in der Anfrage des Hosts gesendete Befehl war. Sie können die Daten der "
        "Anfrage oder den Befehl selbst betreffen.",
    .type_code = TypeEnumerated,
    .size = 1,
    .upper_bound = 0,
    .entries = kResponseCodes,
    .class_flags = kStatusClasses};

// Has neither label nor handling, so after Help the class flags are the next calls, then TypeCode,
// Size, the bound 64 and the five bits in table order. The bound is the largest mask in use, not
// the largest that one byte could hold.
constexpr VariableRow comm_status{
    .help =
        "Communications Error Summary- The Field Device has detected the following error condition while "
        "attempting to receive the Host request. Therefore the Command was not accepted, and the Host request "
        "caused no change to occur in the Field Device.|fr|Résumé des erreurs de communication- L'appareil de "
        "terrain a détecté l'erreur suivante en recevant la requête de l'hôte. La commande n'a donc pas été "
        "acceptée et la requête n'a rien modifié dans l'appareil de terrain.|de|Übersicht "
        "Kommunikationsfehler- Das Feldgerät hat beim Empfang der Anfrage des Hosts den folgenden Fehler "
        "erkannt. Der Befehl wurde daher nicht angenommen, und die Anfrage hat im Feldgerät nichts "
        "verändert.|kt|tuusinn era- no gaiyou- fwi-rudodebaisuha hosutono rikuesutowo zyusinnsuru tokini "
        "tugino era-wo kennsyutusimasita. sitagatte komanndoha ukeirerarezu, rikuesutoniyoru hennkouha "
        "fwi-rudodebaisuni okotteimasenn.",
    .type_code = TypeBitEnumerated,
    .size = 1,
    .upper_bound = 64,
    .bits = kCommStatusBits,
    .class_flags = kStatusClasses};

// The only row here that sets its label before its help; CheckRow insists on a label for this
// departure. The remaining steps keep the universal order: handling, class flags, then the type.
// It takes kStatusClasses, with ClassHart, where the transmitter-specific bytes take ClassDevice.
constexpr VariableRow device_status{
    .departure = Departure::LabelFirst,
    .help =
        "Field Device Status- Data indicating that the Field Device has detected condition(s) in the Field "
        "Device relating to: its hardware / the validity of a variable / its operating status / an internal "
        "process.|fr|État de l'appareil de terrain- Données indiquant que l'appareil de terrain a détecté un ou "
        "plusieurs états concernant: son matériel / la validité d'une variable / son état de fonctionnement / "
        "un processus interne.|de|Feldgerätestatus- Daten, die anzeigen, dass das Feldgerät Zustände erkannt "
        "hat, die Folgendes betreffen: seine Hardware / die Gültigkeit einer Variablen / seinen "
        "Betriebszustand / einen internen Vorgang.|kt|fwi-rudodebaisu sute-tasu- fwi-rudodebaisuga tugini "
        "kannsuru zyoutaiwo kennsyutusitakotowo simesu de-ta desu: ha-dowhea / hennsuuno yuukousei / dousa "
        "zyoutai / naibu purosesu.",
    .label = "Device status|de|Gerätestatus",
    .type_code = TypeBitEnumerated,
    .size = 1,
    .upper_bound = 128,
    .bits = kDeviceStatusBits,
    .class_flags = kStatusClasses,
    .handling = kRead};

// Shares its entry table with private_label_distributor. Both rows repeat the bound 153, so a
// change to the value in kParlowEntry must be made in both, or CheckRow fails on the one left
// behind.
constexpr VariableRow manufacturer_id{
    .help =
        "Manufacturer Identification Code- References a specific manufacturer, which is usually a company name, "
        "that is responsible for the manufacture of this Field Device.|fr|Code d'identification du fabricant- "
        "Désigne le fabricant, en général une société, responsable de la fabrication de cet appareil de "
        "terrain.|de|Herstellerkennung- Bezeichnet den Hersteller, meist eine Firma, der für die Fertigung "
        "dieses Feldgeräts verantwortlich ist.|kt|me-ka- sikibetu ko-do- kono fwi-rudodebaisuno seizouni "
        "sekininnwo motu me-ka-, tuuzyouha kaisyameiwo simesimasu.",
    .label = "Manufacturer|fr|Fabricant|de|Hersteller|kt|me-ka-",
    .type_code = TypeEnumerated,
    .size = 1,
    .upper_bound = 153,
    .entries = kParlowEntry,
    .class_flags = {ClassHart},
    .handling = kRead};

// A plain enumeration, useful as a model of the usual run: Help, Label, handling reset and read
// flag, class reset and ClassHart, TypeCode, Size 1, EnumUpperBound 122, then the entry for 122.
constexpr VariableRow device_type{
    .help =
        "Model- References the type of Field Device, usually an advertised model number, that is unique to a "
        "single manufacturer.|fr|Type d'instrument- Désigne le type d'appareil de terrain, en général un numéro "
        "de modèle commercial, unique pour un même fabricant.|de|Gerätetyp- Bezeichnet den Typ des Feldgeräts, "
        "meist eine veröffentlichte Modellnummer, die für einen Hersteller eindeutig ist.|kt|moderu- "
        "fwi-rudodebaisuno taipuwo simesimasu. tuuzyouha me-ka-gotoni yuiituno moderu banngou desu.",
    .label = "Model|fr|Type d'instrument|de|Gerätetyp|kt|moderu",
    .type_code = TypeEnumerated,
    .size = 1,
    .upper_bound = 122,
    .entries = kDeviceTypes,
    .class_flags = {ClassHart},
    .handling = kRead};

// The label comes first and the help second. Both are string views, so swapping them would still
// compile, and CheckRow only asks that the help is not empty. The limits reach the host as 16-bit
// Variants: MinValue(0) gets 2 and MaxValue(0) gets 20.
constexpr VariableRow request_preambles = IdentityByte(
    "Num req preams|fr|Nbr préamb requis|de|Anz.ben.Einleit.|kt|puriannburusuu",
    "Number of Request Preambles- Number of Preambles required from the Host request by the Field Device.|fr|Nombre "
    "de préambules requis- Nombre de préambules que l'appareil de terrain exige dans la requête de l'hôte.|de|Anzahl "
    "benötigter Einleitungszeichen- Anzahl der Einleitungszeichen, die das Feldgerät in der Anfrage des Hosts "
    "benötigt.|kt|rikuesuto puriannburu suu- fwi-rudodebaisuga hosutono rikuesutoni yousuru puriannburuno kazu "
    "desu.",
    I2(2), I2(20), ClassHart);

// The empty first limit means no MinValue call at all, which is not the same as a minimum of 0.
// Only MaxValue(0) is called, with a 16-bit 253.
constexpr VariableRow universal_revision = IdentityByte(
    "Universal rev|fr|Indice universel|de|Universal Rev.|kt|yuniba-saru rebizyonn",
    "Universal Revision- Revision of the Universal Device Description, that the Field Device conforms to.|fr|Indice "
    "universel- Indice de la description universelle d'appareil à laquelle l'appareil de terrain est "
    "conforme.|de|Universal-Revision- Revision der universellen Gerätebeschreibung, der das Feldgerät "
    "entspricht.|kt|yuniba-saru rebizyonn- fwi-rudodebaisuga zyunnkyosuru yuniba-saru debaisu kizyutuno rebizyonn "
    "desu.",
    {}, I2(253), ClassHart);

// Unlike universal_revision this one states a minimum, 1, so 0 lies outside its limits. The class
// flag and the maximum are the same.
constexpr VariableRow transmitter_revision = IdentityByte(
    "Fld dev rev|fr|Indice instrument|de|Feldgeräte Rev.|kt|fwi-rudodebaisu rebizyonn",
    "Field Device Revision- Revision of the Field Device Specific Device Description, that the Field Device "
    "conforms to.|fr|Indice de l'instrument- Indice de la description propre à l'appareil de terrain à laquelle "
    "celui-ci est conforme.|de|Feldgeräte-Revision- Revision der gerätespezifischen Gerätebeschreibung, der das "
    "Feldgerät entspricht.|kt|fwi-rudodebaisu rebizyonn- fwi-rudodebaisuga zyunnkyosuru debaisu koyuuno kizyutuno "
    "rebizyonn desu.",
    I2(1), I2(253), ClassHart);

// Limits as in universal_revision, but ClassDevice instead of ClassHart, as for hardware_revision
// below.
constexpr VariableRow software_revision = IdentityByte(
    "Software rev|fr|Indice logiciel|de|Software Rev.|kt|sohutowhea rebizyonn",
    "Field Device Software Revision- This revision corresponds to the software or firmware, that is embedded in the "
    "Field Device.|fr|Indice logiciel de l'appareil de terrain- Cet indice correspond au logiciel ou micrologiciel "
    "intégré à l'appareil de terrain.|de|Software-Revision des Feldgeräts- Diese Revision entspricht der im "
    "Feldgerät eingebetteten Software oder Firmware.|kt|fwi-rudodebaisu sohutowhea rebizyonn- fwi-rudodebaisuni "
    "kumikomareta sohutowhea mataha fwa-muwheano rebizyonn desu.",
    {}, I2(253), ClassDevice);

// Both limits are left out, so the Limits step makes no call. The numeric defaults still set
// MinMaxUpperBound to 0, since they depend on the type and not on the limits.
constexpr VariableRow hardware_revision = IdentityByte(
    "Hardware rev|fr|Indice matériel|de|Hardware Rev.|kt|ha-dowhea rebizyonn",
    "Hardware Revision- Revision that corresponds to the electronics hardware of the Field Device.|fr|Indice "
    "matériel- Indice correspondant à l'électronique de l'appareil de terrain.|de|Hardware-Revision- Revision der "
    "Elektronik des Feldgeräts.|kt|ha-dowhea rebizyonn- fwi-rudodebaisuno denshi kairono rebizyonn desu.",
    {}, {}, ClassDevice);

// A bound of 0 is a value, not a missing bound: the optional is set, so EnumUpperBound(0) is
// called. CheckRow starts its largest value at -1, raises it to 0 for the one entry and finds it
// equal to the bound. An empty table would leave -1 and fail.
constexpr VariableRow physical_signaling_code{
    .help =
        "Physical Signaling Code- The Physical Signaling Code describes the type of Physical Layer that has been "
        "implemented in the hardware that is responsible for the HART Communication port.|fr|Code de signal "
        "physique- Décrit le type de couche physique mise en oeuvre dans le matériel chargé du port de "
        "communication HART.|de|Code physikalische Signalisierung- Beschreibt die Art der physikalischen "
        "Schicht, die in der für den HART-Kommunikationsanschluss zuständigen Hardware ausgeführt ist.|kt|"
        "fwizikaru sigunaru ko-do- .b.HART .e.tuusinn po-towo tanntousuru ha-dowheani zissousareta buturisouno "
        "taipuwo simesimasu.",
    .label = "Physicl signl code|fr|Code signal phys|de|Code phys.Sign.|kt|fwizikaru sigunaru ko-do",
    .type_code = TypeEnumerated,
    .size = 1,
    .upper_bound = 0,
    .entries = kPhysicalSignaling,
    .class_flags = {ClassDevice},
    .handling = kRead};

// The bound 4 is the largest mask of kDeviceFlags, not the number of bits, which is three. A
// further flag at mask 8 would need the bound 8.
constexpr VariableRow device_flags{
    .help =
        "Field Device Flags- Describes special features of the Field Device that affect the Data Link "
        "Layer.|fr|Fanions de l'appareil de terrain- Décrivent les fonctions particulières de l'appareil de "
        "terrain qui concernent la couche liaison de données.|de|Feldgerätekennzeichen- Beschreiben besondere "
        "Merkmale des Feldgeräts, die die Sicherungsschicht betreffen.",
    .label = "Dev flags|fr|Fanions instrument|de|Gerätekennzeichen|kt|debaisu sirusi",
    .type_code = TypeBitEnumerated,
    .size = 1,
    .upper_bound = 4,
    .bits = kDeviceFlags,
    .class_flags = {ClassHart},
    .handling = kRead};

// Read-only, with no limits and no formats of its own, so both formats stay at the default "%G".
// The size is 3, as for final_assembly_number, which does set a maximum and an edit format.
constexpr VariableRow device_id{
    .help =
        "Field Device Identification- Uniquely identifies the Field Device when combined with the Manufacturer "
        "Identification and Device Type. Therefore, this variable cannot be modified by the Host user.|fr|"
        "Identification de l'appareil de terrain- Identifie de façon unique l'appareil de terrain, avec le code "
        "du fabricant et le type d'instrument. L'utilisateur de l'hôte ne peut donc pas modifier cette "
        "variable.|de|Feldgerätekennung- Kennzeichnet das Feldgerät zusammen mit der Herstellerkennung und dem "
        "Gerätetyp eindeutig. Diese Variable kann daher vom Benutzer des Hosts nicht geändert werden.|kt|"
        "fwi-rudodebaisu .b.ID.e.- me-ka- sikibetu ko-do to debaisu taipu to kumiawasete fwi-rudodebaisuwo "
        "yuiituni sikibetusimasu. sitagatte hosutono yu-za-ha kono hennsuuwo hennkoudekimasenn.",
    .label = "Dev id|fr|Id instrument|de|Gerätebezeichnung|kt|debaisu .b.ID.e.",
    .type_code = TypeUnsigned,
    .size = 3,
    .class_flags = {ClassHart},
    .handling = kRead};

// --- addressing, identification and write protection -----------------------------

constexpr VariableRow polling_address{
    .help =
        "Polling Address- Address used by the Host to identify a Field Device, and changeable by the User to "
        "control: the Multidrop Mode for Analog Output 1), and the Analog Output Fixed Mode of Analog Output "
        "1).|fr|Adresse d'interrogation- Adresse par laquelle l'hôte identifie un appareil de terrain; "
        "l'utilisateur peut la modifier pour commander le mode multipoint et le mode de courant fixe de la "
        "sortie analogique 1.|de|Aufrufadresse- Adresse, mit der der Host ein Feldgerät erkennt; der Benutzer "
        "kann sie ändern, um den Multidrop-Betrieb und den Festwertbetrieb des Analogausgangs 1 zu "
        "steuern.|kt|po-ru adoresu- hosutoga fwi-rudodebaisuwo sikibetusuru adoresu desu. yu-za-ha korewo "
        "hennkousite anarogusyuturyoku1no .b.Multidrop .e.mo-doto koteimo-dowo seigyodekimasu.",
    .label = "Poll addr|fr|Adresse|de|Aufrufadresse|kt|po-ru adoresu",
    .type_code = TypeUnsigned,
    .size = 1,
    .max = I2(15),
    .class_flags = {ClassHart},
    .handling = {HandlingWrite}};

// The four rows made by DeviceText, from here to date, run the same steps and differ only in
// texts, type and size. A size has to be given in each, because CheckRow accepts a row without one
// only for a float.
constexpr VariableRow tag = DeviceText(
    "Tag|fr|Référence|de|Instr.kennzeichen|kt|tagu",
    "Tag- Text that is associated with the Field Device installation. This text can be used by the user in any way. "
    "A recommended use is as a unique label to a plant that correlates to a Field Device label: a plant drawing, or "
    "on a Control System. This variable is also used as a type of data link layer address handle.|fr|Référence- "
    "Texte associé à l'installation de l'appareil de terrain, que l'utilisateur peut employer librement. Il est "
    "recommandé d'en faire un repère unique qui relie l'appareil de terrain au schéma de l'installation ou au "
    "système de contrôle. Cette variable sert aussi d'adresse de la couche liaison de données.|de|"
    "Messstellenkennzeichen- Text zur Installation des Feldgeräts, den der Benutzer beliebig verwenden kann. "
    "Empfohlen wird eine eindeutige Kennzeichnung, die das Feldgerät einer Anlagenzeichnung oder einem Leitsystem "
    "zuordnet. Diese Variable dient auch als Adresse der Sicherungsschicht.|kt|tagu- fwi-rudodebaisuno settini "
    "kannrennsuru tekisuto de, yu-za-ga ziyuuni tukaemasu. purannto zumenn ya seigyo sisutemuto taiousuru "
    "yuiituno ra-beru tosite tukaukotoga suisyousaremasu. de-ta rinnku souno adoresu tositemo tukawaremasu.",
    TypePackedAscii, 8);

// Same type and class as tag, with size 32. As in the other DeviceText rows, no handling flag is
// touched, neither reset nor set.
constexpr VariableRow message = DeviceText(
    "Message|fr|Message|de|Nachricht|kt|meltuse-zi",
    "Message- Text that is associated with the Field Device. This text can be used by the user in any way. There is "
    "no recommended use.|fr|Message- Texte associé à l'appareil de terrain, que l'utilisateur peut employer "
    "librement. Aucun usage n'est recommandé.|de|Nachricht- Text zum Feldgerät, den der Benutzer beliebig verwenden "
    "kann. Es gibt keine empfohlene Verwendung.|kt|meltuse-zi- fwi-rudodebaisuni kannrennsuru tekisuto de, "
    "yu-za-ga ziyuuni tukaemasu. suisyousareru youtoha arimasenn.",
    TypePackedAscii, 32);

// Packed ASCII like tag and message, with size 16, between the two.
constexpr VariableRow descriptor = DeviceText(
    "Descriptor|fr|Descripteur|de|Beschreibung|kt|kizyutu",
    "Descriptor- Text that is associated with the Field Device. This text can be used by the user in any way. There "
    "is no specific recommended use.|fr|Descripteur- Texte associé à l'appareil de terrain, que l'utilisateur peut "
    "employer librement. Aucun usage particulier n'est recommandé.|de|Beschreibung- Text zum Feldgerät, den der "
    "Benutzer beliebig verwenden kann. Es gibt keine besondere empfohlene Verwendung.|kt|kizyutu- "
    "fwi-rudodebaisuni kannrennsuru tekisuto de, yu-za-ga ziyuuni tukaemasu. tokuni suisyousareru youtoha "
    "arimasenn.",
    TypePackedAscii, 16);

// The only row here with TypeDate. That type is not numeric to the engine, so it gets no "%G"
// formats, and limits on the date could not be added without failing CheckRow.
constexpr VariableRow date = DeviceText(
    "Date|fr|Date|de|Datum|kt|hiduke",
    "Date- Gregorian calendar date that is stored in the Field Device. This date can be used by the user in any way. "
    "There is no specific recommended use.|fr|Date- Date du calendrier grégorien enregistrée dans l'appareil de "
    "terrain, que l'utilisateur peut employer librement. Aucun usage particulier n'est recommandé.|de|Datum- Im "
    "Feldgerät gespeichertes Datum des gregorianischen Kalenders, das der Benutzer beliebig verwenden kann. Es gibt "
    "keine besondere empfohlene Verwendung.|kt|hiduke- fwi-rudodebaisuni kirokusareta guregorioreki no hiduke de, "
    "yu-za-ga ziyuuni tukaemasu. tokuni suisyousareru youtoha arimasenn.",
    TypeDate, 3);

// The only row here with two handling flags. After one reset they are set in the order written,
// read and then write. Both entry texts are copied from the code table on each request, and the
// bound 1 matches the larger of the values 0 and 1.
constexpr VariableRow write_protect{
    .help =
        "Write Protect Mode- Indicates whether variables can be written to the Field Device, or whether commands "
        "that cause actions, to be performed in the Field Device, can or cannot occur. Depending on the Field "
        "Device, this is a mode that is controllable by the user, either via the Field Device hardware or the "
        "HART Protocol.|fr|Mode de protection en écriture- Indique si des variables peuvent être écrites dans "
        "l'appareil de terrain et si des commandes qui déclenchent des actions dans l'appareil de terrain sont "
        "admises. Selon l'appareil, l'utilisateur commande ce mode par le matériel de l'appareil ou par le "
        "protocole HART.|de|Schreibschutz- Gibt an, ob Variablen in das Feldgerät geschrieben und Befehle, die "
        "im Feldgerät Aktionen auslösen, ausgeführt werden können. Je nach Feldgerät steuert der Benutzer diesen "
        "Modus über die Hardware des Feldgeräts oder über das HART-Protokoll.|kt|kakikomikinnsi mo-do- "
        "fwi-rudodebaisuni hennsuuwo kakikomeruka, fwi-rudodebaisude dousawo okosu komanndoga "
        "zikkoudekiruka wo simesimasu. fwi-rudodebaisuniyotte, ha-dowhea mataha .b.HART .e.purotokorude "
        "yu-za-ga seigyodekimasu.",
    .label = "Write protect|fr|Protect en écrit|de|Schreibgeschützt|kt|kakikomikinnsi",
    .type_code = TypeEnumerated,
    .size = 1,
    .upper_bound = 1,
    .entries = kWriteProtect,
    .class_flags = {ClassDevice},
    .handling = {HandlingRead, HandlingWrite}};

// Same entry table and bound as manufacturer_id, but with ClassDevice. The shared table is
// constant data: each fill makes its own HartEnumValue, so the two variables have no host entry in
// common.
constexpr VariableRow private_label_distributor{
    .help =
        "Private Label Distributor- References the company that is responsible for the distribution of this "
        "Field Device to customers.|fr|Distributeur sous marque propre- Désigne la société chargée de la "
        "distribution de cet appareil de terrain aux clients.|de|Vertreiber- Bezeichnet die Firma, die dieses "
        "Feldgerät an die Kunden vertreibt.|kt|dhisutoribyu-ta-- kono fwi-rudodebaisuwo kokyakuni "
        "hannbaisuru kaisyawo simesimasu.",
    .label = "Distributor|fr|Distributeur|de|Vertreiber|kt|dhisutoribyu-ta-",
    .type_code = TypeEnumerated,
    .size = 1,
    .upper_bound = 153,
    .entries = kParlowEntry,
    .class_flags = {ClassDevice},
    .handling = kRead};

// The departure moves the edit format behind the limits. The edit format is first "%G" from the
// numeric defaults, then MaxValue(0) is called, then "8u" replaces it; the display format stays
// "%G". The maximum 16777215 is 2^24 - 1, the most that three bytes hold, in line with size 3. It
// is too large for a 16-bit Variant, hence I4. There is no minimum and no handling.
constexpr VariableRow final_assembly_number{
    .departure = Departure::EditFormatLast,
    .help =
        "Final Assembly Number- Number that is used for identification purposes, and is associated with the "
        "overall Field Device.|fr|Numéro d'ensemble final- Numéro servant à l'identification, associé à "
        "l'appareil de terrain dans son ensemble.|de|Werknummer- Nummer zur Identifikation, die dem Feldgerät "
        "als Ganzem zugeordnet ist.|kt|seizoubanngou- fwi-rudodebaisu zenntaini kannrennsuru sikibetuyouno "
        "banngou desu.",
    .label = "Final asmbly num|fr|Numéro ens final|de|Werknummer|kt|seizoubanngou",
    .type_code = TypeUnsigned,
    .size = 3,
    .edit_format = "8u",
    .max = I4(16777215),
    .class_flags = {ClassDevice}};

// --- transmitter-specific status bytes ---------------------------------------------

constexpr VariableRow xmtr_specific_status_0 = StatusByte(
    "Micro Bd Status", "Field Device status information relating to: Failures, Warnings, or Status of Micro Board.",
    kStatusByte0);
// Label, help and table must belong together: the builder takes whatever table it is given, and
// CheckRow compares only masks and bound, so passing the table of another status byte would go
// unnoticed.
constexpr VariableRow xmtr_specific_status_1 = StatusByte(
    "A/D ASIC Status", "Field Device status information relating to: Failures, Warnings, or Status of the A/D ASIC.",
    kStatusByte1);
// The label is the shared text that also describes mask 4 of kStatusByte3, so the summary bit and
// this byte show the same name.
constexpr VariableRow xmtr_specific_status_2 = StatusByte(
    kOperationStatus,
    "Field Device status information relating to: Failures, Warnings, or Status of the Operation of the field "
    "device.",
    kStatusByte2);
// Its table gathers what the other bytes report, for example mask 4 for the operation status byte.
// These are fixed texts: nothing here computes the summary from the other variables.
constexpr VariableRow xmtr_specific_status_3 =
    StatusByte("Status Summary", "Summary of other status bytes.", kStatusByte3);
// The class flags and handling are those of the other four bytes; what sets this one apart lies in
// its bits, the only ones to use kTransmitter and kProcessState.
constexpr VariableRow xmtr_specific_status_4 = StatusByte(
    "Sensor Status", "Field Device status information relating to: Failures, Warnings, or Status of the sensor(s).",
    kStatusByte4);

// --- variable-assignment codes -------------------------------------------------------

constexpr VariableRow primary_variable_code = AssignmentCode(
    "PV is|fr|VP est|de|PV ist|kt|.b.PV.e.ha",
    "Primary Index into Dynamic Variables Array- An index location, that indicates which Field Device dynamic "
    "variable has been mapped into the Primary Variable dynamic variable.|fr|Index principal dans le tableau des "
    "variables dynamiques- Position d'index qui indique quelle variable dynamique de l'appareil de terrain est "
    "affectée à la variable primaire.|de|Primärer Index im Feld der dynamischen Variablen- Indexposition, die "
    "angibt, welche dynamische Variable des Feldgeräts der Primärvariablen zugeordnet ist.");
// Differs from primary_variable_code in label and help only. All four assignment codes offer the
// same choice of values, since each reads the indices of the same array.
constexpr VariableRow secondary_variable_code = AssignmentCode(
    "SV is|fr|Var 2 est|de|SV ist|kt|.b.SV.e.ha",
    "Secondary Index into Dynamic Variables Array- An index location, that indicates which Field Device dynamic "
    "variable has been mapped into the Secondary Variable dynamic variable.|fr|Index secondaire dans le tableau des "
    "variables dynamiques- Position d'index qui indique quelle variable dynamique de l'appareil de terrain est "
    "affectée à la variable secondaire.|de|Sekundärer Index im Feld der dynamischen Variablen- Indexposition, die "
    "angibt, welche dynamische Variable des Feldgeräts der Sekundärvariablen zugeordnet ist.");
// Each assignment row is filled on its own: it gets a new index list and a new edit action list,
// so nothing set on one carries over to another.
constexpr VariableRow tertiary_variable_code = AssignmentCode(
    "TV is|fr|Var 3 est|de|TV ist|kt|.b.TV.e.ha",
    "Tertiary Index into Dynamic Variables Array- An index location, that indicates which Field Device dynamic "
    "variable has been mapped into the Tertiary Variable dynamic variable.|fr|Index tertiaire dans le tableau des "
    "variables dynamiques- Position d'index qui indique quelle variable dynamique de l'appareil de terrain est "
    "affectée à la troisième variable.|de|Tertiärer Index im Feld der dynamischen Variablen- Indexposition, die "
    "angibt, welche dynamische Variable des Feldgeräts der Tertiärvariablen zugeordnet ist.");
// The last of the four with ClassHart, a label and the warning as edit action; the rows below use
// ClassLocal and have none of these.
constexpr VariableRow fourth_variable_code = AssignmentCode(
    "4V is|fr|Var 4 est|de|4V ist|kt|4.b.V.e.ha",
    "Fourth Index into Dynamic Variables Array- An index location, that indicates which Field Device dynamic "
    "variable has been mapped into the Fourth Variable dynamic variable.|fr|Quatrième index dans le tableau des "
    "variables dynamiques- Position d'index qui indique quelle variable dynamique de l'appareil de terrain est "
    "affectée à la quatrième variable.|de|Vierter Index im Feld der dynamischen Variablen- Indexposition, die "
    "angibt, welche dynamische Variable des Feldgeräts der vierten Variablen zugeordnet ist.");

// Takes only a help text, as there is no label to pass. The Label step is still in the list but
// makes no host call.
constexpr VariableRow transmitter_variable_code = TransmitterVariableCode(
    "Index into Dynamic Variables Array- An index that identifies a Field Device Variable that is dynamic with "
    "respect to time, with no user input.|fr|Index dans le tableau des variables dynamiques- Index qui désigne une "
    "variable de l'appareil de terrain qui varie dans le temps sans intervention de l'utilisateur.|de|Index im Feld "
    "der dynamischen Variablen- Index, der eine Variable des Feldgeräts bezeichnet, die sich ohne Eingriff des "
    "Benutzers mit der Zeit ändert.");
// This row and the three after it match transmitter_variable_code except for the help. They are
// separate rows because each item name needs its own.
constexpr VariableRow transmitter_variable_code_1 = TransmitterVariableCode(
    "Index into Dynamic Variables Array- Is the first an array of addresses, whose value is identified by the Field "
    "Device Variable Code.|fr|Index dans le tableau des variables dynamiques- Première d'une série d'adresses, dont "
    "la valeur est désignée par le code de variable de l'appareil de terrain.|de|Index im Feld der dynamischen "
    "Variablen- Erste einer Reihe von Adressen, deren Wert durch den Variablencode des Feldgeräts bezeichnet "
    "wird.");
// The valid values are not limited by the position in the name: like the others, it accepts the
// index of any element in transmitter_variables.
constexpr VariableRow transmitter_variable_code_2 = TransmitterVariableCode(
    "Index into Dynamic Variables Array- Is the second of an array of addresses, whose value identified by the "
    "Field Device Variable Code.|fr|Index dans le tableau des variables dynamiques- Deuxième d'une série "
    "d'adresses, dont la valeur est désignée par le code de variable de l'appareil de terrain.|de|Index im Feld der "
    "dynamischen Variablen- Zweite einer Reihe von Adressen, deren Wert durch den Variablencode des Feldgeräts "
    "bezeichnet wird.");
// Its class flags are reset and set after the index type is complete, so if reading the array
// fails, the request ends before they are touched.
constexpr VariableRow transmitter_variable_code_3 = TransmitterVariableCode(
    "Index into Dynamic Variables Array- Is the third of an array of addresses, whose value identified by the Field "
    "Device Variable Code.|fr|Index dans le tableau des variables dynamiques- Troisième d'une série d'adresses, dont "
    "la valeur est désignée par le code de variable de l'appareil de terrain.|de|Index im Feld der dynamischen "
    "Variablen- Dritte einer Reihe von Adressen, deren Wert durch den Variablencode des Feldgeräts bezeichnet "
    "wird.");
// Last of the index rows. A change to the steps they share belongs in TransmitterVariableCode, so
// that all five keep the same order of calls.
constexpr VariableRow transmitter_variable_code_4 = TransmitterVariableCode(
    "Index into Dynamic Variables Array- Is the fourth of an array of addresses, whose value identified by the Field "
    "Device Variable Code.|fr|Index dans le tableau des variables dynamiques- Quatrième d'une série d'adresses, "
    "dont la valeur est désignée par le code de variable de l'appareil de terrain.|de|Index im Feld der "
    "dynamischen Variablen- Vierte einer Reihe von Adressen, deren Wert durch den Variablencode des Feldgeräts "
    "bezeichnet wird.");

}  // namespace universal

// Checks the row at compile time, then passes it on together with FillVariable. The row must stay
// constexpr for this: a rule it breaks makes CheckRow throw, which is no constant expression, so
// the build stops there. The names are qualified because the macro is used in m4q, outside the
// universal namespace where the rows stand.
#define M4Q_UNIVERSAL_VAR_ATTRS(item)                  \
  static_assert(variables::CheckRow(universal::item)); \
  M4Q_DEFINE_ROW_ATTRS(Var, item, variables::FillVariable, universal::item)
// Ties the item list to the rows by name: an item in the list without a row of the same name in
// universal does not compile. The check runs only for items in the list, so a new row has to be
// entered there as well.
M4Q_UNIVERSAL_VARIABLES(M4Q_UNIVERSAL_VAR_ATTRS)
#undef M4Q_UNIVERSAL_VAR_ATTRS

}  // namespace m4q
