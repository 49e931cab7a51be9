// ddhost run: one method run on the in-memory host with a scripted method
// context, told as JSON, and how it ended told on standard error. The script is read by tools/run/script.h, prompts at
// a terminal are asked by tools/run/terminal_prompts.h, the JSON is written by tools/run/run_document.h, and what the
// host does after a failed body is tools/run/host_abort.h.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "host/dd_data_model_interface.h"
#include "host/memory/scripted_context.h"
#include "tools/io/signals.h"
#include "tools/io/writer.h"
#include "tools/json/describe.h"
#include "tools/run/run_document.h"
#include "tools/run/script.h"

namespace ddhost {

// The run's output: the text of its JSON, piece by piece, in order (ddhost's
// standard output, tools/io/output.h), and, once all of it is given,
// `finish`, which writes what is held and gives the first failure to write,
// if any (none where it is left out).
struct RunOutput {
  TextSink text;
  std::function<std::optional<WriteFailure>()> finish;
};

// Memory ran out in the host's own part of the run, after the body: its
// JSON is cut short there, and notices may be missing too.
struct RunOutOfMemory {};

struct MethodRun {
  bool returned = false;  // the body returned, rather than ending with an error
  // The device's output as the run left it: possibly fixed
  // (OutputMayBeFixed), and why.
  hart::OutputFix output_fix;
  // Why the written JSON is cut short, where it is: the output could not
  // be written, the temporary file of its messages could not be read back
  // (RunDocumentWriter), or memory ran out.
  std::optional<std::variant<WriteFailure, ReadBackFailure, RunOutOfMemory>> unwritten;
  // An answer of the script did not fit its prompt (the outcome's
  // UnfitAnswer, and a notice): the script is bad input, exit code 2 where
  // the run is ok().
  bool unfit_answer = false;

  // The body returned and left the output free, and all was written: exit
  // code 0 (2 with an unfit answer), else 1.
  bool ok() const { return returned && !output_fix.may_be_fixed() && !unwritten; }
};

// Runs the method through ExecuteMethodBody with the script, texts shown in
// `language` (hart::SelectLanguage), on a host that has the description
// registered and its values set, and tells how it ended. An InputError when
// the method is not registered, a RunRefused when the script names a
// variable that is not: then nothing has run, and nothing is written.
// With an asker, prompts are answered by it instead of the script's answers;
// with a display, the texts that wait for no answer are shown there too;
// with run signals, the run is aborted from outside (a signal) at the first
// prompt or abort check after one came.
// A body that ends with an error while abort methods are pending is treated
// as the host treats a user's Abort: the run is aborted and the pending
// abort methods run, in order, with InAbort set; the outcome names those
// that ran (AbortMethodsRunByHost) and the one that could not
// (AbortMethodNotRun), and a notice says so. A body that ends with an error
// with none pending has a notice too, and so has an answer of the script
// that did not fit its prompt.
//
// A run that ends with the device's output possibly fixed, as the host
// knows it (host/memory/fixed_current.h), has "OutputMayBeFixed": true in its
// outcome (the key is left out otherwise), and output_fix says why.
//
// The JSON is written to the output while the run goes on, each step as it
// is made and none kept, and the messages that the run sends to the
// component model's sink are handed on as they come (RunDocumentWriter): a
// run holds only the step being made, however long it is, and the host's
// sink keeps none of them. A line break ends it, and the output is finished.
//
// This is the one place that tells how a run ends. Once the output is
// finished, these lines go to standard error, in this order, each where it
// applies: what a signal did to the run (RunSignals::Notice); the answer
// that did not fit; what the host did after a failed body, or the body's
// error (tools/run/run_notices.h); that the output may still be fixed
// (RunInProgress::Tell), which a fault or memory that runs out at the end
// tells in its place while the run is in progress (tools/run/last_resort.h);
// last, why the JSON is cut short (unwritten).
//
// Memory that runs out is a failure like any other: in the body or an
// abort method it ends that method with E_OUTOFMEMORY (the pending abort
// methods then run, as after any error of the body); in the host's part
// after the body, the JSON is cut short there (RunOutOfMemory); before the
// body runs, it is a std::bad_alloc, and nothing has run.
MethodRun RunMethod(hart::MemoryHost& host, hart::IDDDataModel& description, const std::string& method,
                    hart::Script script, std::string_view language, const RunOutput& output,
                    const hart::ScriptedRun::Asker& asker = {}, const hart::ScriptedRun::Display& display = {},
                    RunSignals* signals = nullptr);

}  // namespace ddhost
