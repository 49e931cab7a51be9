#include "tools/io/temporary_file.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace ddhost {

std::string TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

int MakeTemporaryFile(const std::string& folder) noexcept {
  const int unnamed = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (unnamed >= 0) return unnamed;
  // A filesystem without O_TMPFILE: a file with a name, for a moment.
  static constexpr std::string_view kName = "/ddhost-messages-XXXXXX";
  std::array<char, PATH_MAX> path;
  if (folder.size() + kName.size() >= path.size()) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(path.data(), folder.data(), folder.size());
  std::memcpy(path.data() + folder.size(), kName.data(), kName.size());
  path[folder.size() + kName.size()] = '\0';
  const int fd = ::mkostemp(path.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) return -1;
  // The name is removed only while it is still the file made: in a folder
  // where others may write, another file may have taken it meanwhile.
  struct stat made {}, named {};
  const bool same = ::fstat(fd, &made) == 0 && ::lstat(path.data(), &named) == 0 && made.st_dev == named.st_dev &&
                    made.st_ino == named.st_ino;
  if (!same || ::unlink(path.data()) != 0) {
    const int error = same ? errno : EEXIST;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

}  // namespace ddhost
