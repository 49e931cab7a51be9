// The registration store's lock, which a change holds while it reads and
// rewrites the store, so that two changes at once do not lose each other's
// sections: an flock on the lock file "." + the store's name + ".m4q-lock"
// beside the store, which only its maker can open (its own, mode 0600
// through its descriptor, whatever the umask) and which exists only while a
// change holds it, removed at the change's end. A lock file that another
// user could open, or that is no file of this user's, is refused at once
// (SystemError(EACCES)); one that another change holds is waited for up to
// kLockWait, then told (kLocked, LockedText). A lock file of this user's
// that this user cannot open (mode 0000, left by a change that was stopped
// under umask 0777 before it set the mode) may be held by a live change of
// the same user, so it is never removed: it is given mode 0600 and taken as
// any other.
#pragma once

#include <string>
#include <string_view>

#include "host/fd.h"
#include "server/store_walk.h"

namespace m4q::registration {

// The end of the lock file's name, after "." and the store's name.
inline constexpr std::string_view kLockFileEnd = ".m4q-lock";

class StoreLock {
 public:
  explicit StoreLock(const Place& place);
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;
  // Removed while still held: a change that waits on it finds its name gone
  // once it has it, and takes the next lock file.
  ~StoreLock();

 private:
  std::filesystem::path Path() const;
  [[noreturn]] void Refuse(const std::string& why) const;
  void Check(const struct stat& st) const;
  // Opens the lock file, made where there is none; one of this user's that
  // this user cannot open is given mode 0600 first, by its name in the
  // store's folder once it is seen to be a regular file of this user's,
  // and opened where it is still the file seen. None (ENOENT) where it went
  // meanwhile.
  hart::UniqueFd Open() const;
  // Opens the lock file (made where there is none) and waits, up to
  // kLockWait, for its lock, until it holds the lock of the file that the
  // name still names: one that the change that held it removed meanwhile
  // is let go, and the next one taken.
  hart::UniqueFd WaitForLockOfTheNamedFile();

  const Place& place_;
  std::string name_;
  hart::UniqueFd fd_;
};

}  // namespace m4q::registration
