/*
 * Guards the standard descriptors and writes to them through WriteAll. Output gathers text into
 * blocks and keeps its first failure, so its user must call Finish to write the remainder and
 * learn whether everything went out.
 */
#include "tools/io/output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "host/fd.h"
#include "tools/io/failure.h"

namespace ddhost {

bool FillClosedStandardDescriptors() noexcept {
  bool all = true;
  // In order: where 0 and 1 are open, the lowest free descriptor is 2.
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // Opened in the opposite direction, so reading 0 or writing 1 or 2 still fails with EBADF,
    // while later opens cannot take the number.
    hart::UniqueFd opened = hart::Opened(::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY));
    if (opened.get() == fd) {
      opened.release();  // the standard descriptor stays open
      continue;
    }
    all = false;
  }
  return all;
}

StandardError::StandardError() : previous_(std::cerr.rdbuf(this)) {}

// std::cerr must not keep pointing to this buffer once it is destroyed.
StandardError::~StandardError() { std::cerr.rdbuf(previous_); }

std::streamsize StandardError::xsputn(const char* text, std::streamsize size) {
  // Zero makes the stream report failure, even if part was written.
  if (WriteAll(STDERR_FILENO, std::string_view(text, static_cast<std::size_t>(size)))) return 0;
  return size;
}

StandardError::int_type StandardError::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char byte = traits_type::to_char_type(c);
  return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

bool WriteStandardOutput(std::string_view text) noexcept {
  const auto failure = WriteAll(STDOUT_FILENO, text);
  if (failure) TellWriteFailure(*failure);
  return !failure;
}

void Output::operator()(std::string_view text) {
  if (failure_) return;
  buffer_ += text;
  if (buffer_.size() >= kBlock) Flush();
}

std::optional<WriteFailure> Output::Finish() {
  Flush();
  return failure_;
}

void Output::Flush() {
  // After a failure, text is dropped, never retried.
  if (!failure_) failure_ = WriteAll(STDOUT_FILENO, buffer_);
  buffer_.clear();
}

}  // namespace ddhost
