// ddhost run: one method run on the in-memory host with a scripted method
// context, told as JSON.
//
// A script is a JSON object with any of:
//   "answers": one per prompt that waits for the user, in order: null to
//              confirm, a 0-based index for a selection, a number or a text
//              for an edit, "abort" to abort there;
//   "replies": per command number ("48"), a list of replies taken in turn,
//              the last one repeating; each with any of "ResponseCode",
//              "DeviceStatus", "CommStatus" (bytes), "NoDevice" (true when the
//              device does not answer), "MoreStatus" (a list of bytes) and
//              "Values" (variable: value, the variables the reply sets);
//   "values":  variable: value, the current values before the run.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/dd_data_model_interface.h"
#include "host/memory/scripted_context.h"
#include "tools/describe.h"

namespace ddhost {

// A script that cannot be used, or a method that is not there: told in one
// line, nothing runs.
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a script; raises ScriptError for text that is no JSON or a JSON of
// the wrong shape.
hart::Script ParseScript(std::string_view text);

// The script in the file, a regular file of at most 1 MiB; ScriptError when
// it cannot be read or used.
hart::Script ReadScript(const std::string& path);

// Asks each prompt on standard error and reads the answer from standard
// input: an empty line confirms, "abort" aborts, a number is a number (a
// selection's index), anything else a text. Only an ended line is an
// answer: input that ends, even in the middle of a line, aborts. A line
// with a control character (or a byte that is no UTF-8), or an answer that
// does not fit the prompt, is told, escaped, and the prompt is asked again.
hart::ScriptedRun::Asker TerminalAsker();
// Shows each text that waits for no answer on standard error.
hart::ScriptedRun::Display TerminalDisplay();

struct MethodRun {
  Json out;               // null where the run was written as it was made
  bool returned = false;  // the body returned, rather than ending with an error
  // What the host did on its own, each told in one line on standard error.
  std::vector<std::string> notices;
};

// Takes the text of a run's JSON, piece by piece, in order.
using RunWriter = std::function<void(std::string_view)>;

// Runs the method through ExecuteMethodBody with the script, on a host that
// has the description registered and its values set. ScriptError when the
// method is not registered or the script names a variable that is not.
// With an asker, prompts are answered by it instead of the script's answers;
// with a display, the texts that wait for no answer are shown there too.
// A body that ends with an error while abort methods are pending is treated
// as the host treats a user's Abort: the run is aborted and the pending
// abort methods run, in order, with InAbort set; the outcome names those
// that ran (AbortMethodsRunByHost) and the one that could not
// (AbortMethodNotRun), and a notice says so, and where one could not run,
// that the output may still be fixed.
//
// With a writer, the JSON is written to it while the run goes on, each step
// as it is made and none kept, the same text that out.dump(2) would give:
// a run then holds only the step being made, however long it is. Nothing
// is written when the method or script is refused.
MethodRun RunMethod(hart::MemoryHost& host, hart::IDDDataModel& description, const std::string& method,
                    hart::Script script, const hart::ScriptedRun::Asker& asker = {},
                    const hart::ScriptedRun::Display& display = {}, const RunWriter& writer = {});

// The transcript of a run: each builtin call in order.
Json DescribeTranscript(const std::vector<hart::TranscriptStep>& steps);

}  // namespace ddhost
