// An interactive bash at a pseudo-terminal of the test's, as a user has
// one: it leads a session of its own whose controlling terminal the
// pseudo-terminal is, with job control, reads what the test types, and the
// test reads all that it writes there. Its prompt is kPrompt. It ends with
// the test's scope: the terminal's hangup, which bash passes on to its jobs,
// then SIGKILL.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "host/fd.h"
#include "tests/support/test_environment.h"
#include "tests/tools/default_signals.h"
#include "tests/tools/process_list.h"

extern char** environ;

namespace m4q::testing {

class InteractiveShell {
 public:
  static constexpr std::string_view kPrompt = "shell$ ";

  // Whether a bash can be run here.
  static bool Available() { return std::system("bash -c true > /dev/null 2>&1") == 0; }

  // The shell, its environment this process's with `env` ("NAME=VALUE") on
  // top.
  explicit InteractiveShell(const std::vector<std::string>& env = {}) {
    const bool opened = master_ && ::grantpt(master_.get()) == 0 && ::unlockpt(master_.get()) == 0 &&
                        ::ptsname_r(master_.get(), terminal_, sizeof terminal_) == 0;
    if (!opened) {
      ADD_FAILURE() << "cannot open a pseudo-terminal";
      return;
    }
    std::vector<std::string> text = env;
    text.push_back("PS1=" + std::string(kPrompt));
    text.push_back("TERM=dumb");
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string_view name(*entry, std::string_view(*entry).find('=') + 1);
      const auto set_here = [&](const std::string& given) { return given.starts_with(name); };
      if (std::none_of(text.begin(), text.end(), set_here)) text.emplace_back(*entry);
    }
    std::vector<char*> settings;
    for (std::string& setting : text) settings.push_back(setting.data());
    settings.push_back(nullptr);
    char* const argv[] = {const_cast<char*>("bash"), const_cast<char*>("--norc"), const_cast<char*>("--noprofile"),
                          const_cast<char*>("-i"), nullptr};
    const pid_t owner = ::getpid();
    pid_ = ::fork();
    if (pid_ != 0) return;
    // Only calls that are safe after a fork.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != owner) ::_exit(119);
    ::setsid();
    const int terminal = ::open(terminal_, O_RDWR);  // the controlling terminal
    if (terminal < 0) ::_exit(120);
    for (int fd = 0; fd < 3; ++fd) ::dup2(terminal, fd);
    TakeDefaultSignals();
    ::execvpe("bash", argv, settings.data());
    ::_exit(124);
  }

  ~InteractiveShell() {
    if (pid_ <= 0) return;
    master_.reset();  // the hangup, which bash passes on to its jobs
    for (int round = 0; round < 100 && !ProcessEnded(pid_); ++round) ::usleep(10'000);
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }

  InteractiveShell(const InteractiveShell&) = delete;
  InteractiveShell& operator=(const InteractiveShell&) = delete;

  pid_t pid() const { return pid_; }

  // Types the keys at the terminal, as its user does.
  void Type(std::string_view keys) const {
    ASSERT_EQ(::write(master_.get(), keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // Reads what the shell and its jobs write until `text` has come, after
  // what was read up to the last call that found its text, within
  // `bound`; whether it came.
  bool ReadUntil(std::string_view text, std::chrono::seconds bound = std::chrono::seconds{120}) {
    const auto until = std::chrono::steady_clock::now() + bound;
    for (;;) {
      const std::size_t at = screen_.find(text, seen_);
      if (at != std::string::npos) {
        seen_ = at + text.size();
        return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd ready{master_.get(), POLLIN, 0};
      if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
      char bytes[4096];
      const ssize_t n = ::read(master_.get(), bytes, sizeof bytes);
      if (n <= 0) return false;  // the shell has gone
      screen_.append(bytes, static_cast<std::size_t>(n));
    }
  }

  // All that was read.
  const std::string& screen() const { return screen_; }

  // The process group that the terminal has in front.
  pid_t Front() const {
    pid_t front = 0;
    return ::ioctl(master_.get(), TIOCGPGRP, &front) == 0 ? front : -1;
  }

  // The shell's child that runs `command` (its name as the system keeps
  // it), once it has started, looking every millisecond; -1 where none has
  // within `bound`.
  pid_t Job(std::string_view command, std::chrono::seconds bound = std::chrono::seconds{120}) const {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < until) {
      for (const pid_t child : ChildrenOf(pid_)) {
        if (ReadText("/proc/" + std::to_string(child) + "/comm") == std::string(command) + "\n") return child;
      }
      ::usleep(1000);
    }
    return -1;
  }

 private:
  hart::UniqueFd master_ = hart::Opened(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  char terminal_[64] = {};
  pid_t pid_ = -1;
  std::string screen_;
  std::size_t seen_ = 0;
};

}  // namespace m4q::testing
