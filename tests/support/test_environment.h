// What a test sets up around itself: a temporary folder and the files in
// it, the environment, work in a child process; and host strings printed as
// text in its messages.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>

#include "host/text.h"

namespace hart {
inline void PrintTo(const BStr& text, std::ostream* out) { *out << (text.is_null() ? "Null" : Quote(text.view())); }
}  // namespace hart

namespace m4q::testing {

// A folder of its own for one test, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "m4q-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Sets an environment variable for the life of the object, then puts back
// what was there.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Runs the work in a child process and gives its exit code (-1 when a signal
// ended it). The child leaves by _exit, past the test framework's own exit.
// One that has not ended within `limit` (a wait that nothing ends) is ended
// by SIGKILL, from a timer of its own that nothing in the work can hold.
inline int InChild(const std::function<int()>& work, std::chrono::seconds limit = std::chrono::seconds{300}) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    sigevent killing{};
    killing.sigev_notify = SIGEV_SIGNAL;
    killing.sigev_signo = SIGKILL;
    timer_t timer{};
    const itimerspec once{{}, {static_cast<time_t>(limit.count()), 0}};
    if (::timer_create(CLOCK_MONOTONIC, &killing, &timer) != 0 || ::timer_settime(timer, 0, &once, nullptr) != 0) {
      ::_exit(125);
    }
    ::_exit(work());
  }
  if (pid < 0) return -2;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace m4q::testing
