// The trial load as a test meets it through ddhost: the unruly component
// (unruly_component.cpp) in the test's own folder, the processes that
// loaded it, and ddhost run with it as a job of its own.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "host/fd.h"
#include "host/quantity_text.h"
#include "tests/support/child_work.h"
#include "tests/tools/ddhost_process.h"
#include "tests/tools/refused_calls.h"
#include "tools/library/trial_load.h"

namespace m4q::testing {

// The unruly component (unruly_component.cpp) copied into the test's own
// folder, so that its processes are told apart from those of other tests by
// the copy's name, which the memory file that ddhost loads it from bears.
class TrialLoadTest : public DdhostFixture {
 protected:
  void SetUp() override { std::filesystem::copy_file(M4Q_UNRULY_COMPONENT, library_); }

  // The processes that have the copy mapped: those that loaded it.
  std::vector<pid_t> ProcessesOfTheLibrary() const {
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      // Read by hand: a process that ends meanwhile fails the read (ESRCH).
      const hart::UniqueFd maps = hart::Opened(::open((entry.path() / "maps").c_str(), O_RDONLY | O_CLOEXEC));
      std::string text;
      char buffer[65536];
      for (ssize_t n = 0; maps && (n = ::read(maps.get(), buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
      }
      if (text.find(library_.string()) != std::string::npos) found.push_back(std::stoi(name));
    }
    return found;
  }

  // Fails where a process of the library is alive, and ends them all, also
  // those that they start meanwhile.
  void ExpectNoProcessOfTheLibrary() const {
    const std::vector<pid_t> alive = ProcessesOfTheLibrary();
    if (!alive.empty()) {
      ADD_FAILURE() << alive.size() << " processes of the library outlived ddhost, " << alive.front() << " among them";
    }
    EndProcessesOfTheLibrary();
  }
  // Where ddhost's line says that what the library started may still run,
  // it lost the process that watched the library's, and what it ends then
  // (by a signal: its own, or the death signal of the library's process as
  // the watcher ends) may still be ending when ddhost has ended, on a busy
  // machine: it is given seconds to.
  void AwaitWhatMayStillRun(const std::string& line) const {
    if (line.find("may still run") == std::string::npos) return;
    for (int i = 0; i < 1000 && !ProcessesOfTheLibrary().empty(); ++i) ::usleep(10'000);
  }
  void EndProcessesOfTheLibrary() const {
    std::vector<pid_t> alive = ProcessesOfTheLibrary();
    for (int round = 0; round < 1000 && !alive.empty(); ++round, alive = ProcessesOfTheLibrary()) {
      for (const pid_t pid : alive) ::kill(pid, SIGKILL);
    }
  }

  const std::filesystem::path library_ = temp_ / "unruly.so";
};

// The start of the line of a trial given up at the limit of its processor
// time, or at its wall time: which comes first depends on the machine's
// load.
inline std::string GivenUp(bool processor_time) {
  const ddhost::ChildLimits limits = ddhost::kTrialLoadLimits;
  return "ddhost: the system loader did not finish within " +
         (processor_time ? hart::DurationText(limits.processor) + " of processor time"
                         : hart::DurationText(limits.wall));
}

// `info` with the library that does `misdeed`, run as a job of its own (a
// process group, whose parent is in another one of its session, as a
// script's job is), with a PID namespace or, where `namespaces` is false,
// without one (refused), in a process of the test's, within 120 seconds: its
// exit code, 100+N where signal N ended it, -1 where it did not end (it was
// stopped), kNoFilter where no namespace could be refused. Its output in the
// files "out" and "err".
inline int RunAsAJob(const std::filesystem::path& temp, const std::filesystem::path& library,
                     const std::string& misdeed, bool namespaces) {
  return InChild(
      [&] {
        if (!namespaces && !RefuseSystemCalls({.namespaces = true})) return kNoFilter;
        const OutputFile out = OpenOutput(temp / "out"), err = OpenOutput(temp / "err");
        Ddhost ddhost({.args = {"--library", library.string(), "info"},
                       .out = ::fileno(out.get()),
                       .err = ::fileno(err.get()),
                       .env = {"UNRULY_COMPONENT=" + misdeed},
                       .background = true});
        const int status = ddhost.Status();
        return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
      },
      std::chrono::seconds{120});
}

}  // namespace m4q::testing
