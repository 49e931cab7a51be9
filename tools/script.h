// The script of ddhost run, read from its JSON text.
//
// A script is a JSON object with any of:
//   "answers": one per prompt that waits for the user, in order: null to
//              confirm, a 0-based index for a selection, a number or a text
//              for an edit, "abort" to abort there;
//   "replies": per command number, in decimal without sign or leading zeros
//              ("48"), a list of replies taken in turn,
//              the last one repeating; each with any of "ResponseCode",
//              "DeviceStatus", "CommStatus" (bytes), "NoDevice" (true when the
//              device does not answer), "MoreStatus" (a list of bytes) and
//              "Values" (variable: value, the variables the reply sets);
//   "values":  variable: value, the current values before the run.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/memory/scripted_context.h"
#include "tools/failure.h"

namespace ddhost {

// A script that cannot be used: told in one line, exit code 2, nothing runs.
class ScriptError : public InputError {
 public:
  using InputError::InputError;
};

// How a text reads where a number is written as a script writes one, the
// JSON way (an optional minus, digits without a leading zero, an optional
// fraction and an optional exponent: no sign +, no space, no hex, no inf or
// nan): a number that a double holds, one written so that a double does not
// hold it (beyond the largest double, or so small that a double holds it
// only as 0), or a text.
struct DecimalReading {
  enum class Kind { kText, kNumber, kBeyondDouble };
  Kind kind = Kind::kText;
  double number = 0;  // of kNumber
};
DecimalReading ReadDecimal(std::string_view text);

// The number that the text writes by ReadDecimal, where a double holds it;
// nothing for any other text.
std::optional<double> DecimalNumber(std::string_view text);

// Reads a script; raises ScriptError for text that is no JSON or a JSON of
// the wrong shape.
hart::Script ParseScript(std::string_view text);

// The script in the file, a regular file of at most 1 MiB; ScriptError when
// it cannot be read or used.
hart::Script ReadScript(const std::string& path);

}  // namespace ddhost
