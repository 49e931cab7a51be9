// The registration store's lock as ddhost meets it: a change of the same
// user is waited for and nothing is lost; a lock that is held too long, or a
// lock file that is not this user's alone, ends register with one line and
// exit code 1, the store as it was; and no lock that another user can take,
// such as one on the store's folder, holds a change up. Every run here is
// bounded by the lock's own wait and room for a busy machine: a wait that
// has no bound fails its test within seconds.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "server/registration_store.h"
#include "server/store_failure.h"
#include "tests/support/another_user.h"
#include "tests/tools/ddhost_process.h"
#include "tests/tools/store_changes.h"
#include "tests/tools/store_naming.h"
#include "tests/tools/wrapped_calls.h"

namespace m4q::testing {
namespace {

namespace fs = std::filesystem;
namespace reg = registration;
using Clock = std::chrono::steady_clock;

// A descriptor of a file, held locked with flock while it is open.
class Held {
 public:
  explicit Held(const fs::path& path, int flags = O_RDONLY) : fd_(::open(path.c_str(), flags | O_CLOEXEC)) {
    EXPECT_GE(fd_, 0) << path << ": " << std::strerror(errno);
    EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0) << path << ": " << std::strerror(errno);
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() { Release(); }
  void Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

class StoreLockTest : public DdhostFixture {
 protected:
  void SetUp() override { WriteText(store_, text_); }

  // When a run that waits for the lock was started, when it was first seen
  // waiting (its bound had started by then), and when its line came.
  struct Waited {
    Clock::time_point started, waiting, told;
  };

  // Whether ddhost pauses: it waits for the lock, its only pause, between
  // tries or in flock itself.
  static bool Pauses(const Ddhost& ddhost) {
    const std::string call = ReadText("/proc/" + std::to_string(ddhost.pid()) + "/syscall");
    return call.starts_with(std::to_string(SYS_clock_nanosleep) + " ") ||
           call.starts_with(std::to_string(SYS_nanosleep) + " ") || call.starts_with(std::to_string(SYS_flock) + " ");
  }

  // How long a run may take, from its start to its end, where it waits for
  // the lock: the wait's own bound, and room for a busy machine. A wait
  // without bound fails the test within it, not by ctest's limit.
  static constexpr auto kBound = reg::kLockWait * 4;

  // Waits, up to the deadline, until ddhost is seen waiting for the lock;
  // false where it was not, or where it told something (`err`) first.
  static bool SeenWaiting(const Ddhost& ddhost, int err, Clock::time_point deadline) {
    while (Clock::now() < deadline) {
      if (Pauses(ddhost)) return true;
      pollfd told{err, POLLIN, 0};
      if (::poll(&told, 1, 10) != 0) return false;
    }
    return false;
  }

  // Makes a lock file of this user's, as a change that is about to hold it
  // does.
  static void MakeLockFile(const fs::path& file) {
    const int made = ::open(file.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(made, 0) << file << ": " << std::strerror(errno);
    ::close(made);
  }

  // Runs ddhost with the store, ended (killed) where it has not ended within
  // kBound. Where `waited` is given, ddhost must wait for the lock, and
  // `once_waiting` (where given) is done once it was seen waiting: the
  // change that holds the lock ends.
  Outcome RunBounded(const std::string& command, Waited* waited = nullptr,
                     const std::function<void()>& once_waiting = {}) {
    Pipe out, err;
    const auto started = Clock::now();
    const auto deadline = started + kBound;
    Ddhost ddhost({.args = {command}, .out = out.fd[1], .err = err.fd[1], .env = {Env()}});
    out.Close(1);
    err.Close(1);
    Outcome outcome;
    if (waited != nullptr) {
      waited->started = started;
      EXPECT_TRUE(SeenWaiting(ddhost, err.fd[0], deadline));
      waited->waiting = Clock::now();
      if (once_waiting) once_waiting();
    }
    EXPECT_TRUE(ddhost.ReadToEnd({{out.fd[0], &outcome.out}, {err.fd[0], &outcome.err}}, MillisecondsTo(deadline)))
        << "not ended within " << kBound.count() << " seconds";
    if (waited != nullptr) waited->told = Clock::now();
    const int status = ddhost.Status();
    outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
  }

  static int MillisecondsTo(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<long long>(left, 1));
  }

