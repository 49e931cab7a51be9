// What another user can do to a change of the registration store between a
// check and a use, stepped into at each such moment (wrapped calls,
// tests/tools/wrapped_calls.h): between the walk and the open of the store,
// between the open and the rename of the new store over it, and between the
// rename and the flush of its folder. What the other user put there stays as
// it is, the change is refused with a line that says what it met, and it
// leaves nothing of its own. And a change that will be refused makes
// nothing first: no lock file, no folder. As root, with user 65534
// ("nobody") acting in a sticky folder that every user may write.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "server/registration_store.h"
#include "tests/support/another_user.h"
#include "tests/support/test_environment.h"
#include "tests/tools/store_changes.h"
#include "tests/tools/wrapped_calls.h"

namespace m4q::testing {
namespace {

namespace fs = std::filesystem;
namespace reg = registration;

// Takes the step as user 65534, in a child of theirs; whether it was taken.
bool AsNobody(const std::function<bool()>& step) {
  const int exit_code = InChild(
      [&] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) return 10;
        return step() ? 0 : 11;
      },
      std::chrono::seconds{20});
  return exit_code == 0;
}

// What stands at a name: its kind, owner and text or target; empty where
// nothing does.
std::string Standing(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "";
  const std::string owner = "of user " + std::to_string(st.st_uid) + ", inode " + std::to_string(st.st_ino);
  if (S_ISLNK(st.st_mode)) return "a link " + owner + " to " + fs::read_symlink(path).string();
  return "a file " + owner + ": " + ReadText(path);
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Clears every hook that a test set, however it ends.
struct Unhooked {
  Unhooked() {}  // user-provided, so that a const member needs no initializer
  Unhooked(const Unhooked&) = delete;
  Unhooked& operator=(const Unhooked&) = delete;
  ~Unhooked() {
    before_openat = nullptr;
    before_fsync = nullptr;
    before_flock = nullptr;
    after_rename = nullptr;
    refuse_noreplace = false;
  }
};

// A sticky folder that every user may write, st, which holds the store
// (root's, where a case has one), and a private store of root's beside it,
// which no change here may touch.
class StoreMoments : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to act as user 65534";
    ASSERT_EQ(::chmod(temp.path().c_str(), 0755), 0);
    fs::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    WriteText(private_store, kPrivate);
    ASSERT_EQ(::chmod(private_store.c_str(), 0600), 0);
  }

  static constexpr const char* kPrivate = "[{BBBBBBBB-0000-0000-0000-000000000002}]\nClass=Private\n";
  const std::string roots = "# root's\n[{AAAAAAAA-0000-0000-0000-000000000001}]\nClass=Old\n";
  TempFolder temp;
  const fs::path shared = temp / "st", store = shared / "registrations.txt";
  const fs::path private_store = temp / "private.txt";
  const std::vector<reg::ClassRecord> ours{{kOurs, {{"Class", "New"}}}};
  const Unhooked unhooked;
};

// The moments between a check and a use at which another user acts.
enum class Moment {
  kWalkToOpen,     // the walk found the name; the store is not open yet
  kOpenToRename,   // the store was read and the new store written, not renamed yet
  kRenameToFlush,  // the new store was renamed, its folder not flushed yet
};

