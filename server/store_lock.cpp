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

StoreLock::StoreLock(const Place& place)
    : place_(place), name_("." + place.name + ".m4q-lock"), fd_(WaitForLockOfTheNamedFile()) {}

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

hart::UniqueFd StoreLock::WaitForLockOfTheNamedFile() {
  const int folder = place_.folder.get();
  const auto deadline = std::chrono::steady_clock::now() + kLockWait;
  const auto wait_or_fail = [&] {
    if (std::chrono::steady_clock::now() >= deadline) Fail(kLocked, LockedText(place_.path));
    const timespec pause{0, 5'000'000};
    ::nanosleep(&pause, nullptr);
  };
  for (;;) {
    hart::UniqueFd fd =
        hart::Opened(::openat(folder, name_.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (!fd) {
      struct stat st {};
      if (::fstatat(folder, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) Check(st);
      FailIo(fd.error(), "cannot create a lock file beside the registration store", place_.path);
    }
    struct stat held {};
    if (const int error = hart::ErrnoOf(::fstat(fd.get(), &held)))
      FailIo(error, "cannot look at the lock file", Path());
    Check(held);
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
