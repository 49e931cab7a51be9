/*
 * Turns error texts and failed statuses into HostError exceptions, and writes failure lines to
 * standard error, their text passed through Printable first.
 */
#include "tools/failure.h"

#include <iostream>

#include "tools/loader.h"
#include "tools/printable.h"

namespace ddhost {

void Fail(const std::string& text) { throw hart::HostError(hart::E_FAIL, text); }

void Check(const hart::Status& status, const std::string& what) {
  if (!status.ok()) throw hart::HostError(status.code, what + " failed: " + status.text + " (" + HexCode(status.code) + ")");
}

void Tell(std::string_view text) { std::cerr << "ddhost: " + Printable(text) + "\n"; }

}  // namespace ddhost
