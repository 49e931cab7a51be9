// Texts that items of more than one subsystem show. Each is one multilingual
// string, handed to the host as it stands.
#pragma once

#include <string_view>

namespace m4q {

// The help of the units of a measurement: of the variables
// electronics_temperature_digital_units and sensor1_digital_units, of the
// member DIGITAL_UNITS of every measurement collection, and of the method
// METHOD_change_sensor_units, the edit action of sensor1_digital_units.
inline constexpr std::string_view kDigitalUnitsHelp =
    "Field Device Variable Unit- Engineering unit to be displayed with the Digital Value representation, Minimum "
    "Span, Upper Range Value, Lower Range Value, Lower Sensor Limit, and Upper Sensor Limit."
    "|fr|Unité de variable d'instrument- Unité physique à afficher avec la représentation numérique, l'étendue de "
    "mesure réglée minimum, la valeur haute d'échelle, la valeur basse d'échelle, le maxi de gamme et le mini de "
    "gamme."
    "|de|Einheit Variable Feldgerät- Physikal.Einheit angezeigt mit dem digitalen Wert für min.Meßspanne, Meßende, "
    "Meßanfang, untere Meßbereichsgrenze und obere Meßbereichsgrenze."
    "|kt|fwi-rudodebaisu bariaburu tanni - tanniha dezitaruti, saisyousupann, .b.Upper .e.rennziti, .b.Lower "
    ".e.rennziti, .b.Lower .e.sennsa-rimiltuto, .b.Upper .e.sennsa-rimiltutono hyouzini siyousaremasu.";

}  // namespace m4q
