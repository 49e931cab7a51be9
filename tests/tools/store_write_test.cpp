// A change of the registration store whose new store cannot be written (a
// file-size limit that cuts its text short) or flushed (a wrapped fsync,
// tests/tools/wrapped_calls.h), as on a disk that fails to write: the
// failure is told with its error number, the store stays byte for byte as it
// was, and no new store is left beside it. After the rename, the store's
// folder is flushed, and each folder that the change made, in its parent.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The folders that a change made go again where it fails after it made
// them, newest first, while they are empty, and the folder above them is
// flushed: a flush or a write that fails leaves nothing made. Where the
// store was written in them, they stay, with it.
TEST_F(StoreWrite, TheFoldersThatAFailingChangeMadeGoAgain) {
  const fs::path made = temp / "new", deep_store = made / "m4q" / "registrations.txt";
  const struct {
    const char* what;
    int failing_flush;  // the fsync that fails, from 1; 0: a write cut short
    bool written;       // whether the store holds the change all the same
    std::string told;
  } cases[] = {
      {"the flush of the first folder made, in its parent", 1, false,
       "cannot flush the folder " + temp.path().string() + ": " + std::strerror(EIO)},
      {"the flush of the second folder made, in the first", 2, false,
       "cannot flush the folder " + made.string() + ": " + std::strerror(EIO)},
      {"the new store's flush", 3, false,
       "cannot flush the new registration store beside " + deep_store.string() + ": " + std::strerror(EIO)},
      {"a write cut short", 0, false,
       "cannot write the new registration store beside " + deep_store.string() + ": " + std::strerror(EFBIG)},
      {"the flush of the store's folder, after the rename", 4, true,
       "the registration store " + deep_store.string() + " holds the change, but its folder " +
           deep_store.parent_path().string() +
           " cannot be flushed, so that a power cut may undo it: " + std::strerror(EIO)},
  };
  struct stat parent {};
  ASSERT_EQ(::stat(temp.path().c_str(), &parent), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(made);
    int flushes = 0;
    bool parent_flushed_after = false;  // the folder above flushed once the made ones went
    before_fsync = [&](int fd) {
      ++flushes;
      fsync_error = flushes == c.failing_flush ? EIO : 0;
      struct stat st {};
      if (flushes > c.failing_flush && c.failing_flush != 0 && ::fstat(fd, &st) == 0 && st.st_ino == parent.st_ino &&
          st.st_dev == parent.st_dev && !fs::exists(made)) {
        parent_flushed_after = true;
      }
    };
    hart::Status status;
    {
      std::shared_ptr<void> limit;
      if (c.failing_flush == 0) limit = std::make_shared<FileSizeLimit>(4);
      status = reg::Register(deep_store, std::vector<reg::ClassRecord>{{kOurs, {{"Class", "New"}}}});
    }
    before_fsync = nullptr;
    fsync_error = 0;
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(status.text, c.told);
    if (c.written) {
      EXPECT_NE(ReadText(deep_store).find("Class=New"), std::string::npos);
      EXPECT_EQ(std::distance(fs::directory_iterator(deep_store.parent_path()), fs::directory_iterator()), 1);
    } else {
      EXPECT_FALSE(fs::exists(made));
      if (c.failing_flush != 0) {
        EXPECT_TRUE(parent_flushed_after);
      }
    }
  }
  // A folder that holds a file of another process's stays.
  fs::remove_all(made);
  before_fsync = [&](int) {
    if (fs::exists(made) && !fs::exists(made / "theirs")) WriteText(made / "theirs", "");
  };
  {
    const FailingFsync failing(EIO);
    EXPECT_FALSE(reg::Register(deep_store, std::vector<reg::ClassRecord>{{kOurs, {{"Class", "New"}}}}).ok());
  }
  before_fsync = nullptr;
  EXPECT_TRUE(fs::exists(made / "theirs"));
}

// Where a filesystem has no rename that keeps a taken name
// (RENAME_NOREPLACE), the new store takes the store's name as a hard link:
// the change leaves the store alone in its folder, of mode 0600, its new
// store's own name gone.
TEST_F(StoreWrite, TheLinkThatStandsForARenameLeavesTheStoreAlone) {
  refuse_noreplace = true;
  const hart::Status status = reg::Register(store, std::vector<reg::ClassRecord>{{kOurs, {{"Class", "New"}}}});
  refuse_noreplace = false;
  ASSERT_TRUE(status.ok()) << status.text;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(temp.path())) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"registrations.txt"});
  struct stat st {};
  ASSERT_EQ(::stat(store.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_nlink, 1u);
  EXPECT_NE(ReadText(store).find("Class=New"), std::string::npos);
}

// A folder made where /proc is missing (a mount namespace without it, as
// some sandboxes are) gets its mode all the same: under umask 0777, its
// owner may still read, write and search it.
TEST_F(StoreWrite, AFolderMadeGetsItsModeWithoutProc) {
  const fs::path made = temp / "new", deep_store = made / "m4q" / "registrations.txt";
  constexpr int kNotPermitted = 77;
  const fs::path told = temp / "told";
  // A user's namespace of their own would show root's folders on the way
  // as another user's, which the walk refuses.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to make a mount namespace";
  const int code = InChild([&] {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0) {
      return kNotPermitted;
    }
    ::umask(0777);
    const hart::Status status = reg::Register(deep_store, std::vector<reg::ClassRecord>{{kOurs, {{"Class", "New"}}}});
    if (status.ok()) return 0;
    WriteText(told, status.text);
    return 1;
  });
  if (code == kNotPermitted) GTEST_SKIP() << "no mount namespace may be made here";
  ASSERT_EQ(code, 0) << (fs::exists(told) ? ReadText(told) : "");
  for (const fs::path& folder : {made, deep_store.parent_path()}) {
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u) << folder;
  }
  EXPECT_NE(ReadText(deep_store).find("Class=New"), std::string::npos);
}

}  // namespace
}  // namespace m4q::testing
