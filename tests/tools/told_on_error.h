// What a call writes on standard error, and the allocations that it asks
// for meanwhile, in a test program that links m4q_test_allocator.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <utility>

#include "tests/support/test_allocator.h"
#include "tests/tools/redirected.h"

namespace m4q::testing {

template <typename Tell>
std::pair<std::string, std::size_t> ToldOnError(const Tell& tell) {
  std::FILE* file = std::tmpfile();
  std::size_t allocations = 0;
  {
    const Redirected to_file(STDERR_FILENO, fileno(file));
    const std::size_t before = AllocationsAsked();
    tell();
    allocations = AllocationsAsked() - before;
  }
  std::string text(4096, '\0');
  std::rewind(file);
  text.resize(std::fread(text.data(), 1, text.size(), file));
  std::fclose(file);
  return {text, allocations};
}

}  // namespace m4q::testing
