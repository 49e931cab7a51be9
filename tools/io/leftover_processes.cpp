#include "tools/io/leftover_processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include "host/fd.h"

namespace ddhost {

namespace {

// A process as /proc/PID/stat tells it.
struct Process {
  pid_t pid = 0;
  pid_t parent = 0;
  pid_t group = 0;
};

// The process that /proc lists under `name` (in the folder open as `proc`);
// none where the name is no process's, or the process has gone.
std::optional<Process> ReadProcess(int proc, const char* name) noexcept {
  Process process;
  const char* const end = name + ::strnlen(name, 16);
  const auto [rest, error] = std::from_chars(name, end, process.pid);
  if (error != std::errc() || rest != end || *end != '\0') return std::nullopt;
  char path[32];
  std::snprintf(path, sizeof path, "%s/stat", name);
  const hart::UniqueFd stat = hart::Opened(::openat(proc, path, O_RDONLY | O_CLOEXEC));
  char text[512];
  const ssize_t size = stat ? ::read(stat.get(), text, sizeof text - 1) : -1;
  if (size <= 0) return std::nullopt;
  text[size] = '\0';
  // The name of the program comes in parentheses, and may hold ')' itself;
  // nothing after it does.
  const char* const after_name = std::strrchr(text, ')');
  char state = 0;
  if (after_name == nullptr || std::sscanf(after_name + 1, " %c %d %d", &state, &process.parent, &process.group) != 3) {
    return std::nullopt;
  }
  return process;
}

// Hands `each` every process that /proc lists, read into this frame alone:
// it takes no memory, so that it may run while a child is left to wait for.
template <class Each>
void EachProcess(Each&& each) noexcept(noexcept(each(Process{}))) {
  const hart::UniqueFd proc = hart::Opened(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!proc) return;
  alignas(dirent64) char entries[8192];
  for (ssize_t size = 0; (size = ::getdents64(proc.get(), entries, sizeof entries)) > 0;) {
    for (ssize_t at = 0; at < size;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
      at += entry->d_reclen;
      if (const std::optional<Process> process = ReadProcess(proc.get(), entry->d_name)) each(*process);
    }
  }
}

}  // namespace

int MillisecondsLeft(std::chrono::steady_clock::time_point deadline) noexcept {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<std::int64_t>(ms.count(), 0, INT32_MAX));
}

void KeepChildrenToWaitFor() {
  struct sigaction current {};
  if (::sigaction(SIGCHLD, nullptr, &current) != 0) return;
  if (current.sa_handler != SIG_IGN && (current.sa_flags & SA_NOCLDWAIT) == 0) return;
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  ::sigaction(SIGCHLD, &standard, nullptr);
}

Subreaper::Subreaper() noexcept {
  ::prctl(PR_GET_CHILD_SUBREAPER, &was_);
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

Subreaper::~Subreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, was_); }

std::vector<pid_t> Children() {
  std::vector<pid_t> children;
  const pid_t self = ::getpid();
  EachProcess([&](const Process& process) {
    if (process.parent == self) children.push_back(process.pid);
  });
  std::sort(children.begin(), children.end());
  return children;
}

bool HasEnded(pid_t child) noexcept {
  siginfo_t info{};
  const int waited = ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT);
  return waited == 0 ? info.si_pid == child : errno != EINTR;
}

bool EndLeftProcesses(pid_t child, std::span<const pid_t> before,
                      std::chrono::steady_clock::time_point until) noexcept {
  const pid_t self = ::getpid();
  for (bool any = false;; any = true) {
    bool found = false;
    EachProcess([&](const Process& process) noexcept {
      if (process.pid == child) return;
      const bool ours = process.parent == self && !std::binary_search(before.begin(), before.end(), process.pid);
      if (!ours && process.group != child) return;
      found = true;
      if (ours) {
        ::kill(process.pid, SIGKILL);
        ::waitpid(process.pid, nullptr, WNOHANG);
      }
    });
    if (!found) return any;
    ::kill(-child, SIGKILL);
    if (MillisecondsLeft(until) == 0) return true;
    ::usleep(1000);
  }
}

}  // namespace ddhost
