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

hart::UniqueFd MakeTemporaryFile(const std::string& folder) noexcept {
  hart::UniqueFd unnamed = hart::Opened(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (unnamed) return unnamed;
  // A filesystem without O_TMPFILE: a file with a name, for a moment.
  static constexpr std::string_view kName = "/ddhost-messages-XXXXXX";
  std::array<char, PATH_MAX> path;
  if (folder.size() + kName.size() >= path.size()) return hart::UniqueFd::Failed(ENAMETOOLONG);
  std::memcpy(path.data(), folder.data(), folder.size());
  std::memcpy(path.data() + folder.size(), kName.data(), kName.size());
  path[folder.size() + kName.size()] = '\0';
  hart::UniqueFd fd = hart::Opened(::mkostemp(path.data(), O_CLOEXEC));  // mode 0600
  if (!fd) return fd;
  // The name is removed only while it is still the file made: in a folder
  // where others may write, another file may have taken it meanwhile.
  struct stat made {};
  struct stat named {};
  const bool same = ::fstat(fd.get(), &made) == 0 && ::lstat(path.data(), &named) == 0 && made.st_dev == named.st_dev &&
                    made.st_ino == named.st_ino;
  if (!same) return hart::UniqueFd::Failed(EEXIST);
  if (const int error = hart::ErrnoOf(::unlink(path.data()))) return hart::UniqueFd::Failed(error);
  return fd;
}

}  // namespace ddhost
