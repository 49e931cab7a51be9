// The allocator of ddhost_budget, a ddhost built for the tests, which runs
// out of memory at a chosen moment: from the allocation numbered
// M4Q_MEMORY_RUNS_OUT_AT on (counting every allocation from 1), a request for
// a large block (4 KiB or more) that would take the live heap above the
// level it had then is refused, as a process at its memory limit refuses
// it, while the small ones are still served from what the heap holds; what
// is freed can be taken again. With M4Q_ALLOCATIONS naming a file, the count
// of allocations is written there at exit. It works alike in every build:
// the sanitizers' allocator sits beneath it.
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

constexpr std::size_t kLarge = 4096;

std::atomic<std::size_t> live{0};
std::atomic<std::size_t> count{0};
std::atomic<std::size_t> level{std::numeric_limits<std::size_t>::max()};  // the limit, once memory has run out

std::size_t RunsOutAt() {
  static const std::size_t at = [] {
    const char* text = std::getenv("M4Q_MEMORY_RUNS_OUT_AT");
    return text ? std::strtoull(text, nullptr, 10) : 0;
  }();
  return at;
}

void WriteCount() {
  if (const char* file = std::getenv("M4Q_ALLOCATIONS")) {
    if (std::FILE* f = std::fopen(file, "w")) {
      std::fprintf(f, "%zu\n", count.load());
      std::fclose(f);
    }
  }
}

void* Allocate(std::size_t size) {
  static const bool reported = std::atexit(WriteCount) == 0;
  (void)reported;
  if (++count == RunsOutAt()) level = live.load();
  if (size >= kLarge && live.load() + size > level.load()) throw std::bad_alloc();
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  live += malloc_usable_size(p);
  return p;
}

void Release(void* p) noexcept {
  if (p == nullptr) return;
  live -= malloc_usable_size(p);
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
