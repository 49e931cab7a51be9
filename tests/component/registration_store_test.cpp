// The registration store read as untrusted text and written in one step.
#include "server/registration_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "tests/component/test_support.h"

namespace m4q::testing {
namespace {

namespace fs = std::filesystem;
namespace reg = registration;

// The store's functions are run on real files in a temporary folder, and afterwards both the
// returned status and what lies on disk are compared. A change reads the whole store, refuses it
// if it is malformed, and otherwise puts a new file in place of the old one. The tests therefore
// look at more than the text: entries left in the folder, permissions, owner, and links on the way
// to the store. Paths handed to the functions need not exist yet.
const hart::Guid kA = *hart::Guid::Parse("{AAAAAAAA-0000-0000-0000-000000000001}");
const hart::Guid kB = *hart::Guid::Parse("{BBBBBBBB-0000-0000-0000-000000000002}");

// The order of the values counts: Register writes Class before InprocServer, as the expected texts
// have it.
reg::ClassRecord Record(const hart::Guid& id, const std::string& server) {
  return {id, {{"Class", "Some"}, {"InprocServer", server}}};
}

class StoreTest : public ::testing::Test {
 protected:
  // Counts entries of every kind, but not those in subfolders. An extra one gives away a new store
  // that a change left behind.
  std::size_t FilesInFolder() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(temp_.path()), fs::directory_iterator()));
  }
  TempFolder temp_;
  // Built from temp_, so it must be declared after it. The file itself does not exist until a test
  // writes or registers something.
  const fs::path store_ = temp_ / "registrations.txt";
};

