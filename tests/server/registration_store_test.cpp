// The registration store read as untrusted text and written in one step.
#include "server/registration_store.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <ostream>
#include <span>
#include <utility>
#include <vector>

#include "tests/support/another_user.h"
#include "tests/support/test_environment.h"

namespace m4q::testing {
namespace {

namespace fs = std::filesystem;
namespace reg = registration;

const hart::Guid kA = *hart::Guid::Parse("{AAAAAAAA-0000-0000-0000-000000000001}");
const hart::Guid kB = *hart::Guid::Parse("{BBBBBBBB-0000-0000-0000-000000000002}");

reg::ClassRecord Record(const hart::Guid& id, const std::string& server) {
  return {id, {{"Class", "Some"}, {"InprocServer", server}}};
}

bool Says(const hart::Status& status, std::string_view text) { return status.text.find(text) != std::string::npos; }

// A store of a comment and `count` sections of other components.
std::string ManySections(unsigned count) {
  std::string text = "# kept\n";
  for (unsigned i = 0; i < count; ++i) {
    char header[64];
    std::snprintf(header, sizeof header, "[{%08X-0000-0000-0000-00000000000C}]\nClass=Other\n", i);
    text += header;
  }
  return text;
}

// Makes the change in a child that the file-size limit stops with its
// signal in the middle of writing the new store; true when it was so
// stopped.
bool StoppedHalfWay(const std::function<void()>& change, std::size_t limit) {
  return InChild([&] {
           const rlimit no_core{0, 0}, size{limit, limit};
           if (::setrlimit(RLIMIT_CORE, &no_core) != 0 || ::setrlimit(RLIMIT_FSIZE, &size) != 0) return 10;
           change();
           return 11;
         }) == -1;
}

class StoreTest : public ::testing::Test {
 protected:
  std::size_t FilesInFolder() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(temp_.path()), fs::directory_iterator()));
  }
  TempFolder temp_;
  const fs::path store_ = temp_ / "registrations.txt";
};

