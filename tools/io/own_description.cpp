#include "tools/io/own_description.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <charconv>
#include <optional>
#include <string_view>

namespace ddhost {
namespace {

// The device number of the terminal that `fd` is open on, or none.
std::optional<dev_t> Terminal(int fd) noexcept {
  unsigned int device = 0;
  if (::ioctl(fd, TIOCGDEV, &device) != 0) return std::nullopt;
  return dev_t{device};
}

// Whether opening the file anew reaches the object that `fd` is open on: a pipe
// or a FIFO, or a terminal's own device, whose device number is the terminal's
// (TIOCGDEV): a pseudo-terminal's slave side, a console, a serial line. Not a
// pseudo-terminal's master side (opening /dev/ptmx makes a new terminal, which
// nobody reads or writes), nor /dev/tty or /dev/console (each stands for a
// terminal, maybe another by then), nor another device (its opening may do
// something of its own), socket (it cannot be opened) or file.
bool ReachedAgain(int fd, const struct stat& status) noexcept {
  if (S_ISFIFO(status.st_mode)) return true;
  return S_ISCHR(status.st_mode) && Terminal(fd) == status.st_rdev;
}

}  // namespace

hart::UniqueFd OwnDescription(int fd, int access) noexcept {
  struct stat given {};
  if (::fstat(fd, &given) != 0 || !ReachedAgain(fd, given)) return {};
  hart::UniqueFd own = hart::Opened(::open(DescriptorLink(fd).c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat opened {};
  if (!own || ::fstat(own.get(), &opened) != 0 || opened.st_dev != given.st_dev || opened.st_ino != given.st_ino ||
      opened.st_rdev != given.st_rdev || Terminal(own.get()) != Terminal(fd)) {
    return {};
  }
  return own;
}

DescriptorLink::DescriptorLink(int fd) noexcept {
  constexpr std::string_view kFolder = "/proc/self/fd/";
  const std::size_t folder = kFolder.copy(text_, sizeof text_);
  *std::to_chars(text_ + folder, text_ + sizeof text_ - 1, fd).ptr = '\0';
}

}  // namespace ddhost
