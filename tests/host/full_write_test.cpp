// The one loop that writes all of a text: each write is given what is
// left, one that a signal interrupted is made again, one that took nothing
// or failed ends it with how far it got; on a descriptor, at its offset or
// at one given.
#include "host/full_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "host/fd.h"
#include "tests/host/scripted_calls.h"

namespace hart {
namespace {

// An output that answers each write as the calls say (past them it fails
// with ENOSPC), and records what each was given.
struct ScriptedOutput {
  ScriptedCalls calls;
  std::vector<std::string> given;

  ssize_t operator()(std::string_view rest) {
    given.emplace_back(rest);
    return calls.Next(rest.size());
  }
};

TEST(WriteInPieces, GivesEachWriteWhatIsLeftAndEndsWithHowFarItGot) {
  const std::string_view text = "0123456789";
  const struct {
    const char* what;
    std::vector<long> answers;
    std::size_t done;
    int error;
    std::vector<std::string> given;
  } cases[] = {
      {"at once", {kAll}, 10, 0, {"0123456789"}},
      {"short writes", {3, 2, kAll}, 10, 0, {"0123456789", "3456789", "56789"}},
      {"interrupted, made again", {4, -EINTR, -EINTR, kAll}, 10, 0, {"0123456789", "456789", "456789", "456789"}},
      {"took nothing", {4, 0}, 4, EIO, {"0123456789", "456789"}},
      {"failed", {4, -EPIPE}, 4, EPIPE, {"0123456789", "456789"}},
      {"failed at once", {-EBADF}, 0, EBADF, {"0123456789"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedOutput output{{c.answers, ENOSPC}, {}};
    const Transfer end = WriteInPieces(text, output);
    EXPECT_EQ(end.done, c.done);
    EXPECT_EQ(end.error, c.error);
    EXPECT_EQ(output.given, c.given);
  }
  ScriptedOutput output{{{}, ENOSPC}, {}};
  EXPECT_EQ(WriteInPieces("", output).error, 0);
  EXPECT_TRUE(output.given.empty());  // nothing to write: no write
}

TEST(WriteWhole, EndsWhereTheOutputTakesNoMoreWithWhatItTook) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  const UniqueFd read_end(ends[0]);
  const UniqueFd write_end(ends[1]);
  ASSERT_EQ(::fcntl(write_end.get(), F_SETFL, O_NONBLOCK), 0);
  const int room = ::fcntl(write_end.get(), F_GETPIPE_SZ);
  ASSERT_GT(room, 0);
  std::string text(static_cast<std::size_t>(room) + 5000, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);

  const Transfer end = WriteWhole(write_end.get(), text);
  EXPECT_EQ(end.error, EAGAIN);
  ASSERT_EQ(end.done, static_cast<std::size_t>(room));  // what it had room for, then nothing more
  std::string taken(end.done, '\0');
  ASSERT_EQ(::read(read_end.get(), taken.data(), taken.size()), static_cast<ssize_t>(taken.size()));
  EXPECT_EQ(taken, text.substr(0, end.done));
}

TEST(WriteWholeAt, WritesAtTheOffsetGivenAndLeavesTheFilesOwn) {
  const UniqueFd file = hart::Opened(::memfd_create("full-write", MFD_CLOEXEC));
  ASSERT_TRUE(file);
  ASSERT_EQ(::write(file.get(), "0123456789", 10), 10);
  ASSERT_EQ(::lseek(file.get(), 2, SEEK_SET), 2);

  const Transfer end = WriteWholeAt(file.get(), "abc", 5);
  EXPECT_EQ(end.done, 3u);
  EXPECT_EQ(end.error, 0);
  EXPECT_EQ(::lseek(file.get(), 0, SEEK_CUR), 2);
  char held[16] = {};
  ASSERT_EQ(::pread(file.get(), held, sizeof held, 0), 10);
  EXPECT_EQ(std::string(held), "01234abc89");

  const UniqueFd read_only = hart::Opened(::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(read_only);
  EXPECT_EQ(WriteWholeAt(read_only.get(), "abc", 0).error, EBADF);
  EXPECT_EQ(WriteWhole(read_only.get(), "abc").error, EBADF);
}

// The file-size limit set for as long as it lives, with SIGXFSZ ignored so
// that a write past it fails with EFBIG: a write that crosses it is short.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    ::getrlimit(RLIMIT_FSIZE, &before_);
    ignored_ = ::signal(SIGXFSZ, SIG_IGN);
    const rlimit now{limit, before_.rlim_max};
    set_ = ::setrlimit(RLIMIT_FSIZE, &now) == 0;
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &before_);
    ::signal(SIGXFSZ, ignored_);
  }
  bool set() const { return set_; }

 private:
  rlimit before_{};
  sighandler_t ignored_ = SIG_DFL;
  bool set_ = false;
};

// A write that crossed the limit took only what fits below it; the next,
// from where that one ended, fails. One made from the offset given again
// would write over the bytes before and "succeed".
TEST(WriteWholeAt, FollowsAShortWriteFromWhereItEnded) {
  const UniqueFd file = hart::Opened(::memfd_create("full-write", MFD_CLOEXEC));
  ASSERT_TRUE(file);
  const std::string text = "abcdefghijklmnopqrstuvwxyz";
  Transfer end;
  {
    const FileSizeLimit limit(16);
    ASSERT_TRUE(limit.set());
    ASSERT_EQ(::pwrite(file.get(), text.data(), text.size(), 4), 12);  // a write that crosses it is short
    ASSERT_EQ(::ftruncate(file.get(), 0), 0);
    end = WriteWholeAt(file.get(), text, 4);
  }
  EXPECT_EQ(end.error, EFBIG);
  EXPECT_EQ(end.done, 12u);
  char held[32] = {};
  ASSERT_EQ(::pread(file.get(), held, sizeof held, 0), 16);
  EXPECT_EQ(std::string(held, 16), std::string(4, '\0') + text.substr(0, 12));
}

}  // namespace
}  // namespace hart