TEST_F(StoreTest, MalformedTextIsRefusedWithItsLineAndNothingIsWritten) {
  struct Case {
    const char* text;
    const char* says;
  };
  const Case cases[] = {
      {"Class=Orphan\n", "line 1: a value before the first section header"},
      {"[{AAAAAAAA-0000-0000-0000-000000000001}\n", "line 1: a section header without its closing bracket"},
      {"# fine\n[not a class]\n", "line 2: the section header names no class identity"},
      {"[{AAAAAAAA-0000-0000-0000-000000000001}]\njust words\n", "line 2: neither a section header"},
      // Only spaces and tabs may stand before a comment's '#'.
      {"[{AAAAAAAA-0000-0000-0000-000000000001}]\n\v# no comment\n", "line 2: neither a section header"},
      {"[{AAAAAAAA-0000-0000-0000-000000000001}]\n=value\n", "line 2: no valid key"},
      {"[{AAAAAAAA-0000-0000-0000-000000000001}]\nA=1\nA=2\n", "line 3: key A is repeated"},
      {"[{AAAAAAAA-0000-0000-0000-000000000001}]\n[{aaaaaaaa-0000-0000-0000-000000000001}]\n",
       "line 2: class {AAAAAAAA-0000-0000-0000-000000000001} is listed twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WriteText(store_, c.text);
    const hart::Status status = reg::Register(store_, std::vector{Record(kB, "/b.so")});
    EXPECT_EQ(status.code, reg::kMalformed);
    EXPECT_NE(status.text.find(c.says), std::string::npos) << status.text;
    EXPECT_EQ(reg::Unregister(store_, std::vector{kA}).code, reg::kMalformed);
    std::vector<reg::ClassRecord> all;
    EXPECT_EQ(reg::ReadAll(store_, all).code, reg::kMalformed);
    EXPECT_EQ(ReadText(store_), c.text);
    EXPECT_EQ(FilesInFolder(), 1u);
  }
}

TEST_F(StoreTest, BinaryOrHugeFilesAreMalformed) {
  WriteText(store_, std::string("[{AAAAAAAA-0000-0000-0000-000000000001}]\nA=\0\n", 46));
  std::vector<reg::ClassRecord> all;
  EXPECT_EQ(reg::ReadAll(store_, all).code, reg::kMalformed);
  WriteText(store_, std::string(5 << 20, '#'));
  EXPECT_EQ(reg::ReadAll(store_, all).code, reg::kMalformed);
  // A store of exactly the size limit reads; one byte more does not.
  WriteText(store_, std::string(reg::kMaxStoreSize, '#'));
  EXPECT_TRUE(reg::ReadAll(store_, all).ok());
  WriteText(store_, std::string(reg::kMaxStoreSize + 1, '#'));
  EXPECT_EQ(reg::ReadAll(store_, all).code, reg::kMalformed);
}

// A library's path longer than a path may be (PATH_MAX, with its NUL) is no
// path: the store is malformed, and its line quotes the path short, however
// long it is. One byte less is a path.
TEST_F(StoreTest, ALibraryPathLongerThanAPathMayBeIsMalformedAndQuotedShort) {
  const std::string why = "line 2: the library's path \"/" + std::string(37, 'a') + "\"... is longer than the " +
                          std::to_string(PATH_MAX - 1) + " bytes that a path may hold";
  for (const std::size_t size : {std::size_t{PATH_MAX} - 1, std::size_t{PATH_MAX}, std::size_t{3'000'000}}) {
    SCOPED_TRACE(size);
    const std::string text =
        "[{AAAAAAAA-0000-0000-0000-000000000001}]\nInprocServer=/" + std::string(size - 1, 'a') + "\n";
    WriteText(store_, text);
    std::vector<reg::ClassRecord> all;
    const hart::Status read = reg::ReadAll(store_, all);
    if (size < PATH_MAX) {
      EXPECT_TRUE(read.ok()) << read.text.substr(0, 200);
      ASSERT_EQ(all.size(), 1u);
      EXPECT_EQ(all[0].Value(reg::key::kServer)->size(), size);
      continue;
    }
    EXPECT_EQ(read.code, reg::kMalformed);
    EXPECT_EQ(read.text, "malformed registration store " + store_.string() + ", " + why);
    EXPECT_EQ(reg::Register(store_, std::vector{Record(kB, "/b.so")}).code, reg::kMalformed);
    EXPECT_EQ(ReadText(store_), text);
  }
}

// A FIFO in the store's place is refused at once, not waited on for a
// writer that never comes: each call runs in a child that a wait ends
// within seconds.
TEST_F(StoreTest, AFifoInTheStoresPlaceIsRefusedWithoutWaiting) {
  const fs::path fifo = temp_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::vector<reg::ClassRecord> all;
  using Call = std::function<hart::Status()>;
  const std::pair<const char*, Call> calls[] = {
      {"a look-up", [&] { return reg::ReadAll(fifo, all); }},
      {"a register", [&] { return reg::Register(fifo, std::vector{Record(kA, "/b.so")}); }},
      {"an unregister", [&] { return reg::Unregister(fifo, std::vector{kA}); }},
  };
  for (const auto& [what, call] : calls) {
    SCOPED_TRACE(what);
    const int exit_code = InChild(
        [&, &call = call] {
          const hart::Status status = call();
          return status.code == hart::E_FAIL && Says(status, fifo.string() + " is no regular file") ? 0 : 11;
        },
        std::chrono::seconds{5});
    EXPECT_EQ(exit_code, 0) << "-1: it waited on the FIFO; 11: it failed otherwise";
  }
  EXPECT_EQ(fs::symlink_status(fifo).type(), fs::file_type::fifo);
}

// A file on the store's way, where a folder should be, is named as such:
// the line names the store and the file on its path, for a look-up and a
// change alike, and nothing is made.
TEST_F(StoreTest, AFileOnTheStoresPathIsNamedAsNoFolder) {
  const fs::path file = temp_ / "file";
  WriteText(file, "# a file\n");
  for (const fs::path& store : {file / "x", file / "sub" / "x"}) {
    SCOPED_TRACE(store);
    const std::string says =
        "cannot look at the registration store " + store.string() + ": " + file.string() + " on its path is no folder";
    std::vector<reg::ClassRecord> all;
    const hart::Status statuses[] = {reg::ReadAll(store, all), reg::Register(store, std::vector{Record(kA, "/a.so")}),
                                     reg::Unregister(store, std::vector{kA})};
    for (const hart::Status& status : statuses) {
      EXPECT_EQ(status.code, reg::SystemError(ENOTDIR));
      EXPECT_EQ(status.text, says);
    }
    EXPECT_EQ(ReadText(file), "# a file\n");
    EXPECT_EQ(FilesInFolder(), 1u);
  }
}

TEST_F(StoreTest, SomethingOtherThanAFileIsRefused) {
  // A store's name that a slash or "." follows names a folder, as the kernel
  // reads it, whether the file is there or not, and through a link too.
  const fs::path file = temp_ / "store.txt";
  const std::string kept = "[{AAAAAAAA-0000-0000-0000-000000000001}]\nClass=Some\nInprocServer=/a.so\n";
  WriteText(file, kept);
  fs::create_symlink(file.string() + "/", temp_ / "to_folder");
  std::vector<reg::ClassRecord> all;
  for (const fs::path& path :
       {temp_.path(), fs::path(file.string() + "/"), file / ".", temp_ / "to_folder", temp_ / "missing.txt/"}) {
    SCOPED_TRACE(path);
    const hart::Status status = reg::ReadAll(path, all);
    EXPECT_EQ(status.code, hart::E_FAIL);
    EXPECT_NE(status.text.find("is no regular file"), std::string::npos) << status.text;
    EXPECT_FALSE(reg::Register(path, std::vector{Record(kA, "/b.so")}).ok());
    EXPECT_FALSE(reg::Unregister(path, std::vector{kA}).ok());
  }
  EXPECT_EQ(ReadText(file), kept);
  EXPECT_FALSE(fs::exists(temp_ / "missing.txt"));
}

TEST_F(StoreTest, ChangesKeepCommentsAndOtherSectionsInPlace) {
  // Registering A (Class=Some, InprocServer=/a.so), then unregistering it.
  struct Case {
    const char* what;
    std::string before, registered, unregistered;
  };
  const std::string added = "[{AAAAAAAA-0000-0000-0000-000000000001}]\nClass=Some\nInprocServer=/a.so\n";
  const std::string other =
      "; kept\n"
      "[{BBBBBBBB-0000-0000-0000-000000000002}]\n"
      "Class=Other\n"
      "# a comment between values\n"
      "InprocServer=/other.so\n"
      "\n";
  // Our section before and after the change, and another after it.
  const std::string old_ours = "[{AAAAAAAA-0000-0000-0000-000000000001}]\nClass=Old\n";
  const std::string next = "[{BBBBBBBB-0000-0000-0000-000000000002}]\nClass=Other\n";
  auto crlf = [](std::string text) {
    for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) text.insert(at, 1, '\r');
    return text;
  };
  // Lines that start, after spaces and tabs, with '#' or ';' are comments
  // and stay; lines of spaces and tabs alone are blank, and those right
  // after a removed section's values go with it; a blank line after a
  // comment belongs to the comment.
  const Case cases[] = {
      {"a comment and a blank line right after our values", old_ours + "# on A\n\n" + next, added + "# on A\n\n" + next,
       "# on A\n\n" + next},
      {"blank lines right after our values, then a comment and a blank line", old_ours + "\n \t\n# on A\n\n" + next,
       added + "\n \t\n# on A\n\n" + next, "# on A\n\n" + next},
      {"comments after spaces and tabs", old_ours + " \t# on A\n\t; too\n" + next,
       added + " \t# on A\n\t; too\n" + next, " \t# on A\n\t; too\n" + next},
      {"a '#' after the first character is no comment", old_ours + "ProgID=#Old\n" + next, added + next, next},
      {"a comment at the end with no line break", old_ours + "# on A", added + "# on A", "# on A"},
      {"a comment and a blank line right after our values, CRLF", crlf(old_ours + "# on A\n\n" + next),
       crlf(added + "# on A\n\n" + next), crlf("# on A\n\n" + next)},
      {"a blank line right after our values, CRLF", crlf(old_ours + "\n" + next), crlf(added + "\n" + next),
       crlf(next)},
      {"another section's comments", other, other + added + "\n", other},
      {"comments among our own values",
       "[{AAAAAAAA-0000-0000-0000-000000000001}]\nClass=Old\n# ours\n\nInprocServer=/old.so\nThreadingModel=Both\n\n# "
       "after\n",
       "[{AAAAAAAA-0000-0000-0000-000000000001}]\nClass=Some\n# ours\n\nInprocServer=/a.so\n\n# after\n",
       "# ours\n\n# after\n"},
      {"no line break at the end", "# kept", "# kept\n" + added.substr(0, added.size() - 1), "# kept"},
      {"our own section last, no line break at the end", "[{AAAAAAAA-0000-0000-0000-000000000001}]\nClass=Old",
       added.substr(0, added.size() - 1), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteText(store_, c.before);
    ASSERT_TRUE(reg::Register(store_, std::vector{Record(kA, "/a.so")}).ok());
    EXPECT_EQ(ReadText(store_), c.registered);
    reg::ClassRecord found;
    ASSERT_TRUE(reg::Find(store_, kA, found).ok());
    EXPECT_EQ(found.values, Record(kA, "/a.so").values);

    ASSERT_TRUE(reg::Unregister(store_, std::vector{kA}).ok());
    EXPECT_EQ(ReadText(store_), c.unregistered);
    EXPECT_EQ(reg::Find(store_, kA, found).code, reg::kNotRegistered);
    EXPECT_EQ(FilesInFolder(), 1u);
  }
  reg::ClassRecord found;
  WriteText(store_, other);
  ASSERT_TRUE(reg::Find(store_, kB, found).ok());
  EXPECT_EQ(found.values.size(), 2u);  // the comment is no value
}

TEST_F(StoreTest, ReplacingKeepsThePermissionsOfTheStore) {
  WriteText(store_, "");
  ASSERT_EQ(::chmod(store_.c_str(), 0640), 0);
  ASSERT_TRUE(reg::Register(store_, std::vector{Record(kA, "/a.so")}).ok());
  EXPECT_EQ(fs::status(store_).permissions(), fs::perms(0640));
}

TEST_F(StoreTest, MissingStoreAndFolderAreCreated) {
  const fs::path deep = temp_ / "new" / "folder" / "store.txt";
  std::vector<reg::ClassRecord> all{Record(kA, "/a.so")};
  ASSERT_TRUE(reg::ReadAll(deep, all).ok());
  EXPECT_TRUE(all.empty());
  ASSERT_TRUE(reg::Unregister(deep, std::vector{kA}).ok());
  EXPECT_FALSE(fs::exists(deep));
  ASSERT_TRUE(reg::Register(deep, std::vector{Record(kA, "/a.so")}).ok());
  ASSERT_TRUE(reg::ReadAll(deep, all).ok());
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].class_id, kA);
}

