// The 26 response-code texts as the device's documentation quotes them,
// each whole, in its order, with its length in characters. A description
// that the host receives must be one of these, character for character.
#pragma once

#include <cstddef>
#include <string_view>

namespace m4q::testing {

// A constant table pairs each expected text with its length, and the test of the shared response
// texts walks it by index beside the program's own table. A text is one string: the English
// wording, then, in all but five entries, French, German and Japanese sections opened by |fr|,
// |de| and |kt|. Adjacent literals are joined into one, so the line breaks between them add
// nothing to the text.
struct QuotedResponseText {
  // Refers to a string literal, which lasts as long as the program, so nothing has to own it. Its
  // size() counts UTF-8 bytes, and letters such as é or ß take two.
  std::string_view text;
  // Counts code points, markers and spaces included. For "Invalid unit" the four parts have 12,
  // 18, 20 and 21, which makes 71, while the same text takes 73 bytes because of é and ü.
  std::size_t characters;
};

// The order matters: entry i is compared with entry i of the program's table, so an entry added or
// moved here must be added or moved there as well. The marks .b. and .e. around "Lower" and
// "Upper" in the Japanese sections belong to the text and count towards its length.
inline constexpr QuotedResponseText kQuotedResponseTexts[] = {
    {"No specific error"
     "|fr|Pas d'erreur spécifique"
     "|de|Kein spez.Fehler"
     "|kt|tokuteino era-ha arimasenn",
     94},
    {"Invalid selection"
     "|fr|Mauvaise sélection"
     "|de|Ungültige Wahl"
     "|kt|mukouna senntakudesu",
     81},
    {"Value was too high"
     "|fr|Val trop haute"
     "|de|Wert war zu hoch"
     "|kt|suutiga takasugimasu",
     80},
    {"Value was too low"
     "|fr|Val trop basse"
     "|de|Wert w.z.niedrig"
     "|kt|suutiga hikusugimasu",
     79},
    {"Too few data bytes received"
     "|fr|Trop peu d'octets reçus"
     "|de|Zu wenig Datenbytes empfang"
     "|kt|tadasiku tuusinnsaremasenndesita",
     121},
    {"Field device specific error"
     "|fr|Erreur spécifique instrument"
     "|de|Feldgeräte-spez.Fehler"
     "|kt|fwi-rudodebaisu era-",
     109},
    {"In write protect mode"
     "|fr|En mode protection d'écriture"
     "|de|Schreibschutz aktiv"
     "|kt|kakikomikinnsi mo-do",
     101},
    {"Set to nearest possible value"
     "|fr|Prend la plus proche val possible"
     "|de|Auf nächstmögl.Wert gesetzt"
     "|kt|tikai ataini seltutosimasu",
     127},
    {"Update In progress"
     "|fr|Mise à jour en cours"
     "|de|Aktualis.in Arbeit"
     "|kt|altupude-to ziltukoutyuudesu",
     96},
    {"Update fail"
     "|fr|La mise à jour a échoué"
     "|de|Fehlerbehebung"
     "|kt|altupude-toni siltupaisimasita",
     90},
    {"Invalid Sensor Number", 21},
    {"Lower range value too high"
     "|fr|Val basse éch trop haute"
     "|de|Meßanfang zu hoch"
     "|kt|.b.Lower .e.rennzino ataiga takasugimasu",
     119},
    {"Not in fixed current mode"
     "|fr|Pas en mode courant constant"
     "|de|Stromausg.ni.auf Festwert"
     "|kt|kotei dennryuumo-doni naltuteimasenn",
     126},
    {"Invalid High Alarm Value", 24},
    {"Lower range value too low"
     "|fr|Val basse éch trop basse"
     "|de|Meßanfang zu niedrig"
     "|kt|.b.Lower .e.rennzino ataiga hikusugimasu",
     121},
    {"In multidrop mode"
     "|fr|En mode multipoint"
     "|de|Multikommunikat."
     "|kt|marutidoroltupu mo-doni naltuteimasu",
     99},
    {"Invalid High Saturation Value", 29},
    {"Invalid field device variable code"
     "|fr|Mauvais code variable d'instrument"
     "|de|Ungült.Code:Feldgeräte Variable"
     "|kt|mukouna fwi-rudodebaisuno koumokuko-dodesu",
     153},
    {"Upper range value too high"
     "|fr|Valeur haute éch trop haute"
     "|de|Meßende zu hoch"
     "|kt|.b.Upper .e.rennzino ataiga takasugimasu",
     120},
    {"Invalid Low Alarm Value", 23},
    {"Invalid unit"
     "|fr|Mauvaise unité"
     "|de|Ungült.phys.Einh"
     "|kt|mukouna tannidesu",
     71},
    {"Upper range value too low"
     "|fr|Valeur haute éch trop basse"
     "|de|Meßende zu niedrig"
     "|kt|.b.Upper .e.rennzino ataiga hikusugimasu",
     122},
    {"Invalid Low Saturation Value", 28},
    {"Lower range value and upper range value out of limits"
     "|fr|Valeurs haute et basse éch hors limites"
     "|de|Meßanfang und -ende außerhalb Meßgrenzen"
     "|kt|.b.Lower .e.rennzino ataito .b.Upper .e.rennzino ataiga rimiltutowo koeteimasu",
     222},
    {"Span too small"
     "|fr|Etendue de mesure réglée trop petite"
     "|de|Meßsp.zu klein"
     "|kt|supannwo hirogetekudasai",
     100},
    {"Access restricted"
     "|fr|Accès limité"
     "|de|Zugriff eingeschr"
     "|kt|siyouseigennsareteimasu",
     81},
};

}  // namespace m4q::testing
