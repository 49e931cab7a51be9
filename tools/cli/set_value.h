// The values that --set gives: VARIABLE=VALUE. The command line tells no
// number from a text, so VALUE is read by the type of the variable it sets,
// once the host knows that type.
#pragma once

#include <string>
#include <string_view>

#include "host/memory/memory_host.h"
#include "host/variant.h"

namespace ddhost {

struct Setting {
  std::string variable;
  std::string value;  // as written
};

// The setting's VALUE as a number variable reads it: a number by the number
// syntax (ReadDecimal, tools/json/decimal.h), as an integer where it is one
// that fits 32 bits, else as a double; any other text as the text itself,
// which the variable then refuses. What is meant as a number must be one
// that a double holds: a number beyond the range of a double, and infinity
// or NaN in any case and with either sign, are refused, not taken as text.
// A refusal is a UsageError that names the variable and the value.
hart::Variant ParseNumber(const Setting& setting);

// VALUE as the variable of the setting reads it: a number variable
// (hart::HoldsOnlyNumbers) by ParseNumber; any other variable (a text,
// packed-text or date variable, one whose type is not known) takes the text
// as written, and so does a name that no variable has, which the host then
// refuses.
hart::Variant SettingValue(hart::MemoryHost& host, const Setting& setting);

// VARIABLE=VALUE, parted at the first '='; a UsageError without a variable.
Setting ParseSetting(std::string_view text);

}  // namespace ddhost
