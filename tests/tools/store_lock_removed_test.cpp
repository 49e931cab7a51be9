// A change that opened the store's lock file just before the change that
// held it removed it, at its end, and then takes the lock of that removed
// file holds no lock at all: a third change makes a new lock file and takes
// its lock. So the change lets the removed file go and takes the next one,
// and while it writes, the lock file that the name names is the one it
// holds. The removal falls between the open and the flock every time: a
// wrapped flock does it (tests/tools/wrapped_calls.h).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "server/registration_store.h"
#include "tests/support/test_environment.h"
#include "tests/tools/store_changes.h"
#include "tests/tools/wrapped_calls.h"

namespace m4q::testing {
namespace {

namespace fs = std::filesystem;
namespace reg = registration;

// The wrapped calls' hooks, set while the object lives.
class Hooks {
 public:
  Hooks(std::function<void(int)> flock, std::function<void(int)> fsync) {
    before_flock = std::move(flock);
    before_fsync = std::move(fsync);
  }
  Hooks(const Hooks&) = delete;
  Hooks& operator=(const Hooks&) = delete;
  ~Hooks() {
    before_flock = nullptr;
    before_fsync = nullptr;
  }
};

// Whether another change that tries the lock of the file that the name
// names now finds it held; why not, else empty.
std::string HeldByName(const fs::path& lock) {
  const int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "no lock file at its name: another change would make one and take its lock";
  const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return taken ? "the lock file at its name is not locked: another change would take its lock" : "";
}

TEST(StoreLockRemoved, ALockFileRemovedBeforeItsLockIsTakenIsLetGoAndTheNextOneTaken) {
  TempFolder temp;
  const fs::path store = temp / "registrations.txt", lock = temp / ".registrations.txt.m4q-lock";
  const std::vector<reg::ClassRecord> records{{kOurs, {{"Class", "Ours"}}}};
  const auto changes = StoreChanges(store, records);
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    WriteText(store, "# notes\n[{AAAAAAAA-0000-0000-0000-000000000001}]\nClass=Old\n");
    int locks = 0;
    std::vector<std::string> while_written;
    {
      const Hooks hooks(
          [&](int) {
            // The change that held it ends: it removes its lock file, then
            // lets the lock go.
            if (locks++ == 0) ::unlink(lock.c_str());
          },
          [&](int) {
            const int counted = locks;
            while_written.push_back(HeldByName(lock));
            locks = counted;  // the look's own flock
          });
      ASSERT_TRUE(change().ok());
    }
    EXPECT_EQ(locks, 2) << "the removed file's lock, then the next one's";
    // Held while the new store is flushed, and while its folder is.
    EXPECT_EQ(while_written, std::vector<std::string>(2, ""));
    EXPECT_FALSE(fs::exists(fs::symlink_status(lock)));
  }
}

}  // namespace
}  // namespace m4q::testing
