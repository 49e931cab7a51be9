// The texts of the output trim and loop methods. A text that several methods
// show is one constant here.
#pragma once

#include <string_view>

namespace m4q::output_trim {

// Labels and help texts.
inline constexpr std::string_view kDacTrimLabel = "D/A trim|fr|Ajustage CNA|de|D/A Abgleich|kt|.b.D/A .e.torimu";
// The English section comes first without a tag; |fr|, |de| and |kt| open the others. In the kt
// sections Latin text stands between .b. and .e., so a changed translation has to keep both marks.
inline constexpr std::string_view kDacTrimHelp =
    "Digital to Analog Trim- Allows the calibration of a selected Analog Output with an external reference at the "
    "operating endpoints of the Analog Output."
    "|fr|Ajustage de sortie analogique- Permet l'étalonnage d'une sortie analogique sélectionnée par rapport à une "
    "référence externe aux limites de la plage de fonctionnement de la sortie analogique."
    "|de|Digital zu Analog Abgleich- ermöglicht die Einstellung eines gewählten Analogausgangs mit einem "
    "Referenznormal an den Endpunkten des analogen Ausgangs."
    "|kt|.b.D/A .e.torimu (dezitaru/anarogu torimu) - opere-thinngu enndopoinntonitaisuru anarogusyuturyokuto "
    "gaibusizikeitono kyaribure-syonnwo okonaimasu.";
inline constexpr std::string_view kLoopTestLabel = "Loop test|fr|Test boucle|de|Meßkreistest|kt|ru-putesuto";
inline constexpr std::string_view kLoopTestHelp =
    "Loop test- Allows the User to manually manipulate the Analog Output to a selected constant output value."
    "|fr|Test de boucle- Permet à l'utilisateur de donner manuellement à la sortie analogique une valeur constante."
    "|de|Meßkreistest- ermöglicht es, den Analogausgang auf einen gewünschten festen Wert einzustellen."
    "|kt|ru-putesuto - anarogusyuturyokuwo yu-za-gasenntakusita ataide koteisyuturyokusimasu";
// Labels the method that the trims and the loop test register as their abort method once a command
// 40 has been answered with 0.
inline constexpr std::string_view kLeaveFixedCurrentModeLabel =
    "Leaving fixed crnt mode|fr|Stie mde courant cst|de|Ende Fest-Stromausgang|kt|kotei dennryuumo-dowo owarimasu";
inline constexpr std::string_view kLeaveFixedCurrentModeHelp =
    "Leaving Fixed Current Mode- Takes the Analog Output out of a mode where the output was a constant value, and "
    "returns the output to a mode where the output the tracks the input."
    "|fr|Sortie du mode courant constant- Fait sortir la sortie analogique sélectionnée du mode courant constant "
    "pour la ramener dans un mode où elle suit les variations du signal d'entrée."
    "|de|Fest-Stromausgang beenden- Der analoge Ausgang war auf einen bestimmten Ausgangswert fest eingestellt. Es "
    "erfolgt die Rückkehr zu der Betriebsart, bei der der Ausgang wieder dem Eingangswert folgt.";
inline constexpr std::string_view kScaledDacTrimLabel =
    "Scaled D/A trim|fr|Ajustage CNA|de|Skal.D/A Abgleich|kt|suke-rinngu .b.D/A .e.torimu";
inline constexpr std::string_view kScaledDacTrimHelp =
    "Digital to Analog Scaled Trim- Allows the calibration of the Analog Output with an external reference at the "
    "operating endpoints of the Analog Output."
    "|fr|Ajustage d'échelle analogique- Permet l'étalonnage de la sortie analogique sélectionnée par rapport à une "
    "référence externe aux limites de la plage de fonctionnement de la sortie analogique."
    "|de|Skalierter Digital zu Analog Abgleich- ermöglichgt die Einstellung des Analogausgangs mit einem "
    "Referenznormal an den Endpunkten des analogen Ausgangs."
    "|kt|suke-rinngu .b.D/A .e.torimu - opere-thinngu enndopoinntonitaisuru senntakusita anarogusyuturyokuto "
    "gaibusizikeitono kyaribure-syonnwo okonaimasu.";
// This label has no help text beside it: LabelThenHelp gets its empty default and leaves Help
// unset, as it does for kWarningMessageLabel.
inline constexpr std::string_view kReturnToNormalLabel =
    "Aborting return to normal|fr|Abandon retour norm|de|Abbruch Rückk. zu normal|kt|no-marumo-doni modosimasu";
inline constexpr std::string_view kWarningMessageLabel =
    "Set loop to manual|fr|Mettre bcle en man|de|Kreis a.Hand nehm.|kt|ru-puwo manyuarunisimasu";

// Dictionary texts shared by several methods.
inline constexpr std::string_view kAutomaticControlWarning =
    "WARN-Loop should be removed from automatic control|fr|ATTENTION- Sortir la boucle du mode automatique"
    "|de|WARNUNG-Automat. Steuerg. sollte abgeschaltet werd|kt|.b.WARN .e.ru-puno o-tokonntoro-ruwo kaizyositekudasai";
// Comes after the write-protection check and before the first command 40. In the scaled trim it
// also waits until the user has accepted the scale.
inline constexpr std::string_view kConnectReferenceMeter =
    "Connect reference meter|fr|Relier indicateur de réf|de|Referenzanzeige anschl"
    "|kt|kizyunnno sokuteikini setuzokusimasu";
// FixOutput has the user acknowledge this before it assigns the value and sends command 40, so the
// output does not move unannounced. The 4 is plain text: the current itself comes from the 4.0f in
// kDacTrimHalves and kScaledTrimPoints, and the two have to agree.
inline constexpr std::string_view kSetting4mA =
    "Setting fld dev output to 4mA|fr|Réglage de la sortie de l'instrument à 4mA|de|Setzen Ausg.Feldgerät auf 4mA"
    "|kt|fwi-rudodebaisuno syuturyokuwo 4.b.mA.e.nisimasu";
// By the time this is shown the output is already fixed at 4 mA and leave_fixed_current_mode is
// the pending abort method, so a run that ends here still has its clean-up.
inline constexpr std::string_view kSetting20mA =
    "Setting fld dev output to 20mA|fr|Réglage de la sortie de l'instrument à 20 mA"
    "|de|Setzen Ausg.Feldgerät auf 20mA|kt|fwi-rudodebaisuno syuturyokuwo 20.b.mA.e.nisimasu";
// Shown for two seconds by a delay, without an acknowledgement, just before the run aborts itself.
// The cause has to be displayed first, as this text does not name it.
inline constexpr std::string_view kAbortingDueToLastError =
    "Aborting method due to last error|fr|Abandon dû à la dernière erreur|de|Abbruch Vorgang wg. letzt. Fehler"
    "|kt|era-niyori tyuusisimasita";
// Shown anew on each retry. In the D/A trim the entry goes straight into the analog output
// variable in mA; in the scaled trim it goes into a local on the user's scale and is converted
// before it is sent.
inline constexpr std::string_view kEnterMeterValue =
    "Enter meter value|fr|Saisir la valeur de l'indicateur|de|Wert Anzeige eing"
    "|kt|me-ta-no suutiwo nyuuryokusitekudasai";
// The order carries the meaning: the chosen index becomes retry, so Yes (0) ends the trim loop and
// No (1) repeats it, the same 1 that JudgeTrim sets for a value too high or too low. Every
// language has to keep the affirmative answer first.
inline constexpr std::string_view kYesNo = "Yes;No|fr|Oui;Non|de|Ja;Nein|kt|.b.Yes;No.e.";
// return_to_normal shows this without sending anything, as no current has been fixed by then.
// leave_fixed_current_mode shows it only after command 40 was answered with 0; otherwise the user
// gets kOutputMayStillBeFixed.
inline constexpr std::string_view kLoopMayBeReturned =
    "NOTE-Loop may be returned to automatic control|fr|NOTA- La boucle peut être remise en mode automatique"
    "|de|HINWEIS- Autom. Steuerg ev. wieder einschalten|kt|.b.NOTE - .e.ru-puwo o-tokonntoro-runi modositekudasai";
// Shown for three seconds before each pass of command 40. A device that refuses all 10 passes
// therefore keeps it up for 30 seconds in total, besides the time of the commands.
inline constexpr std::string_view kReturningToOriginalOutput =
    "Returning fld dev to original output|fr|Rétablissement signal de sortie originel"
    "|de|Feldgerät zurück zu Original Ausgang|kt|fwi-rudodebaisuwo motono syuturyokuni modosimasu";

// D/A trim.
inline constexpr std::string_view kDacTrimWriteProtected =
    " >>> ABORTING <<<\r\nWrite Protection is enabled, it must be disabled to do a DAC trim.";
// %0 stands for the variable whose id is in var_ids[0], the analog output. The body puts the end
// value back before it asks: after an entry of 4.02 the variable holds 4.0 again, so the question
// compares the meter with the nominal current and not with the user's last entry.
inline constexpr std::string_view kDacTrimMatchQuestion =
    "Fld dev output %0 mA equal to reference meter?|fr|%0 mA instrument égal à référence ?"
    "|de|Ausg.Feldgerät %0 mA gleich m. Ref. Anzeige?"
    "|kt|fwi-rudodebaisuno syuturyoku %0 .b.mA.e.to dennryuukeino hyouziha altuteimasuka?";

// Loop test.
inline constexpr std::string_view kLoopTestWarning = "|en|Warning - Loop should be removed from automatic control.";
// Goes to the acknowledgement directly and not through disp_string1, so the 60-character buffer
// does not limit it. return_to_normal is registered before the check, so its note follows this
// refusal.
inline constexpr std::string_view kLoopTestWriteProtected =
    " >>> ABORTING <<<\r\nWrite Protection is enabled, it must be disabled to do a loop test.";
// Handed to the selection directly, without a dictionary call, and shown again after every pass
// until the run ends.
inline constexpr std::string_view kLoopTestSelection = "|en|Choose Analog Output Level:";
// The entries have to stay in the order of LoopTestChoice, since the switch takes the chosen
// index: 4 mA is 0, Simulate Alarm is 2 and Exit is 4. The loop repeats only while the index is
// below that of Exit, so a new entry needs a new enumerator and a place before Exit.
inline constexpr std::string_view kLoopTestOptions = "|en|4 mA;20 mA;Simulate Alarm;Other;Exit";
// The value entered for Other is written to the analog output variable and sent with command 40.
// If the device answers that it is too high or too low, the menu comes back instead of the run
// aborting.
inline constexpr std::string_view kLoopTestValuePrompt = "Output|fr|Sortie|de|Ausgang|kt|syuturyoku";
// Shown only when command 40 was answered with 0. %0 refers to var_id[0], the id of the analog
// output, so one text serves every level, an alarm level or a typed one included.
inline constexpr std::string_view kLoopTestFixedNotice =
    "Fld dev output is fixed at %0 mA|fr|La sortie de l'instrument est fixée à %0 mA"
    "|de|Ausgang Feldgerät fest auf %0 mA|kt|fwi-rudodebaisuno syuturyokuwo %0 .b.mA.e.ni koteisiteimasu";

// Loop warning. Its French section stops short after "vous".
inline constexpr std::string_view kWarningMessage =
    "WARN-Remove loop from automatic control before sending. You may return loop to automatic control after "
    "sending.|fr|ATTENTION- Sortir la boucle du mode automatique avant de transmettre. vous"
    "|de|WARNUNG-Vor Senden die automatische Steuerung abschalten. Nach Senden autom. Steuerg. ev. wieder "
    "einschalten.|kt|.b.WARN - .e.de-tawo sousinnsurumaeni ru-puno o-tokonntoro-ruwo kaizyositekudasai. "
    "sousinnwo syuuryousitara ru-puwo o-tokonntoro-runi modositekudasai.";

// Scaled D/A trim.
inline constexpr std::string_view kScaledTrimScale =
    "Trim will be scaled from %{low} to %{high}|fr|Mise à l'échelle ajust de %{low} à %{high}"
    "|de|Abgleich skaliert von %{low} bis %{high}|kt|%{.b.low}.e.kara %{.b.high}.e.madeno suke-rude torimusimasu";
// Proceed has to stay first: index 0 leaves the scale loop, while Change (1) opens the two edits
// and then shows the scale again for confirmation.
inline constexpr std::string_view kScaledTrimScaleOptions =
    "Proceed;Change|fr|Exécuter;Modifier|de|Weiter;Aendern|kt|tudukeru;hennkou";
// Edits the local low, which starts at 4.0 and keeps its last value when the user changes the
// scale again. It is the reading that stands for 4 mA.
inline constexpr std::string_view kScaledTrimLow =
    "Set scale- Lo output value|fr|Régl mini d'échelle|de|Skalierung best. unt. Wert"
    "|kt|seltuto suke-ru - .b.Lo .e.syuturyokuti";
// Edits the local high, which starts at 20.0 and stands for 20 mA. With a scale of 0 to 100 a
// reading of 50 becomes 16 / 100 * 50 + 4 = 12 mA. High may lie below low: on 100 to 0 the slope
// is -0.16 and a reading of 0 still gives 20 mA.
inline constexpr std::string_view kScaledTrimHigh =
    "Set scale- Hi output value|fr|Régl maxi d'échelle|de|Skalierung best. ob. Wert"
    "|kt|seltuto suke-ru - .b.Hi .e.syuturyokuti";
// Only equal ends are refused, because the conversion divides by their difference. After this
// notice both ends are asked for again.
inline constexpr std::string_view kScaledTrimInvalidScale =
    "high - low = 0 is invalid|fr|Maxi - mini = 0 ; incorrect|de|Ob. - Unt.Wert = 0 ungült|kt|hai - ro- = 0ha "
    "mukoudesu";
// Asked after a successful zero trim, with %{low} naming the local low. The reading is preset to
// low, which converts to exactly 4 mA; on a scale of 0 to 100 a reading of 1 sends 4.16 mA.
inline constexpr std::string_view kScaledTrimZeroCheck =
    "Scaled output: %{low} equal readout device?|fr|Sortie mise à l'échelle : %{low} égal à indicateur ?"
    "|de|Skalierter Ausg: %{low} gleich Ablesegerät?"
    "|kt|suke-ru syuturyoku: %{.b.low}.e.ha debaisuno yomitorito onazidesuka?";
// The counterpart for the gain trim: the reading is preset to high, and on a scale of 0 to 100 a
// reading of 99 sends 19.84 mA.
inline constexpr std::string_view kScaledTrimGainCheck =
    "Scaled output: %{high} equal readout device?|fr|Sortie mise à l'échelle : %{high} égal à indicateur ?"
    "|de|Skalierter Ausg: %{high} gleich Ablesegerät?"
    "|kt|suke-ru syuturyoku: %{.b.high}.e.ha debaisuno yomitorito onazidesuka?";
// Shown before the user is asked for a scale, so nothing typed is lost when the device turns out
// to be write-protected.
inline constexpr std::string_view kScaledTrimWriteProtected =
    " >>> ABORTING <<<\r\nWrite Protection is enabled, it must be disabled to do a scaled DAC trim.";

// Leaving fixed-current mode, when the device has not accepted it within the
// bound of passes.
inline constexpr std::string_view kOutputMayStillBeFixed =
    "The field device did not leave fixed current mode: the output may still be fixed.\r\n"
    "Check the loop current before returning the loop to automatic control."
    "|fr|L'instrument n'a pas quitté le mode courant constant : la sortie est peut-être encore fixée.\r\n"
    "Vérifier le courant de boucle avant de remettre la boucle en mode automatique."
    "|de|Das Feldgerät hat den Fest-Stromausgang nicht beendet: der Ausgang ist eventuell noch fest eingestellt.\r\n"
    "Vor dem Einschalten der autom. Steuerung den Strom im Meßkreis prüfen."
    "|kt|fwi-rudodebaisuga kotei dennryuumo-dowo owaremasenndesita: syuturyokuha mada koteisareteiru "
    "kanouseigaarimasu.\r\nru-puwo o-tokonntoro-runi modosumaeni ru-puno dennryuuwo kakuninnsitekudasai.";

// An alarm level from the device that no current can be made of: the loop
// test ends through its abort path. Each section fits the 60 bytes of
// disp_string1.
inline constexpr std::string_view kAlarmLevelOutOfRange =
    "Alarm level from device out of range|fr|Niveau d'alarme de l'instrument hors plage"
    "|de|Alarmwert vom Feldgerät außerhalb Bereich"
    "|kt|fwi-rudodebaisuno ara-mureberuga hannigaidesu";

}  // namespace m4q::output_trim
