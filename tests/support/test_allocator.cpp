#include "tests/support/test_allocator.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool refusing = false;
thread_local std::size_t asked = 0;

void* Allocate(std::size_t size) {
  ++asked;
  if (refusing) throw std::bad_alloc();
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

void RefuseAllocations(bool refuse) noexcept { refusing = refuse; }
std::size_t AllocationsAsked() noexcept { return asked; }

}  // namespace m4q::testing