TEST_F(StoreTest, MalformedTextIsRefusedWithItsLineAndNothingIsWritten) {
  struct Case {
    const char* text;
    const char* says;
  };
  // In the last case the two headers differ only in the case of their letters: identities are
  // compared by value, and the message prints them in capitals.
  const Case cases[] = {
      {"Class=Orphan\n", "line 1: a value before the first section header"},
      {"[{AAAAAAAA-0000-0000-0000-000000000001}\n", "line 1: a section header without its closing bracket"},
      {"# fine\n[not a class]\n", "line 2: the section header names no class identity"},
      {"[{AAAAAAAA-0000-0000-0000-000000000001}]\njust words\n", "line 2: neither a section header"},
      {"[{AAAAAAAA-0000-0000-0000-000000000001}]\n=value\n", "line 2: no valid key"},
      {"[{AAAAAAAA-0000-0000-0000-000000000001}]\nA=1\nA=2\n", "line 3: key A is repeated"},
      {"[{AAAAAAAA-0000-0000-0000-000000000001}]\n[{aaaaaaaa-0000-0000-0000-000000000001}]\n",
       "line 2: class {AAAAAAAA-0000-0000-0000-000000000001} is listed twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WriteText(store_, c.text);
    // The record is sound and its class is not in the text, so only the old content can be the
    // reason for the refusal.
    const hart::Status status = reg::Register(store_, std::vector{Record(kB, "/b.so")});
    EXPECT_EQ(status.code, reg::kMalformed);
    EXPECT_NE(status.text.find(c.says), std::string::npos) << status.text;
    EXPECT_EQ(reg::Unregister(store_, std::vector{kA}).code, reg::kMalformed);
    std::vector<reg::ClassRecord> all;
    EXPECT_EQ(reg::ReadAll(store_, all).code, reg::kMalformed);
    // Same bytes and a single file: the refusal came before anything was written, in the store or
    // beside it.
    EXPECT_EQ(ReadText(store_), c.text);
    EXPECT_EQ(FilesInFolder(), 1u);
  }
}

TEST_F(StoreTest, BinaryOrHugeFilesAreMalformed) {
  // The explicit length carries the zero byte into the file; without it the string would end after
  // "A=".
  WriteText(store_, std::string("[{AAAAAAAA-0000-0000-0000-000000000001}]\nA=\0\n", 46));
  std::vector<reg::ClassRecord> all;
  EXPECT_EQ(reg::ReadAll(store_, all).code, reg::kMalformed);
  // A file of 5 MiB made of one comment line: its content would be acceptable, so only its size
  // can be refused.
  WriteText(store_, std::string(5 << 20, '#'));
  EXPECT_EQ(reg::ReadAll(store_, all).code, reg::kMalformed);
}

TEST_F(StoreTest, SomethingOtherThanAFileIsRefusedWithoutWaiting) {
  const fs::path fifo = temp_ / "fifo";
  // Opening a fifo for reading normally waits for a writer, and none ever comes here; a reader
  // that simply opened the path would hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::vector<reg::ClassRecord> all;
  for (const fs::path& path : {fifo, temp_.path()}) {
    SCOPED_TRACE(path);
    const hart::Status status = reg::ReadAll(path, all);
    EXPECT_EQ(status.code, hart::E_FAIL);
    EXPECT_NE(status.text.find("is no regular file"), std::string::npos) << status.text;
    EXPECT_FALSE(reg::Register(path, std::vector{Record(kA, "/a.so")}).ok());
  }
}

TEST_F(StoreTest, ChangesKeepCommentsAndOtherSectionsInPlace) {
  const std::string text =
      "; kept\n"
      "[{BBBBBBBB-0000-0000-0000-000000000002}]\n"
      "Class=Other\n"
      "# a comment between values\n"
      "InprocServer=/other.so\n"
      "\n";
  WriteText(store_, text);
  ASSERT_TRUE(reg::Register(store_, std::vector{Record(kA, "/a.so")}).ok());
  // A new section goes to the end and closes with an empty line, while the text before it stays
  // byte for byte.
  EXPECT_EQ(ReadText(store_), text + "[{AAAAAAAA-0000-0000-0000-000000000001}]\nClass=Some\nInprocServer=/a.so\n\n");

  reg::ClassRecord found;
  ASSERT_TRUE(reg::Find(store_, kB, found).ok());
  EXPECT_EQ(found.Value("InprocServer"), "/other.so");
  EXPECT_EQ(found.values.size(), 2u);  // the comment is no value

  ASSERT_TRUE(reg::Unregister(store_, std::vector{kA}).ok());
  // Removing the section takes its empty line along, so registering and unregistering leaves no
  // trace.
  EXPECT_EQ(ReadText(store_), text);
  EXPECT_EQ(reg::Find(store_, kA, found).code, reg::kNotRegistered);
  EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(StoreTest, ReplacingKeepsThePermissionsOfTheStore) {
  WriteText(store_, "");
  // A new file does not take over the mode of the one it replaces by itself; the change has to
  // carry 0640 across.
  ASSERT_EQ(::chmod(store_.c_str(), 0640), 0);
  ASSERT_TRUE(reg::Register(store_, std::vector{Record(kA, "/a.so")}).ok());
  EXPECT_EQ(fs::status(store_).permissions(), fs::perms(0640));
}

TEST_F(StoreTest, MissingStoreAndFolderAreCreated) {
  const fs::path deep = temp_ / "new" / "folder" / "store.txt";
  // Starts with a record in it, so that the empty result below shows that ReadAll clears what it
  // is given.
  std::vector<reg::ClassRecord> all{Record(kA, "/a.so")};
  ASSERT_TRUE(reg::ReadAll(deep, all).ok());
  EXPECT_TRUE(all.empty());
  // Removing from a store that does not exist succeeds and creates nothing; only registering makes
  // the folders and the file.
  ASSERT_TRUE(reg::Unregister(deep, std::vector{kA}).ok());
  EXPECT_FALSE(fs::exists(deep));
  ASSERT_TRUE(reg::Register(deep, std::vector{Record(kA, "/a.so")}).ok());
  ASSERT_TRUE(reg::ReadAll(deep, all).ok());
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].class_id, kA);
}

TEST_F(StoreTest, ValuesThatWouldBreakTheFileAreRefused) {
  // Written as they are, these values would do harm: the line break would start a section for
  // another class. The length of 4 keeps the zero byte and the letter after it in the last value.
  for (const std::string& server : {std::string("/a\n[{BBBBBBBB-0000-0000-0000-000000000002}]"), std::string("/a\r"),
                                    std::string("/a\0b", 4)}) {
    const hart::Status status = reg::Register(store_, std::vector{Record(kA, server)});
    EXPECT_EQ(status.code, hart::E_INVALIDARG);
  }
  // The values are refused before the store is created.
  EXPECT_FALSE(fs::exists(store_));
}

