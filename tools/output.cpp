#include "tools/output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/failure.h"

namespace ddhost {

int WriteAll(int fd, std::string_view& text) noexcept {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

void WriteOut(std::string_view text) {
  if (const int error = WriteAll(STDOUT_FILENO, text)) {
    Fail(std::string("cannot write the output: ") + std::strerror(error));
  }
}

void Output::operator()(std::string_view text) {
  if (failure_) return;
  buffer_ += text;
  if (buffer_.size() >= kBlock) Flush();
}

void Output::Finish() {
  Flush();
  if (failure_) throw *failure_;
}

void Output::Flush() {
  if (failure_) return;
  try {
    WriteOut(buffer_);
  } catch (const hart::HostError& e) {
    failure_ = e;
  }
  buffer_.clear();
}

}  // namespace ddhost