TEST_F(StoreTest, ValuesThatWouldBreakTheFileAreRefused) {
  for (const std::string& server :
       {std::string("/a\n[{BBBBBBBB-0000-0000-0000-000000000002}]"), std::string("/a\r"), std::string("/a\0b", 4)}) {
    const hart::Status status = reg::Register(store_, std::vector{Record(kA, server)});
    EXPECT_EQ(status.code, hart::E_INVALIDARG);
  }
  EXPECT_FALSE(fs::exists(store_));
}

TEST_F(StoreTest, AStoreThatIsASymbolicLinkIsWrittenBesideItsTargetAndStaysALink) {
  fs::create_directories(temp_ / "real");
  const fs::path target = temp_ / "real" / "store.txt";
  fs::create_symlink(fs::path("real") / "store.txt", store_);  // not there yet
  ASSERT_TRUE(reg::Register(store_, std::vector{Record(kA, "/a.so")}).ok());
  ASSERT_TRUE(fs::is_symlink(store_));
  ASSERT_TRUE(fs::exists(target));
  WriteText(target, "# kept\n" + ReadText(target));
  ASSERT_TRUE(reg::Register(store_, std::vector{Record(kB, "/b.so")}).ok());
  ASSERT_TRUE(reg::Unregister(store_, std::vector{kA}).ok());
  EXPECT_TRUE(fs::is_symlink(store_));
  EXPECT_EQ(ReadText(target), "# kept\n[{BBBBBBBB-0000-0000-0000-000000000002}]\nClass=Some\nInprocServer=/b.so\n\n");
  EXPECT_EQ(FilesInFolder(), 2u);  // the link and the folder of the target
  EXPECT_EQ(std::distance(fs::directory_iterator(temp_ / "real"), fs::directory_iterator()), 1);

  fs::remove(store_);
  fs::create_symlink(store_.filename(), store_);  // a link to itself
  const hart::Status loop = reg::Register(store_, std::vector{Record(kA, "/a.so")});
  EXPECT_FALSE(loop.ok());
  EXPECT_NE(loop.text.find("loop of symbolic links"), std::string::npos) << loop.text;
}

// A link in a folder part of the store's path leads where the kernel would
// go: a relative target from the link's folder, ".." from where the link
// led (not from the link), a chain of links, a link to a folder that does
// not exist yet (made); the change is written there and every link stays.
TEST_F(StoreTest, LinksInTheFolderPartLeadWhereTheKernelGoes) {
  fs::create_directories(temp_ / "real");
  fs::create_directories(temp_ / "deep" / "inner");
  const struct {
    const char* link;
    fs::path target;
  } links[] = {
      // clang-format off
      {"relative", "real"},
      {"absolute", temp_ / "real"},
      {"up", "deep/inner/.."},
      {"chain", "relative"},
      {"deep/back", "../real"},
      {"missing", "new"},
      {"loop", "loop"},
      // clang-format on
  };
  for (const auto& l : links) fs::create_symlink(l.target, temp_ / l.link);
  struct Case {
    const char* store;
    const char* written;  // where the store is; none: refused
  };
  const Case cases[] = {
      {"relative/store.txt", "real/store.txt"},
      {"absolute/store.txt", "real/store.txt"},
      {"up/store.txt", "deep/store.txt"},
      {"chain/store.txt", "real/store.txt"},
      {"deep/back/../store.txt", "store.txt"},  // the parent of real, not deep
      {"relative/../deep/./store.txt", "deep/store.txt"},
      {"missing/sub/store.txt", "new/sub/store.txt"},
      {"loop/store.txt", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.store);
    const fs::path store = temp_ / c.store;
    const hart::Status status = reg::Register(store, std::vector{Record(kA, "/a.so")});
    if (c.written == nullptr) {
      EXPECT_EQ(status.text, "the registration store " + store.string() + " is a loop of symbolic links");
      continue;
    }
    ASSERT_TRUE(status.ok()) << status.text;
    const fs::path written = temp_ / c.written;
    EXPECT_EQ(ReadText(written), "[{AAAAAAAA-0000-0000-0000-000000000001}]\nClass=Some\nInprocServer=/a.so\n\n");
    std::vector<reg::ClassRecord> read;
    EXPECT_TRUE(reg::ReadAll(store, read).ok());
    EXPECT_EQ(read.size(), 1u);
    fs::remove(written);
  }
  for (const auto& l : links) EXPECT_TRUE(fs::is_symlink(temp_ / l.link)) << l.link;
}

// A link is followed as the kernel follows one (fs.protected_symlinks): in a
// sticky, world-writable folder only a link of the folder's owner or of the
// follower; any other is refused with the reason, and nothing is written.
// The rule holds for every link on the store's path: the store itself, or a
// folder on the way to it.
// Who owns the shared folder and the link: this user, or another.
constexpr uid_t kThisUser = static_cast<uid_t>(-1);

struct SharedFolderLink {
  const char* what;
  mode_t folder_mode;
  uid_t folder_owner;
  uid_t link_owner;
  bool followed;
  bool reached_through_own_link = false;
};
// A row as a test's name shows it: its name.
void PrintTo(const SharedFolderLink& row, std::ostream* out) { *out << row.what; }

class LinkInASharedFolder : public StoreTest, public ::testing::WithParamInterface<SharedFolderLink> {};

