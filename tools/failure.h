// How ddhost fails: the kinds of failure and the one line that tells each.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "host/com.h"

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

// Tells a failure on standard error, in one line.
void Tell(std::string_view text);

}  // namespace ddhost
