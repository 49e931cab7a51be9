// Texts that several items of the transmitter share: a variable's help that a
// collection member repeats, a label that is also an element's or a member's
// description. Each is one multilingual string, handed to the host as it
// stands. The help of the units, which a method shows too, is in
// base/shared_texts.h.
#pragma once

#include <string_view>

namespace m4q::device {

// --- Labels and descriptions ------------------------------------------------

inline constexpr std::string_view kSensor1Text = "Snsr1|fr|Capteur 1|de|Meßwert Sensor 1|kt|sennsa-1";
// Describes index 1 of transmitter_variables. It has no language marks, so there is one text for
// every language. The ambient_temperature collection has a separate label, "Term Temp", which does
// not follow a change made here.
inline constexpr std::string_view kTerminalText = "Termnl";
// Description of the ANALOG_VALUE member in both full measurements. In the kt section the Latin
// abbreviation stands between .b. and .e.; these marks are part of the string and must stay in
// pairs when the text is edited.
inline constexpr std::string_view kAnalogOutputText = "AO|fr|AO|de|Analogausgang|kt|.b.AO.e.";
// Description of the PERCENT_RANGE member. Both full measurements point it at the one variable
// input_percent_range, so the label names no sensor.
inline constexpr std::string_view kPercentRangeText = "% rnge|fr|% éch|de|% Meßspanne|kt|% rennzi";

// --- Helps --------------------------------------------------------------------

inline constexpr std::string_view kDigitalValueHelp =
    "Field Device Variable Value- Digital value that changes magnitude with respect to time with no user "
    "intervention."
    "|fr|Valeur de la variable de l'instrument- Valeur numérique dont l'amplitude varie dans le temps sans "
    "intervention de l'utilisateur."
    "|de|Wert der Feldgerätevariablen- Digitalwert, dessen Größe sich ohne Eingriff des Bedieners mit der Zeit "
    "ändert."
    "|kt|fwi-rudo debaisu bariaburu ti- yu-za- no sousa nasini zikann to tomoni ookisa ga kawaru dezitaru ti.";

// The pieces are joined into one string without anything between them, so a piece that ends inside
// a sentence needs its trailing space. A language mark starts a new piece directly after the
// previous text. The terminal temperature and sensor 1 both show this help.
inline constexpr std::string_view kUpperRangeValueHelp =
    "Upper Range Value- Defines the operational endpoint from which the Analog Value, and the 100% point of the "
    "Percent Range are derived. In addition, the Upper Range Value defines an operational endpoint which the "
    "alarms associated with the Analog Value, and the alarms associated with the Digital Value representation are "
    "derived."
    "|fr|Valeur haute d'échelle- Définit l'extrémité de fonctionnement dont sont tirés la valeur analogique et le "
    "point 100% du pourcentage d'échelle. Elle définit en outre l'extrémité dont sont tirées les alarmes de la "
    "valeur analogique et celles de la valeur numérique."
    "|de|Meßende- Legt den Betriebsendpunkt fest, aus dem der Analogwert und der 100%-Punkt der prozentualen "
    "Meßspanne abgeleitet werden. Außerdem legt das Meßende den Endpunkt fest, aus dem die Alarme des Analogwerts "
    "und des Digitalwerts abgeleitet werden."
    "|kt|.b.URV.e.- anarogu ti to pa-sennto rennzi no 100% tenn no kizyunn to naru unntenn tenn. mata anarogu ti "
    "oyobi dezitaru ti no ara-mu no kizyunn to mo naru.";

// Counterpart of the upper range help: this value stands for 0%, the other for 100%. With a lower
// value of 50 and an upper of 250, a reading of 150 is 50% of range. Keep the wording of the two
// in step, since they describe the ends of one range.
inline constexpr std::string_view kLowerRangeValueHelp =
    "Lower Range Value- Defines the operational endpoint from which the Analog Value, and the 0% point of the "
    "Percent Range are derived. In addition, the Lower Range Value defines an operational endpoint which the "
    "alarms associated with the Analog Value, and the alarms associated with the Digital Value representation are "
    "derived."
    "|fr|Valeur basse d'échelle- Définit l'extrémité de fonctionnement dont sont tirés la valeur analogique et le "
    "point 0% du pourcentage d'échelle. Elle définit en outre l'extrémité dont sont tirées les alarmes de la "
    "valeur analogique et celles de la valeur numérique."
    "|de|Meßanfang- Legt den Betriebsendpunkt fest, aus dem der Analogwert und der 0%-Punkt der prozentualen "
    "Meßspanne abgeleitet werden. Außerdem legt der Meßanfang den Endpunkt fest, aus dem die Alarme des "
    "Analogwerts und des Digitalwerts abgeleitet werden."
    "|kt|.b.LRV.e.- anarogu ti to pa-sennto rennzi no 0% tenn no kizyunn to naru unntenn tenn. mata anarogu ti "
    "oyobi dezitaru ti no ara-mu no kizyunn to mo naru.";

// Puts a ceiling on the upper range value, not on the measured value. It informs the user;
// building the collection compares no numbers, so a limit is not enforced by having this text.
inline constexpr std::string_view kUpperSensorLimitHelp =
    "Upper Sensor Limit Value- Defines the maximum usable value for the Upper Range Value."
    "|fr|Limite haute du capteur- Définit la plus grande valeur utilisable pour la valeur haute d'échelle."
    "|de|Obere Meßbereichsgrenze- Legt den größten zulässigen Wert für das Meßende fest."
    "|kt|.b.USL.e.- .b.URV.e. ni siyou dekiru saidai ti.";

// Puts a floor under the lower range value. Together with the upper limit it bounds where a range
// may lie, while the minimum span bounds how narrow it may be.
inline constexpr std::string_view kLowerSensorLimitHelp =
    "Lower Sensor Limit Value- Defines the minimum usable value for the Lower Range Value."
    "|fr|Limite basse du capteur- Définit la plus petite valeur utilisable pour la valeur basse d'échelle."
    "|de|Untere Meßbereichsgrenze- Legt den kleinsten zulässigen Wert für den Meßanfang fest."
    "|kt|.b.LSL.e.- .b.LRV.e. ni siyou dekiru saisyou ti.";

// Concerns the distance between the range values, not their position: with a minimum span of 10
// and a lower range value of 20, the upper one has to be 30 or more. The number itself comes from
// the measurement's minimum_span variable, whose unit is the one shown by SENSOR_UNITS.
inline constexpr std::string_view kMinimumSpanHelp =
    "Minimum Span Value- Defines the smallest allowable difference between the Upper Range Value and the Lower "
    "Range Value."
    "|fr|Etendue minimale- Définit le plus petit écart admis entre la valeur haute et la valeur basse d'échelle."
    "|de|Minimale Meßspanne- Legt den kleinsten zulässigen Abstand zwischen Meßende und Meßanfang fest."
    "|kt|saisyou supann- .b.URV.e. to .b.LRV.e. no sa no saisyou ti.";

// States seconds in every section, so the damping variable does not follow the measurement's units
// variable, although both belong to the same collection. If the variable were ever given another
// unit, all four sections would be wrong together.
inline constexpr std::string_view kDampingValueHelp =
    "Damping Value- Damping time constant applied to both the Digital Value representation and Analog Value of "
    "the respective Analog Output. The units of this variable are always in seconds."
    "|fr|Amortissement- Constante de temps d'amortissement appliquée à la valeur numérique et à la valeur "
    "analogique de la sortie analogique correspondante. Cette variable est toujours exprimée en secondes."
    "|de|Dämpfung- Zeitkonstante der Dämpfung, die auf den Digitalwert und auf den Analogwert des zugehörigen "
    "Analogausgangs wirkt. Diese Variable wird immer in Sekunden angegeben."
    "|kt|dannpinngu- dezitaru ti to anarogu syuturyoku no ryouhou ni kakaru dannpinngu no zikann teisuu. tanni wa "
    "tuneni byou.";

// French and German sections only.
inline constexpr std::string_view kSensorSerialNumberHelp =
    "Sensor Serial Number- Uniquely identifies the sensor from which the Digital Value representation or Field "
    "Device variable is primarily derived."
    "|fr|Numéro de série du capteur- Identifie de façon unique le capteur dont est principalement tirée la valeur "
    "numérique ou la variable de l'instrument."
    "|de|Sensor-Seriennummer- Kennzeichnet eindeutig den Sensor, aus dem der Digitalwert oder die "
    "Feldgerätevariable in erster Linie abgeleitet wird.";

// Defines the percentage by the lower and upper range values: a reading at the lower one is 0%, at
// the upper one 100%. The unit is fixed to percent in the text, so a change of the measurement's
// units leaves it valid. The kt section names both range values by their bracketed abbreviations.
inline constexpr std::string_view kPercentRangeHelp =
    "Percent of Range- Variable that tracks the Digital Value representation with respect to the range defined by "
    "the Lower Range Value and Upper Range Value, for normal operating modes. The units of this variable are always "
    "in percent."
    "|fr|Pourcentage d'échelle- Variable qui suit, en fonctionnement normal, la valeur numérique rapportée à "
    "l'échelle définie par la valeur basse et la valeur haute d'échelle. Cette variable est toujours exprimée en "
    "pourcent."
    "|de|Prozent der Meßspanne- Variable, die im Normalbetrieb den Digitalwert bezogen auf die durch Meßanfang und "
    "Meßende festgelegte Meßspanne wiedergibt. Diese Variable wird immer in Prozent angegeben."
    "|kt|pa-sennto rennzi- tuuzyou unntenn de .b.LRV.e. to .b.URV.e. no rennzi ni taisuru dezitaru ti no wariai. "
    "tanni wa tuneni pa-sennto.";

// Help of the ALARM_CODE member, which refers to ma_analog_output_1_alarm_select in both full
// measurements. The same variable is index 14 of loop_warning_variables, but that element carries
// no help, so this text does not appear with it. The note on the digital value is repeated in each
// language and should be kept when a section is reworded.
inline constexpr std::string_view kAlarmSelectHelp =
    "Analog Output Alarm Type- Defines how the Analog Output will respond when the Field Device detects that the "
    "Analog Output may not be tracking the associated Field Device Variable. NOTE- The Digital Value representation "
    "may not be determinate."
    "|fr|Type d'alarme de la sortie analogique- Définit la réaction de la sortie analogique lorsque l'instrument "
    "détecte qu'elle pourrait ne plus suivre la variable associée. NOTE- La valeur numérique peut être "
    "indéterminée."
    "|de|Alarmtyp des Analogausgangs- Legt fest, wie der Analogausgang reagiert, wenn das Feldgerät erkennt, daß "
    "er der zugehörigen Feldgerätevariablen möglicherweise nicht folgt. HINWEIS- Der Digitalwert ist dann "
    "möglicherweise unbestimmt."
    "|kt|.b.AO .e.ara-mu taipu- anarogu syuturyoku ga fwi-rudo debaisu bariaburu ni tuizyuu site inai kanousei o "
    "kennsyutu sita toki no anarogu syuturyoku no dousa. tyuui- dezitaru ti wa futei no baai ga aru.";

}  // namespace m4q::device