TEST_F(StoreMoments, WhatAnotherUserPutsAtTheStoresNameBetweenACheckAndAUseStaysAndTheChangeIsRefused) {
  const std::string who = ", who is neither this user (user 0) nor root";
  const std::string appeared = "a file appeared at the registration store's name " + store.string() +
                               " while the change was made; it is left as it is, and nothing is written";
  const std::string replaced = "the registration store " + store.string() +
                               " was replaced or removed while the change was made; what stands at its name is left "
                               "as it is, and nothing is written";
  const auto their_link = [&] {
    return AsNobody([&] { return ::symlink(private_store.c_str(), store.c_str()) == 0; });
  };
  const auto their_file = [&] {
    return AsNobody([&] {
      const int fd = ::open(store.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      return fd >= 0 && ::write(fd, "# theirs\n", 9) == 9 && ::close(fd) == 0;
    });
  };
  const fs::path moved = temp / "st-moved";
  struct Case {
    const char* what;
    Moment moment;
    bool with_store;         // root's store there before the change
    bool without_noreplace;  // a filesystem without RENAME_NOREPLACE
    std::function<bool()> act;
    hart::HResult code;  // S_OK: the change is made
    std::string told;
  };
  const Case cases[] = {
      {"a link of theirs to root's private store, where there was none", Moment::kWalkToOpen, false, false, their_link,
       reg::SystemError(ELOOP),
       "the registration store " + store.string() +
           " became a symbolic link while it was looked at; nothing is written"},
      {"a file of theirs, where there was none", Moment::kWalkToOpen, false, false, their_file,
       reg::SystemError(EACCES),
       "the registration store " + store.string() + " is not trusted: it belongs to user 65534" + who},
      {"a file of theirs, where there was none", Moment::kOpenToRename, false, false, their_file,
       reg::SystemError(EEXIST), appeared},
      {"a link of theirs to root's private store, where there was none", Moment::kOpenToRename, false, false,
       their_link, reg::SystemError(EEXIST), appeared},
      {"a file of theirs, where there was none, on a filesystem without RENAME_NOREPLACE", Moment::kOpenToRename, false,
       true, their_file, reg::SystemError(EEXIST), appeared},
      // No other user may replace or remove root's store in a sticky folder:
      // another process of root's does.
      {"another file in the store's place", Moment::kOpenToRename, true, false,
       [&] {
         WriteText(temp / "other", "# another\n");
         return ::rename((temp / "other").c_str(), store.c_str()) == 0;
       },
       reg::SystemError(EEXIST), replaced},
      {"the store removed", Moment::kOpenToRename, true, false, [&] { return ::unlink(store.c_str()) == 0; },
       reg::SystemError(ENOENT), replaced},
      // Nor move the folder: another process of root's does, and the folder
      // flushed is the one that holds the new store.
      {"the store's folder moved, and another made at its path", Moment::kRenameToFlush, true, false,
       [&] { return ::rename(shared.c_str(), moved.c_str()) == 0 && ::mkdir(shared.c_str(), 01777) == 0; }, hart::S_OK,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what + std::string(c.moment == Moment::kWalkToOpen     ? ", between the walk and the open"
                                      : c.moment == Moment::kOpenToRename ? ", between the open and the rename"
                                                                          : ", between the rename and the flush"));
    fs::remove_all(shared);
    fs::remove_all(moved);
    fs::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    if (c.with_store) WriteText(store, roots);
    struct stat folder {};
    ASSERT_EQ(::stat(shared.c_str(), &folder), 0);
    // What stood at the store's name once the other user acted, and the
    // folders flushed.
    bool acted = false;
    std::string standing;
    std::vector<std::pair<dev_t, ino_t>> flushed;
    const auto act = [&] {
      acted = true;
      EXPECT_TRUE(c.act());
      standing = Standing(store);
    };
    refuse_noreplace = c.without_noreplace;
    before_openat = [&](int, const char* name, int flags) {
      if (c.moment == Moment::kWalkToOpen && !acted && (flags & O_PATH) == 0 && store.filename() == name) act();
    };
    before_fsync = [&](int fd) {
      struct stat st {};
      if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) flushed.emplace_back(st.st_dev, st.st_ino);
      if (!acted && c.moment == Moment::kOpenToRename) act();
    };
    after_rename = [&] {
      if (!acted && c.moment == Moment::kRenameToFlush) act();
    };
    const hart::Status status = reg::Register(store, ours);
    before_openat = nullptr;
    before_fsync = nullptr;
    after_rename = nullptr;
    refuse_noreplace = false;
    ASSERT_TRUE(acted);
    EXPECT_EQ(status.code, c.code);
    EXPECT_EQ(status.text, c.told);
    EXPECT_EQ(ReadText(private_store), kPrivate);
    if (c.code == hart::S_OK) {
      EXPECT_NE(ReadText(moved / store.filename()).find("Class=New"), std::string::npos);
      ASSERT_FALSE(flushed.empty());
      EXPECT_EQ(flushed.back(), std::pair(folder.st_dev, folder.st_ino));
      continue;
    }
    // What the other user put there stays, and the change left nothing
    // beside it: no new store, no lock file.
    EXPECT_EQ(Standing(store), standing);
    EXPECT_EQ(Names(shared), standing.empty() ? std::vector<std::string>{} : std::vector{store.filename().string()});
  }
}

