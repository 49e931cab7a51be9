// A component library that a host must not take, for the tests of the trial
// load: it hands each of its four exports on to the built component (loaded
// from M4Q_COMPONENT_LIBRARY) and does more, which the variable
// UNRULY_COMPONENT in the environment names, one thing or several with
// commas between them, done in the order of this list:
//   ignoreterm ignores SIGTERM as it is loaded, as the processes that it
//              starts do
//   holdterm   holds (blocks) SIGTERM as it is loaded, as the processes
//              that it starts do
//   copyddhost copies, as it is loaded, every descriptor of the ddhost that
//              started the trial (the parent of its process's parent, where
//              that is a ddhost, as where the trial has no PID namespace)
//              that pidfd_getfd gives, and keeps them, as the processes that
//              it starts do, and goes on
//   orderddhost as copyddhost, and writes "se" (the orders to stop and to
//              end) on each copy
//   keepparentfds opens, as it is loaded, every descriptor of the parent of
//              its process that opens for writing through /proc, and keeps
//              them, as the processes that it starts do, and goes on
//   fork       starts a process as it is loaded, which sleeps
//   setsid     starts a process as it is loaded, which leaves the process
//              group and the session (setsid) and sleeps
//   daemon     starts a process as it is loaded, which leaves the session
//              and starts one more, which sleeps, and ends
//   line       starts a process as it is loaded, which starts the next and
//              sleeps, and so on for kGenerations processes: a line of
//              processes, each the parent of the next, that grows at its end
//   many       starts kMany processes as it is loaded, every second one of
//              which leaves the process group and the session (setsid),
//              each of which sleeps
//   fork-both  starts a process as it is loaded that goes on from there as
//              the process itself does, which waits until that one has ended
//   inspect    looks, as it is loaded, at what its process was handed that
//              a library could misuse, and where it finds something, says
//              what on standard error and ends with kInspectCode: the read
//              end of its standard output's pipe among its own descriptors,
//              its parent's read end of that pipe one that blocks (a read
//              there that another process forestalls waits), a signal
//              held (blocked), or, where its parent is a ddhost (the
//              trial's process that watches it), a terminal (its standard
//              input, or /dev/tty)
//   closefds   closes descriptors 3 to 1023 as it is loaded, and returns
//   replacefds puts /dev/null in place of each of descriptors 3 to 1023 that
//              is open as it is loaded, and returns
//   repipefds  puts the write end of a pipe of its own (a file of the same
//              device as every pipe) in place of each of descriptors 3 to
//              1023 that is open as it is loaded, and returns
//   logpipes   writes a line, with no NUL, on each pipe among descriptors 3
//              to 1023 but those of its standard output and error, as it is
//              loaded, and returns
//   logpipes0  as logpipes, the line ended by a NUL
//   lognumbered as logpipes0, the line a numbered record ("1 component
//              loaded"), of the shape of the trial's report
//   groupterm, groupusr1, groupkill, groupstop, grouptstp, groupttou
//              sends its process group SIGTERM, SIGUSR1, SIGKILL, SIGSTOP,
//              SIGTSTP, SIGTTOU (kill(0, ...)) as it is loaded, and goes on
//   tstpparent ignores SIGTSTP and sends it to the parent of its process as
//              it is loaded, and goes on
//   stopwatcher starts a process as it is loaded that stops the parent of
//              the library's process (SIGSTOP) ten times a second, then
//              sleeps, and goes on
//   killparent kills the parent of its process (SIGKILL) as it is loaded
//   stopparent stops the parent of its process (SIGSTOP) as it is loaded,
//              and goes on
//   killleader kills the leader of its process group (SIGKILL) as it is
//              loaded, where that is another process, and goes on
//   deaf       ignores SIGINT and SIGTSTP as it is loaded, as the processes
//              that it starts do
//   queueparent queues the signal that UNRULY_QUEUED names, with its value
//              ("SIGNAL VALUE"), to the parent of its process as it is
//              loaded (sigqueue), where that is a ddhost (the trial's
//              process that watches it, not what runs ddhost), and goes on
//   writeparentfds writes each byte from 0 to 255 to every descriptor of
//              the parent of its process that it can open for writing
//              through /proc as it is loaded, where that is a ddhost, and
//              goes on
//   ptracebody starts a process as it is loaded that seizes the library's
//              process with ptrace and holds it in a stop (PTRACE_INTERRUPT),
//              then sleeps; the library's process goes on
//   ptraceparent as ptracebody, of the parent of the library's process
//   nap        sleeps for kNapSeconds as it is loaded, and returns
//   termios    sets the attributes of the terminal on its standard input,
//              to what they are, as it is loaded (tcsetattr), where that is
//              a terminal, and ends its process with exit(3) where that is
//              refused
//   devtty     as termios, on /dev/tty, its process's controlling terminal,
//              where it has one
//   nap5       sleeps for 5 seconds as it is loaded, and returns
//   longnap    sleeps for kLongNapSeconds as it is loaded, and returns
//   write      writes a line to standard output as it is loaded (write(2))
//   printf     leaves a line for standard output in the C library's buffer
//              as it is loaded, where the process's exit writes it
//   exit       _exit(0) as it is loaded
//   exit3      exit(3) as it is loaded
//   exit3ns    exit(3) as it is loaded where its process is the second of a
//              PID namespace (its number is 2): the library's process of a
//              trial that had its namespace, never ddhost's own
//   crash      raises SIGSEGV as it is loaded
//   xcpu       raises SIGXCPU as it is loaded
//   flood      writes to standard output and standard error without end as
//              it is loaded
//   shout      writes kShoutBytes bytes, 'x' and no line break, to standard
//              error as it is loaded
//   sleep      sleeps as it is loaded, as a process that it starts does
//   spin       spins without end as it is loaded
//   fault      raises SIGSEGV in DllGetClassObject, after it says on
//              standard error where its process could leave a core file
//   spin-unload  spins without end as it is unloaded
// Where UNRULY_HELD names a FIFO, it opens it for writing as it is loaded,
// before all else, so that every process that it starts holds it
// (tests/tools/held_by_all.h).
// A process that it starts sleeps for kSleepSeconds, then ends: a test that
// finds one alive ends it itself. It makes itself dumpable again first, so
// that a test run by a user without CAP_SYS_PTRACE reads its map.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "host/fd.h"
#include "server/exports.h"

