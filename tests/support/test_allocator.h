// The allocator of a test program that links m4q_test_allocator: it replaces
// operator new and delete for the whole program, serves from malloc, and
// lets a test refuse this thread's allocations for a while or count them.
#pragma once

#include <cstddef>

namespace m4q::testing {

// From now on, every allocation of this thread is refused with
// std::bad_alloc (true), or served again (false).
void RefuseAllocations(bool refuse) noexcept;

// Serves this thread's next `served` allocations, then refuses every one
// after them, until RefuseAllocations(false).
void RefuseAllocationsAfter(std::size_t served) noexcept;

// How many allocations this thread has asked for so far, served or refused.
std::size_t AllocationsAsked() noexcept;

}  // namespace m4q::testing
