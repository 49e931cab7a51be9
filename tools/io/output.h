// ddhost's standard descriptors: each closed one filled at the start, standard
// error and standard output written through the one writer (tools/io/writer.h).
#pragma once

#include <cstddef>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>

#include "tools/io/writer.h"

namespace ddhost {

// Puts /dev/null on each closed standard descriptor 0, 1 or 2, before anything
// else is opened, so that no file opened later takes its place (a temporary
// file as standard output, a library as standard error). Opened the other way
// round, as the C library does for a privileged program: read-only for 1 and 2,
// write-only for 0, so that a closed output stays one that cannot be written
// (EBADF) and is told as such, and nothing is read from a closed input. False
// where /dev/null cannot be opened: the descriptor stays closed.
bool FillClosedStandardDescriptors() noexcept;

// For its life, std::cerr writes through WriteAll, unbuffered: each line and
// prompt waits for a reader that may not block, and gives up after a signal as
// standard output does. Once a write fails, std::cerr is bad, taking no more.
class StandardError : public std::streambuf {
 public:
  StandardError();
  ~StandardError() override;
  StandardError(const StandardError&) = delete;
  StandardError& operator=(const StandardError&) = delete;

 protected:
  std::streamsize xsputn(const char* text, std::streamsize size) override;
  int_type overflow(int_type c) override;

 private:
  std::streambuf* previous_;
};

// Writes all of the text to standard output: true, or false once the
// failure is told (TellWriteFailure).
bool WriteStandardOutput(std::string_view text) noexcept;

// Standard output taken in blocks (kBlock) while a run goes on. The first
// failure to write is kept, and told once the run has ended, as when the
// whole output is written at the end; all that comes after it is dropped.
class Output {
 public:
  void operator()(std::string_view text);
  // Writes what is held: the first failure, if any.
  std::optional<WriteFailure> Finish();

 private:
  void Flush();

  std::string buffer_;
  std::optional<WriteFailure> failure_;
};

}  // namespace ddhost
