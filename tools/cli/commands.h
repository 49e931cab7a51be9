// The bodies of ddhost's commands, each on the session that the command line
// gave (tools/cli/command_line.h holds the table that names them).
#pragma once

#include "tools/json/describe.h"

namespace ddhost {

class Session;

// What a command prints; not ok makes the exit code 1, else bad input 2.
struct Result {
  Json out;
  bool ok = true;
  bool written = false;    // the command wrote its output as it went
  bool bad_input = false;  // the input could not be used whole, told (a script's answer that did not fit)
};

Result InfoCommand(Session& s);
Result ItemsCommand(Session& s);
Result ShowCommand(Session& s);
Result DumpCommand(Session& s);
Result RegisterCommand(Session& s);
Result UnregisterCommand(Session& s);
Result RunCommand(Session& s);

}  // namespace ddhost
