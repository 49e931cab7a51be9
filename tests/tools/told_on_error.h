// What a call writes on standard error, and the allocations that it asks
// for meanwhile, in a test program that links m4q_test_allocator.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "tests/support/standard_error_of.h"
#include "tests/support/test_allocator.h"

namespace m4q::testing {

template <typename Tell>
std::pair<std::string, std::size_t> ToldOnError(const Tell& tell) {
  std::size_t allocations = 0;
  std::string text = StandardErrorOf([&] {
    const std::size_t before = AllocationsAsked();
    tell();
    allocations = AllocationsAsked() - before;
  });
  return {std::move(text), allocations};
}

}  // namespace m4q::testing