  std::string Env() const { return std::string(reg::kStoreVariable) + "=" + store_.string(); }

  const fs::path store_ = temp_ / "registrations.txt";
  const fs::path lock_ = temp_ / ".registrations.txt.m4q-lock";
  const std::string text_ = "# another component's notes\n";
};

// A change of the same user that holds the lock is waited for, and what it
// wrote stays: register reads the store only once that change let go.
TEST_F(StoreLockTest, AChangeOfTheSameUserIsWaitedForAndNothingIsLost) {
  MakeLockFile(lock_);
  Held held(lock_);
  Pipe out, err;
  const auto deadline = Clock::now() + kBound;
  Ddhost ddhost({.args = {"register"}, .out = out.fd[1], .err = err.fd[1], .env = {Env()}});
  out.Close(1);
  err.Close(1);
  ASSERT_TRUE(SeenWaiting(ddhost, err.fd[0], deadline));
  // The other change writes its class and ends, as a change ends.
  const std::string theirs = "[{CCCCCCCC-0000-0000-0000-000000000003}]\nClass=Theirs\n\n";
  WriteText(store_, text_ + theirs);
  ASSERT_EQ(::unlink(lock_.c_str()), 0);
  held.Release();

  std::string written, told;
  EXPECT_TRUE(ddhost.ReadToEnd({{out.fd[0], &written}, {err.fd[0], &told}}, MillisecondsTo(deadline)));
  const int status = ddhost.Status();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << told;
  EXPECT_EQ(told, "");
  const std::string now = ReadText(store_);
  EXPECT_TRUE(now.starts_with(text_ + theirs)) << now;
  EXPECT_NE(now.find("Class=KernelInformation"), std::string::npos) << now;
  EXPECT_FALSE(fs::exists(fs::symlink_status(lock_)));
  EXPECT_EQ(std::distance(fs::directory_iterator(temp_.path()), fs::directory_iterator()), 1);
}

// An unregister that finds none of the library's classes in the store has
// nothing to change: while another change holds the lock, it exits with 0
// at once (a wait would end in the lock's line), and leaves the lock file
// and the store as they were. One that finds a class waits for the lock,
// and removes the class once the other change let go.
TEST_F(StoreLockTest, AnUnregisterWithNothingToRemoveTakesNoLock) {
  for (const bool listed : {false, true}) {
    SCOPED_TRACE(listed ? "the store lists the classes" : "the store lists none");
    WriteText(store_, listed ? text_ + StoreNaming(M4Q_COMPONENT_LIBRARY) : text_);
    MakeLockFile(lock_);
    struct stat lock_before {};
    ASSERT_EQ(::stat(lock_.c_str(), &lock_before), 0);
    Held held(lock_);
    Waited waited;
    const Outcome o = RunBounded("unregister", listed ? &waited : nullptr, [&] {
      ASSERT_EQ(::unlink(lock_.c_str()), 0);  // as the other change ends
      held.Release();
    });
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(ReadText(store_), text_);
    struct stat lock_after {};
    EXPECT_EQ(::stat(lock_.c_str(), &lock_after) == 0 && lock_after.st_ino == lock_before.st_ino, !listed)
        << "the lock file held by the other change is not as it was";
    held.Release();
    fs::remove(lock_);
    EXPECT_EQ(std::distance(fs::directory_iterator(temp_.path()), fs::directory_iterator()), 1);
  }
}

// A lock that another user could take is none: another user's lock on the
// store's folder, which anyone who may read the folder can take, holds no
// change up.
TEST_F(StoreLockTest, ALockOnTheStoresFolderHoldsNoChangeUp) {
  Held folder(temp_.path(), O_RDONLY | O_DIRECTORY);
  for (const char* command : {"register", "unregister"}) {
    SCOPED_TRACE(command);
    const Outcome o = RunBounded(command);
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(o.err, "");
  }
  EXPECT_EQ(ReadText(store_), text_);
}

// A lock held past the bound, or a lock file that is not this user's
// alone, held by whoever holds it: register ends with one line and exit
// code 1, the store as it was and the lock file where it was.
struct HeldLock {
  const char* what;
  mode_t mode;
  bool another_user;  // user 65534's, which only root may give
  bool link;
};
// A row as a test's name shows it: its name.
void PrintTo(const HeldLock& row, std::ostream* out) { *out << row.what; }

class LockThatEndsTheChange : public StoreLockTest, public ::testing::WithParamInterface<HeldLock> {
 protected:
  void SetUp() override {
    if (GetParam().another_user && ::geteuid() != 0) GTEST_SKIP() << "needs root, to give a file to user 65534";
    StoreLockTest::SetUp();
  }
};

TEST_P(LockThatEndsTheChange, AndTellsItInOneLine) {
  const HeldLock& c = GetParam();
  const std::string me = std::to_string(::geteuid());
  const std::string prefix = "ddhost: DllRegisterServer failed (0x";
  const std::string cannot_lock =
      "A0E0000D): cannot lock the registration store " + store_.string() + ": its lock file " + lock_.string();
  const std::string line = c.another_user ? cannot_lock + " belongs to user 65534, not to this user (user " + me + ")"
                           : c.link       ? cannot_lock + " is no regular file"
                           : c.mode != 0600
                               ? cannot_lock + " may be opened by other users (mode " + reg::ModeText(c.mode) + ")"
                               : "A0E0000B): " + reg::LockedText(store_);
  const fs::path file = c.link ? temp_ / "elsewhere" : lock_;
  MakeLockFile(file);
  ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
  if (c.another_user) {
    ASSERT_EQ(::chown(file.c_str(), kNobody, kNobody), 0);
  }
  if (c.link) fs::create_symlink(file.filename(), lock_);
  Held held(file);

  const bool waits = c.mode == 0600 && !c.another_user && !c.link;
  Waited waited;
  const Outcome o = RunBounded("register", waits ? &waited : nullptr);
  EXPECT_EQ(o.exit_code, 1);
  EXPECT_EQ(o.err, prefix + line + "\n");
  EXPECT_EQ(o.out, "");
  // The bound is kept, and not waited twice over: from the wait seen to
  // the line, only the bound and the little work of telling it, however
  // long ddhost took to get to the lock.
  if (waits) {
    EXPECT_GE(waited.told - waited.started, reg::kLockWait);
    EXPECT_LT(waited.told - waited.waiting, reg::kLockWait * 3 / 2);
  }
  EXPECT_EQ(ReadText(store_), text_);
  EXPECT_EQ(fs::symlink_status(lock_).type(), c.link ? fs::file_type::symlink : fs::file_type::regular);
}

INSTANTIATE_TEST_SUITE_P(Rows, LockThatEndsTheChange,
                         ::testing::Values(HeldLock{"ThisUsersHeldPastTheBound", 0600, false, false},
                                           HeldLock{"ThisUsersOpenToOtherUsers", 0644, false, false},
                                           HeldLock{"ASymbolicLink", 0600, false, true},
                                           HeldLock{"AnotherUsers", 0600, true, false}),
                         [](const ::testing::TestParamInfo<HeldLock>& row) { return std::string(row.param.what); });

// What appears in a folder from the watch's start, as the kernel tells it
// (inotify): a file or folder made and removed again is seen as well as
// one that stays.
class Appearing {
 public:
  explicit Appearing(const fs::path& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(fd_, 0) << std::strerror(errno);
    EXPECT_GE(::inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_MOVED_TO), 0) << std::strerror(errno);
  }
  Appearing(const Appearing&) = delete;
  Appearing& operator=(const Appearing&) = delete;
  ~Appearing() { ::close(fd_); }