// A change checks the store before it makes anything: for a store that it
// refuses, it creates no lock file (no open that creates, no flock) and
// gives the look-up's reason, or the store's own, even where user 65534
// owns both the store and a lock file beside it.
TEST_F(StoreMoments, AChangeMakesNothingForAStoreThatItRefuses) {
  struct Case {
    const char* what;
    uid_t owner;
    mode_t mode;
    std::string text;
    bool their_lock;  // a lock file of user 65534 beside the store
    hart::HResult code;
    std::string told;  // the line, or its start
  };
  const std::string listed = "[{AAAAAAAA-0000-0000-0000-000000000001}]\nClass=Old\n";
  const std::string untrusted = "the registration store " + store.string() + " is not trusted: ";
  const Case cases[] = {
      {"root's store that every user may write", 0, 0666, listed, false, reg::SystemError(EACCES),
       untrusted + "it may be written by its group or other users (mode 0666)"},
      {"user 65534's store, and their lock file beside it", kNobody, 0644, listed, true, reg::SystemError(EACCES),
       untrusted + "it belongs to user 65534, who is neither this user (user 0) nor root"},
      {"a malformed store", 0, 0644, listed + "no section\n", false, reg::kMalformed,
       "malformed registration store " + store.string()},
      {"a read-only store", 0, 0444, listed, false, reg::kReadOnly,
       "the registration store " + store.string() + " is read-only (mode 0444)"},
  };
  for (const Case& c : cases) {
    for (const auto& [name, change] : StoreChanges(store, ours)) {
      SCOPED_TRACE(std::string(c.what) + ", " + name);
      fs::remove_all(shared);
      fs::create_directory(shared);
      ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
      WriteText(store, c.text);
      ASSERT_EQ(::chown(store.c_str(), c.owner, c.owner), 0);
      ASSERT_EQ(::chmod(store.c_str(), c.mode), 0);
      if (c.their_lock) {
        ASSERT_TRUE(AsNobody([&] {
          const int fd = ::open((shared / ".registrations.txt.m4q-lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
          return fd >= 0 && ::close(fd) == 0;
        }));
      }
      const std::vector<std::string> names = Names(shared);
      std::vector<std::string> made;
      before_openat = [&](int, const char* opened, int flags) {
        if ((flags & O_CREAT) != 0) made.emplace_back(opened);
      };
      before_flock = [&](int) { made.emplace_back("a lock"); };
      const hart::Status status = change();
      before_openat = nullptr;
      before_flock = nullptr;
      EXPECT_EQ(status.code, c.code);
      EXPECT_TRUE(status.text.starts_with(c.told)) << status.text;
      EXPECT_EQ(made, std::vector<std::string>{});
      EXPECT_EQ(Names(shared), names);
      EXPECT_EQ(ReadText(store), c.text);
    }
  }
}

// A change makes no folder on a path that goes on through "..", as the
// kernel walks none out of a folder that does not exist: not the folders
// that a refused change would leave behind (the folder that ".." leads to
// here is one that every user may write), nor those that only lead back.
TEST_F(StoreMoments, NoFolderIsMadeOnAPathThatGoesOnThroughDotDot) {
  fs::create_directory(temp / "open");
  ASSERT_EQ(::chmod((temp / "open").c_str(), 0777), 0);
  const struct {
    std::string path;
    std::string missing;  // the first folder that does not exist
  } cases[] = {
      {"home/newA/../../open/store.txt", "home"},
      {"new/sub/../store.txt", "new"},
      {"st/new/../store.txt", "st/new"},
  };
  const std::vector<std::string> names = Names(temp.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const fs::path given = temp / c.path;
    const hart::Status status = reg::Register(given, ours);
    EXPECT_EQ(status.code, reg::SystemError(ENOENT));
    EXPECT_EQ(status.text, "cannot look at the registration store " + given.string() + ": " +
                               (temp / c.missing).string() +
                               " on its path does not exist, and no folder is made on a path that goes on "
                               "through \"..\"");
    EXPECT_EQ(Names(temp.path()), names);
    EXPECT_EQ(Names(shared), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace m4q::testing
