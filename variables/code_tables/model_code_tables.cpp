// The model-code tables: one code per product model of the Stallard,
// Stallard analytical, Tobrin and Vexflo lines. No entry has a help.
#include <array>

#include "variables/code_tables/code_table.h"

namespace m4q::code_tables {

namespace {

// Builds four separate code tables at compile time, pairing numeric model codes with display text.
// Each array is private to this file and feeds one MakeCodeTable call at the end, together with
// the highest code the array holds. A code has meaning only within its own table: 20 is a valve
// positioner in the first, an ORP model in the second and a magmeter in the fourth.
constexpr auto kStallardModels = std::to_array<CodeEntry>({
    {1, "1110 Pressure|fr|1110 Pression|de|1110 Druck|kt|1110 aturyoku", ""},
    {2, "1120 DP|fr|1120 Pression diff|de|1120 Differenzdruck|kt|1120 sadatu", ""},
    {3, "1130 Level|fr|1130 Niveau|de|1130 Füllstand|kt|1130 reberu", ""},
    {4, "1140 Flow|fr|1140 Débit|de|1140 Durchfluss|kt|1140 ryuuryou", ""},
    {5, "1151 Smart|kt|1151 suma-to", ""},
    {6, "2200 Temperature|fr|2200 Température|de|2200 Temperatur|kt|2200 onndo", ""},
    {11, "3100 Pressure|fr|3100 Pression|de|3100 Druck|kt|3100 aturyoku", ""},
    {12, "3100 DP|fr|3100 Pression diff|de|3100 Differenzdruck|kt|3100 sadatu", ""},
    {13, "3100 Level|fr|3100 Niveau|de|3100 Füllstand|kt|3100 reberu", ""},
    {14, "3200 Pressure|fr|3200 Pression|de|3200 Druck|kt|3200 aturyoku", ""},
    {15, "3200 DP|fr|3200 Pression diff|de|3200 Differenzdruck|kt|3200 sadatu", ""},
    {16, "3200 Level|fr|3200 Niveau|de|3200 Füllstand|kt|3200 reberu", ""},
    {17, "3300 Temperature|fr|3300 Température|de|3300 Temperatur|kt|3300 onndo", ""},
    {18, "3400 Flow|fr|3400 Débit|de|3400 Durchfluss|kt|3400 ryuuryou", ""},
    {19, "3500 Mass Flow|fr|3500 Débit massique|de|3500 Massedurchfluss|kt|3500 situryou ryuuryou", ""},
    {20, "3600 Valve Positioner|fr|3600 Positionneur|de|3600 Stellungsregler|kt|3600 pozisyona-", ""},
    {21, "3700A|kt|3700.b.A.e.", ""},
    {22, "3700B|kt|3700.b.B.e.", ""},
    {23, "3800 Radar|kt|3800 re-da-", ""},
    {24, "3800 Ultrasonic|kt|3800 tyouonnpa", ""},
    {25, "3900 Analyzer|kt|3900 bunnsekikei", ""},
    {26, "3900 pH|kt|3900 .b.pH.e.", ""},
    {27, "4100", ""},
    {28, "4100C", ""},
    {29, "4110 DP", ""},
    {30, "4120 GP", ""},
    {31, "4130 AP", ""},
    {32, "4140 Level", ""},
    {33, "4200", ""},
    {34, "4210 Temperature", ""},
    {35, "4220 RTD", ""},
    {36, "4230 TC", ""},
    {37, "4300 Flow", ""},
    {38, "4310 Vortex", ""},
    {39, "4320 Magnetic", ""},
    {40, "4400 Mass Flow", ""},
    {41, "4500 Positioner", ""},
    {42, "4600 Tank Gauge", ""},
    {45, "5000 Field Hub", ""},
});

// The code is the number in the model name divided by ten: A60 is 6, A210 is 21 and A810 is 81.
constexpr auto kStallardAnalyticalModels = std::to_array<CodeEntry>({
    {6, "A60 pH|fr|A60 pH|de|A60 pH|kt|.b.A.e.60 .b.pH.e.", ""},
    {7, "A70 Conductivity|fr|A70 Conductivité|de|A70 Leitfähigkeit|kt|.b.A.e.70 dennki denndoudo", ""},
    {10, "A100 Oxygen|fr|A100 Oxygène|de|A100 Sauerstoff|kt|.b.A.e.100 sannso", ""},
    {11, "A110 Chlorine|fr|A110 Chlore|de|A110 Chlor|kt|.b.A.e.110 ennso", ""},
    {20, "A200 ORP|kt|.b.A.e.200 .b.ORP.e.", ""},
    {21, "A210 Turbidity|kt|.b.A.e.210 dakudo", ""},
    {80, "A800 Gas Analyzer|kt|.b.A.e.800 gasu bunnsekikei", ""},
    {81, "A810 Gas Analyzer", ""},
});

// Here the code is the number in the name itself, so T15 is 15, with no division by ten.
constexpr auto kTobrinModels = std::to_array<CodeEntry>({
    {8, "T8 Switch|kt|.b.T.e.8 suiltuti", ""},
    {9, "T9 Level|fr|T9 Niveau|de|T9 Füllstand|kt|.b.T.e.9 reberu", ""},
    {15, "T15 Interface|fr|T15 Interface|de|T15 Trennschicht|kt|.b.T.e.15 kaimenn", ""},
});

// The code again equals the number in the name, as VX21 is 21.
constexpr auto kVexfloModels = std::to_array<CodeEntry>({
    {7, "VX7 Vortex|fr|VX7 Vortex|de|VX7 Wirbel|kt|.b.VX.e.7 uzu", ""},
    {20, "VX20 Magmeter", ""},
    {21, "VX21 Coriolis|fr|VX21 Coriolis|de|VX21 Coriolis|kt|.b.VX.e.21 koriorisu", ""},
    {30, "VX30 Ultrasonic", ""},
});

}  // namespace

// The 45 is the highest code, not the number of entries, which is 39. Recheck it when adding a
// model with a higher code.
constexpr CodeTable stallard_model_code = MakeCodeTable(45, kStallardModels);
constexpr CodeTable stallard_analytical_model_code = MakeCodeTable(81, kStallardAnalyticalModels);
constexpr CodeTable tobrin_model_code = MakeCodeTable(15, kTobrinModels);
constexpr CodeTable vexflo_model_code = MakeCodeTable(30, kVexfloModels);

}  // namespace m4q::code_tables