  // The names that appeared so far, each once it was made or moved there.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    alignas(inotify_event) char events[4096];
    for (ssize_t n = 0; (n = ::read(fd_, events, sizeof events)) > 0;) {
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        names.emplace_back((event->mask & IN_Q_OVERFLOW) != 0 ? "(more than the kernel kept)" : event->name);
        at += static_cast<ssize_t>(sizeof *event + event->len);
      }
    }
    return names;
  }

 private:
  int fd_;
};

// A store that a change refuses is refused before the lock, with its own
// line and at once, while another change holds the lock: the check before
// the lock makes nothing at any moment (nothing appears in the store's
// folder, not even for a while), and waits for nothing. A path that names a
// folder, and a name that leaves no room for the change's own files beside
// it, are refused before a folder is made. The lock file held stays as it
// was, and nothing else is made or changed.
TEST_F(StoreLockTest, AStoreThatAChangeRefusesIsRefusedBeforeTheLock) {
  const fs::path folder = temp_ / "S", store = folder / "registrations.txt";
  const fs::path lock = folder / ".registrations.txt.m4q-lock";
  const std::string listed = StoreNaming(M4Q_COMPONENT_LIBRARY);
  const std::string long_name(225, 'n');  // 255, the longest name here, less the new store's 31, and one more
  const std::string too_long =
      " bytes, too long for a change, which makes files beside it whose names are 31 bytes "
      "longer, in a filesystem whose names hold at most 255 bytes: give it a name of at "
      "most 224 bytes";
  enum class Kind { kFile, kSocket, kNone };
  struct Case {
    const char* what;
    std::string given;  // the store's path, from the folder S
    Kind kind;
    std::string text;
    mode_t mode;
    const char* code;
    std::string line;  // after the store's path
    bool unregister;   // whether unregister refuses it too (it has nothing to remove, else)
  };
  const std::string big(reg::kMaxStoreSize - 64, '#');
  const Case cases[] = {
      {"a malformed store", "registrations.txt", Kind::kFile, listed + "no section\n", 0600, "8007000D", "", true},
      {"a store that others may write", "registrations.txt", Kind::kFile, listed, 0606, "A0E0000D",
       " is not trusted: it may be written by its group or other users (mode 0606)", true},
      // Refused though it lists none of the classes, which unregister would
      // leave as it is.
      {"a malformed store that lists none", "registrations.txt", Kind::kFile, "no section\n", 0600, "8007000D", "",
       true},
      {"a store that others may write, which lists none", "registrations.txt", Kind::kFile, "# notes\n", 0606,
       "A0E0000D", " is not trusted: it may be written by its group or other users (mode 0606)", true},
      {"a read-only store", "registrations.txt", Kind::kFile, listed, 0400, "80070005",
       " is read-only (mode 0400): give its owner write permission to change it", true},
      {"a store that the change takes past 4 MiB", "registrations.txt", Kind::kFile, big + "\n", 0600, "800700DF", "",
       false},
      {"a socket", "registrations.txt", Kind::kSocket, "", 0, "80004005", " is no regular file", true},
      {"a path that names a folder that does not exist", "new/sub/", Kind::kNone, "", 0, "80004005",
       " is no regular file", false},
      {"a path that names a folder, through \".\"", "new/sub/.", Kind::kNone, "", 0, "80004005", " is no regular file",
       false},
      {"a name too long, in a folder to be made", "new/" + long_name, Kind::kNone, "", 0, "A0E00024",
       " has a name of 225" + too_long, false},
      {"a name too long, of a store that exists", long_name, Kind::kFile, listed, 0600, "A0E00024",
       " has a name of 225" + too_long, true},
  };
  for (const Case& c : cases) {
    for (const bool add : {true, false}) {
      if (!add && !c.unregister) continue;
      SCOPED_TRACE(std::string(c.what) + (add ? ", register" : ", unregister"));
      fs::remove_all(folder);
      fs::create_directory(folder);
      const fs::path given = folder / c.given;
      if (c.kind == Kind::kFile) {
        WriteText(given, c.text);
        ASSERT_EQ(::chmod(given.c_str(), c.mode), 0);
      } else if (c.kind == Kind::kSocket) {
        const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(given.string().size(), sizeof address.sun_path);
        std::strcpy(address.sun_path, given.c_str());
        ASSERT_EQ(::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(s);
      }
      // Another change of this user holds the lock meanwhile.
      MakeLockFile(lock);
      Held held(lock);
      std::vector<std::string> before;
      for (const auto& entry : fs::recursive_directory_iterator(folder)) before.push_back(entry.path());
      std::sort(before.begin(), before.end());
      const Appearing appearing(folder);

      const auto started = Clock::now();
      const Outcome o =
          Run({add ? "register" : "unregister"}, {std::string(reg::kStoreVariable) + "=" + given.string()}, {},
              static_cast<int>(std::chrono::milliseconds(kBound).count()));
      const auto took = Clock::now() - started;
      EXPECT_EQ(o.exit_code, 1);
      const std::string told = std::string("ddhost: Dll") + (add ? "Register" : "Unregister") + "Server failed (0x" +
                               c.code +
                               "): " + (c.line.empty() ? "" : "the registration store " + given.string() + c.line);
      if (c.line.empty()) {
        EXPECT_TRUE(o.err.starts_with(told) && o.err.find("\n") == o.err.size() - 1) << o.err;
      } else {
        EXPECT_EQ(o.err, told + "\n");
      }
      EXPECT_EQ(o.out, "");
      EXPECT_LT(took, reg::kLockWait) << "the refused change waited for the lock";
      std::vector<std::string> after;
      for (const auto& entry : fs::recursive_directory_iterator(folder)) after.push_back(entry.path());
      std::sort(after.begin(), after.end());
      EXPECT_EQ(after, before);
      EXPECT_EQ(appearing.Names(), std::vector<std::string>{}) << "made in " << folder << ", if only for a while";
      if (c.kind == Kind::kFile) {
        EXPECT_EQ(ReadText(given), c.text);
      }
    }
  }
}

// The longest name that a change takes, 224 bytes here (255 less the new
// store's 31), is written, in a folder that exists and in one made for it.
TEST_F(StoreLockTest, AStoreNameOfTheMostBytesThatAChangeTakesIsWritten) {
  const std::string longest(224, 'n');
  for (const fs::path& store : {temp_ / longest, temp_ / "new" / longest}) {
    for (const char* command : {"register", "unregister"}) {
      SCOPED_TRACE(std::string(command) + (store.parent_path() == temp_.path() ? "" : ", in a folder made"));
      const Outcome o = Run({command}, {std::string(reg::kStoreVariable) + "=" + store.string()});
      EXPECT_EQ(o.exit_code, 0) << o.err;
      EXPECT_EQ(o.err, "");
      EXPECT_EQ(ReadText(store).find("Class=KernelInformation") != std::string::npos, *command == 'r');
    }
  }
}

// Whose changes a row runs, and under which umask.
struct UmaskRow {
  const char* what;
  bool nobody;  // user 65534, else this user
  mode_t umask;
};
// A row as a test's name shows it: its name.
void PrintTo(const UmaskRow& row, std::ostream* out) { *out << row.what; }

// The lock file is its owner's, mode 0600, whatever the umask: a change of
// the same user opens it, and waits for the lock. As this user and as user
// 65534 (where this user is root), whom the system holds to the modes.
class LockFileUnderAUmask : public StoreLockTest, public ::testing::WithParamInterface<UmaskRow> {
 protected:
  void SetUp() override {
    if (GetParam().nobody && ::geteuid() != 0) GTEST_SKIP() << "needs root, to act as user 65534";
    user_ = GetParam().nobody ? kNobody : ::geteuid();
    ASSERT_EQ(::chmod(temp_.path().c_str(), 0755), 0);
    fs::create_directory(folder_);
    ASSERT_EQ(::chown(folder_.c_str(), user_, user_), 0);
  }

  // Runs the work as the row's user, under its umask, in a child; its
  // exit code, and the line that it wrote where it failed.
  std::pair<int, std::string> AsTheUser(const std::function<std::string()>& work) {
    const fs::path told = folder_ / "told";
    const int exit_code = InChild([&] {
      if (GetParam().nobody && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
        return 10;
      }
      ::umask(GetParam().umask);
      const std::string failed = work();
      if (failed.empty()) return 0;
      WriteText(told, failed);
      return 11;
    });
    return {exit_code, fs::exists(told) ? ReadText(told) : ""};
  }

  uid_t user_ = 0;
  const fs::path folder_ = temp_ / "U";
  const fs::path store_ = folder_ / "registrations.txt";
  const fs::path lock_ = folder_ / ".registrations.txt.m4q-lock";
  const std::string env_ = std::string(reg::kStoreVariable) + "=" + store_.string();
};

// Two changes of one user at once: the second finds the first's lock file
// its owner's, waits for it, and both land.
TEST_P(LockFileUnderAUmask, TheSecondOfTwoChangesWaitsAndBothLand) {
  const auto [exit_code, told] = AsTheUser([&]() -> std::string {
    // While the first change writes its new store, under the lock, the
    // second starts and is seen waiting.
    std::string second;
    Pipe out, err;
    std::optional<Ddhost> ddhost;
    bool waited = false;
    mode_t lock_mode = 0;
    before_fsync = [&](int) {
      if (ddhost) return;
      struct stat st {};
      if (::stat(lock_.c_str(), &st) == 0) lock_mode = st.st_mode & 07777;
      ddhost.emplace(Ddhost::Setup{.args = {"register"}, .out = out.fd[1], .err = err.fd[1], .env = {env_}});
      out.Close(1);
      err.Close(1);
      waited = SeenWaiting(*ddhost, err.fd[0], Clock::now() + kBound);
    };
    const hart::Status first = reg::Register(store_, std::vector<reg::ClassRecord>{{kOurs, {{"Class", "Ours"}}}});
    before_fsync = nullptr;
    if (!ddhost) return "the first change wrote nothing: " + first.text;
    std::string written, said;
    const bool ended = ddhost->ReadToEnd({{out.fd[0], &written}, {err.fd[0], &said}}, 1000 * kBound.count());
    const int status = ddhost->Status();
    if (!first.ok()) return "the first change failed: " + first.text;
    if (lock_mode != 0600) return "the first change's lock file has mode " + reg::ModeText(lock_mode);
    if (!waited) return "the second change did not wait: " + said;
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !said.empty()) {
      return "the second change failed: " + said;
    }
    return "";
  });
  ASSERT_EQ(exit_code, 0) << "10: cannot become user 65534; 11: " << told;
  const std::string text = ReadText(store_);
  EXPECT_NE(text.find("Class=Ours"), std::string::npos) << text;
  EXPECT_NE(text.find("Class=KernelInformation"), std::string::npos) << text;
  EXPECT_FALSE(fs::exists(fs::symlink_status(lock_)));
}

