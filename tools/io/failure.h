// How ddhost fails: input that cannot be used (InputError; UsageError for the
// command line), a failure as a HostError (Fail, Check), and the one line on
// standard error that tells a failure. The failures that a part raises of its
// own are that part's: RunRefused (tools/run/script.h), FileError
// (tools/io/regular_file.h) and WriteFailure (tools/io/writer.h).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "host/com.h"
#include "tools/io/writer.h"

namespace ddhost {

// Input that cannot be used: a script, a value, or a name that the user
// gave and the component does not register (an item to show, a method to
// run, a variable to set, a class to load). Told in one line, exit code 2.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Bad command-line input: told with the usage, exit code 2.
class UsageError : public InputError {
 public:
  using InputError::InputError;
};

// The InputError of a name that the component does not register: "no KIND
// NAME is registered", the name quoted as a refusal quotes it, after
// `told_for` ("--set: ") where that is given.
InputError NotRegistered(std::string_view kind, std::string_view name, std::string_view told_for = {});

// Fails with the text as a HostError (E_FAIL).
[[noreturn]] void Fail(const std::string& text);

// Fails with a HostError that names what failed, the status's text and code.
void Check(const hart::Status& status, const std::string& what);

// Tells a failure on standard error, in one line; where there is no memory
// left to make the line, tells that (TellOutOfMemory).
void Tell(std::string_view text) noexcept;

// Tells on standard error that memory ran out, in one line, "ddhost: out of
// memory" and what it cut short, if anything: without taking memory.
void TellOutOfMemory(std::string_view cut_short = {}) noexcept;

// Tells that an output could not be written, in one line: "ddhost: " and
// WriteFailure::Line.
void TellWriteFailure(const WriteFailure& failure) noexcept;

}  // namespace ddhost
