// ddhost's command line: one table of its commands and one of its options
// drive the parsing, the usage text and the dispatch.
#pragma once

#include <string>
#include <string_view>

#include "tools/cli/options.h"

namespace ddhost {

class Session;
struct Result;

// The item names or the method name that follow a command.
enum class Arity { kNone, kOne, kOneOrMore };

struct Command {
  std::string_view name;
  Arity arity;
  std::string_view argument;  // as the usage names it
  std::string_view what;      // what the argument is, as the errors name it
  unsigned options;           // the options it accepts (Bit)
  // Works on the prepared host. One that does not has the host prepared all
  // the same when --set is given: every command checks --set alike.
  bool uses_host;
  Result (*handler)(Session&);
  std::string_view help;
};

// The usage, made from the tables.
std::string Usage();

// Reads the command line; a UsageError tells what is wrong with it. Before
// "--", a word that begins with '-' is an option, and an option given goes
// only with a command that accepts it, whatever its value. --help or -h
// stands alone: given alone it sets `help`; given with any other word before
// "--", the options are checked first, then the line is refused.
Options ParseOptions(int argc, char** argv);

}  // namespace ddhost
