// The texts that a scripted run shows the user: a prompt in the run's
// language with its placeholders filled in, the options of a selection, the
// text of a response code or a status bit, and values and numbers as the
// user sees them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/hart_objects.h"
#include "host/variant.h"

namespace hart {

class CommandLookup;
class MemoryHost;

// The languages of the description's texts, English (the default) first:
// the one list, which ddhost's --language offers.
inline constexpr std::string_view kLanguages[] = {"en", "fr", "de", "kt"};

// The one rule of which section of a text is shown: a multilingual text
// ("English|fr|...|de|...|kt|...", or one section after a leading tag such
// as "|en|") has sections for the kLanguages; this gives the section of the
// language, the English one where the text has none of that language.
std::string SelectLanguage(std::string_view text, std::string_view language);

// A prompt as shown: its section in the language, where "%0" and "%{0}"
// show the value of the variable whose id (VariableId) is in that element
// of `ids` (an enumerated value as its text in the language), "%{name}" the
// value of the registered local of that name (`locals`, or none). A
// placeholder that names nothing is shown as it stands.
std::string PromptText(MemoryHost& host, std::string_view prompt, const Variant& ids, const MethodLocals* locals,
                       std::string_view language);

// A selection's options: the shown text split on ";".
std::vector<std::string> SplitOptions(std::string_view text);

// What DisplayResponseStatus shows for the code of that command: a code
// with bit 7 set as a communication error, any other with the text that
// the command's response codes give it (the command found by its number
// and made as the description makes it now, one that cannot be made read
// as it stands), else the code itself.
std::string ResponseStatusText(MemoryHost& host, CommandLookup& commands, std::int32_t command, std::int16_t code,
                               std::string_view language);

// What DisplayTransmitterStatus shows for the bit `mask` of the variable:
// the text that its type gives the bit, else the variable's name and bit.
std::string TransmitterStatusText(MemoryHost& host, std::string_view variable, std::int32_t mask,
                                  std::string_view language);

// A variable's id, as "%0" and GetVariableId count it: its position among
// the host's variables in the order registered, from 1; 0 for a name that
// no variable has (the last of that name where there are more).
std::int32_t VariableId(const MemoryHost& host, std::string_view name);

// The name of the variable of that id; nothing where no variable has it.
std::optional<std::string_view> VariableNamed(const MemoryHost& host, std::int32_t id);

// Numbers as the user sees them: the shortest text that reads back as the
// same number, a single as a single ("4.31", "4.0000001"); the number that
// `value` holds as its kind holds it.
std::string NumberText(double value);
std::string NumberText(float value);
std::string NumberText(const Variant& value, double number);

// A value as the user sees it: numbers in decimal, texts as they are, a
// character array up to its first NUL.
std::string ValueText(const Variant& value);

}  // namespace hart
