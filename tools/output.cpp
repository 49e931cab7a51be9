#include "tools/output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/failure.h"

namespace ddhost {

void WriteOut(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
    if (n < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      Fail(std::string("cannot write the output: ") + std::strerror(error));
    }
    text.remove_prefix(static_cast<std::size_t>(n));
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
