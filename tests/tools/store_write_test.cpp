// A change of the registration store whose new store cannot be written (a
// file-size limit that cuts its text short) or flushed (a wrapped fsync,
// tests/tools/wrapped_calls.h), as on a disk that fails to write: the
// failure is told with its error number, the store stays byte for byte as it
// was, and no new store is left beside it. After the rename, the store's
// folder is flushed, and each folder that the change made, in its parent.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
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

// Every fsync fails with the error while the object lives.
class FailingFsync {
 public:
  explicit FailingFsync(int error) { fsync_error = error; }
  FailingFsync(const FailingFsync&) = delete;
  FailingFsync& operator=(const FailingFsync&) = delete;
  ~FailingFsync() { fsync_error = 0; }
};

// Every write past `size` bytes of a file fails with EFBIG while the object
// lives (SIGXFSZ ignored meanwhile).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t size) {
    EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &kept_), 0);
    previous_ = ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{size, kept_.rlim_max};
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &kept_);
    ::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit kept_{};
  sighandler_t previous_ = SIG_DFL;
};

// A store with another component's class in it, and the changes of ours.
class StoreWrite : public ::testing::Test {
 protected:
  TempFolder temp;
  const fs::path store = temp / "registrations.txt";
  const std::string text = "# another component's notes\n[{AAAAAAAA-0000-0000-0000-000000000001}]\nClass=Old\n";
  const std::array<StoreChange, 2> changes =
      StoreChanges(store, {{kOurs, {{"Class", "New"}, {"InprocServer", "/new.so"}}}});
};

TEST_F(StoreWrite, AWriteOrFlushThatFailsIsToldAndLeavesTheStoreAsItWas) {
  const struct {
    const char* what;
    std::function<std::shared_ptr<void>()> fail;
    std::string told;
    int error;
  } failures[] = {
      {"a write cut short", [] { return std::make_shared<FileSizeLimit>(16); },
       "cannot write the new registration store beside ", EFBIG},
      {"a flush", [] { return std::make_shared<FailingFsync>(EIO); }, "cannot flush the new registration store beside ",
       EIO},
  };
  for (const auto& failure : failures) {
    for (const auto& [name, change] : changes) {
      SCOPED_TRACE(std::string(failure.what) + ", " + name);
      WriteText(store, text);
      hart::Status status;
      {
        const auto failing = failure.fail();
        status = change();
      }
      EXPECT_EQ(status.code, reg::SystemError(failure.error));
      EXPECT_EQ(status.text, failure.told + store.string() + ": " + std::strerror(failure.error));
      EXPECT_EQ(ReadText(store), text);
      EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 1);
      // Once the disk works again, the same change is written.
      ASSERT_TRUE(change().ok());
      EXPECT_NE(ReadText(store), text);
    }
  }
}

// After the rename, the store's folder is flushed, so that a power cut
// leaves the new store: the last fsync of a change is of the folder, the
// same one that holds the store, and it comes once the store holds the new
// text. A flush of the folder that fails is told as a failure, with its
// error number; the store is the new one then, as the rename left it.
TEST_F(StoreWrite, TheStoresFolderIsFlushedAfterTheRename) {
  struct stat folder {};
  ASSERT_EQ(::stat(temp.path().c_str(), &folder), 0);
  for (const auto& [name, change] : changes) {
    for (const int error : {0, EIO}) {
      SCOPED_TRACE(std::string(name) + (error != 0 ? ", the folder's flush failing" : ""));
      WriteText(store, text);
      // Each fsync: whether it is of the store's folder, and whether the
      // store held the old text then.
      std::vector<std::pair<bool, bool>> flushed;
      before_fsync = [&](int fd) {
        struct stat st {};
        const bool of_folder =
            ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev == folder.st_dev && st.st_ino == folder.st_ino;
        flushed.emplace_back(of_folder, ReadText(store) == text);
        if (of_folder) fsync_error = error;
      };
      const hart::Status status = change();
      before_fsync = nullptr;
      fsync_error = 0;
      ASSERT_EQ(flushed.size(), 2u);
      EXPECT_EQ(flushed[0], std::pair(false, true));  // the new store, before the rename
      EXPECT_EQ(flushed[1], std::pair(true, false));  // the folder, after it
      EXPECT_NE(ReadText(store), text);
      if (error == 0) {
        EXPECT_TRUE(status.ok()) << status.text;
        continue;
      }
      EXPECT_EQ(status.code, reg::SystemError(EIO));
      EXPECT_EQ(status.text, "the registration store " + store.string() + " holds the change, but its folder " +
                                 temp.path().string() +
                                 " cannot be flushed, so that a power cut may undo it: " + std::strerror(EIO));
    }
  }
}

// Each folder that a change makes on the store's way is flushed in the
// folder that holds it, once it is there, so that a power cut does not
// take it, and the store in it, after the change was told done: the folders
// flushed are, in order, each made folder's parent, then the store's
// folder after the rename.
TEST_F(StoreWrite, EachFolderMadeIsFlushedInItsParent) {
  const fs::path made = temp / "new", deep = made / "m4q", deep_store = deep / "registrations.txt";
  std::vector<fs::path> flushed;
  before_fsync = [&](int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) return;
    for (const fs::path& folder : {temp.path(), made, deep}) {
      struct stat at {};
      // A made folder's parent counts once the folder is there.
      const fs::path& child = folder == temp.path() ? made : folder == made ? deep : deep_store;
      if (::stat(folder.c_str(), &at) == 0 && at.st_dev == st.st_dev && at.st_ino == st.st_ino && fs::exists(child)) {
        flushed.push_back(folder);
      }
    }
  };
  const hart::Status status = reg::Register(deep_store, std::vector<reg::ClassRecord>{{kOurs, {{"Class", "New"}}}});
  before_fsync = nullptr;
  EXPECT_TRUE(status.ok()) << status.text;
  EXPECT_EQ(flushed, (std::vector<fs::path>{temp.path(), made, deep}));
}

}  // namespace
}  // namespace m4q::testing
