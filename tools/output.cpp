/*
 * Fills closed standard descriptors, writes text to a descriptor in full and holds a run's output
 * in blocks. Text given to Output gathers in its buffer, which Flush passes to the writer at 65536
 * bytes or at Finish. The first failure is kept until Finish throws it. Finish must come last, as
 * no destructor writes what is still held.
 */
#include "tools/output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/failure.h"

namespace ddhost {

bool FillClosedStandardDescriptors() noexcept {
  bool all = true;
  // In order: where 0 and 1 are open, the lowest free descriptor is 2.
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (opened == fd) continue;
    // Another number means that a lower descriptor was free, say 0 after its own open failed; it
    // must not stay there with the wrong access mode.
    if (opened >= 0) ::close(opened);
    all = false;
  }
  return all;
}

int WriteAll(int fd, std::string_view& text) noexcept {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

std::optional<std::string> WriteStandardOutput(std::string_view text) {
  if (const int error = WriteAll(STDOUT_FILENO, text)) return std::strerror(error);
  return std::nullopt;
}

void WriteOut(std::string_view text) {
  if (const auto why = WriteStandardOutput(text)) Fail("cannot write the output: " + *why);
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
  if (const auto why = write_(buffer_)) failure_ = hart::HostError(hart::E_FAIL, "cannot write the output: " + *why);
  buffer_.clear();
}

}  // namespace ddhost
