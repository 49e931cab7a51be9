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
//
// The script is a regular file of at most 1 MiB (kMaxScriptSize), its lists
// and objects nested at most 16 deep; a key given twice, at any level, is
// refused with the key and its place ("replies.40"). A value keeps its JSON
// kind ("123" is a text, 123 a number; what a number is: the number syntax,
// tools/json/decimal.h): an integer within 32 bits is a
// 32-bit integer, any other number (1.0, 1e1) a double; an answer, of any
// kind of number, is a double. A number that a double does not hold (1e400,
// and 1e-400, which a double holds only as 0) is refused, as is a value that
// its variable does not hold (host/memory/value_fit.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/memory/scripted_context.h"
#include "tools/io/failure.h"

namespace ddhost {

// A run refused before it starts: its script cannot be used, or its method
// is not there. Told in one line, exit code 2; nothing runs.
class RunRefused : public InputError {
 public:
  using InputError::InputError;
};

// Reads a script; raises RunRefused for text that is no JSON or a JSON of
// the wrong shape.
hart::Script ParseScript(std::string_view text);

// The script in the file, a regular file within the limit above; RunRefused
// when it cannot be read or used.
hart::Script ReadScript(const std::string& path);

}  // namespace ddhost