TEST_P(LinkInASharedFolder, ALinkOfAnotherUserIsNotFollowed) {
  const uid_t me = ::geteuid();
  const SharedFolderLink& row = GetParam();
  if ((row.folder_owner != kThisUser || row.link_owner != kThisUser) && me != 0) {
    GTEST_SKIP() << "needs root, to give a folder and a link to other users";
  }
  struct Case {
    const char* what;
    mode_t folder_mode;
    uid_t folder_owner;
    uid_t link_owner;
    bool followed;
    bool reached_through_own_link;
  };
  const Case cases[] = {{row.what, row.folder_mode, row.folder_owner == kThisUser ? me : row.folder_owner,
                         row.link_owner == kThisUser ? me : row.link_owner, row.followed,
                         row.reached_through_own_link}};
  const std::string text = "# theirs\n";
  for (const bool folder_link : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (folder_link ? ", the link a folder on the path" : ", the link the store"));
      TempFolder temp;
      // The link in the shared folder leads to the store, or to the folder
      // that holds it: a folder of the link's owner, as another user's
      // link must lead (server/store_walk.h).
      const fs::path shared = temp / "shared";
      const fs::path real = temp / "real";
      const fs::path target = real / "target.txt";
      const fs::path link = shared / (folder_link ? "real" : "target.txt");
      const fs::path through = folder_link ? link / "target.txt" : link;
      fs::create_directory(shared);
      fs::create_directory(real);
      WriteText(target, text);
      ASSERT_EQ(::chown(real.c_str(), c.link_owner, static_cast<gid_t>(-1)), 0);
      fs::create_symlink(folder_link ? real : target, link);
      ASSERT_EQ(::lchown(link.c_str(), c.link_owner, static_cast<gid_t>(-1)), 0);
      ASSERT_EQ(::chown(shared.c_str(), c.folder_owner, static_cast<gid_t>(-1)), 0);
      ASSERT_EQ(::chmod(shared.c_str(), c.folder_mode), 0);
      fs::path store = through;
      if (c.reached_through_own_link) {
        fs::create_symlink(folder_link ? link : through, temp / "own");
        store = folder_link ? temp / "own" / "target.txt" : temp / "own";
      }

      const hart::Status registered = reg::Register(store, std::vector{Record(kA, "/a.so")});
      if (c.followed && c.link_owner == me && c.folder_owner == me) {
        EXPECT_TRUE(registered.ok()) << registered.text;
        EXPECT_NE(ReadText(target), text);
        EXPECT_TRUE(reg::Unregister(store, std::vector{kA}).ok());
        EXPECT_EQ(ReadText(target), text);
      } else if (c.followed) {
        // Followed, and then refused where the walk enters a folder of
        // another user, or one that others may write and is not sticky.
        EXPECT_EQ(registered.code, reg::SystemError(EACCES));
        EXPECT_TRUE(Says(registered, "is not trusted: the folder ")) << registered.text;
        EXPECT_EQ(ReadText(target), text);
      } else {
        const std::string why = "the registration store's symbolic link " + link.string() +
                                " is not followed: it is in the sticky, world-writable folder " + shared.string() +
                                ", and its owner (user 65534) is neither the folder's owner (user " +
                                std::to_string(c.folder_owner) + ") nor this user (user " + std::to_string(me) + ")";
        EXPECT_EQ(registered.code, reg::SystemError(EACCES));
        EXPECT_EQ(registered.text, why);
        EXPECT_EQ(reg::Unregister(store, std::vector{kA}).text, why);
        EXPECT_EQ(ReadText(target), text);
        EXPECT_EQ(std::distance(fs::directory_iterator(shared), fs::directory_iterator()), 1);
        EXPECT_EQ(std::distance(fs::directory_iterator(real), fs::directory_iterator()), 1);
      }
      EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()),
                c.reached_through_own_link ? 3 : 2);
    }
  }
}

constexpr uid_t kLinksNobody = 65534;
constexpr uid_t kLinksOther = 4321;
INSTANTIATE_TEST_SUITE_P(
    Rows, LinkInASharedFolder,
    ::testing::Values(
        SharedFolderLink{"AnotherUsersLinkInAStickyWorldWritableFolder", 01777, kThisUser, kLinksNobody, false},
        SharedFolderLink{"InAStickyWorldWritableFolderOfAnotherUserWhichIsRefusedFirst", 01777, kLinksOther,
                         kLinksNobody, true},
        SharedFolderLink{"TheFolderOwnersLink", 01777, kLinksNobody, kLinksNobody, true},
        SharedFolderLink{"TheFollowersLink", 01777, kLinksOther, kThisUser, true},
        SharedFolderLink{"TheFollowersLinkInAFolderOfTheFollower", 01777, kThisUser, kThisUser, true},
        SharedFolderLink{"AFolderThatIsNotSticky", 00777, kThisUser, kLinksNobody, true},
        SharedFolderLink{"AFolderThatOthersMayNotWrite", 01775, kThisUser, kLinksNobody, true},
        SharedFolderLink{"AStickyFolderThatOthersMayWriteAndItsGroupMayNot", 01757, kThisUser, kLinksNobody, false},
        SharedFolderLink{"AnotherUsersLinkReachedThroughALinkOfOnesOwn", 01777, kThisUser, kLinksNobody, false, true}),
    [](const ::testing::TestParamInfo<SharedFolderLink>& row) { return std::string(row.param.what); });

// A link of another user who is not root leads only into a folder of that
// user (systemd's "unsafe transition"): the folder that it names, or that
// holds the file it names, whatever folders its target passes on the way.
// For a look-up and a change alike; nothing is read or written past a link
// refused.
TEST_F(StoreTest, AnotherUsersLinkLeadsOnlyIntoAFolderOfThatUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give folders and links to another user";
  constexpr uid_t kNobody = 65534;
  const std::string me = std::to_string(::geteuid());
  struct Case {
    const char* what;
    uid_t owner;         // of the link `links/l`
    std::string target;  // of the link; "@" stands for the test's folder
    const char* store;   // the store's path below `links`
    const char* stored;  // where that is, below the test's folder
    bool followed;
  };
  const Case cases[] = {
      {"to a folder of root's", kNobody, "@/R", "l/registrations.txt", "R/registrations.txt", false},
      {"to a store in a folder of root's", kNobody, "@/R/registrations.txt", "l", "R/registrations.txt", false},
      {"by a relative path to a folder of root's", kNobody, "../R", "l/registrations.txt", "R/registrations.txt",
       false},
      {"to a folder of its owner", kNobody, "@/N", "l/registrations.txt", "N/registrations.txt", true},
      {"to root's store in a folder of its owner", kNobody, "@/N/registrations.txt", "l", "N/registrations.txt", true},
      {"root's link to a folder of root's", 0, "@/R", "l/registrations.txt", "R/registrations.txt", true},
      {"root's link to a folder of another user", 0, "@/N", "l/registrations.txt", "N/registrations.txt", true},
  };
  const std::string text = "# kept\n[{AAAAAAAA-0000-0000-0000-000000000001}]\nClass=Some\nInprocServer=/a.so\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder temp;
    const fs::path links = temp / "links";
    for (const auto& [name, owner] :
         {std::pair("links", uid_t{0}), std::pair("R", uid_t{0}), std::pair("N", kNobody)}) {
      fs::create_directory(temp / name);
      ASSERT_EQ(::chown((temp / name).c_str(), owner, owner), 0);
    }
    const std::string target = c.target.starts_with('@') ? temp.path().string() + c.target.substr(1) : c.target;
    fs::create_symlink(target, links / "l");
    ASSERT_EQ(::lchown((links / "l").c_str(), c.owner, c.owner), 0);
    const fs::path store = links / c.store, stored = temp / c.stored;
    WriteText(stored, text);

    std::vector<reg::ClassRecord> read;
    const hart::Status looked_up = reg::ReadAll(store, read);
    const hart::Status statuses[] = {looked_up, reg::Register(store, std::vector{Record(kB, "/b.so")}),
                                     reg::Unregister(store, std::vector{kA})};
    if (c.followed) {
      // No walk trusts a folder of another user (store_trust_test.cpp in
      // tests/tools), wherever a link leads: the link is followed, and the
      // folder refused.
      const bool trusted = fs::path(c.stored).begin()->string() == "R";
      EXPECT_EQ(read.size(), trusted ? 1u : 0u);
      for (const hart::Status& status : statuses) {
        EXPECT_EQ(status.ok(), trusted) << status.text;
        if (!trusted) {
          EXPECT_TRUE(Says(status, "is not trusted: the folder " + stored.parent_path().string())) << status.text;
        }
      }
      EXPECT_EQ(
          ReadText(stored),
          trusted ? "# kept\n[{BBBBBBBB-0000-0000-0000-000000000002}]\nClass=Some\nInprocServer=/b.so\n\n" : text);
      continue;
    }
    for (const hart::Status& status : statuses) {
      EXPECT_EQ(status.code, reg::SystemError(EACCES));
      EXPECT_EQ(status.text, "the registration store's symbolic link " + (links / "l").string() +
                                 " is not followed: its owner (user 65534) is neither root nor this user (user " + me +
                                 "), and the folder it leads to, " + stored.parent_path().string() +
                                 ", belongs to user 0");
    }
    EXPECT_EQ(ReadText(stored), text);
    EXPECT_EQ(std::distance(fs::directory_iterator(stored.parent_path()), fs::directory_iterator()), 1);
  }
}

