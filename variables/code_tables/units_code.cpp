// HART engineering units (Common Table 2). Entries are grouped by quantity,
// temperature first, in the order the device lists them; the unit's symbol is
// the description and its name the help.
#include <array>

#include "variables/code_tables/code_table.h"

namespace m4q::code_tables {

namespace {

// Builds the engineering-unit table at compile time from one private array of entries. Each entry
// ties a HART unit code to a short symbol and a longer name, both held as multilingual strings,
// and MakeCodeTable turns the array into the table that the last definition provides. The array
// holds 170 units written out in place, followed by four shared entries that are defined elsewhere
// and used here by name. The number given to MakeCodeTable goes with this array, so the two need
// to be kept in step.
constexpr auto kUnits = std::to_array<CodeEntry>({
    {32, "degC|fr|°C|de|°C|kt|.b.degC.e.", "Degrees Celsius|fr|Degrés Celsius|de|Grad Celsius|kt|.b.Deg .e.serusiusu"},
    {33, "degF|fr|°F|de|°F|kt|.b.degF.e.",
     "Degrees Fahrenheit|fr|Degrés Fahrenheit|de|Grad Fahrenheit|kt|.b.Deg .e.fwa-rennhaito"},
    {34, "degR|fr|°R|de|°R|kt|.b.degR.e.", "Degrees Rankine|fr|Degrés Rankine|de|Grad Rankine|kt|.b.Deg .e.rannkinn"},
    {35, "Kelvin|de|Kelvin|kt|.b.Kelvin.e.", "Degrees Kelvin|fr|Degrés Kelvin|de|Kelvin|kt|.b.Deg .e.kerubinn"},
    {1, "inH2O|fr|inH20|kt|.b.inH2O.e.",
     "Inches of Water at 68 Degrees Fahrenheit|fr|Pouces d'eau à 20°C (68°F)|de|Inch Wassersäule bei 20°C (68°F)"
     "|kt|innti suityuu .b.at 68 deg .e.fwa-rennhaito"},
    {2, "inHg|fr|inHg|kt|.b.inHg.e.",
     "Inches of Mercury at 0 Degrees Celsius|fr|Pouces de mercure à 0°C|de|Inch Quecksilbersäule bei 0°C"
     "|kt|innti suiginntyuu .b.at 0 deg .e.serusiusu"},
    {3, "ftH2O|kt|.b.ftH2O.e.",
     "Feet of Water at 68 Degrees Fahrenheit|fr|Pieds d'eau à 20°C (68°F)|de|Fuß Wassersäule bei 20°C (68°F)"
     "|kt|fwi-to suityuu .b.at 68 deg .e.fwa-rennhaito"},
    {4, "mmH2O|kt|.b.mmH2O.e.",
     "Millimeters of Water at 68 Degrees Fahrenheit|fr|Millimètres d'eau à 20°C (68°F)"
     "|de|Millimeter Wassersäule bei 20°C (68°F)|kt|mirime-ta- suityuu .b.at 68 deg .e.fwa-rennhaito"},
    {5, "mmHg|kt|.b.mmHg.e.",
     "Millimeters of Mercury at 0 Degrees Celsius|fr|Millimètres de mercure à 0°C"
     "|de|Millimeter Quecksilbersäule bei 0°C|kt|mirime-ta- suiginntyuu .b.at 0 deg .e.serusiusu"},
    {6, "psi|kt|.b.psi.e.",
     "Pounds Per Square Inch|fr|Livres par pouce carré|de|Pfund pro Quadratzoll|kt|ponndo pa- sukuwhea innti"},
    {7, "bar|kt|.b.bar.e.", "Bars|fr|Bars|de|Bar|kt|ba-ru"},
    {8, "mbar|kt|.b.mbar.e.", "Millibars|fr|Millibars|de|Millibar|kt|miriba-ru"},
    {9, "g/Sqcm|fr|g/cm2|de|g/cm2|kt|.b.g/cm2.e.",
     "Grams Per Square Centimeter|fr|Grammes par centimètre carré|de|Gramm pro Quadratzentimeter"
     "|kt|guramu pa- sukuwhea senntime-ta-"},
    {10, "kg/Sqcm|fr|kg/cm2|de|kg/cm2|kt|.b.kg/cm2.e.",
     "Kilograms Per Square Centimeter|fr|Kilogrammes par centimètre carré|de|Kilogramm pro Quadratzentimeter"
     "|kt|kiroguramu pa- sukuwhea senntime-ta-"},
    {11, "Pa|de|Pa|kt|.b.Pa.e.", "Pascals|fr|Pascals|de|Pascal|kt|pasukaru"},
    {12, "kPa|fr|kPa|de|kPa|kt|.b.kPa.e.", "Kilopascals|fr|Kilopascals|de|Kilopascal|kt|kiropasukaru"},
    {13, "torr|de|Torr|kt|.b.torr.e.",
     "Torr @ 0 Degrees Celsius|fr|torrs à 0°C|de|Torr bei 0°C|kt|to-ru .b.at 0 deg .e.serusiusu"},
    {14, "atm|de|atm|kt|.b.atm.e.", "Atmospheres|fr|Atmosphères|de|Atmosphären|kt|kiatu"},
    {145, "inH2O @60DegF", "Inches of Water at 60 Degrees Fahrenheit"},
    {237, "MPa|kt|.b.MPa.e.", "Megapascals|fr|Mégapascals|de|Megapascal|kt|megapasukaru"},
    {238, "inH2O @4DegC|fr|inH20 (4°C)|de|inH2O (4°C)|kt|.b.inH2O @4DegC.e.",
     "Inches of Water at 4 Degrees Celsius|fr|Pouces d'eau à 4°C|de|Inch Wassersäule bei 4°C"
     "|kt|innti suityuu .b.at 4 deg .e.serusiusu"},
    {239, "mmH2O @4DegC|fr|mmH20 (4°C)|de|mmH2O (4°C)|kt|.b.mmH2O @4DegC.e.",
     "Millimeters of Water at 4 Degrees Celsius|fr|Millimètres d'eau à 4°C|de|Millimeter Wassersäule bei 4°C"
     "|kt|mirime-ta- suityuu .b.at 4 deg .e.serusiusu"},
    {15, "Cuft/min|fr|ft3/min|de|ft3/min|kt|.b.ft3/min.e.",
     "Cubic Feet Per Minute|fr|Pieds cubes par minute|de|Kubikfuß pro Minute|kt|kyu-biltuku fwi-to pa- miniltutu"},
    {16, "gal/min|de|Gal/min|kt|.b.gal/min.e.",
     "Gallons Per Minute|fr|Gallons par minute|de|Gallonen pro Minute|kt|garonn pa- miniltutu"},
    {17, "L/min|fr|L/min|de|l/min|kt|.b.L/min.e.",
     "Liters Per Minute|fr|Litres par minute|de|Liter pro Minute|kt|riltuta- pa- miniltutu"},
    {18, "Impgal/min|fr|ImpGal/min|de|ImpGal/min|kt|.b.Impgal/min.e.",
     "Imperial Gallons Per Minute|fr|Gallons impériaux par minute|de|Imperial-Gallonen pro Minute"
     "|kt|innperiaru garonn pa- miniltutu"},
    {19, "Cum/h|fr|m3/h|de|m3/h|kt|.b.m3/h.e.",
     "Cubic Meter Per Hour|fr|Mètres cubes par heure|de|Kubikmeter pro Stunde|kt|kyu-biltuku me-ta- pa- awa-"},
    {22, "gal/s|de|Gal/s|kt|.b.gal/s.e.",
     "Gallons Per Second|fr|Gallons par seconde|de|Gallonen pro Sekunde|kt|garonn pa- sekanndo"},
    {23, "MMgal/d|fr|MMgal/Jour|de|Mgal/Tag|kt|.b.MMgal/d.e.",
     "Million Gallons Per Day|fr|Millions de gallons par jour|de|Millionen Gallonen pro Tag"
     "|kt|mirionn garonn pa- dei"},
    {24, "L/s|fr|L/s|de|l/s|kt|.b.L/s.e.",
     "Liters Per Second|fr|Litres par seconde|de|Liter pro Sekunde|kt|riltuta- pa- sekanndo"},
    {25, "ML/d|fr|ML/jour|de|ml/Tag|kt|.b.ML/d.e.",
     "Million Liters Per Day|fr|Millions de litres par jour|de|Millionen Liter pro Tag|kt|mirionn riltuta- pa- dei"},
    {26, "Cuft/s|fr|ft3/s|de|ft3/s|kt|.b.ft3/s.e.",
     "Cubic Feet Per Second|fr|Pieds cubes par seconde|de|Kubikfuß pro Sekunde|kt|kyu-biltuku fwi-to pa- sekanndo"},
    {27, "Cuft/d|fr|ft3/jour|de|ft3/Tag|kt|.b.ft3/d.e.",
     "Cubic Feet Per Day|fr|Pieds cubes par jour|de|Kubikfuß pro Tag|kt|kyu-biltuku fwi-to pa- dei"},
    {28, "Cum/s|fr|m3/s|de|m3/s|kt|.b.m3/s.e.",
     "Cubic Meters Per Second|fr|Mètres cubes par seconde|de|Kubikmeter pro Sekunde"
     "|kt|kyu-biltuku me-ta- pa- sekanndo"},
    {29, "Cum/d|fr|m3/jour|de|m3/Tag|kt|.b.m3/d.e.",
     "Cubic Meters Per Day|fr|Mètres cubes par jour|de|Kubikmeter pro Tag|kt|kyu-biltuku me-ta- pa- dei"},
    {30, "Impgal/h|fr|ImpGal/h|de|ImpGal/h|kt|.b.Impgal/h.e.",
     "Imperial Gallons Per Hour|fr|Gallons impériaux par heure|de|Imperial-Gallonen pro Stunde"
     "|kt|innperiaru garonn pa- awa-"},
    {31, "Impgal/d|fr|ImpGal/jour|de|ImpGal/Tag|kt|.b.Impgal/d.e.",
     "Imperial Gallons Per Day|fr|Gallons impériaux par jour|de|Imperial-Gallonen pro Tag"
     "|kt|innperiaru garonn pa- dei"},
    {121, "NmlCum/h|fr|m3n/h|de|Nm3/h|kt|.b.Nml m3/h.e.",
     "Normal cubic meters (at 273.15 degrees Kelvin, 101.325 kilopascals) per hour."
     "|fr|Mètres cubes normaux (273,15 °K, 101,325 kPa) par heure."
     "|de|Normkubikmeter (bei 273,15 Kelvin, 101,325 Kilopascal) pro Stunde."
     "|kt|no-maru kyu-biltuku me-ta- (.b.at 273.15 deg .e.kerubinn, 101.325 kiropasukaru) pa- awa-."},
    {122, "NmlL/h|fr|ln/h|de|Nl/h|kt|.b.NmlL/h.e.",
     "Normal liters (at 273.15 degrees Kelvin, 101.325 kilo pascals)per hour."
     "|fr|Litres normaux (273,15 °K, 101,325 kPa) par heure."
     "|de|Normliter (bei 273,15 Kelvin, 101,325 Kilopascal) pro Stunde."
     "|kt|no-maru riltuta- (.b.at 273.15 deg .e.kerubinn, 101.325 kiropasukaru) pa- awa-."},
    {123, "StdCuft/min|fr|Std ft3/min|de|Stdft3/min|kt|.b.Std ft3/min.e.",
     "Cubic feet (at 32 degrees Fahrenheit, 1 Atmosphere) per minute."
     "|fr|Pieds cubes standard (32°F, 1 atm) par minute."
     "|de|Cubic feet (bei 32 Grad Fahrenheit, Atmosph.druck) pro Minute."
     "|kt|kyu-biltuku fwi-to (.b.at 32 deg .e.fwa-rennhaito, 1 .b.atm) .e.pa- miniltutu."},
    {130, "Cuft/h|fr|ft3/h|de|ft3/h|kt|.b.ft3/h.e.",
     "Cubic Feet Per Hour|fr|Pieds cubes par heure|de|Kubikfuß pro Stunde|kt|kyu-biltuku fwi-to pa- awa-"},
    {131, "Cum/min|fr|m3/min|de|m3/min|kt|.b.m3/min.e.",
     "Cubic Meters Per Minute|fr|Mètres cubes par minute|de|Kubikmeter pro Minute"
     "|kt|kyu-biltuku me-ta- pa- miniltutu"},
    {132, "bbl/s|kt|.b.bbl/s.e.",
     "Barrels Per Second|fr|Barils par seconde|de|Barrel pro Sekunde|kt|ba-reru pa- sekanndo"},
    {133, "bbl/min|kt|.b.bbl/min.e.",
     "Barrels Per Minute|fr|Barils par minute|de|Barrel pro Minute|kt|ba-reru pa- miniltutu"},
    {134, "bbl/h|kt|.b.bbl/h.e.", "Barrels Per Hour|fr|Barils par heure|de|Barrel pro Stunde|kt|ba-reru pa- awa-"},
    {135, "bbl/d|fr|bbl/jour|de|bbl/Tag|kt|.b.bbl/d.e.",
     "Barrels Per Day|fr|Barils par jour|de|Barrel pro Tag|kt|ba-reru pa- dei"},
    {136, "gal/h|de|Gal/h|kt|.b.gal/h.e.",
     "Gallons Per Hour|fr|Gallons par heure|de|Gallonen pro Stunde|kt|garonn pa- awa-"},
    {137, "Impgal/s|fr|ImpGal/s|de|ImpGal/s|kt|.b.Impgal/s.e.",
     "Imperial Gallons Per Second|fr|Gallons impériaux par seconde|de|Imperial-Gallonen pro Sekunde"
     "|kt|innperiaru garonn pa- sekanndo"},
    {138, "L/h|fr|L/h|de|l/h|kt|.b.L/h.e.",
     "Liters Per Hour|fr|Litres par heure|de|Liter pro Stunde|kt|riltuta- pa- awa-"},
    {235, "gal/d|fr|gal/jour|de|Gal/Tag|kt|.b.gal/d.e.",
     "Gallons Per Day|fr|Gallons par jour|de|Gallonen pro Tag|kt|garonn pa- dei"},
    {20, "ft/s|de|ft/s|kt|.b.ft/s.e.",
     "Feet Per Second|fr|Pieds par seconde|de|Fuß pro Sekunde|kt|fwi-to pa- sekanndo"},
    {21, "m/s|de|m/s|kt|.b.m/s.e.",
     "Meters Per Second|fr|Mètres par seconde|de|Meter pro Sekunde|kt|me-ta- pa- sekanndo"},
    {114, "in/s", "Inches per Second- Unit for speed.|fr|Pouces par seconde|de|Inch pro Sekunde"},
    {115, "in/min", "Inches per minute- Unit for speed.|fr|Pouces par minute|de|Inch pro Minute"},
    {116, "ft/min", "Feet per Minute- Unit for speed.|fr|Pieds par minute|de|Fuß pro Minute"},
    {120, "m/h|de|m/h|kt|.b.m/h.e.", "Meters Per Hour|fr|Mètres par heure|de|Meter pro Stunde|kt|me-ta- pa- awa-"},
    {40, "gal|de|Gal|kt|.b.gal.e.", "Gallons|fr|Gallons|de|Gallonen|kt|garonn"},
    {41, "L|fr|L|de|l|kt|.b.L.e.", "Liters|fr|Litres|de|Liter|kt|riltuta-"},
    {42, "Impgal|fr|ImpGal|de|ImpGal|kt|.b.Impgal.e.",
     "Imperial Gallons|fr|Gallons impériaux|de|Imperial-Gallonen|kt|innperiaru garonn"},
    {43, "Cum|fr|m3|de|m3|kt|.b.m3.e.", "Cubic Meters|fr|Mètres cubes|de|Kubikmeter|kt|kyu-biltuku me-ta-"},
    {46, "bbl|fr|bbl|kt|.b.bbl.e.", "Barrels|fr|Barils|de|Barrel|kt|ba-reru"},
    {110, "bush|fr|boisseau|kt|.b.bush.e.", "Bushels|fr|Boisseaux|de|Scheffel|kt|bultusyeru"},
    {111, "Cuyd|fr|yd3|de|yd3|kt|.b.yd3.e.", "Cubic Yards|fr|Yards cubes|de|Kubikyard|kt|kyu-biltuku ya-do"},
    {112, "Cuft|fr|ft3|de|ft3|kt|.b.ft3.e.", "Cubic Feet|fr|Pieds cubes|de|Kubikfuß|kt|kyu-biltuku fwi-to"},
    {113, "Cuin|fr|in3|de|in3|kt|.b.in3.e.", "Cubic Inches|fr|Pouces cubes|de|Kubikzoll|kt|kyu-biltuku innti"},
    {124, "bbl(liq)|fr|bbl(liq)|de|bbl(fl.)|kt|.b.bbl(liq).e.",
     "Liquid barrel.|fr|Baril de liquide.|de|Flüssigkeitsbarrel.|kt|ekitai ba-reru."},
    {166, "NmlCum|fr|m3n|de|Nm3|kt|.b.Nml m3.e.",
     "Normal cubic meter (at 273.15 degrees Kelvin, 101.325 kilopascals)."
     "|fr|Mètre cube normal (273,15 °K, 101,325 kPa).|de|Normkubikmeter (bei 273,15 Kelvin, 101,325 Kilopascal)."
     "|kt|no-maru kyu-biltuku me-ta- (.b.at 273.15 deg .e.kerubinn, 101.325 kiropasukaru)."},
    {167, "NmlL|fr|ln|de|Nl|kt|.b.NmlL.e.",
     "Normal liters (at 273.15 degrees Kelvin, 101.325 kilopascals).|fr|Litres normaux (273,15 °K, 101,325 kPa)."
     "|de|Normliter (bei 273,15 Kelvin, 101,325 Kilopascal)."
     "|kt|no-maru riltuta- (.b.at 273.15 deg .e.kerubinn, 101.325 kiropasukaru)."},
    {168, "StdCuft|fr|Std ft3|de|Stdft3|kt|.b.Std ft3.e.",
     "Cubic feet (at 32 degrees Fahrenheit, 1 Atmosphere).|fr|Pieds cubes standard (32°F, 1 atm)."
     "|de|Cubic feet (bei 32 Grad Fahrenheit, Atmosph.druck.)"
     "|kt|kyu-biltuku fwi-to (.b.at 32 deg .e.fwa-rennhaito, 1 .b.atm)..e."},
    {236, "hL|fr|hl|de|hl|kt|.b.hL.e.", "Hectoliters|fr|Hectolitres|de|Hektoliter|kt|hekutoriltuta-"},
    {44, "ft|de|ft|kt|.b.ft.e.", "Feet|fr|Pieds|de|Fuß|kt|fwi-to"},
    {45, "m|de|m|kt|.b.m.e.", "Meters|fr|Mètres|de|Meter|kt|me-ta-"},
    {47, "in|fr|en|de|Zoll|kt|.b.in.e.", "Inches|fr|Pouces|de|Zoll|kt|innti"},
    {48, "cm|kt|.b.cm.e.", "Centimeters|fr|Centimètres|de|Zentimeter|kt|senntime-ta-"},
    {49, "mm|kt|.b.mm.e.", "Millimeters|fr|Millimètres|de|Millimeter|kt|mirime-ta-"},
    {50, "min|de|Min.|kt|.b.min.e.", "Minutes|fr|Minutes|de|Minuten|kt|funn"},
    {51, "s|kt|.b.s.e.", "Seconds|fr|Secondes|de|Sekunden|kt|byou"},
    {52, "h|de|h|kt|.b.h.e.", "Hours|fr|Heures|de|Stunden|kt|zikann"},
    {53, "d|fr|jour|de|Tag|kt|.b.d.e.", "Days|fr|Jours|de|Tage|kt|niti"},
    {60, "g|de|g|kt|.b.g.e.", "Grams|fr|Grammes|de|Gramm|kt|guramu"},
    {61, "kg|kt|.b.kg.e.", "Kilograms|fr|Kilogrammes|de|Kilogramm|kt|kiroguramu"},
    {62, "MetTon|fr|t|de|MetTon|kt|.b.MetTon.e.",
     "Metric Tons|fr|Tonnes métriques|de|Metrische Tonnen|kt|me-toru tonn"},
    {63, "lb|de|lb|kt|.b.lb.e.", "Pounds|fr|Livres|de|Pfund|kt|ponndo"},
    {64, "STon|fr|ShTon|de|ShTon|kt|.b.STon.e.",
     "Short Tons (2000 Pounds)|fr|Tonnes courtes (2000 livres)|de|Short Tons (2000 Pfund)"
     "|kt|syo-to tonn (2000 ponndo)"},
    {65, "LTon|de|LTon|kt|.b.LTon.e.",
     "Long Tons (2240 Pounds)|fr|Tonnes longues (2240 livres)|de|Long Tons (2240 Pfund)"
     "|kt|ronngu tonn (2240 ponndo)"},
    {125, "ounce|fr|once|de|Unze|kt|.b.ounce.e.",
     "Ounce of weight, on Earth (Avoirdupois).|fr|Once de poids, sur terre (avoirdupoids)."
     "|de|Gewichtsunze, auf Erde (Avoirdupois)."},
    {70, "g/s|kt|.b.g/s.e.", "Grams Per Second|fr|Grammes par seconde|de|Gramm pro Sekunde|kt|guramu pa- sekanndo"},
    {71, "g/min|de|g/min|kt|.b.g/min.e.",
     "Grams Per Minute|fr|Grammes par minute|de|Gramm pro Minute|kt|guramu pa- miniltutu"},
    {72, "g/h|de|g/h|kt|.b.g/h.e.", "Grams Per Hour|fr|Grammes par heure|de|Gramm pro Stunde|kt|guramu pa- awa-"},
    {73, "kg/s|kt|.b.kg/s.e.",
     "Kilograms Per Second|fr|Kilogrammes par seconde|de|Kilogramm pro Sekunde|kt|kiroguramu pa- sekanndo"},
    {74, "kg/min|kt|.b.kg/min.e.",
     "Kilograms Per Minute|fr|Kilogrammes par minute|de|Kilogramm pro Minute|kt|kiroguramu pa- miniltutu"},
    {75, "kg/h|de|kg/h|kt|.b.kg/h.e.",
     "Kilograms Per Hour|fr|Kilogrammes par heure|de|Kilogramm pro Stunde|kt|kiroguramu pa- awa-"},
    {76, "kg/d|fr|kg/jour|de|kg/Tag|kt|.b.kg/d.e.",
     "Kilograms Per Day|fr|Kilogrammes par jour|de|Kilogramm pro Tag|kt|kiroguramu pa- dei"},
    {77, "MetTon/min|fr|t/min|de|MetTon/min|kt|.b.MetTon/min.e.",
     "Metric Tons Per Minute|fr|Tonnes métriques par minute|de|Metrische Tonnen pro Minute"
     "|kt|me-toru tonn pa- miniltutu"},
    {78, "MetTon/h|fr|t/h|de|MetTon/h|kt|.b.MetTon/h.e.",
     "Metric Tons Per Hour|fr|Tonnes métriques par heure|de|Metrische Tonnen pro Stunde|kt|me-toru tonn pa- awa-"},
    {79, "MetTon/d|fr|t/jour|de|MetTon/Tag|kt|.b.MetTon/d.e.",
     "Metric Tons Per Day|fr|Tonnes métriques par jour|de|Metrische Tonnen pro Tag|kt|me-toru tonn pa- dei"},
    {80, "lb/s|de|lb/s|kt|.b.lb/s.e.",
     "Pounds Per Second|fr|Livres par seconde|de|Pfund pro Sekunde|kt|ponndo pa- sekanndo"},
    {81, "lb/min|de|lb/min|kt|.b.lb/min.e.",
     "Pounds Per Minute|fr|Livres par minute|de|Pfund pro Minute|kt|ponndo pa- miniltutu"},
    {82, "lb/h|de|lb/h|kt|.b.lb/h.e.", "Pounds Per Hour|fr|Livres par heure|de|Pfund pro Stunde|kt|ponndo pa- awa-"},
    {83, "lb/d|fr|lb/jour|de|lb/Tag|kt|.b.lb/d.e.",
     "Pounds Per Day|fr|Livres par jour|de|Pfund pro Tag|kt|ponndo pa- dei"},
    {84, "STon/min|fr|ShTon/min|de|ShTon/min|kt|.b.STon/min.e.",
     "Short Tons (2000 Pounds) Per Minute|fr|Tonnes courtes (2000 livres) par minute"
     "|de|Short Tons (2000 Pfund) pro Minute|kt|syo-to tonn (2000 ponndo) pa- miniltutu"},
    {85, "STon/h|fr|ShTon/h|de|ShTon/h|kt|.b.STon/h.e.",
     "Short Tons (2000 Pounds) Per Hour|fr|Tonnes courtes (2000 livres) par heure"
     "|de|Short Tons (2000 Pfund) pro Stunde|kt|syo-to tonn (2000 ponndo) pa- awa-"},
    {86, "STon/d|fr|ShTon/jour|de|ShTon/Tag|kt|.b.STon/d.e.",
     "Short Tons (2000 Pounds) Per Day|fr|Tonnes courtes (2000 livres) par jour|de|Short Tons (2000 Pfund) pro Tag"
     "|kt|syo-to tonn (2000 ponndo) pa- dei"},
    {87, "LTon/h|de|LTon/h|kt|.b.LTon/h.e.",
     "Long Tons (2240 Pounds) Per Hour|fr|Tonnes longues (2240 livres) par heure"
     "|de|Long Tons (2240 Pfund) pro Stunde|kt|ronngu tonn (2240 ponndo) pa- awa-"},
    {88, "LTon/d|fr|LTon/jour|de|LTon/Tag|kt|.b.LTon/d.e.",
     "Long Tons (2240 Pounds) Per Day|fr|Tonnes longues (2240 livres) par jour|de|Long Tons (2240 Pfund) pro Tag"
     "|kt|ronngu tonn (2240 ponndo) pa- dei"},
    {90, "SGU|kt|.b.SGU.e.",
     "Specific Gravity Units|fr|Unités de densité relative|de|Einheiten des spezifischen Gewichts|kt|hizyuu tanni"},
    {91, "g/Cucm|fr|g/cm3|de|g/cm3|kt|.b.g/cm3.e.",
     "Grams Per Cubic Centimeter|fr|Grammes par centimètre cube|de|Gramm pro Kubikzentimeter"
     "|kt|guramu pa- kyu-biltuku senntime-ta-"},
    {92, "kg/Cum|fr|kg/m3|de|kg/m3|kt|.b.kg/m3.e.",
     "Kilograms Per Cubic Meter|fr|Kilogrammes par mètre cube|de|Kilogramm pro Kubikmeter"
     "|kt|kiroguramu pa- kyu-biltuku me-ta-"},
    {93, "lb/gal|fr|lb/gal|de|lb/Gal|kt|.b.lb/gal.e.",
     "Pounds Per Gallon|fr|Livres par gallon|de|Pfund pro Gallone|kt|ponndo pa- garonn"},
    {94, "lb/Cuft|fr|lb/ft3|de|lb/ft3|kt|.b.lb/ft3.e.",
     "Pounds Per Cubic Foot|fr|Livres par pied cube|de|Pfund pro Kubikfuß|kt|ponndo pa- kyu-biltuku fwi-to"},
    {95, "g/mL|fr|g/ml|de|g/ml|kt|.b.g/mL.e.",
     "Grams Per Milliliter|fr|Grammes par millilitre|de|Gramm pro Milliliter|kt|guramu pa- miririltuta-"},
    {96, "kg/L|fr|kg/L|de|kg/l|kt|.b.kg/L.e.",
     "Kilograms Per liter|fr|Kilogrammes par litre|de|Kilogramm pro Liter|kt|kiroguramu pa- riltuta-"},
    {97, "g/L|fr|g/L|de|g/l|kt|.b.g/L.e.",
     "Grams Per Liter|fr|Grammes par litre|de|Gramm pro Liter|kt|guramu pa- riltuta-"},
    {98, "lb/Cuin|fr|lb/in3|de|lb/in3|kt|.b.lb/in3.e.",
     "Pounds Per Cubic Inch|fr|Livres par pouce cube|de|Pfund pro Kubikzoll|kt|ponndo pa- kyu-biltuku innti"},
    {99, "STon/Cuyd|fr|ShTon/yd3|de|ShTon/yd3|kt|.b.STon/yd3.e.",
     "Short Tons (2000 Pounds) Per Cubic Yard|fr|Tonnes courtes (2000 livres) par yard cube"
     "|de|Short Tons (2000 Pfund) pro Kubikyard|kt|syo-to tonn (2000 ponndo) pa- kyu-biltuku ya-do"},
    {100, "degTwad|fr|°Twad|kt|.b.degTwad.e.",
     "Degrees Twaddell|fr|Degrés Twaddell|de|Grad Twaddell|kt|.b.Degrees Twaddell.e."},
    {102, "degBaum hv|fr|°Baumé lrd|kt|.b.degBaum hv.e.",
     "Degrees Baume - Heavy|fr|Degrés Baumé - lourd|de|Grad Baumé - schwer|kt|.b.Deg .e.bome- - zyuueki"},
    {103, "degBaum lt|fr|°Baumé lgr|kt|.b.degBaum lt.e.",
     "Degrees Baume - Light|fr|Degrés Baumé - léger|de|Grad Baumé - leicht|kt|.b.Deg .e.bome- - keieki"},
    {104, "degAPI|fr|°API|kt|.b.degAPI.e.", "Degrees API|fr|Degrés API|de|Grad API|kt|.b.Deg API.e."},
    {146, "ug/L", "Micrograms per Liter"},
    {147, "ug/Cum", "Micrograms per Cubic Meter"},
    {54, "cSt|kt|.b.cSt.e.", "Centistokes|fr|Centistokes|de|Zentistokes|kt|senntisuto-kusu"},
    {55, "cP|fr|cpoise|de|cpoise|kt|.b.cP.e.", "Centipoise|fr|Centipoises|de|Zentipoise|kt|senntipoazu"},
    {36, "mV|kt|.b.mV.e.", "Millivolts|fr|Millivolts|de|Millivolt|kt|miriboruto"},
    {58, "V|fr|Volt|de|Volt|kt|.b.V.e.", "Volts|fr|Volts|de|Volt|kt|boruto"},
    {39, "mA|kt|.b.mA.e.", "Milliamperes|fr|Milliampères|de|Milliampere|kt|miriannpea"},
    {37, "ohm|de|Ohm|kt|.b.ohm.e.", "Ohms|fr|Ohms|de|Ohm|kt|o-mu"},
    {163, "kO|kt|.b.kO.e.", "Kilo ohms|de|Kiloohm|kt|kiroo-mu"},
    {69, "Nm",
     "Newton meter- Unit for torque.|fr|Newton-mètre : unité de couple.|de|Newtonmeter: Einheit für Drehmoment."},
    {89, "datherm|fr|Datherm|de|Datherm|kt|.b.datherm.e.",
     "Deka therm.|fr|Deka therm.|de|Deka therm.|kt|.b.Deka therm..e."},
    {126, "ft lbf|de|ft lbf|kt|.b.ft lbf.e.",
     "Foot pound force.|fr|Pied-livre force.|de|Fuß-Pfund-Kraft.|kt|fwi-to ponndo fo-su."},
    {128, "kWh|de|kWh|kt|.b.kWh.e.", "Kilo watt hours.|fr|Kilowattheures.|de|Kilowattstunden.|kt|kirowaltuto awa-."},
    {164, "MJ|de|MJ|kt|.b.MJ.e.", "Mega Joules.|fr|Mégajoules.|de|Megajoule.|kt|megazyu-ru."},
    {165, "Btu|de|Btu|kt|.b.Btu.e.", "British thermal unit.|de|British thermal unit.|kt|igirisu onndo tanni."},
    {162, "Mcal|de|Mcal|kt|.b.Mcal.e.", "Mega calories.|fr|Mégacalories.|de|Megakalorien.|kt|megakarori-."},
    {127, "kW|de|kW|kt|.b.kW.e.", "Kilo watts.|fr|Kilowatts.|de|Kilowatt.|kt|kirowaltuto."},
    {129, "hp|de|PS|kt|.b.hp.e.",
     "UK Horsepower (550 ft lbf/s).|fr|Horse-power (0,74570 kw).|de|Pferdestärke (0,74570 kW)."
     "|kt|.b.UK .e.bariki (550 .b.ft lbf/s)..e."},
    {140, "Mcal/h|de|Mcal/h|kt|.b.Mcal/h.e.",
     "Mega calories per hour.|fr|Mégacalories par heure.|de|Megakalorien pro Stunde.|kt|megakarori- pa- awa-."},
    {141, "MJ/h|de|MJ/h|kt|.b.MJ/h.e.",
     "Mega Joules per hour.|fr|Mégajoules par heure.|de|Megajoule pro Stunde.|kt|megazyu-ru pa- awa-."},
    {142, "Btu/h|de|Btu/h|kt|.b.Btu/h.e.",
     "British thermal unit per hour.|fr|Unité thermique britannique par heure.|de|British thermal unit pro Stunde."
     "|kt|igirisu onndo tanni pa- awa-."},
    {117, "deg/s|fr|Degrés/s|de|Grad/s",
     "Degrees per Second- Unit for angular frequency.|fr|Degrés par seconde : unité de fréquence angulaire."
     "|de|Grad pro Sekunde: Einheit für Winkelfrequenz."},
    {118, "rev/s|fr|t/s|de|1/s",
     "Revolutions per Second- Unit for rotation.|fr|Tours par seconde : unité de rotation."
     "|de|Umdrehungen pro Sekunde: Einheit für Drehzahl."},
    {119, "rpm|fr|t/min|de|1/min",
     "Revolutions per Minute- Unit for rotation.|fr|Tours par minute : unité de rotation."
     "|de|Umdrehungen pro Minute: Einheit für Drehzahl."},
    {38, "Hz|kt|.b.Hz.e.", "Hertz|fr|Hertz|kt|herutu"},
    {56, "uMho|fr|µS|de|uS|kt|.b.uMho.e.", "Microsiemens|fr|Microsiemens|de|Mikrosiemens|kt|maikuro zi-mennsu"},
    {57, "%|kt|%", "Percent|fr|Pourcentage|de|Prozent|kt|pa-sennto"},
    {59, "pH|kt|.b.pH.e.", "pH|fr|pH|de|pH|kt|.b.pH.e."},
    {66, "mS/cm|kt|.b.mS/cm.e.",
     "milli siemens per centimeter|fr|Millisiemens par centimètre|de|Millisiemens pro Zentimeter"
     "|kt|miri zi-mennsu pa- senntime-ta-"},
    {67, "uS/cm|kt|.b.uS/cm.e.",
     "Micro siemens per centimeter|fr|Microsiemens par centimètre|de|Mikrosiemens pro Zentimeter"
     "|kt|maikuro zi-mennsu pa- senntime-ta-"},
    {68, "N", "Newton- Unit of force."},
    {101, "degBrix|fr|°Brix|kt|.b.degBrix.e.", "Degrees Brix|fr|Degrés Brix|de|Grad Brix|kt|.b.Deg .e.buriltukusu"},
    {105, "% sol-wt|fr|% mat sèche en poids|de|% Festst.-Gewicht|kt|% .b.sol-wt.e.",
     "Percent Solids Per Weight|fr|Pourcentage de matière sèche en poids|de|Prozent Festkör.n.Gewicht"
     "|kt|pa-sennto soriltudo pa- wheito"},
    {106, "% sol-vol|fr|% mat sèche en vol|de|% Festst.-Volumen|kt|% .b.sol-vol.e.",
     "Percent Solids Per Volume|fr|Pourcentage de matière sèche en volume|de|Prozent Festkör.n.Volumen"
     "|kt|pa-sennto soriltudo pa- boryu-mu"},
    {107, "degBall|fr|°Ball|kt|.b.degBall.e.",
     "Degrees Balling|fr|Degrés Balling|de|Grad Balling|kt|.b.Deg .e.barinngu"},
    {108, "proof/vol|fr|titre vol|kt|.b.proof/vol.e.",
     "Proof Per Volume|fr|Titre par volume|de|Proof pro Volumen|kt|puru-fu pa- boryu-mu"},
    {109, "proof/mass|fr|titre mass|kt|.b.proof/mass.e.",
     "Proof Per Mass|fr|Titre par masse|de|Proof pro Masse|kt|puru-fu pa- masu"},
    {139, "ppm|de|ppm|kt|.b.ppm.e.",
     "Parts per million.|fr|Parties par million.|de|Teile pro Million.|kt|pa-tu pa- miriyonn."},
    {143, "deg",
     "Degrees- Unit of angular measurement.|fr|Degrés : unité de mesure angulaire."
     "|de|Grad: Einheit für Winkelmessung."},
    {144, "rad", "Radian- Unit of angular measurement."},
    {148, "%Cs", "Percent Consistency"},
    {149, "Vol%", "Volume Percent"},
    {154, "mL/L", "Mililiters per Liter"},
    {155, "uL/L", "Microliters per Liter"},
    {161, "%LEL", "Percent Lower Explosion Level"},
    {169, "ppb", "Parts per Billion"},
    {150, "% Stm Qual|fr|% qual vap|de|% Dampfqualität|kt|% .b.Stm Qual.e.",
     "Percent Steam Quality|fr|Pourcentage de qualité de vapeur|de|Prozent Dampfqualität"
     "|kt|pa-sennto suti-mu kuorithi"},
    {151, "ft.in16|fr|ft.en16|kt|.b.ft.in16.e.", ""},
    {152, "Cuft/lb|fr|ft3/lb|de|ft3/lb|kt|.b.ft3/lb.e.",
     "Cubic Feet Per Pound|fr|Pieds cubes par livre|de|Kubikfuß pro Pfund|kt|kyu-biltuku fwi-to pa- ponndo"},
    {153, "pF|kt|.b.pF.e.", "Picofarads|fr|Picofarads|de|Pikofarad|kt|pikofarado"},
    {160, "% plato|fr|% Plato|de|% plato|kt|% .b.plato.e.",
     "Percent Plato|fr|Pourcentage Plato|de|Prozent Plato|kt|pa-sennto purato-"},
    kNotUsed,
    kNone,
    kUnknown,
    kSpecial,
});

}  // namespace

// The 253 is neither the number of entries, which is 174, nor the highest code written out in the
// array, which is 239 (mmH2O @4DegC). A new unit with a code from 240 up to 253 would leave this
// argument as it is, but its code must first be checked against those of the four shared entries,
// which the array does not spell out. HART sends a unit code as a single byte, and 253 fits in
// one.
constexpr CodeTable units_code = MakeCodeTable(253, kUnits);

}  // namespace m4q::code_tables
