// A component library that a host must not take, for the tests of the trial
// load: it hands each of its four exports on to the built component (loaded
// from M4Q_COMPONENT_LIBRARY) and does more, which the variable
// UNRULY_COMPONENT in the environment names, one thing or several with
// commas between them, done in the order of this list:
//   fork       starts a process as it is loaded, which sleeps
//   setsid     starts a process as it is loaded, which leaves the process
//              group and the session (setsid) and sleeps
//   daemon     starts a process as it is loaded, which leaves the session
//              and starts one more, which sleeps, and ends
//   line       starts a process as it is loaded, which starts the next and
//              sleeps, and so on for kGenerations processes: a line of
//              processes, each the parent of the next, that grows at its end
//   write      writes a line to standard output as it is loaded (write(2))
//   printf     leaves a line for standard output in the C library's buffer
//              as it is loaded, where the process's exit writes it
//   exit       _exit(0) as it is loaded
//   exit3      exit(3) as it is loaded
//   flood      writes to standard output and standard error without end as
//              it is loaded
//   fault      raises SIGSEGV in DllGetClassObject
// A process that it starts sleeps for kSleepSeconds, then ends: a test that
// finds one alive ends it itself.
#include <dlfcn.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "server/exports.h"

namespace {

constexpr unsigned kSleepSeconds = 60;
constexpr int kGenerations = 2000;

// Whether UNRULY_COMPONENT names the misdeed.
bool Does(std::string_view misdeed) {
  const char* named = std::getenv("UNRULY_COMPONENT");
  for (std::string_view rest = named == nullptr ? "" : named; !rest.empty();) {
    const std::size_t comma = rest.find(',');
    if (rest.substr(0, comma) == misdeed) return true;
    rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
  }
  return false;
}

[[noreturn]] void Sleep() {
  ::sleep(kSleepSeconds);
  ::_exit(0);
}

void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

[[gnu::constructor]] void Loaded() {
  if (Does("fork") && ::fork() == 0) Sleep();
  if (Does("setsid") && ::fork() == 0) {
    ::setsid();
    Sleep();
  }
  if (Does("daemon") && ::fork() == 0) {
    ::setsid();
    if (::fork() == 0) Sleep();
    ::_exit(0);
  }
  if (Does("line") && ::fork() == 0) {
    for (int generation = 1; generation < kGenerations && ::fork() == 0; ++generation) {
    }
    Sleep();
  }
  if (Does("write")) WriteAll(STDOUT_FILENO, "written by the library\n");
  if (Does("printf")) std::printf("printed by the library\n");
  if (Does("exit")) ::_exit(0);
  if (Does("exit3")) std::exit(3);
  if (Does("flood")) {
    static char flood[1 << 16];
    std::memset(flood, 'x', sizeof flood);
    for (;;) {
      for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        if (::write(fd, flood, sizeof flood) < 0) ::_exit(1);
      }
    }
  }
}

// The built component, loaded at the first call.
void* Component() {
  static void* const handle = ::dlopen(M4Q_COMPONENT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  return handle;
}

template <class F>
F Real(const char* name) {
  return reinterpret_cast<F>(::dlsym(Component(), name));
}

}  // namespace

extern "C" M4Q_EXPORT hart::HResult DllGetClassObject(const hart::Guid& class_id, const hart::Guid& iid,
                                                      void** object) {
  if (Does("fault")) std::raise(SIGSEGV);
  return Real<m4q::exports::GetClassObject>("DllGetClassObject")(class_id, iid, object);
}
extern "C" M4Q_EXPORT hart::HResult DllRegisterServer() {
  return Real<m4q::exports::RegisterServer>("DllRegisterServer")();
}
extern "C" M4Q_EXPORT hart::HResult DllUnregisterServer() {
  return Real<m4q::exports::UnregisterServer>("DllUnregisterServer")();
}
extern "C" M4Q_EXPORT hart::HResult DllCanUnloadNow() {
  return Real<m4q::exports::CanUnloadNow>("DllCanUnloadNow")();
}
