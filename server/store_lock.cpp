#include "server/store_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "host/quantity_text.h"
#include "server/registration_store.h"
#include "server/store_failure.h"

namespace m4q::registration {

namespace fs = std::filesystem;

namespace {

constexpr mode_t kLockMode = S_IRUSR | S_IWUSR;

}  // namespace

StoreLock::StoreLock(const Place& place)
    : place_(place), name_("." + place.name + std::string(kLockFileEnd)), fd_(WaitForLockOfTheNamedFile()) {}

StoreLock::~StoreLock() { ::unlinkat(place_.folder.get(), name_.c_str(), 0); }

fs::path StoreLock::Path() const { return FolderOf(place_.path) / name_; }

void StoreLock::Refuse(const std::string& why) const {
  Fail(SystemError(EACCES),
       "cannot lock the registration store " + place_.path.string() + ": its lock file " + Path().string() + " " + why);
}

// Refuses a lock file that is not this user's alone.
void StoreLock::Check(const struct stat& st) const {
  const uid_t me = ::geteuid();
  if (!S_ISREG(st.st_mode)) Refuse("is no regular file");
  if (st.st_uid != me) Refuse("belongs to " + UserText(st.st_uid) + ", not to this user (" + UserText(me) + ")");
  if ((st.st_mode & 077) != 0) Refuse("may be opened by other users (mode " + ModeText(st.st_mode) + ")");
}

hart::UniqueFd StoreLock::Open() const {
  const int folder = place_.folder.get();
  constexpr int kOpening = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  hart::UniqueFd fd;
  struct stat seen {};
  // A lock file that went between the open and the look is tried once more.
  for (int tries = 0;; ++tries) {
    fd = hart::Opened(::openat(folder, name_.c_str(), kOpening | O_CREAT, kLockMode));
    if (fd) return fd;
    const int error = hart::ErrnoOf(::fstatat(folder, name_.c_str(), &seen, AT_SYMLINK_NOFOLLOW));
    if (error == 0) break;
    if (error != ENOENT || tries > 0) {
      FailIo(fd.error(), "cannot create a lock file beside the registration store", place_.path);
    }
  }
  Check(seen);
  if (fd.error() != EACCES) FailIo(fd.error(), "cannot create a lock file beside the registration store", place_.path);
  // This user's, and a regular file: its mode is given back by its name in
  // the folder that the walk trusts, where no other user may put another.
  if (const int error = hart::ErrnoOf(::fchmodat(folder, name_.c_str(), kLockMode, 0))) {
    FailIo(error, "cannot set the mode of", Path());
  }
  fd = hart::Opened(::openat(folder, name_.c_str(), kOpening));
  struct stat opened {};
  if (fd && ::fstat(fd.get(), &opened) == 0 && opened.st_dev == seen.st_dev && opened.st_ino == seen.st_ino) {
    return fd;
  }
  if (fd.error() == ENOENT || fd) return hart::UniqueFd::Failed(ENOENT);  // removed or replaced meanwhile: the next
  FailIo(fd.error(), "cannot open the lock file", Path());
}

hart::UniqueFd StoreLock::WaitForLockOfTheNamedFile() {
  const int folder = place_.folder.get();
  const auto deadline = std::chrono::steady_clock::now() + kLockWait;
  const auto wait_or_fail = [&] {
    if (std::chrono::steady_clock::now() >= deadline) Fail(kLocked, LockedText(place_.path));
    const timespec pause{0, 5'000'000};
    ::nanosleep(&pause, nullptr);
  };
  for (;;) {
    hart::UniqueFd fd = Open();
    if (!fd) {
      wait_or_fail();
      continue;
    }
    struct stat held {};
    if (const int error = hart::ErrnoOf(::fstat(fd.get(), &held)))
      FailIo(error, "cannot look at the lock file", Path());
    Check(held);
    // Its owner's alone whatever the umask took away, so that the next
    // change of this user opens it.
    if ((held.st_mode & 07777) != kLockMode) {
      if (const int error = hart::ErrnoOf(::fchmod(fd.get(), kLockMode)))
        FailIo(error, "cannot set the mode of", Path());
    }
    while (const int error = hart::ErrnoOf(::flock(fd.get(), LOCK_EX | LOCK_NB))) {
      if (error == EINTR) continue;
      if (error != EWOULDBLOCK) FailIo(error, "cannot lock", Path());
      wait_or_fail();
    }
    struct stat named {};
    if (::fstatat(folder, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino) {
      return fd;
    }
    wait_or_fail();  // removed by the change that held it: the next one
  }
}

std::string LockedText(const fs::path& store) {
  return "the registration store " + store.string() + " is locked by another change, which held it for longer than " +
         hart::DurationText(kLockWait) + "; it is left as it was";
}

}  // namespace m4q::registration
