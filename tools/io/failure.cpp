/*
 * Turns what went wrong into either an exception for the caller to handle or one line on standard
 * error, where running out of memory while making that line leads to the fixed out-of-memory line
 * instead.
 */
#include "tools/io/failure.h"

#include <unistd.h>

#include <iostream>
#include <new>

#include "host/excerpt.h"
#include "host/printable.h"
#include "tools/io/writer.h"
#include "tools/json/hex_code.h"

namespace ddhost {

// Only builds the error; throwing it is left to the caller.
InputError NotRegistered(std::string_view kind, std::string_view name, std::string_view told_for) {
  return InputError(std::string(told_for) + "no " + std::string(kind) + " " + hart::NameExcerpt(name) +
                    " is registered");
}

void Fail(const std::string& text) { throw hart::HostError(hart::E_FAIL, text); }

void Check(const hart::Status& status, const std::string& what) {
  if (!status.ok())
    throw hart::HostError(status.code, what + " failed: " + status.text + " (" + HexCode(status.code) + ")");
}

void Tell(std::string_view text) noexcept {
  try {
    // Joined before writing, so a failed allocation leaves no half-told line.
    const std::string line = "ddhost: " + hart::Printable(text) + "\n";
    std::cerr << line;
  } catch (const std::bad_alloc&) {
    TellOutOfMemory();
  }
}

void TellOutOfMemory(std::string_view cut_short) noexcept {
  // What the stream still holds must come out before this line.
  std::cerr.flush();
  FixedLine line;
  line << "ddhost: out of memory" << (cut_short.empty() ? "" : ": ") << cut_short;
  line.Write();
}

void TellWriteFailure(const WriteFailure& failure) noexcept {
  try {
    Tell(failure.Line());
  } catch (const std::bad_alloc&) {
    // Only making the failure's line can throw here; Tell handles its own lack of memory.
    TellOutOfMemory("the output cannot be written");
  }
}

}  // namespace ddhost