// No folder is made on the way of another user's link: it would be this
// user's, never the folder of the link's owner. Here the link leads into a
// folder of root's, which the walk trusts, to a folder that does not exist.
TEST_F(StoreTest, NoFolderIsMadeOnTheWayOfAnotherUsersLink) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give folders and links to another user";
  constexpr uid_t kNobody = 65534;
  const fs::path theirs = temp_ / "R", link = temp_ / "l";
  fs::create_directory(theirs);
  fs::create_symlink(theirs / "new", link);
  ASSERT_EQ(::lchown(link.c_str(), kNobody, kNobody), 0);
  const fs::path store = link / "registrations.txt";
  const hart::Status registered = reg::Register(store, std::vector{Record(kA, "/a.so")});
  EXPECT_EQ(registered.code, reg::SystemError(EACCES));
  EXPECT_EQ(registered.text, "the registration store's symbolic link " + link.string() +
                                 " is not followed: its owner (user 65534) is neither root nor this user (user " +
                                 std::to_string(::geteuid()) + "), and " + (theirs / "new").string() +
                                 ", on its way, does not exist");
  EXPECT_EQ(std::distance(fs::directory_iterator(theirs), fs::directory_iterator()), 0);
  // Where nothing is written, nothing need be made: no store, no failure.
  EXPECT_TRUE(reg::Unregister(store, std::vector{kA}).ok());
  EXPECT_EQ(std::distance(fs::directory_iterator(theirs), fs::directory_iterator()), 0);
}

// Root's link leads a user anywhere, into a folder of that user as well:
// only the link of another user who is not root must lead into its owner's
// folder.
TEST_F(StoreTest, RootsLinkLeadsAnotherUserIntoTheirOwnFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to make a link of root's for another user";
  constexpr uid_t kNobody = 65534;
  ASSERT_EQ(::chmod(temp_.path().c_str(), 0755), 0);
  const fs::path theirs = temp_ / "N", link = temp_ / "l";
  fs::create_directory(theirs);
  ASSERT_EQ(::chown(theirs.c_str(), kNobody, kNobody), 0);
  fs::create_symlink(theirs, link);
  const int exit_code = InChild([&] {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) return 10;
    const hart::Status registered = reg::Register(link / "registrations.txt", std::vector{Record(kA, "/a.so")});
    if (!registered.ok()) {
      std::fprintf(stderr, "%s\n", registered.text.c_str());
      return 11;
    }
    return 0;
  });
  EXPECT_EQ(exit_code, 0) << "10: cannot become nobody, 11: refused (above)";
  EXPECT_TRUE(fs::exists(theirs / "registrations.txt"));
}

// A chain of links is followed up to the kernel's limit: a store reached
// through 40 links is written, one reached through 41 is a loop, as the
// kernel's open of the same path tells (ELOOP); for a chain at the store's
// end as for one in its folder part. The chain and its target are named
// with no link on their way: a temporary folder reached through a link
// would add its own to the count. The kernel may count a link twice: a
// lookup that walks without locks and finds, as it takes hold of what it
// walked, that something changed meanwhile (a mount anywhere, on a busy
// machine) walks again, and the links of its first walk still count. An
// open of the 40 then fails with ELOOP at times, one of the 41 never
// succeeds; a try fails only where such a change lands within its few
// microseconds, so the kernel follows 40 where one of ten tries opens them.
TEST_F(StoreTest, FortyLinksAreFollowedAndTheFortyFirstIsALoop) {
  const fs::path real = fs::canonical(temp_.path()) / "real";
  fs::create_directories(real);
  for (const bool folder_part : {false, true}) {
    for (const int count : {40, 41}) {
      SCOPED_TRACE(std::to_string(count) + (folder_part ? " links to the folder" : " links to the store"));
      TempFolder made;
      const fs::path chain = fs::canonical(made.path());
      const auto link = [&](int i) { return chain / ("l" + std::to_string(i)); };
      fs::create_symlink(folder_part ? real : real / "store.txt", link(count - 1));
      for (int i = count - 1; i > 0; --i) fs::create_symlink(link(i).filename(), link(i - 1));
      const fs::path store = folder_part ? link(0) / "store.txt" : link(0);
      WriteText(real / "store.txt", "# kept\n");
      int kernel_error = ELOOP;
      for (int tries = 0; tries < 10 && kernel_error == ELOOP; ++tries) {
        const int kernel = ::open(store.c_str(), O_RDONLY | O_CLOEXEC);
        kernel_error = kernel >= 0 ? 0 : errno;
        if (kernel >= 0) ::close(kernel);
      }

      const hart::Status status = reg::Register(store, std::vector{Record(kA, "/a.so")});
      if (count == 40) {
        EXPECT_EQ(kernel_error, 0) << std::strerror(kernel_error);
        ASSERT_TRUE(status.ok()) << status.text;
        EXPECT_EQ(ReadText(real / "store.txt"),
                  "# kept\n[{AAAAAAAA-0000-0000-0000-000000000001}]\nClass=Some\nInprocServer=/a.so\n\n");
      } else {
        EXPECT_EQ(kernel_error, ELOOP);
        EXPECT_EQ(status.text, "the registration store " + store.string() + " is a loop of symbolic links");
        EXPECT_EQ(ReadText(real / "store.txt"), "# kept\n");
      }
      EXPECT_EQ(std::distance(fs::directory_iterator(real), fs::directory_iterator()), 1);
    }
  }
}

