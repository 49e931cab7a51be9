// How ddhost fails: the kinds of failure and the one line that tells each.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "host/com.h"
#include "tools/writer.h"

namespace ddhost {

// Bad command-line input: told with the usage, exit code 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Fails with the text as a HostError (E_FAIL).
[[noreturn]] void Fail(const std::string& text);

// Fails with a HostError that names what failed, the status's text and its
// code.
void Check(const hart::Status& status, const std::string& what);

// Tells a failure on standard error, in one line; where there is no memory
// left to make the line, tells that (TellOutOfMemory).
void Tell(std::string_view text) noexcept;

// Tells on standard error that memory ran out, in one line, "ddhost: out of
// memory" and what it cut short, if anything: without taking memory.
void TellOutOfMemory(std::string_view cut_short = {}) noexcept;

// Tells that an output could not be written, in one line: "ddhost: " and
// WriteFailure::Line, the out-of-memory line for one that memory cut short.
void TellWriteFailure(const WriteFailure& failure) noexcept;

}  // namespace ddhost
