// A standard descriptor sent elsewhere for a scope.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace m4q::testing {

// For its life, the standard descriptor `standard` (STDOUT_FILENO,
// STDERR_FILENO) is a copy of `to`, which stays the caller's; then what it
// was. The C streams are flushed first, so that what they held goes where
// it was meant to.
class Redirected {
 public:
  Redirected(int standard, int to) : standard_(standard), saved_(::dup(standard)) {
    std::fflush(nullptr);
    ::dup2(to, standard_);
  }
  // To the file, made or emptied.
  Redirected(int standard, const std::filesystem::path& file) : standard_(standard), saved_(::dup(standard)) {
    std::fflush(nullptr);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(fd, standard_);
    ::close(fd);
  }
  Redirected(const Redirected&) = delete;
  Redirected& operator=(const Redirected&) = delete;
  ~Redirected() {
    std::fflush(nullptr);
    ::dup2(saved_, standard_);
    ::close(saved_);
  }

 private:
  int standard_;
  int saved_;
};

}  // namespace m4q::testing
