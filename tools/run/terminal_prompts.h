// ddhost run at a terminal: the prompts asked on standard error and
// answered on standard input.
#pragma once

#include "host/memory/scripted_context.h"

namespace ddhost {

// Asks each prompt on standard error and reads the answer from standard
// input: an empty line confirms, "abort" aborts, a number by the number
// syntax (DecimalNumber, tools/json/decimal.h) is a number (a selection's index),
// anything else a text. Only
// an ended line is an answer: input that ends, even in the middle of a line,
// aborts. A line with a control character (or a byte that is no UTF-8), or
// an answer that does not fit the prompt, is told, escaped, and the prompt
// is asked again.
hart::ScriptedRun::Asker TerminalAsker();
// Shows each text that waits for no answer on standard error.
hart::ScriptedRun::Display TerminalDisplay();

}  // namespace ddhost