// Another user swaps a folder of theirs, on the store's path in a sticky,
// world-writable folder, for a link of theirs to a folder of root's, again
// and again, while root registers and unregisters: each change either
// writes in the folder it opened or refuses the link, and never writes or
// leaves a file in root's folder.
TEST_F(StoreTest, AFolderSwappedForAnotherUsersLinkSteersNoChange) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give a folder and a link to another user";
  constexpr uid_t kNobody = 65534;
  constexpr int kChanges = 300;  // the swap won within about 30 before
  ASSERT_EQ(::chmod(temp_.path().c_str(), 0755), 0);
  const fs::path shared = temp_ / "shared", victim = temp_ / "victim";
  const fs::path folder = shared / "adir", link = shared / "alink";
  fs::create_directory(shared);
  fs::create_directory(victim);
  fs::create_directory(folder);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
  fs::create_symlink(victim, link);
  ASSERT_EQ(::lchown(link.c_str(), kNobody, kNobody), 0);
  const std::string text = "# root's\n";
  WriteText(victim / "registrations.txt", text);

  AnotherUser swapper(kNobody, [&](long) {
    return ::renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE) == 0;
  });
  int refused = 0;
  for (int i = 0; i < kChanges; ++i) {
    const fs::path store = folder / "registrations.txt";
    const hart::Status registered = reg::Register(store, std::vector{Record(kA, "/a.so")});
    const hart::Status unregistered = reg::Unregister(store, std::vector{kA});
    for (const hart::Status& status : {registered, unregistered}) {
      if (status.ok()) continue;
      ++refused;
      EXPECT_EQ(status.code, reg::SystemError(EACCES)) << status.text;
    }
  }
  EXPECT_EQ(swapper.Stop(), 0) << "10: cannot become nobody, 11: no swap";
  EXPECT_EQ(ReadText(victim / "registrations.txt"), text);
  EXPECT_EQ(std::distance(fs::directory_iterator(victim), fs::directory_iterator()), 1);
  RecordProperty("changes_that_refused_the_link", refused);
}

// The owner and the group of the store are kept apart: a store of this
// user in another group keeps that group. Root gives any group; a user
// only another group of their own.
struct KeptGroup {
  const char* what;
  bool root;  // a group that root gives, else another group of this user
};
// A row as a test's name shows it: its name.
void PrintTo(const KeptGroup& row, std::ostream* out) { *out << row.what; }

class StoreGroupKept : public StoreTest, public ::testing::WithParamInterface<KeptGroup> {};

TEST_P(StoreGroupKept, ReplacingKeepsTheOwnerOfTheStore) {
  const uid_t me = ::geteuid();
  gid_t group = 8765;
  if (GetParam().root) {
    if (me != 0) GTEST_SKIP() << "needs root, to give the store a group that its owner is not in";
  } else {
    gid_t groups[64];
    const int count = ::getgroups(64, groups);
    const auto other = std::find_if(groups, groups + std::max(count, 0), [&](gid_t g) { return g != ::getegid(); });
    if (other == groups + std::max(count, 0)) GTEST_SKIP() << "the user belongs to one group only";
    group = *other;
  }
  WriteText(store_, "");
  ASSERT_EQ(::chown(store_.c_str(), me, group), 0);
  ASSERT_EQ(::chmod(store_.c_str(), 0640), 0);
  ASSERT_TRUE(reg::Register(store_, std::vector{Record(kA, "/a.so")}).ok());
  struct stat st {};
  ASSERT_EQ(::stat(store_.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, me);
  EXPECT_EQ(st.st_gid, group);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

INSTANTIATE_TEST_SUITE_P(Rows, StoreGroupKept,
                         ::testing::Values(KeptGroup{"AGroupThatRootGives", true},
                                           KeptGroup{"AnotherGroupOfThisUser", false}),
                         [](const ::testing::TestParamInfo<KeptGroup>& row) { return std::string(row.param.what); });

// A change stopped half way leaves its new store behind; the next change, of
// either kind, removes that file and nothing else: every other file beside
// the store stays, whatever its name, also one of the new store's name that
// is no regular file.
TEST_F(StoreTest, TheNextChangeRemovesWhatAStoppedChangeLeftAndKeepsEveryOtherFile) {
  const std::string text = ManySections(100) + "[{AAAAAAAA-0000-0000-0000-000000000001}]\nClass=Old\n";
  enum class Kind { kFile, kFolder, kLink };
  struct Beside {
    const char* what;
    std::string name;  // "*" stands for the name of the left-behind store without its last six characters
    Kind kind;
  };
  const Beside besides[] = {
      {"a user's backup", ".registrations.txt.backup", Kind::kFile},
      {"a user's hidden file of six letters and digits", ".registrations.txt.Ab12Cd", Kind::kFile},
      {"an editor's backup", "registrations.txt~", Kind::kFile},
      {"a folder of the new store's name", "*Dir012", Kind::kFolder},
      {"a symbolic link of the new store's name to a file", "*Lnk012", Kind::kLink},
      {"a file of the new store's name with a seventh character", "*Ab12Cd7", Kind::kFile},
  };
  using Change = std::function<hart::Status()>;
  const std::pair<const char*, Change> changes[] = {
      {"register", [&] { return reg::Register(store_, std::vector{Record(kB, "/b.so")}); }},
      {"unregister", [&] { return reg::Unregister(store_, std::vector{kA}); }},
  };
  for (const auto& [change_name, change] : changes) {
    SCOPED_TRACE(change_name);
    fs::remove_all(temp_.path());
    fs::create_directory(temp_.path());
    WriteText(store_, text);
    ASSERT_TRUE(StoppedHalfWay([&change = change] { change(); }, text.size() / 2));
    ASSERT_EQ(ReadText(store_), text);
    // The stopped change leaves its new store, and its lock file, which
    // the next change takes and removes.
    const fs::path lock_file = temp_ / ".registrations.txt.m4q-lock";
    ASSERT_EQ(fs::symlink_status(lock_file).type(), fs::file_type::regular);
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(temp_.path())) {
      if (entry.path() != store_ && entry.path() != lock_file) left.push_back(entry.path());
    }
    ASSERT_EQ(left.size(), 1u) << "the new store of the stopped change";
    const std::string shape = left[0].filename().string().substr(0, left[0].filename().string().size() - 6);

    WriteText(temp_ / "target.txt", "a user's");
    for (const Beside& b : besides) {
      const fs::path path = temp_ / (b.name.starts_with('*') ? shape + b.name.substr(1) : b.name);
      if (b.kind == Kind::kFile) WriteText(path, b.what);
      if (b.kind == Kind::kFolder) fs::create_directory(path);
      if (b.kind == Kind::kLink) fs::create_symlink("target.txt", path);
    }
    ASSERT_TRUE(change().ok());
    EXPECT_FALSE(fs::exists(fs::symlink_status(left[0])));
    EXPECT_FALSE(fs::exists(fs::symlink_status(lock_file)));
    for (const Beside& b : besides) {
      SCOPED_TRACE(b.what);
      const fs::path path = temp_ / (b.name.starts_with('*') ? shape + b.name.substr(1) : b.name);
      const fs::file_type type = fs::symlink_status(path).type();
      if (b.kind == Kind::kFile) {
        EXPECT_EQ(type, fs::file_type::regular);
        EXPECT_EQ(ReadText(path), b.what);
      }
      if (b.kind == Kind::kFolder) {
        EXPECT_EQ(type, fs::file_type::directory);
      }
      if (b.kind == Kind::kLink) {
        EXPECT_EQ(type, fs::file_type::symlink);
      }
    }
    EXPECT_EQ(ReadText(temp_ / "target.txt"), "a user's");
    EXPECT_EQ(FilesInFolder(), 2 + std::size(besides));  // the store and the link's target
  }
}

// In a folder that every user may write (sticky, as /tmp is), a file of
// the new store's name that another user made is theirs, the new store of
// a change of theirs maybe: a change removes only the leftovers of this
// user's changes. (An unregister that finds none of its classes makes no
// change, and leaves them to the next.)
struct LeftoverOf {
  const char* what;
  bool another_user;  // user 65534's, which only root may give
};
// A row as a test's name shows it: its name.
void PrintTo(const LeftoverOf& row, std::ostream* out) { *out << row.what; }

class LeftoverInASharedFolder : public StoreTest, public ::testing::WithParamInterface<LeftoverOf> {};

TEST_P(LeftoverInASharedFolder, AChangeRemovesOnlyThisUsersLeftovers) {
  if (GetParam().another_user && ::geteuid() != 0) GTEST_SKIP() << "needs root, to give a file to another user";
  const uid_t owner = GetParam().another_user ? 65534 : ::geteuid();
  ASSERT_EQ(::chmod(temp_.path().c_str(), 01777), 0);
  const fs::path leftover = temp_ / ".registrations.txt.m4q-change-in-progress-AAAAAA";
  using Change = std::function<hart::Status()>;
  const std::pair<const char*, Change> changes[] = {
      {"register", [&] { return reg::Register(store_, std::vector{Record(kA, "/a.so")}); }},
      {"unregister", [&] { return reg::Unregister(store_, std::vector{kA}); }},
  };
  for (const auto& [change_name, change] : changes) {
    SCOPED_TRACE(change_name);
    WriteText(store_, "[" + kA.ToString() + "]\nClass=Some\n");
    WriteText(leftover, "theirs");
    ASSERT_EQ(::chown(leftover.c_str(), owner, owner), 0);
    ASSERT_TRUE(change().ok());
    EXPECT_EQ(fs::exists(leftover), GetParam().another_user);
    fs::remove(leftover);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, LeftoverInASharedFolder,
                         ::testing::Values(LeftoverOf{"ThisUsers", false}, LeftoverOf{"AnotherUsers", true}),
                         [](const ::testing::TestParamInfo<LeftoverOf>& row) { return std::string(row.param.what); });

TEST_F(StoreTest, RegisteringAClassAgainReplacesItsSectionInPlace) {
  WriteText(store_, "");
  ASSERT_TRUE(
      reg::Register(
          store_,
          std::vector{reg::ClassRecord{kA, {{"Class", "Some"}, {"ProgID", "Old.Some"}, {"InprocServer", "/old/a.so"}}},
                      Record(kB, "/b.so")})
          .ok());
  WriteText(store_, ReadText(store_) + "# after B\n");
  ASSERT_TRUE(reg::Register(store_, std::vector{Record(kA, "/new/a.so")}).ok());
  EXPECT_EQ(ReadText(store_),
            "[{AAAAAAAA-0000-0000-0000-000000000001}]\nClass=Some\nInprocServer=/new/a.so\n\n"
            "[{BBBBBBBB-0000-0000-0000-000000000002}]\nClass=Some\nInprocServer=/b.so\n\n# after B\n");
  reg::ClassRecord found;
  ASSERT_TRUE(reg::Find(store_, kA, found).ok());
  EXPECT_EQ(found.Value("InprocServer"), "/new/a.so");
  EXPECT_EQ(found.Value("ProgID"), std::nullopt);
}

TEST_F(StoreTest, OtherComponentsTextIsKeptByteForByte) {
  // Written by other tools: CRLF line ends, a lower-case and a brace-less
  // class identity, spaces kept in values, no line break at the very end.
  const std::string before =
      "; kept\r\n"
      "[{cccccccc-0000-0000-0000-000000000003}]\r\n"
      "Class=Lower\r\n"
      "\r\n";
  const std::string ours_old =
      "[aaaaaaaa-0000-0000-0000-000000000001]\r\n"
      "Class=Old\r\n";
  const std::string after =
      "# between\r\n"
      "[DDDDDDDD-0000-0000-0000-000000000004]\r\n"
      "Class= spaced  \r\n"
      "# inside\r\n"
      "InprocServer=/d.so";
  WriteText(store_, before + ours_old + after);

  ASSERT_TRUE(reg::Register(store_, std::vector{Record(kA, "/a.so"), Record(kB, "/b.so")}).ok());
  const std::string ours_new = "[{AAAAAAAA-0000-0000-0000-000000000001}]\r\nClass=Some\r\nInprocServer=/a.so\r\n";
  // Still no line break at the end.
  const std::string added = "\r\n[{BBBBBBBB-0000-0000-0000-000000000002}]\r\nClass=Some\r\nInprocServer=/b.so";
  EXPECT_EQ(ReadText(store_), before + ours_new + after + added);

  ASSERT_TRUE(reg::Unregister(store_, std::vector{kA, kB}).ok());
  EXPECT_EQ(ReadText(store_), before + after);
  std::vector<reg::ClassRecord> all;
  ASSERT_TRUE(reg::ReadAll(store_, all).ok());
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1].Value("Class"), " spaced  ");
}