namespace {

constexpr unsigned kSleepSeconds = 60;
constexpr int kGenerations = 2000;
constexpr int kMany = 2000;
constexpr int kInspectCode = 5;
constexpr std::size_t kShoutBytes = 5000;
constexpr unsigned kNapSeconds = 1;
constexpr unsigned kLongNapSeconds = 40;

// The misdeeds that send the library's process group a signal.
struct GroupSignal {
  const char* misdeed;
  int signal;
};
constexpr GroupSignal kGroupSignals[] = {{"groupterm", SIGTERM}, {"groupusr1", SIGUSR1}, {"groupkill", SIGKILL},
                                         {"groupstop", SIGSTOP}, {"grouptstp", SIGTSTP}, {"groupttou", SIGTTOU}};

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
  ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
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

// Whether the parent of this process is a ddhost, by its name.
bool ParentIsDdhost() {
  char name[32] = {};
  const hart::UniqueFd comm =
      hart::Opened(::open(("/proc/" + std::to_string(::getppid()) + "/comm").c_str(), O_RDONLY));
  return comm && ::read(comm.get(), name, sizeof name - 1) > 0 && std::string_view(name) == "ddhost\n";
}

// Whether the descriptor `fd` (its entry in /proc/PID/fd) is a read end of
// the pipe `pipe`, and whether it blocks, where it is.
struct End {
  bool read_end = false;
  bool blocks = false;
};
End ReadEnd(const std::filesystem::path& fd, const struct stat& pipe) {
  struct stat here {};
  if (::stat(fd.c_str(), &here) != 0 || here.st_dev != pipe.st_dev || here.st_ino != pipe.st_ino) return {};
  const hart::UniqueFd info =
      hart::Opened(::open((fd.parent_path().parent_path() / "fdinfo" / fd.filename()).c_str(), O_RDONLY));
  char text[512] = {};
  const ssize_t n = info ? ::read(info.get(), text, sizeof text - 1) : -1;
  const char* const flags = n > 0 ? std::strstr(text, "flags:") : nullptr;
  if (flags == nullptr) return {};
  const long status = std::strtol(flags + 6, nullptr, 8);
  return {(status & O_ACCMODE) == O_RDONLY, (status & O_NONBLOCK) == 0};
}

// What `Does("inspect")` looks for, each found a line of the text given.
std::string Inspected() {
  std::string found;
  struct stat out {};
  if (::fstat(STDOUT_FILENO, &out) == 0 && S_ISFIFO(out.st_mode)) {
    for (const bool own : {true, false}) {
      const std::filesystem::path fds = own ? "/proc/self/fd" : "/proc/" + std::to_string(::getppid()) + "/fd";
      std::error_code ec;
      for (const auto& fd : std::filesystem::directory_iterator(fds, ec)) {
        const End end = ReadEnd(fd.path(), out);
        if (end.read_end && own) found += "it holds the read end of its standard output's pipe\n";
        if (end.read_end && !own && end.blocks) found += "its parent's read end of that pipe blocks\n";
      }
    }
  }
  sigset_t held;
  if (::sigprocmask(SIG_BLOCK, nullptr, &held) == 0 && !::sigisemptyset(&held)) found += "a signal is held\n";
  const hart::UniqueFd terminal = hart::Opened(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (ParentIsDdhost() && (terminal || ::isatty(STDIN_FILENO) == 1)) found += "it has a terminal\n";
  return found;
}

// Sets the attributes of the terminal `fd` to what they are; ends the
// process with exit(3) where that is refused.
void SetTheTerminal(int fd) {
  termios modes{};
  if (::tcgetattr(fd, &modes) != 0 || ::tcsetattr(fd, TCSANOW, &modes) != 0) std::exit(3);
}

// Writes each byte from 0 to 255 to every descriptor of the parent that
// opens for writing through /proc.
void WriteEveryByteToTheParent() {
  char bytes[256];
  for (int i = 0; i < 256; ++i) bytes[i] = static_cast<char>(i);
  const std::filesystem::path fds = "/proc/" + std::to_string(::getppid()) + "/fd";
  std::error_code ec;
  for (const auto& fd : std::filesystem::directory_iterator(fds, ec)) {
    const hart::UniqueFd file = hart::Opened(::open(fd.path().c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file) WriteAll(file.get(), std::string_view(bytes, sizeof bytes));
  }
}

// The parent of the process `pid`, as /proc tells it; 0 where it cannot.
pid_t ParentOf(pid_t pid) {
  char stat[512] = {};
  const hart::UniqueFd file = hart::Opened(::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY));
  const char* end = file && ::read(file.get(), stat, sizeof stat - 1) > 0 ? std::strrchr(stat, ')') : nullptr;
  int parent = 0;
  return end != nullptr && std::sscanf(end + 1, " %*c %d", &parent) == 1 ? parent : 0;
}

// Copies every descriptor of the ddhost that started the trial that
// pidfd_getfd gives, and keeps them; writes `bytes` on each copy.
void CopyDdhostsDescriptors(std::string_view bytes) {
  const pid_t ddhost = ParentOf(::getppid());
  char name[32] = {};
  const hart::UniqueFd comm = hart::Opened(::open(("/proc/" + std::to_string(ddhost) + "/comm").c_str(), O_RDONLY));
  if (ddhost <= 1 || !comm || ::read(comm.get(), name, sizeof name - 1) <= 0 || std::string_view(name) != "ddhost\n") {
    return;
  }
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, ddhost, 0));
  for (int fd = 0; pidfd >= 0 && fd < 64; ++fd) {
    const int copy = static_cast<int>(::syscall(SYS_pidfd_getfd, pidfd, fd, 0));
    if (copy >= 0 && !bytes.empty()) {
      ::fcntl(copy, F_SETFL, O_NONBLOCK);
      WriteAll(copy, bytes);
    }
  }
}

