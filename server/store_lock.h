// The registration store's lock, which a change holds while it reads and
// rewrites the store, so that two changes at once do not lose each other's
// sections: an flock on the lock file "." + the store's name + ".m4q-lock"
// beside the store, which only its maker can open (its own, mode 0600) and
// which exists only while a change holds it, removed at the change's end. A
// lock file that another user could open, or that is no file of this
// user's, is refused at once (SystemError(EACCES)); one that another change
// holds is waited for up to kLockWait, then told (kLocked, LockedText).
#pragma once

#include <string>

#include "host/fd.h"
#include "server/store_walk.h"

namespace m4q::registration {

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