TEST_F(StoreTest, AChangeThatWouldTakeTheStorePastWhatCanBeReadIsRefused) {
  // A store just under the limit: one more section would make it unreadable.
  const std::string ours = "[{AAAAAAAA-0000-0000-0000-000000000001}]\nClass=Some\nInprocServer=/a.so\n\n";
  const std::string filler((std::size_t{4} << 20) - ours.size() - 20, '#');
  const std::string text = ours + filler + "\n";
  WriteText(store_, text);
  const hart::Status status = reg::Register(store_, std::vector{Record(kB, "/b.so")});
  EXPECT_EQ(status.code, reg::kTooLarge);
  EXPECT_TRUE(Says(status, "past the 4 MiB")) << status.text;
  EXPECT_TRUE(ReadText(store_) == text);  // not printed: 4 MiB
  EXPECT_EQ(FilesInFolder(), 1u);

  // Replacing a section with a longer one is refused as well; what shrinks
  // the store is done.
  EXPECT_EQ(reg::Register(store_, std::vector{Record(kA, "/a-much-longer-path-than-before.so")}).code, reg::kTooLarge);
  EXPECT_TRUE(ReadText(store_) == text);  // not printed: 4 MiB
  ASSERT_TRUE(reg::Unregister(store_, std::vector{kA}).ok());
  EXPECT_TRUE(ReadText(store_) == filler + "\n");
  ASSERT_TRUE(reg::Register(store_, std::vector{Record(kB, "/b.so")}).ok());
  std::vector<reg::ClassRecord> all;
  ASSERT_TRUE(reg::ReadAll(store_, all).ok());
  EXPECT_EQ(all.size(), 1u);
}

