// The registration store's lock as ddhost meets it: a change of the same
// user is waited for and nothing is lost; a lock that is held too long, or a
// lock file that is not this user's alone, ends register with one line and
// exit code 1, the store as it was; and no lock that another user can take,
// such as one on the store's folder, holds a change up. Every run here is
// bounded by the lock's own wait and room for a busy machine: a wait that
// has no bound fails its test within seconds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "server/registration_store.h"
#include "tests/tools/ddhost_process.h"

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

  // Runs ddhost with the store, ended (killed) where it has not ended within
  // kBound. Where `waited` is given, ddhost must wait for the lock, and
  // tell a line.
  Outcome RunBounded(const std::string& command, Waited* waited = nullptr) {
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
  const int made = ::open(lock_.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  ASSERT_GE(made, 0);
  ::close(made);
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
TEST_F(StoreLockTest, ALockThatIsHeldTooLongOrIsNotThisUsersAloneEndsTheChangeWithOneLine) {
  constexpr uid_t kNobody = 65534;
  const std::string me = std::to_string(::geteuid());
  const std::string prefix = "ddhost: DllRegisterServer failed (0x";
  const std::string cannot_lock =
      "cannot lock the registration store " + store_.string() + ": its lock file " + lock_.string();
  struct Case {
    const char* what;
    mode_t mode;
    uid_t owner;  // -1: this user
    bool link;
    std::string line;
  };
  const Case cases[] = {
      {"this user's, held past the bound", 0600, static_cast<uid_t>(-1), false,
       "A0E0000B): " + reg::LockedText(store_)},
      {"this user's, open to other users", 0644, static_cast<uid_t>(-1), false,
       "A0E0000D): " + cannot_lock + " may be opened by other users (mode 0644)"},
      {"a symbolic link", 0600, static_cast<uid_t>(-1), true, "A0E0000D): " + cannot_lock + " is no regular file"},
      {"another user's", 0600, kNobody, false,
       "A0E0000D): " + cannot_lock + " belongs to user 65534, not to this user (user " + me + ")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.owner != static_cast<uid_t>(-1) && ::geteuid() != 0) continue;  // only root gives a file away
    const fs::path file = c.link ? temp_ / "elsewhere" : lock_;
    const int made = ::open(file.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(made, 0);
    ::close(made);
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    if (c.owner != static_cast<uid_t>(-1)) {
      ASSERT_EQ(::chown(file.c_str(), c.owner, c.owner), 0);
    }
    if (c.link) fs::create_symlink(file.filename(), lock_);
    Held held(file);

    const bool waits = c.mode == 0600 && c.owner == static_cast<uid_t>(-1) && !c.link;
    Waited waited;
    const Outcome o = RunBounded("register", waits ? &waited : nullptr);
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, prefix + c.line + "\n");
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
    fs::remove(lock_);
    fs::remove(file);
  }
}

}  // namespace
}  // namespace m4q::testing