TEST_F(StoreTest, ReadingTakesTimeInProportionToTheSizeOfTheStore) {
  // Stores just under the size limit, read by a reader whose work grows with
  // the square of the number of keys or sections, take minutes.
  struct Case {
    const char* what;
    std::string text;
  };
  std::string keys = "[{AAAAAAAA-0000-0000-0000-000000000001}]\n";
  // Gives about 3.5 million bytes, below the 4 MiB that the check in the loop allows.
  for (int i = 0; i < 400000; ++i) keys += "k" + std::to_string(i) + "=\n";
  std::string sections;
  char header[64];
  for (unsigned i = 0; i < 95000; ++i) {
    // A header line takes 41 bytes, so 95000 of them make 3,895,000. The counter in the first
    // group keeps the identities distinct; a repeated one would be malformed.
    std::snprintf(header, sizeof header, "[{%08X-0000-0000-0000-000000000001}]\n", i);
    sections += header;
  }
  const Case cases[] = {{"one section, many keys", keys}, {"many sections", sections}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Past the limit the store would be refused for its size, and the time taken would say nothing
    // about reading.
    ASSERT_LT(c.text.size(), std::size_t{4} << 20);
    WriteText(store_, c.text);
    std::vector<reg::ClassRecord> all;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(reg::ReadAll(store_, all).ok());
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took.count(), 30.0);  // seconds, also with the sanitizers on a busy machine
    EXPECT_FALSE(all.empty());
  }
}

TEST_F(StoreTest, AStoreThatIsASymbolicLinkIsWrittenBesideItsTargetAndStaysALink) {
  fs::create_directories(temp_ / "real");
  const fs::path target = temp_ / "real" / "store.txt";
  // The target is relative to the folder of the link, and at first the link leads to nothing;
  // registering must create the file it points to.
  fs::create_symlink(fs::path("real") / "store.txt", store_);  // not there yet
  ASSERT_TRUE(reg::Register(store_, std::vector{Record(kA, "/a.so")}).ok());
  ASSERT_TRUE(fs::is_symlink(store_));
  ASSERT_TRUE(fs::exists(target));
  // Changes the file behind the link, so the next two changes prove that they read the store
  // through it.
  WriteText(target, "# kept\n" + ReadText(target));
  ASSERT_TRUE(reg::Register(store_, std::vector{Record(kB, "/b.so")}).ok());
  ASSERT_TRUE(reg::Unregister(store_, std::vector{kA}).ok());
  EXPECT_TRUE(fs::is_symlink(store_));
  EXPECT_EQ(ReadText(target), "# kept\n[{BBBBBBBB-0000-0000-0000-000000000002}]\nClass=Some\nInprocServer=/b.so\n\n");
  EXPECT_EQ(FilesInFolder(), 2u);  // the link and the folder of the target
  // The target is alone in its folder, so no new store is left there either.
  EXPECT_EQ(std::distance(fs::directory_iterator(temp_ / "real"), fs::directory_iterator()), 1);

  fs::remove(store_);
  // The link names itself, so following it never ends; the change must give up with an error.
  fs::create_symlink(store_.filename(), store_);  // a link to itself
  const hart::Status loop = reg::Register(store_, std::vector{Record(kA, "/a.so")});
  EXPECT_FALSE(loop.ok());
  EXPECT_NE(loop.text.find("loop of symbolic links"), std::string::npos) << loop.text;
}

