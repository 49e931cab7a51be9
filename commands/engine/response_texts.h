// The descriptions of the commands' response codes: each whole text once,
// English first, then the French, German and Japanese sections behind their
// markers ("|fr|", "|de|", "|kt|"). A command chooses the text for each of
// its codes: one code carries different texts in different commands (code 8
// has three), and one text may come with different types.
//
// The texts are UTF-8; their lengths count characters (all of them lie in
// the Latin-1 range), not bytes.
#pragma once

#include <array>
#include <string_view>

namespace m4q::commands::texts {

// Supplies the response-code descriptions as compile-time text that a definition row refers to by
// name. Each constant is a view of a string literal, which lives as long as the program, so a
// ResponseCode can hold the view without owning a copy. FillCommand hands the whole text to the
// host's Description with all its language sections; no language is picked here. The array at the
// end gathers the same views, so it has to follow the constants it lists.
inline constexpr std::string_view kNoSpecificError =
    "No specific error"
    "|fr|Pas d'erreur spécifique"
    "|de|Kein spez.Fehler"
    "|kt|tokuteino era-ha arimasenn";
// Adjacent literals are joined with nothing between them, so the marker that opens each literal is
// the only boundary: here the English part ends exactly at "|fr|". Dropping a marker would run two
// languages together.
inline constexpr std::string_view kInvalidSelection =
    "Invalid selection"
    "|fr|Mauvaise sélection"
    "|de|Ungültige Wahl"
    "|kt|mukouna senntakudesu";
inline constexpr std::string_view kValueTooHigh =
    "Value was too high"
    "|fr|Val trop haute"
    "|de|Wert war zu hoch"
    "|kt|suutiga takasugimasu";
inline constexpr std::string_view kValueTooLow =
    "Value was too low"
    "|fr|Val trop basse"
    "|de|Wert w.z.niedrig"
    "|kt|suutiga hikusugimasu";
// The difference between characters and bytes matters here: "Trop peu d'octets reçus" is 23
// characters but 24 bytes, since ç takes two bytes in UTF-8, and size() on the view counts bytes.
inline constexpr std::string_view kTooFewDataBytes =
    "Too few data bytes received"
    "|fr|Trop peu d'octets reçus"
    "|de|Zu wenig Datenbytes empfang"
    "|kt|tadasiku tuusinnsaremasenndesita";
inline constexpr std::string_view kFieldDeviceError =
    "Field device specific error"
    "|fr|Erreur spécifique instrument"
    "|de|Feldgeräte-spez.Fehler"
    "|kt|fwi-rudodebaisu era-";
inline constexpr std::string_view kInWriteProtectMode =
    "In write protect mode"
    "|fr|En mode protection d'écriture"
    "|de|Schreibschutz aktiv"
    "|kt|kakikomikinnsi mo-do";
// The text carries no severity. Whether it counts as a warning or an error is set by the type in
// the row that uses it.
inline constexpr std::string_view kSetToNearestValue =
    "Set to nearest possible value"
    "|fr|Prend la plus proche val possible"
    "|de|Auf nächstmögl.Wert gesetzt"
    "|kt|tikai ataini seltutosimasu";
inline constexpr std::string_view kUpdateInProgress =
    "Update In progress"
    "|fr|Mise à jour en cours"
    "|de|Aktualis.in Arbeit"
    "|kt|altupude-to ziltukoutyuudesu";
inline constexpr std::string_view kUpdateFail =
    "Update fail"
    "|fr|La mise à jour a échoué"
    "|de|Fehlerbehebung"
    "|kt|altupude-toni siltupaisimasita";
// English only, like the four alarm and saturation texts below. Code that splits a text at the
// markers has to accept one without any, where the whole string is the English part.
inline constexpr std::string_view kInvalidSensorNumber = "Invalid Sensor Number";
// The ".b." and ".e." around the English word in the last section are part of the text and are
// handed on unchanged, as in the other range texts that have them.
inline constexpr std::string_view kLowerRangeTooHigh =
    "Lower range value too high"
    "|fr|Val basse éch trop haute"
    "|de|Meßanfang zu hoch"
    "|kt|.b.Lower .e.rennzino ataiga takasugimasu";
inline constexpr std::string_view kNotInFixedCurrentMode =
    "Not in fixed current mode"
    "|fr|Pas en mode courant constant"
    "|de|Stromausg.ni.auf Festwert"
    "|kt|kotei dennryuumo-doni naltuteimasenn";
inline constexpr std::string_view kInvalidHighAlarm = "Invalid High Alarm Value";
inline constexpr std::string_view kLowerRangeTooLow =
    "Lower range value too low"
    "|fr|Val basse éch trop basse"
    "|de|Meßanfang zu niedrig"
    "|kt|.b.Lower .e.rennzino ataiga hikusugimasu";
inline constexpr std::string_view kInMultidropMode =
    "In multidrop mode"
    "|fr|En mode multipoint"
    "|de|Multikommunikat."
    "|kt|marutidoroltupu mo-doni naltuteimasu";
inline constexpr std::string_view kInvalidHighSaturation = "Invalid High Saturation Value";
inline constexpr std::string_view kInvalidVariableCode =
    "Invalid field device variable code"
    "|fr|Mauvais code variable d'instrument"
    "|de|Ungült.Code:Feldgeräte Variable"
    "|kt|mukouna fwi-rudodebaisuno koumokuko-dodesu";
inline constexpr std::string_view kUpperRangeTooHigh =
    "Upper range value too high"
    "|fr|Valeur haute éch trop haute"
    "|de|Meßende zu hoch"
    "|kt|.b.Upper .e.rennzino ataiga takasugimasu";
inline constexpr std::string_view kInvalidLowAlarm = "Invalid Low Alarm Value";
inline constexpr std::string_view kInvalidUnit =
    "Invalid unit"
    "|fr|Mauvaise unité"
    "|de|Ungült.phys.Einh"
    "|kt|mukouna tannidesu";
inline constexpr std::string_view kUpperRangeTooLow =
    "Upper range value too low"
    "|fr|Valeur haute éch trop basse"
    "|de|Meßende zu niedrig"
    "|kt|.b.Upper .e.rennzino ataiga hikusugimasu";
inline constexpr std::string_view kInvalidLowSaturation = "Invalid Low Saturation Value";
// One text for both ends of the range, for a row whose code does not tell them apart; the four
// texts above each blame a single end in a single direction.
inline constexpr std::string_view kRangeOutOfLimits =
    "Lower range value and upper range value out of limits"
    "|fr|Valeurs haute et basse éch hors limites"
    "|de|Meßanfang und -ende außerhalb Meßgrenzen"
    "|kt|.b.Lower .e.rennzino ataito .b.Upper .e.rennzino ataiga rimiltutowo koeteimasu";
// Concerns the distance between the two range values, not either value alone: 100 and 101 may both
// lie within the limits, yet their span of 1 can still be too small.
inline constexpr std::string_view kSpanTooSmall =
    "Span too small"
    "|fr|Etendue de mesure réglée trop petite"
    "|de|Meßsp.zu klein"
    "|kt|supannwo hirogetekudasai";
// A text added to this header has to be entered in kAll by hand, as nothing ties the two together.
// The size of the array follows from its entries.
inline constexpr std::string_view kAccessRestricted =
    "Access restricted"
    "|fr|Accès limité"
    "|de|Zugriff eingeschr"
    "|kt|siyouseigennsareteimasu";

// Every text above, once.
inline constexpr auto kAll = std::to_array<std::string_view>({
    kNoSpecificError,     kInvalidSelection,      kValueTooHigh,          kValueTooLow,       kTooFewDataBytes,
    kFieldDeviceError,    kInWriteProtectMode,    kSetToNearestValue,     kUpdateInProgress,  kUpdateFail,
    kInvalidSensorNumber, kLowerRangeTooHigh,     kNotInFixedCurrentMode, kInvalidHighAlarm,  kLowerRangeTooLow,
    kInMultidropMode,     kInvalidHighSaturation, kInvalidVariableCode,   kUpperRangeTooHigh, kInvalidLowAlarm,
    kInvalidUnit,         kUpperRangeTooLow,      kInvalidLowSaturation,  kRangeOutOfLimits,  kSpanTooSmall,
    kAccessRestricted,
});

}  // namespace m4q::commands::texts
