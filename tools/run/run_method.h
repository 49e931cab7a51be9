// ddhost run: one method run on the in-memory host with a scripted method
// context, told as JSON. The script is read by tools/run/script.h, prompts at a
// terminal are asked by tools/run/terminal_prompts.h, the JSON is written by
// tools/run/run_document.h, and what the host does after a failed body is
// tools/run/host_abort.h.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/dd_data_model_interface.h"
#include "host/memory/scripted_context.h"
#include "tools/io/writer.h"
#include "tools/json/describe.h"
#include "tools/run/run_document.h"
#include "tools/run/script.h"

namespace ddhost {

struct MethodRun {
  bool returned = false;  // the body returned, rather than ending with an error
  // The device's output as the run left it: possibly fixed
  // (OutputMayBeFixed), and why. Told last, in a line of its own
  // (TellOutputMayBeFixed), taking no memory.
  hart::OutputFix output_fix;
  // How the run ended where it failed, and what the host did on its own,
  // each told in one line on standard error, before the output's line.
  std::vector<std::string> notices;
  // Why the written JSON is cut short, where it is: the temporary file of
  // its messages failed (RunDocumentWriter), or memory ran out in the host's
  // own part of the run, after the body (kOutOfMemory: notices may be
  // missing too).
  std::optional<WriteFailure> unwritten;
  // An answer of the script did not fit its prompt (the outcome's
  // UnfitAnswer, and a notice): the script is bad input, exit code 2 where
  // the run is ok().
  bool unfit_answer = false;

  // The body returned and left the output free, and all was written: exit
  // code 0 (2 with an unfit answer), else 1.
  bool ok() const { return returned && !output_fix.may_be_fixed() && !unwritten; }
};

// Runs the method through ExecuteMethodBody with the script, on a host that
// has the description registered and its values set. An InputError when
// the method is not registered, a RunRefused when the script names a
// variable that is not.
// With an asker, prompts are answered by it instead of the script's answers;
// with a display, the texts that wait for no answer are shown there too;
// with an abort request, the run is aborted from outside (a signal) at the
// first prompt or abort check after the request says so.
// A body that ends with an error while abort methods are pending is treated
// as the host treats a user's Abort: the run is aborted and the pending
// abort methods run, in order, with InAbort set; the outcome names those
// that ran (AbortMethodsRunByHost) and the one that could not
// (AbortMethodNotRun), and a notice says so. A body that ends with an error
// with none pending has a notice too, and so has an answer of the script
// that did not fit its prompt, told first.
//
// A run that ends with the device's output possibly fixed, as the host
// knows it (host/memory/fixed_current.h), has "OutputMayBeFixed": true in its
// outcome (the key is left out otherwise), and output_fix says why.
//
// The JSON is written to the writer while the run goes on, each step as it
// is made and none kept, and the messages that the run sends to the
// component model's sink are handed on as they come (RunDocumentWriter): a
// run holds only the step being made, however long it is, and the host's
// sink keeps none of them. Nothing is written when the method or script is
// refused.
//
// Memory that runs out is a failure like any other: in the body or an
// abort method it ends that method with E_OUTOFMEMORY (the pending abort
// methods then run, as after any error of the body); in the host's part
// after the body, the JSON is cut short there (unwritten); before the
// body runs, it is a std::bad_alloc, and nothing has run.
MethodRun RunMethod(hart::MemoryHost& host, hart::IDDDataModel& description, const std::string& method,
                    hart::Script script, const TextSink& writer, const hart::ScriptedRun::Asker& asker = {},
                    const hart::ScriptedRun::Display& display = {},
                    const hart::ScriptedRun::AbortRequest& abort_request = {});

}  // namespace ddhost