TEST_F(StoreTest, ReplacingKeepsTheOwnerOfTheStore) {
  WriteText(store_, "");
  uid_t owner = ::geteuid();
  gid_t group = ::getegid();
  // Root may give a file to any user and group, so both are changed to ones that differ from its
  // own.
  if (owner == 0) {
    owner = 4321;
    group = 8765;
  } else {
    // Without root, only the group can change, to another group of the user.
    gid_t groups[64];
    const int count = ::getgroups(64, groups);
    // On failure getgroups returns -1; the maximum with 0 turns that into an empty range, and the
    // test is skipped.
    const auto other = std::find_if(groups, groups + std::max(count, 0), [&](gid_t g) { return g != group; });
    if (other == groups + std::max(count, 0)) GTEST_SKIP() << "the user belongs to one group only";
    group = *other;
  }
  ASSERT_EQ(::chown(store_.c_str(), owner, group), 0);
  ASSERT_EQ(::chmod(store_.c_str(), 0640), 0);
  ASSERT_TRUE(reg::Register(store_, std::vector{Record(kA, "/a.so")}).ok());
  struct stat st {};
  ASSERT_EQ(::stat(store_.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, owner);
  EXPECT_EQ(st.st_gid, group);
  // The mask drops the bits for the file type, which st_mode holds beside the permissions.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(StoreTest, NewStoresLeftBehindByAStoppedChangeAreRemovedByTheNextChange) {
  // Names of this shape count as the store's own leavings: a dot, the name of the store, another
  // dot and six characters. The ending "kept" has only four, and the third file belongs to another
  // store, so both must stay.
  WriteText(temp_ / ".registrations.txt.Ab12Cd", "left by a change that was stopped");
  WriteText(temp_ / ".registrations.txt.kept", "not the store's");
  WriteText(temp_ / ".other.txt.Ab12Cd", "not the store's");
  ASSERT_TRUE(reg::Register(store_, std::vector{Record(kA, "/a.so")}).ok());
  EXPECT_FALSE(fs::exists(temp_ / ".registrations.txt.Ab12Cd"));
  EXPECT_TRUE(fs::exists(temp_ / ".registrations.txt.kept"));
  EXPECT_TRUE(fs::exists(temp_ / ".other.txt.Ab12Cd"));
  // The two files that are not the store's, and the store itself.
  EXPECT_EQ(FilesInFolder(), 3u);
}

TEST_F(StoreTest, CheckWritableTellsWhyAChangeCannotBeWritten) {
  EXPECT_TRUE(reg::CheckWritable(store_).ok());
  EXPECT_FALSE(fs::exists(store_));
  // A store that is not there yet counts as writable, and finding that out leaves neither the
  // store nor a trial file behind.
  EXPECT_EQ(FilesInFolder(), 0u);
  WriteText(store_, "garbage\n");
  EXPECT_EQ(reg::CheckWritable(store_).code, reg::kMalformed);
  // Files cannot be created under /sys, not even by root, so this fails whoever runs the test.
  const hart::Status readonly = reg::CheckWritable("/sys/m4q-registrations.txt");
  EXPECT_FALSE(readonly.ok());
  EXPECT_NE(readonly.text.find("cannot create a new registration store beside /sys/m4q-registrations.txt: "),
            std::string::npos)
      << readonly.text;
}

TEST(StorePath, FromTheVariableElseTheUsersConfigurationFolder) {
  struct Case {
    // A value of none means that the variable is not set, which differs from set but empty.
    std::optional<std::string> variable, xdg, home;
    std::optional<std::string> path;  // none: no path can be told
  };
  // An empty store variable is treated like one that is not set. A relative XDG_CONFIG_HOME is
  // passed over in favour of .config in the home folder, and with nothing set at all there is no
  // path to give.
  const Case cases[] = {
      {"/s/store.txt", "/x", "/h", "/s/store.txt"},
      {"", "/x", "/h", "/x/m4q/registrations.txt"},
      {std::nullopt, "/x", "/h", "/x/m4q/registrations.txt"},
      {std::nullopt, "relative", "/h", "/h/.config/m4q/registrations.txt"},
      {std::nullopt, std::nullopt, "/h", "/h/.config/m4q/registrations.txt"},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // All three are set in every round, so the environment of whoever runs the test cannot decide
    // the result.
    ScopedEnv variable(reg::kStoreVariable, c.variable);
    ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    fs::path path;
    const hart::Status status = reg::StorePath(path);
    EXPECT_EQ(status.ok(), c.path.has_value());
    // Where no path can be told, only the failure is checked and not what path holds.
    if (c.path) {
      EXPECT_EQ(path, fs::path(*c.path));
    }
  }
}

}  // namespace
}  // namespace m4q::testing