TEST_F(StoreTest, AChangeThatLandsExactlyOnTheSizeLimitIsTakenAndOneByteMoreIsRefused) {
  const std::string added = "[{BBBBBBBB-0000-0000-0000-000000000002}]\nClass=Some\nInprocServer=/b.so\n\n";
  struct Case {
    std::size_t over;  // bytes past the limit after the change
    hart::HResult code;
  };
  for (const Case c : {Case{0, hart::S_OK}, Case{1, reg::kTooLarge}}) {
    SCOPED_TRACE(c.over);
    const std::string text(reg::kMaxStoreSize - added.size() + c.over - 1, '#');
    WriteText(store_, text + "\n");
    EXPECT_EQ(reg::Register(store_, std::vector{Record(kB, "/b.so")}).code, c.code);
    const std::string now = ReadText(store_);
    EXPECT_EQ(now.size(), c.code == hart::S_OK ? reg::kMaxStoreSize : text.size() + 1);
    std::vector<reg::ClassRecord> all;
    EXPECT_TRUE(reg::ReadAll(store_, all).ok());
    EXPECT_EQ(all.size(), c.code == hart::S_OK ? 1u : 0u);
  }
}

TEST_F(StoreTest, AReadOnlyStoreIsRefusedAndLeftAsItStands) {
  // Decided by the mode bits, so that it holds for root as well.
  const std::string text = "[{AAAAAAAA-0000-0000-0000-000000000001}]\nClass=Some\n";
  for (const fs::perms mode : {fs::perms(0444), fs::perms(0440)}) {
    SCOPED_TRACE(static_cast<int>(mode));
    WriteText(store_, text);
    fs::permissions(store_, mode);
    const hart::Status statuses[] = {
        reg::Register(store_, std::vector{Record(kB, "/b.so")}),
        reg::Unregister(store_, std::vector{kA}),
    };
    for (const hart::Status& status : statuses) {
      EXPECT_EQ(status.code, reg::kReadOnly);
      EXPECT_TRUE(Says(status, "the registration store " + store_.string() + " is read-only")) << status.text;
    }
    EXPECT_EQ(ReadText(store_), text);
    EXPECT_EQ(fs::status(store_).permissions(), mode);
    EXPECT_EQ(FilesInFolder(), 1u);
    fs::remove(store_);
  }
}

// A store of the user nobody in the group root, in a folder of theirs,
// written by nobody: the new store cannot be given the store's group, and
// the change says so.
TEST_F(StoreTest, AChangeTellsWhenTheOwnerOfTheStoreCannotBeKept) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to make a store of a group that its writer is not in";
  constexpr uid_t kNobody = 65534;
  fs::permissions(temp_.path(), fs::perms(0755));
  const fs::path folder = temp_ / "N", store = folder / "registrations.txt";
  fs::create_directory(folder);
  ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
  const std::string text = "[{AAAAAAAA-0000-0000-0000-000000000001}]\nClass=Some\n";
  WriteText(store, text);
  ASSERT_EQ(::chown(store.c_str(), kNobody, 0), 0);
  const int exit_code = InChild([&] {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) return 10;
    const hart::Status registered = reg::Register(store, std::vector{Record(kB, "/b.so")});
    if (registered.ok()) return 11;
    return Says(registered, "cannot give the new registration store the owner and group of " + store.string()) ? 0 : 12;
  });
  EXPECT_EQ(exit_code, 0) << "10: cannot become nobody, 11: written, 12: another reason";
  EXPECT_EQ(ReadText(store), text);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(StoreTest, ARewriteThatFailsPartWayLeavesTheOldStoreByteForByte) {
  const std::string text = ManySections(100);
  WriteText(store_, text);
  // Under a file-size limit of half the store, every write past it fails;
  // the reason is told, and carried in the result code for a host that has
  // only that.
  const int exit_code = InChild([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{text.size() / 2, text.size() / 2};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    const hart::Status status = reg::Register(store_, std::vector{Record(kA, "/a.so")});
    if (status.ok()) return 11;
    if (!Says(status, std::strerror(EFBIG))) return 12;
    return reg::SystemErrorOf(status.code) == EFBIG ? 0 : 13;
  });
  EXPECT_EQ(exit_code, 0) << "10: no limit, 11: written, 12: another failure, 13: not in the code";
  EXPECT_EQ(ReadText(store_), text);
  EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(StoreTest, ProcessesRegisteringAtOnceAllFindTheirClasses) {
  // Every child waits for the end of the pipe, then records its classes one
  // change at a time; a change that read the store before another was
  // written would lose that one.
  constexpr unsigned kChildren = 8;
  constexpr unsigned kClassesEach = 6;
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  std::vector<pid_t> children;
  for (unsigned child = 0; child < kChildren; ++child) {
    const pid_t pid = ForkWork([&] {
      ::close(start[1]);
      char byte;
      while (::read(start[0], &byte, 1) < 0 && errno == EINTR) {
      }
      int failed = 0;
      for (unsigned k = 0; k < kClassesEach; ++k) {
        hart::Guid id = kA;
        id.data2 = static_cast<std::uint16_t>(child);
        id.data3 = static_cast<std::uint16_t>(k);
        failed |= !reg::Register(store_, std::vector{Record(id, "/child.so")}).ok();
      }
      return failed;
    });
    ASSERT_GE(pid, 0);
    children.push_back(pid);
  }
  ::close(start[0]);
  ::close(start[1]);  // all start together
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::vector<reg::ClassRecord> all;
  ASSERT_TRUE(reg::ReadAll(store_, all).ok());
  EXPECT_EQ(all.size(), kChildren * kClassesEach);
  EXPECT_EQ(FilesInFolder(), 1u);
}

TEST(StorePath, FromTheVariableElseTheUsersConfigurationFolder) {
  struct Case {
    std::optional<std::string> variable, xdg, home;
    std::string path;  // else why no path can be told
  };
  const std::string not_set = "no registration store: neither M4Q_REGISTRATION_STORE nor a home folder (HOME) is set";
  const std::string relative = "no registration store: M4Q_REGISTRATION_STORE is not set, and HOME, ";
  const std::string empty = "no registration store: M4Q_REGISTRATION_STORE is empty, and ";
  const Case cases[] = {
      {"/s/store.txt", "/x", "/h", "/s/store.txt"},
      {"", "/x", "/h", "/x/m4q/registrations.txt"},
      {std::nullopt, "/x", "/h", "/x/m4q/registrations.txt"},
      {std::nullopt, "relative", "/h", "/h/.config/m4q/registrations.txt"},
      {std::nullopt, std::nullopt, "/h", "/h/.config/m4q/registrations.txt"},
      {std::nullopt, std::nullopt, std::nullopt, not_set},
      {std::nullopt, std::nullopt, "", not_set},
      {"", "", "", empty + "no home folder (HOME) is set"},
      {"", std::nullopt, std::nullopt, empty + "no home folder (HOME) is set"},
      {std::nullopt, std::nullopt, "h", relative + "\"h\", is not an absolute path"},
      {"", std::nullopt, "h", empty + "HOME, \"h\", is not an absolute path"},
      {std::nullopt, "relative", "./h\x1b[2J", relative + "\"./h\\x1B[2J\", is not an absolute path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ScopedEnv variable(reg::kStoreVariable, c.variable);
    ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    fs::path path;
    const hart::Status status = reg::StorePath(path);
    if (c.path.starts_with('/')) {
      EXPECT_TRUE(status.ok()) << status.text;
      EXPECT_EQ(path, fs::path(c.path));
    } else {
      EXPECT_EQ(status.code, hart::E_FAIL);
      EXPECT_EQ(status.text, c.path);
    }
  }
}

}  // namespace
}  // namespace m4q::testing
