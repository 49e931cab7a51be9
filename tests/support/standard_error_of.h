// What a call writes on standard error, read back from a file that stands
// in for it meanwhile.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/support/redirected.h"

namespace m4q::testing {

// Where the call throws, standard error is put back, and the exception goes
// on.
template <typename Call>
std::string StandardErrorOf(const Call& call) {
  std::FILE* file = std::tmpfile();
  {
    const Redirected to_file(STDERR_FILENO, fileno(file));
    call();
  }
  std::string text;
  std::rewind(file);
  char block[4096];
  for (std::size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;) text.append(block, n);
  std::fclose(file);
  return text;
}

}  // namespace m4q::testing
