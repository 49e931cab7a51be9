// The HART common tables other than units and manufacturers: unique device
// type, transfer function, material, alarm selection, write protection,
// burst mode, physical signaling, flag assignment, operating mode and analog
// output numbers.
#include <array>

#include "variables/code_tables/code_table.h"

namespace m4q::code_tables {

namespace {

// The rows stand in namespace-scope constants because a CodeTable holds only a span over them; the
// array has to live as long as the table. to_array counts the rows, so adding one needs no size to
// be changed. Here only the special closing code is present, and 254 follows it, so the largest
// code is the table's own and not a shared one.
constexpr auto kUniqueDeviceType = std::to_array<CodeEntry>({
    {0, "ASCII Term|fr|Term ASCII|kt|.b.ASCII Term.e.", ""},
    kSpecial,
    {254, "Expansion|fr|Expansion|de|Expansion|kt|kakutyou", ""},
});

// Codes are not positions: after 5 the list jumps to 230, which is the seventh row. Long texts are
// split into adjacent literals that the compiler joins without a separator, so each continued
// piece has to bring its own "|fr|", "|de|" or "|kt|" mark. A comma slipped in between two pieces
// would start a new field. Sections differ from row to row, and between a description and its
// help: code 2 has French only in its help.
constexpr auto kTransferFunction = std::to_array<CodeEntry>({
    {0, "Linear|fr|Linéaire|de|Linear|kt|rinia", "Linear|fr|Linéaire|kt|rinia"},
    {1, "Sq root|fr|Racine carrée|de|Radiziert|kt|sukuwhea ru-to",
     "Square root|fr|Racine carrée|de|Radiziert|kt|sukuwhea ru-to"},
    {2, "Sq root to 3rd powr|de|Rad:3. Potenz|kt|sukuwhearu-to 3zi kinnzi",
     "Square Root to the Third Power|fr|Racine carrée à la puissance 3|de|Radiziert zur dritten Potenz"
     "|kt|sukuwhea ru-to 3zi kinnzi"},
    {3, "Sq root to 5th powr|de|Rad:5. Potenz|kt|sukuwhearu-to 5zi kinnzi",
     "Square Root to the Fifth Power|fr|Racine carrée à la puissance 5|de|Radiziert zur fünften Potenz"
     "|kt|sukuwhea ru-to 5zi kinnzi"},
    {4, "Spcl curve|fr|Courbe spéc|de|Sonderkurve|kt|supesyaru ka-bu",
     "Special curve|fr|Courbe spéciale|de|Sonderkurve|kt|supesyaru ka-bu"},
    {5, "Square|fr|Carré|de|Quadrat", "Square"},
    {230, "discrete (switch)", "Discrete (Switch)- binary on/off"},
    {231, "Sq root+ spcl curve|fr|Rac carrée + cs|de|Radiz.+ Sonderkurve|kt|sukuwhea ru-to + supesyaru ka-bu",
     "Square Root Plus Special Curve|fr|Racine carrée plus courbe spéciale|de|Radiziert plus Sonderkurve"
     "|kt|sukuwhea ru-to purasu supesyaru ka-bu"},
    {232, "Sq R to 3rd P+SCurv|fr|R carrée p 3 + cs|de|Rad:3.Pot.+Sonderk.|kt|3zi kinnzi + supesyaru ka-bu",
     "Square Root to the Third Power Plus Special Curve|fr|Racine carrée à la puissance 3 plus courbe spéciale"
     "|de|Radiziert zur dritten Potenz plus Sonderkurve|kt|sukuwhea ru-to 3zi kinnzi purasu supesyaru ka-bu"},
    // German before French, as the device shows it.
    {233, "Sq R to 5th P+SC|de|Rad:5.Pot.+Sondk|fr|R carrée p 5 + cs|kt|5zi kinnzi + supesyaru ka-bu",
     "Square Root to the Fifth Power Plus Special Curve|fr|Racine carrée à la puissance 5 plus courbe spéciale"
     "|de|Radiziert zur fünften Potenz plus Sonderkurve|kt|sukuwhea ru-to 5zi kinnzi purasu supesyaru ka-bu"},
    kNotUsed,
    kNone,
    kUnknown,
    kSpecial,
});

// The longest table here, with 47 rows. Codes 29 and 238 have no row, so from code 30 on a row's
// index no longer equals its code: 30 is at index 29. MakeCodeTable compares each row with all the
// earlier ones, 1081 pairs for this table, so a code given twice stops the build. Several texts
// name no French or German section, and they are passed on that way.
constexpr auto kMaterial = std::to_array<CodeEntry>({
    {0, "Carbon Steel|fr|Acier carbone|de|Stahl|kt|ka-bonn suti-ru", "Carbon Steel|de|Stahl|kt|ka-bonn suti-ru"},
    {1, "304 SST|fr|Inox 304|de|1.4301|kt|304 .b.SST.e.",
     "304 Stainless Steel|de|Edelstahl 304 1.4301|kt|304 sutennresu suti-ru"},
    {2, "316 SST|fr|Inox 316|de|1.4401|kt|316 .b.SST.e.",
     "316 Stainless Steel|de|Edelstahl 316 1.4401|kt|316 sutennresu suti-ru"},
    {3, "Hast-C|de|Hast-C|kt|.b.Hast-C.e.", "Hastelloy C|kt|hasuteroi .b.C.e."},
    {4, "Monel|de|Monel|kt|moneru", "Monel|kt|moneru"},
    {5, "Tantalum|fr|Tantale|de|Tantal|kt|tanntaru", "Tantalum|fr|Tantale|de|Tantal|kt|tanntaru"},
    {6, "Titanium|fr|Titane|de|Titan|kt|titann", "Titanium|fr|Titane|de|Titan|kt|titann"},
    {7, "Pt-Ir|de|Pt-Ir|kt|.b.Pt-Ir.e.", "Platinum-Iridium|fr|Platine-iridium|de|Platin-Iridium|kt|purathina iriziumu"},
    {8, "Alloy 20|de|Alloy 20|kt|aroi 20", "Alloy 20|kt|aroi 20"},
    {9, "Co-Cr-Ni|de|Co-Cr-Ni|kt|.b.Co-Cr-Ni.e.",
     "Cobalt-Chromium-Nickel|fr|Cobalt-chrome-nickel|de|Kobalt-Chrom-Nickel|kt|kobaruto kuromu niltukeru"},
    {10, "PTFE|de|PTFE|kt|.b.PTFE.e.",
     "Polytetrafluoroethylene (PTFE)|fr|Polytétrafluoroéthylène (PTFE)|kt|poritetorafuruoroetirenn (.b.PTFE.e.)"},
    {11, "Viton|de|Viton|kt|.b.Viton.e.", "Viton|kt|baitonn"},
    {12, "Buna-N|de|Buna-N|kt|.b.Buna-N.e.", "Buna-N nitrile rubber|kt|.b.Buna-N .e.nitoriru gomu"},
    {13, "Ethyl-Prop|fr|Ethylène-prop|de|Ethylen-Prop|kt|etirenn puro",
     "Ethylene Propylene|fr|Ethylène propylène|kt|etirenn puropirenn"},
    {14, "Urethane|fr|Uréthane|de|Urethan|kt|uretann", "Urethane|fr|Uréthane|de|Urethan|kt|uretann"},
    {15, "Gold monel|fr|Monel doré|de|Monel vergoldet|kt|gorudo moneru",
     "Gold plated Monel|fr|Monel plaqué or|de|Vergoldetes Monel|kt|kinnmeltuki moneru"},
    {16, "Tefzel|de|Tefzel|kt|.b.Tefzel.e.", "Tefzel (ETFE)|kt|.b.Tefzel (ETFE).e."},
    {17, "Ryton|de|Ryton|kt|.b.Ryton.e.", "Ryton (PPS)|kt|.b.Ryton (PPS).e."},
    {18, "Ceramic|fr|Céramique|de|Keramik|kt|seramiltuku", "Ceramic|fr|Céramique|de|Keramik|kt|seramiltuku"},
    {19, "316L SST|fr|Acier fin 316L 1.4404|de|Edelstahl 316L 1.4404|kt|316.b.L SST.e.",
     "316L Stainless Steel|fr|Acier inoxydable 316L|de|Edelst. 316L 1.4404|kt|316.b.L .e.sutennresu suti-ru"},
    {20, "PVC|de|PVC|kt|.b.PVC.e.", "Polyvinyl chloride|kt|enka biniru"},
    {21, "Nitrile Rubber|fr|Caoutchouc nitrile|de|Nitrile Gummi|kt|nitoriru gomu",
     "Nitrile Rubber|fr|Caoutchouc nitrile|de|Nitril Gummi|kt|nitoriru gomu"},
    {22, "Kalrez|de|Kalrez|kt|.b.Kalrez.e.", "Kalrez perfluoroelastomer|kt|.b.Kalrez .e.pa-furuoroerasutoma-"},
    {23, "Inconel|de|Inconel|kt|.b.Inconel.e.", "Inconel|kt|innkoneru"},
    {24, "Kynar|de|Kynar|kt|.b.Kynar.e.", "Kynar (PVDF)|kt|.b.Kynar (PVDF).e."},
    {25, "Al|de|Al|kt|.b.Al.e.", "Aluminum|fr|Aluminium|de|Aluminium|kt|aruminiumu"},
    {26, "Nickel|de|Nickel|kt|niltukeru", "Nickel|kt|niltukeru"},
    {27, "FEP|de|FEP|kt|.b.FEP.e.",
     "Perfluoraethylenpropylene.|fr|Poly(éthylène/propylène) perfluoré.|de|Perfluoräthylenpropylen."},
    {28, "316 SST Ti|fr|Inox 316 Ti|de|1.4571|kt|316 .b.SST Ti.e.",
     "316 Stainless steel Ti, 16-18% Chromium, 10-14% Nickel, 2-3% Molybdan."
     "|fr|Acier inoxydable 316 Ti, chrome 16-18%, Nickel 10-14%, Molybdène 2-3%."
     "|de|Edelstahl Ti, 16-18% Chrom, 10-14% Nickel, 2-3% Molybdän."
     "|kt|316 sutennresu suti-ru .b.Ti.e., 16-18% kuromu, 10-14% niltukeru, 2-3% moribudenn"},
    {30, "Hast-C276|de|Hast-C276|kt|.b.Hast-C276.e.", "Hastelloy C-276|kt|hasuteroi .b.C-276.e."},
    {31, "4401|kt|4401",
     "Stainless steel 1.4401|fr|Acier inoxydable 1.4401|de|Edelstahl 1.4401|kt|sutennresu suti-ru 1.4401"},
    {32, "Thermotork|kt|.b.Thermotork.e.",
     "Thermotork gasket material|fr|Matériau de joint Thermotork|de|Dichtungswerkstoff Thermotork"
     "|kt|.b.Thermotork .e.gasuketto zairyou"},
    {33, "Grafoil|kt|.b.Grafoil.e.",
     "Grafoil flexible graphite|fr|Graphite souple Grafoil|de|Grafoil Flexgraphit"
     "|kt|.b.Grafoil .e.furekisiburu gurafaito"},
    {34,
     "PTFE coated 316L SST|fr|Inox 316L enrobé PTFE|de|Edelstahl 316L PTFE-beschichtet"
     "|kt|.b.PTFE .e.ko-tinngu 316.b.L SST.e.",
     "PTFE coated 316L Stainless Steel|fr|Acier inoxydable 316L enrobé PTFE|de|Edelstahl 316L PTFE-beschichtet"
     "|kt|.b.PTFE .e.ko-tinngu 316.b.L .e.sutennresu suti-ru"},
    {35, "Gold plated Hast C276|fr|Hast C276 plaqué or|de|Hast C276 vergoldet|kt|kinnmeltuki .b.Hast C276.e.",
     "Gold plated Hastelloy C-276|fr|Hastelloy C-276 plaqué or|de|Hastelloy C-276 vergoldet"
     "|kt|kinnmeltuki hasuteroi .b.C-276.e."},
    {36, "PTFE Glass|fr|PTFE verre|de|PTFE Glas|kt|.b.PTFE .e.garasu",
     "Glass filled PTFE|fr|PTFE chargé verre|de|Glasgefülltes PTFE|kt|garasu iri .b.PTFE.e."},
    {37, "PTFE Graphite|fr|PTFE graphite|de|PTFE Graphit|kt|.b.PTFE .e.gurafaito",
     "Graphite filled PTFE|fr|PTFE chargé graphite|de|Graphitgefülltes PTFE|kt|gurafaito iri .b.PTFE.e."},
    {38, "Aflas", "Aflas"},
    {234, "PTFE/Hastelloy", "PTFE with Hastelloy"},
    {235, "SST CF-8M", "Stainless Steel CF-8M."},
    {236, "Hastelloy C/SST|fr|Hast-C276/inox|de|Hast-C276/Edelstahl", "Hastelloy C/Stainless Steel."},
    {237, "gold plated SST|de|Vergoldeter Edelstahl", "Gold Plated Stainless Steel"},
    {239, "Monel-400|de|Monel 400|kt|moneru 400", "Monel 400|kt|moneru 400"},
    kNotUsed,
    kNone,
    kUnknown,
    kSpecial,
});

// A code has its meaning only within its own table: 239 holds the last output value here, while in
// kMaterial it is Monel 400. Rows can therefore not be shared between tables by number, except the
// closing ones that code_table.h defines.
constexpr auto kAlarmSelection = std::to_array<CodeEntry>({
    {0, "Hi|fr|Haut|de|Hoch", "High|fr|Haut|de|Hoch|kt|hai"},
    {1, "Lo|fr|Bas|de|Tief", "Low|fr|Bas|de|Tief|kt|ro-"},
    {239, "Hold last out valu|fr|Figer der val sortie|de|L.Wert Ausg.geh.|kt|saisinn ho-rudoti",
     "Hold Last Output Value|fr|Conserver la dernière valeur de sortie|de|Letzt.Wert Ausg.gehalt"
     "|kt|saigono syuturyokutiwo ho-rudo"},
    kNotUsed,
    kNone,
    kUnknown,
    kSpecial,
});

// The description answers the question with yes or no, and the help spells out the state: 1 is
// protected, 0 is not.
constexpr auto kWriteProtect = std::to_array<CodeEntry>({
    {0, "No|fr|Non|de|Nein|kt|.b.No.e.",
     "Not Write Protected|fr|Non protégé en écriture|de|Nicht schreibgesch.|kt|kakikomikinnsini naltuteimasenn"},
    {1, "Yes|fr|Oui|de|Ja|kt|.b.Yes.e.",
     "Write Protected|fr|Protégé en écriture|de|Schreibgeschützt|kt|kakikomikinnsi desu"},
    kNotUsed,
    kNone,
    kUnknown,
    kSpecial,
});

// An empty help is accepted, since MakeCodeTable insists on a description alone. FillCodeTable
// still passes the empty text on to the entry.
constexpr auto kBurstModeControl = std::to_array<CodeEntry>({
    {0, "Off|fr|Arrêt|de|Aus|kt|.b.Off.e.", ""},
    {1, "On|fr|Marche|de|Ein|kt|.b.On.e.", ""},
    kNotUsed,
    kNone,
    kUnknown,
    kSpecial,
});

// Code 6 carries the special text; this table has no 253.
constexpr auto kPhysicalSignaling = std::to_array<CodeEntry>({
    {0, "Bell 202 current|fr|Courant Bell 202|de|Bell 202 Strom|kt|.b.Bell 202 .e.dennryuu", ""},
    {1, "Bell 202 voltage|fr|Tension Bell 202|de|Bell 202 Spannung|kt|.b.Bell 202 .e.dennatu", ""},
    {2, "RS-485|fr|RS 485|kt|.b.RS-485.e.", ""},
    {3, "RS-232|fr|RS 232|de|RS-232|kt|.b.RS-232.e.",
     "Standards designation.|fr|Désignation standard.|de|Standard Schnittstelle.|kt|hyouzyunn meisyou"},
    {6, kSpecial.description, ""},
});

// The codes 1, 2 and 4 are single bits, but FillCodeTable gives the variable an enumerated type
// like any other table's. Each row names one whole value: 3, the sum of the first two, has no
// entry of its own.
constexpr auto kFlagAssignment = std::to_array<CodeEntry>({
    {1, "Multisnsr dev|fr|App multicapteur|de|Mehrsensorengerät|kt|marutisennsa- debaisu",
     "Multi Sensor Field Device|fr|Instrument multicapteur|de|Mehrfachsensor Feldgerät"
     "|kt|marutisennsa- fwi-rudodebaisu"},
    {2,
     "Command #39, EEPROM cntrl, required|fr|Cde 39, EEPROM req|de|Befehl #39, EEPROM Steuerung benöt."
     "|kt|komanndo #39, .b.EEPROM .e.konntoro-ru, rikuesuto",
     ""},
    {4, "Protocol bridge dev|fr|Conv protocole|de|Ger.z.Protokollums.|kt|purotokoru buriltuzi debaisu", ""},
});

// Code 0 is the one mode with a meaning of its own; the other four rows are the shared closing
// codes, which still raise the bound to 253.
constexpr auto kOperatingMode = std::to_array<CodeEntry>({
    {0, "Normal|fr|Normal|kt|no-maru", ""},
    kNotUsed,
    kNone,
    kUnknown,
    kSpecial,
});

// Numbering starts at 1, and there is no row for 0. Without the closing codes, the largest code is
// the number of the last output, 4.
constexpr auto kAnalogOutputNumbers = std::to_array<CodeEntry>({
    {1, "AO1|fr|Sortie ana 1|de|Analogausgang 1|kt|.b.AO1.e.",
     "Analog Output 1|fr|Sortie analogique 1|de|Analogausgang 1|kt|anarogusyuturyoku 1"},
    {2, "AO2|fr|Sortie ana 2|de|Analogausgang 2|kt|.b.AO2.e.",
     "Analog Output 2|fr|Sortie analogique 2|de|Analogausgang 2|kt|anarogusyuturyoku 2"},
    {3, "AO3|fr|Sortie ana 3|de|Analogausgang 3|kt|.b.AO3.e.",
     "Analog Output 3|fr|Sortie analogique 3|de|Analogausgang 3|kt|anarogusyuturyoku 3"},
    {4, "AO4|fr|Sortie ana 4|de|Analogausgang 4|kt|.b.AO4.e.",
     "Analog Output 4|fr|Sortie analogique 4|de|Analogausgang 4|kt|anarogusyuturyoku 4"},
});

}  // namespace

// The extern declarations that M4Q_CODE_TABLES yields in code_table.h give these constants
// external linkage. A constexpr variable without such an earlier declaration is private to its
// file, and code_tables.cpp could not link to it. So a new table needs its name in that list as
// well as a line here. The bound is written out by hand and checked: MakeCodeTable is consteval,
// and a throw reached in it is a compile error.
constexpr CodeTable unique_device_type_code = MakeCodeTable(254, kUniqueDeviceType);
// The bound comes from the closing kSpecial row, not from 233, the last transfer function.
constexpr CodeTable transfer_function_code = MakeCodeTable(253, kTransferFunction);
// A further material with a code up to 249 leaves this bound as it is; a code of 254 or 255 would
// have to raise it.
constexpr CodeTable material_code = MakeCodeTable(253, kMaterial);
constexpr CodeTable alarm_selection_code = MakeCodeTable(253, kAlarmSelection);
constexpr CodeTable write_protect_code = MakeCodeTable(253, kWriteProtect);
constexpr CodeTable burst_mode_control_code = MakeCodeTable(253, kBurstModeControl);
// The bound is 6 because the special text sits at that code here. Appending a shared closing row
// such as kNotUsed would require 250 instead.
constexpr CodeTable physical_signaling_codes = MakeCodeTable(6, kPhysicalSignaling);
// The bound is the largest code, not the number of rows: three rows, bound 4.
constexpr CodeTable flag_assignment = MakeCodeTable(4, kFlagAssignment);
// Five rows, yet the bound is 253: it follows the codes, however wide the gap between 0 and 250.
constexpr CodeTable operating_mode_code = MakeCodeTable(253, kOperatingMode);
// Bound and row count agree here only because the codes run from 1 without a gap; a fifth output
// with code 5 would need the bound 5.
constexpr CodeTable analog_output_numbers_code = MakeCodeTable(4, kAnalogOutputNumbers);

}  // namespace m4q::code_tables
