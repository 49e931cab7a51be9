// The tests' allocator, which fails chosen allocations of ddhost, so that a
// test sees what ddhost does wherever memory runs out. One source, built two
// ways:
//
// - The library fail_nth_alloc, preloaded into the built ddhost
//   (LD_PRELOAD). It takes the C library's allocation functions (malloc,
//   calloc, realloc, reallocarray, memalign, aligned_alloc, posix_memalign,
//   valloc, pvalloc; operator new asks malloc), so that it can fail an
//   allocation of any size, whoever asks for it. Each is served by the C
//   library's own allocator unless it is the one to fail; free is not
//   touched. Not in a sanitizer build: the sanitizers' allocator must come
//   first in the process.
// - Linked into ddhost_fail_nth_alloc, a ddhost built for the tests
//   (M4Q_FAIL_NTH_ALLOC_LINKED). It replaces operator new and delete, above
//   whatever allocator the build has, so that it works alike in every build,
//   the sanitizers' included; what asks the C functions directly is neither
//   counted nor failed there.
//
// Either way:
// - M4Q_FAIL_ALLOCATION=N fails the N-th allocation (counting from 1) made
//   once the program's main has started, and no other; N+ fails the N-th and
//   every one after it. Unset, empty, or 0, fails none. What the program's start
//   (the loader, the C++ library, static constructors) takes is not counted,
//   so the count of a run is the same from run to run: it depends only on
//   what the program does.
// - N+limit (linked only): from the N-th allocation on, memory is at its
//   limit, as for a process at its memory limit. A request for a large block
//   (4 KiB or more) that would take the live heap above what it held at the
//   N-th is refused, while small ones are still served and what is freed can
//   be taken again. The preloaded library does not follow what is freed, so
//   it refuses this form: it writes a line that says so and ends the program
//   with exit code 125 before main, as it does for any form it does not know.
// - The count is shared with the children the program forks (a trial load):
//   their allocations are numbered in the one sequence, so each N names one
//   allocation of the whole run. The limit of N+limit holds in each process
//   from its first allocation numbered N or more.
// - M4Q_ALLOCATION_COUNT=FILE writes the count of allocations into FILE when
//   the program exits (not when a signal ends it, nor in a child that ends
//   by _exit), so that a test knows how many points a run has.
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>

namespace {

struct Shared {
  std::atomic<std::uint64_t> count{0};
};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "a count shared between processes needs no lock");

enum class Failing { kOnce, kFromThenOn, kAtLimit };

Shared* shared = nullptr;  // set when main starts: counting starts then
std::uint64_t fail_at = 0;
Failing failing = Failing::kOnce;
const char* count_file = nullptr;

// For N+limit: the bytes that the heap holds, counted from any moment (only
// differences matter), and what it held at the first allocation numbered N
// or more in this process.
constexpr std::size_t kLarge = 4096;
constexpr std::int64_t kNoLimit = std::numeric_limits<std::int64_t>::max();
std::atomic<std::int64_t> live{0};
std::atomic<std::int64_t> limit{kNoLimit};

// Whether the allocation of `size` bytes being asked for is to fail.
bool Fails(std::size_t size) noexcept {
  if (shared == nullptr) return false;
  const std::uint64_t n = shared->count.fetch_add(1, std::memory_order_relaxed) + 1;
  if (fail_at == 0 || n < fail_at) return false;
  switch (failing) {
    case Failing::kOnce:
      if (n != fail_at) return false;
      break;
    case Failing::kFromThenOn: break;
    case Failing::kAtLimit: {
      std::int64_t none = kNoLimit;
      limit.compare_exchange_strong(none, live.load());
      if (size < kLarge || live.load() + static_cast<std::int64_t>(size) <= limit.load()) return false;
      break;
    }
  }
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

#ifdef M4Q_FAIL_NTH_ALLOC_LINKED
constexpr bool kFollowsFrees = true;
#else
constexpr bool kFollowsFrees = false;
#endif

// A setting that cannot be followed: told, and the program ends before its main.
[[noreturn]] void Refuse(std::string_view why) noexcept {
  constexpr std::string_view kTool = "fail_nth_alloc: M4Q_FAIL_ALLOCATION: ";
  for (std::string_view piece : {kTool, why, std::string_view("\n")}) {
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, piece.data(), piece.size());
  }
  ::_exit(125);
}

// Reads the settings and starts counting; called as main starts, before
// the program allocates anything of its own.
void Start() noexcept {
  const char* text = std::getenv("M4Q_FAIL_ALLOCATION");
  if (text != nullptr && *text != '\0') {
    const char* at = text;
    std::uint64_t n = 0;
    for (; *at >= '0' && *at <= '9'; ++at) n = n * 10 + static_cast<std::uint64_t>(*at - '0');
    const std::string_view form(at);
    if (at == text || !(form.empty() || form == "+" || form == "+limit")) Refuse("not N, N+ nor N+limit");
    if (form == "+limit" && !kFollowsFrees) Refuse("N+limit needs the allocator linked in (ddhost_fail_nth_alloc)");
    failing = form.empty() ? Failing::kOnce : form == "+" ? Failing::kFromThenOn : Failing::kAtLimit;
    fail_at = n;
  }
  count_file = std::getenv("M4Q_ALLOCATION_COUNT");
  void* page = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) return;  // nothing counted, nothing fails
  std::atexit(WriteCount);         // before counting: registering may allocate
  shared = new (page) Shared;
}

}  // namespace

#ifdef M4Q_FAIL_NTH_ALLOC_LINKED

// The program's main is called through __wrap_main (the program is linked
// with --wrap=main), which starts counting.
extern "C" int __real_main(int argc, char** argv, char** envp);
extern "C" int __wrap_main(int argc, char** argv, char** envp) {
  Start();
  return __real_main(argc, argv, envp);
}

namespace {

void* Allocate(std::size_t size) {
  if (Fails(size)) throw std::bad_alloc();
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  live += static_cast<std::int64_t>(::malloc_usable_size(p));
  return p;
}

void Release(void* p) noexcept {
  if (p == nullptr) return;
  live -= static_cast<std::int64_t>(::malloc_usable_size(p));
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }

#else

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
}

namespace {

using Main = int (*)(int, char**, char**);
Main program_main = nullptr;

int CountedMain(int argc, char** argv, char** envp) {
  Start();
  return program_main(argc, argv, envp);
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) { return Fails(size) ? nullptr : __libc_malloc(size); }

void* calloc(std::size_t count, std::size_t size) { return Fails(count * size) ? nullptr : __libc_calloc(count, size); }

// A realloc that fails leaves the block as it was.
void* realloc(void* p, std::size_t size) { return Fails(size) ? nullptr : __libc_realloc(p, size); }

void* reallocarray(void* p, std::size_t count, std::size_t size) {
  std::size_t total = 0;
  if (__builtin_mul_overflow(count, size, &total)) {
    errno = ENOMEM;
    return nullptr;
  }
  return realloc(p, total);
}

void* memalign(std::size_t alignment, std::size_t size) {
  return Fails(size) ? nullptr : __libc_memalign(alignment, size);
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

void* valloc(std::size_t size) { return Fails(size) ? nullptr : __libc_valloc(size); }

void* pvalloc(std::size_t size) { return Fails(size) ? nullptr : __libc_pvalloc(size); }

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

#endif
