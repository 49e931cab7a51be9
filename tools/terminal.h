// ddhost run at a terminal: the prompts asked on standard error and
// answered on standard input.
#pragma once

#include "host/memory/scripted_context.h"

namespace ddhost {

// Asks each prompt on standard error and reads the answer from standard
// input: an empty line confirms, "abort" aborts, a number written as a
// script writes one (DecimalNumber: "4.5", "-1", "1e5"; not "0x1", " 1",
// "+1", ".5") is a number (a selection's index), anything else a text. Only
// an ended line is an answer: input that ends, even in the middle of a line,
// aborts. A line with a control character (or a byte that is no UTF-8), or
// an answer that does not fit the prompt, is told, escaped, and the prompt
// is asked again.
hart::ScriptedRun::Asker TerminalAsker();
// Shows each text that waits for no answer on standard error.
hart::ScriptedRun::Display TerminalDisplay();

}  // namespace ddhost