// A change that was stopped under umask 0777 before it set its lock file's
// mode left it 0000: the next change of its user takes it all the same,
// and removes it at its end.
TEST_P(LockFileUnderAUmask, ALockFileThatItsOwnerCannotOpenIsTakenByTheNextChange) {
  const int made = ::open(lock_.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0);
  ASSERT_GE(made, 0);
  ::close(made);
  ASSERT_EQ(::chown(lock_.c_str(), user_, user_), 0);
  ASSERT_EQ(::chmod(lock_.c_str(), 0), 0);
  for (const char* command : {"register", "unregister"}) {
    SCOPED_TRACE(command);
    if (*command == 'u') {
      const int again = ::open(lock_.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0);
      ASSERT_GE(again, 0);
      ::close(again);
      ASSERT_EQ(::chown(lock_.c_str(), user_, user_), 0);
    }
    const auto [exit_code, told] = AsTheUser([&]() -> std::string {
      Pipe out, err;
      Ddhost ddhost({.args = {command}, .out = out.fd[1], .err = err.fd[1], .env = {env_}});
      out.Close(1);
      err.Close(1);
      std::string written, said;
      const bool ended = ddhost.ReadToEnd({{out.fd[0], &written}, {err.fd[0], &said}}, 1000 * kBound.count());
      const int status = ddhost.Status();
      if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !said.empty()) return "exit " + said;
      return "";
    });
    EXPECT_EQ(exit_code, 0) << "10: cannot become user 65534; 11: " << told;
    EXPECT_EQ(ReadText(store_).find("Class=KernelInformation") != std::string::npos, *command == 'r');
    EXPECT_FALSE(fs::exists(fs::symlink_status(lock_)));
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, LockFileUnderAUmask,
                         ::testing::Values(UmaskRow{"ThisUserUmask0400", false, 0400},
                                           UmaskRow{"ThisUserUmask0777", false, 0777},
                                           UmaskRow{"NobodyUmask0400", true, 0400},
                                           UmaskRow{"NobodyUmask0777", true, 0777}),
                         [](const ::testing::TestParamInfo<UmaskRow>& row) { return std::string(row.param.what); });

}  // namespace
}  // namespace m4q::testing
