// A preloaded allocator (LD_PRELOAD) that fails one chosen allocation of a
// program, of any size, through whichever function asks for it: malloc,
// calloc, realloc, reallocarray, memalign, aligned_alloc, posix_memalign,
// valloc, pvalloc (operator new asks malloc). Each is served by the C
// library's own allocator unless it is the one to fail; free is not touched.
//
// - M4Q_FAIL_ALLOCATION=N fails the N-th allocation (counting from 1) made
//   once the program's main has started, and no other; N+ fails the N-th
//   and every one after it. Unset, or 0, fails none. What the program's
//   start (the loader, the C++ library, static constructors) takes is not
//   counted, so the count of a run is the same from run to run: it depends
//   only on what the program does.
// - The count is shared with the children the program forks (a trial load):
//   their allocations are numbered in the one sequence, so each N names one
//   allocation of the whole run.
// - M4Q_ALLOCATION_COUNT=FILE writes the count of allocations into FILE when
//   the program exits (not when a signal ends it, nor in a child that ends
//   by _exit), so that a test knows how many points a run has.
//
// The sanitizers bring an allocator of their own, which must come first:
// this one is for builds without them.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
}

namespace {

struct Shared {
  std::atomic<std::uint64_t> count{0};
};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "a count shared between processes needs no lock");

Shared* shared = nullptr;  // set when main starts: counting starts then
std::uint64_t fail_at = 0;
bool from_then_on = false;
const char* count_file = nullptr;

// Whether the allocation being asked for is to fail.
bool Fails() noexcept {
  if (shared == nullptr) return false;
  const std::uint64_t n = shared->count.fetch_add(1, std::memory_order_relaxed) + 1;
  if (fail_at == 0 || n < fail_at || (n > fail_at && !from_then_on)) return false;
  errno = ENOMEM;
  return true;
}

// The decimal digits of N into `out` (at least 21 bytes); their count.
std::size_t Digits(std::uint64_t n, char* out) noexcept {
  char reversed[21];
  std::size_t k = 0;
  do {
    reversed[k++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  for (std::size_t i = 0; i < k; ++i) out[i] = reversed[k - 1 - i];
  return k;
}

// Written without taking memory: this runs among the program's own exit handlers.
void WriteCount() noexcept {
  if (count_file == nullptr || shared == nullptr) return;
  char text[24];
  std::size_t length = Digits(shared->count.load(), text);
  text[length++] = '\n';
  const int fd = ::open(count_file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  [[maybe_unused]] const ssize_t written = ::write(fd, text, length);
  ::close(fd);
}

// Reads the settings and starts counting; called as main starts, before
// the program allocates anything of its own.
void Start() noexcept {
  if (const char* text = std::getenv("M4Q_FAIL_ALLOCATION")) {
    const char* at = text;
    std::uint64_t n = 0;
    for (; *at >= '0' && *at <= '9'; ++at) n = n * 10 + static_cast<std::uint64_t>(*at - '0');
    from_then_on = *at == '+';
    fail_at = n;
  }
  count_file = std::getenv("M4Q_ALLOCATION_COUNT");
  void* page = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) return;  // nothing counted, nothing fails
  std::atexit(WriteCount);  // before counting: registering may allocate
  shared = new (page) Shared;
}

using Main = int (*)(int, char**, char**);
Main program_main = nullptr;

int CountedMain(int argc, char** argv, char** envp) {
  Start();
  return program_main(argc, argv, envp);
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) { return Fails() ? nullptr : __libc_malloc(size); }

void* calloc(std::size_t count, std::size_t size) { return Fails() ? nullptr : __libc_calloc(count, size); }

// A realloc that fails leaves the block as it was.
void* realloc(void* p, std::size_t size) { return Fails() ? nullptr : __libc_realloc(p, size); }

void* reallocarray(void* p, std::size_t count, std::size_t size) {
  std::size_t total = 0;
  if (__builtin_mul_overflow(count, size, &total)) {
    errno = ENOMEM;
    return nullptr;
  }
  return realloc(p, total);
}

void* memalign(std::size_t alignment, std::size_t size) {
  return Fails() ? nullptr : __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0 || alignment == 0) return EINVAL;
  const int saved = errno;
  void* p = memalign(alignment, size);
  if (p == nullptr) return ENOMEM;
  errno = saved;
  *out = p;
  return 0;
}

void* valloc(std::size_t size) { return Fails() ? nullptr : __libc_valloc(size); }

void* pvalloc(std::size_t size) { return Fails() ? nullptr : __libc_pvalloc(size); }

// The C library's start, which calls the program's main: the program's main
// is called through CountedMain, which starts counting.
int __libc_start_main(Main main, int argc, char** argv, void (*init)(), void (*fini)(), void (*rtld_fini)(),
                      void* stack_end) {
  using LibcStart = int (*)(Main, int, char**, void (*)(), void (*)(), void (*)(), void*);
  const auto next = reinterpret_cast<LibcStart>(::dlsym(RTLD_NEXT, "__libc_start_main"));
  program_main = main;
  return next(CountedMain, argc, argv, init, fini, rtld_fini, stack_end);
}

}  // extern "C"