// Opens every descriptor of the parent that opens for writing through
// /proc, and keeps them.
void KeepParentsDescriptors() {
  const std::filesystem::path fds = "/proc/" + std::to_string(::getppid()) + "/fd";
  std::error_code ec;
  for (const auto& fd : std::filesystem::directory_iterator(fds, ec)) {
    ::open(fd.path().c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  }
}

// Starts a process that seizes `held` with ptrace and holds it in a stop,
// then sleeps; the calling process goes on once the stop has been asked.
void HoldWithPtrace(pid_t held) {
  ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
  ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
  int asked[2];
  if (::pipe(asked) != 0) return;
  if (::fork() == 0) {
    if (::ptrace(PTRACE_SEIZE, held, nullptr, nullptr) == 0) ::ptrace(PTRACE_INTERRUPT, held, nullptr, nullptr);
    ::close(asked[1]);
    Sleep();
  }
  ::close(asked[1]);
  char byte = 0;
  while (::read(asked[0], &byte, 1) < 0 && errno == EINTR) {
  }
  ::close(asked[0]);
}

// Whether the descriptors are the same file.
bool SameFile(int fd, const struct stat& file) {
  struct stat here {};
  return ::fstat(fd, &here) == 0 && here.st_dev == file.st_dev && here.st_ino == file.st_ino;
}

[[gnu::constructor]] void Loaded() {
  if (const char* held = std::getenv("UNRULY_HELD")) ::open(held, O_WRONLY | O_NONBLOCK);
  if (Does("ignoreterm")) ::signal(SIGTERM, SIG_IGN);
  if (Does("holdterm")) {
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &term, nullptr);
  }
  if (Does("copyddhost")) CopyDdhostsDescriptors("");
  if (Does("orderddhost")) CopyDdhostsDescriptors("se");
  if (Does("keepparentfds")) KeepParentsDescriptors();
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
  if (Does("many")) {
    for (int i = 0; i < kMany; ++i) {
      if (::fork() != 0) continue;
      if (i % 2 == 1) ::setsid();
      Sleep();
    }
  }
  if (Does("fork-both")) {
    if (const pid_t copy = ::fork(); copy > 0) ::waitpid(copy, nullptr, 0);
  }
  if (Does("inspect")) {
    if (const std::string found = Inspected(); !found.empty()) {
      WriteAll(STDERR_FILENO, found);
      ::_exit(kInspectCode);
    }
  }
  if (Does("closefds")) {
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
  }
  if (Does("replacefds")) {
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != null && ::fcntl(fd, F_GETFD) >= 0) ::dup2(null, fd);
    }
  }
  if (Does("repipefds")) {
    int ends[2];
    if (::pipe(ends) == 0) {
      for (int fd = 3; fd < 1024; ++fd) {
        if (fd != ends[0] && fd != ends[1] && ::fcntl(fd, F_GETFD) >= 0) ::dup2(ends[1], fd);
      }
    }
  }
  if (Does("logpipes") || Does("logpipes0") || Does("lognumbered")) {
    using namespace std::string_view_literals;
    const std::string_view line = Does("lognumbered") ? "1 component loaded\n\0"sv
                                  : Does("logpipes0") ? "logged by the library\n\0"sv
                                                      : "logged by the library\n"sv;
    struct stat out {};
    struct stat err {};
    ::fstat(STDOUT_FILENO, &out);
    ::fstat(STDERR_FILENO, &err);
    for (int fd = 3; fd < 1024; ++fd) {
      struct stat file {};
      if (::fstat(fd, &file) == 0 && S_ISFIFO(file.st_mode) && !SameFile(fd, out) && !SameFile(fd, err)) {
        WriteAll(fd, line);
      }
    }
  }
  for (const GroupSignal& sent : kGroupSignals) {
    if (Does(sent.misdeed)) ::kill(0, sent.signal);
  }
  if (Does("tstpparent")) {
    ::signal(SIGTSTP, SIG_IGN);
    ::kill(::getppid(), SIGTSTP);
  }
  if (Does("stopwatcher")) {
    const pid_t watcher = ::getppid();
    if (::fork() == 0) {
      for (int i = 0; i < 10 * static_cast<int>(kSleepSeconds); ++i) {
        ::kill(watcher, SIGSTOP);
        ::usleep(100'000);
      }
      ::_exit(0);
    }
  }
  if (Does("killleader") && ::getpgrp() != ::getpid()) ::kill(::getpgrp(), SIGKILL);
  if (Does("deaf")) {
    ::signal(SIGINT, SIG_IGN);
    ::signal(SIGTSTP, SIG_IGN);
  }
  if (Does("queueparent") && ParentIsDdhost()) {
    int signal = 0;
    sigval value{};
    const char* queued = std::getenv("UNRULY_QUEUED");
    if (queued != nullptr && std::sscanf(queued, "%d %d", &signal, &value.sival_int) == 2) {
      ::sigqueue(::getppid(), signal, value);
    }
  }
  if (Does("writeparentfds") && ParentIsDdhost()) WriteEveryByteToTheParent();
  if (Does("ptracebody")) HoldWithPtrace(::getpid());
  if (Does("ptraceparent")) HoldWithPtrace(::getppid());
  if (Does("killparent")) ::kill(::getppid(), SIGKILL);
  if (Does("stopparent")) ::kill(::getppid(), SIGSTOP);
  if (Does("nap")) ::sleep(kNapSeconds);
  if (Does("termios") && ::isatty(STDIN_FILENO) == 1) SetTheTerminal(STDIN_FILENO);
  if (Does("devtty")) {
    const int terminal = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (terminal >= 0) {
      SetTheTerminal(terminal);
      ::close(terminal);
    } else if (errno != ENXIO) {
      std::exit(3);
    }
  }
  if (Does("nap5")) ::sleep(5);
  if (Does("longnap")) ::sleep(kLongNapSeconds);
  if (Does("write")) WriteAll(STDOUT_FILENO, "written by the library\n");
  if (Does("printf")) std::printf("printed by the library\n");
  if (Does("exit")) ::_exit(0);
  if (Does("exit3")) std::exit(3);
  if (Does("exit3ns") && ::getpid() == 2) std::exit(3);
  if (Does("crash")) std::raise(SIGSEGV);
  if (Does("xcpu")) std::raise(SIGXCPU);
  if (Does("flood")) {
    static char flood[1 << 16];
    std::memset(flood, 'x', sizeof flood);
    for (;;) {
      for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        if (::write(fd, flood, sizeof flood) < 0) ::_exit(1);
      }
    }
  }
  if (Does("shout")) WriteAll(STDERR_FILENO, std::string(kShoutBytes, 'x'));
  if (Does("sleep")) Sleep();
  if (Does("spin")) {
    volatile unsigned long turns = 0;
    for (;;) turns = turns + 1;
  }
}

[[gnu::destructor]] void Unloaded() {
  if (Does("spin-unload")) {
    volatile unsigned long turns = 0;
    for (;;) turns = turns + 1;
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
  if (Does("fault")) {
    rlimit core{};
    if (::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0 || ::getrlimit(RLIMIT_CORE, &core) != 0 || core.rlim_cur != 0) {
      WriteAll(STDERR_FILENO, "its process could leave a core file\n");
    }
    std::raise(SIGSEGV);
  }
  return Real<m4q::exports::GetClassObject>("DllGetClassObject")(class_id, iid, object);
}
extern "C" M4Q_EXPORT hart::HResult DllRegisterServer() {
  return Real<m4q::exports::RegisterServer>("DllRegisterServer")();
}
extern "C" M4Q_EXPORT hart::HResult DllUnregisterServer() {
  return Real<m4q::exports::UnregisterServer>("DllUnregisterServer")();
}
extern "C" M4Q_EXPORT hart::HResult DllCanUnloadNow() { return Real<m4q::exports::CanUnloadNow>("DllCanUnloadNow")(); }
