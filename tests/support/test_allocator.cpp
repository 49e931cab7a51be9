/*
 * Both forms of operator new go through Allocate, which counts the request, then serves or refuses
 * it by the thread-local limits that the functions at the end set.
 */
#include "tests/support/test_allocator.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool refusing = false;
thread_local std::size_t asked = 0;
thread_local std::size_t refuse_from = 0;  // the count of allocations asked from which on they are refused; 0: none

void* Allocate(std::size_t size) {
  ++asked;
  if (refusing || (refuse_from != 0 && asked >= refuse_from)) throw std::bad_alloc();
  // malloc(0) may return null, which would pass for exhausted memory, so an empty request takes
  // one byte.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace m4q::testing {

void RefuseAllocations(bool refuse) noexcept {
  refusing = refuse;
  refuse_from = 0;
}
// With 5 asked so far and 2 to serve, refuse_from is 8: requests 6 and 7 pass, the 8th throws.
void RefuseAllocationsAfter(std::size_t served) noexcept { refuse_from = asked + served + 1; }
std::size_t AllocationsAsked() noexcept { return asked; }

}  // namespace m4q::testing
