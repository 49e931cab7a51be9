// The one loop that reads at an offset until a buffer is full: it follows a
// short read with another from where that one ended, makes an interrupted
// read again, stops where the file ends, and tells a read that fails.
#include "host/full_read.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "host/fd.h"
#include "tests/host/scripted_calls.h"

namespace hart {
namespace {

// An input that answers each read as the calls say (past them it fails
// with EIO), with the bytes of `text` from where the read is told the loop
// got to, into `into` there, and records where each read was told to
// begin.
struct ScriptedInput {
  std::string_view text;
  std::string& into;
  ScriptedCalls calls;
  std::vector<std::size_t> begun;

  ssize_t operator()(std::size_t done) {
    begun.push_back(done);
    const ssize_t n = calls.Next(std::min(into.size() - done, text.size() - std::min(done, text.size())));
    if (n > 0) text.copy(into.data() + done, static_cast<std::size_t>(n), done);
    return n;
  }
};

// The loop as a read runs it (a read that gives nothing is the file's end);
// full_write_test.cpp has it as a write runs it.
TEST(MoveInPieces, FollowsEachShortReadFromWhereItEndedAndEndsWithHowFarItGot) {
  const std::string_view text = "0123456789";
  const struct {
    const char* what;
    std::size_t size;
    std::vector<long> answers;
    std::size_t done;
    int error;
    std::vector<std::size_t> begun;
  } cases[] = {
      {"at once", 10, {kAll}, 10, 0, {0}},
      {"short reads", 10, {3, 2, kAll}, 10, 0, {0, 3, 5}},
      {"interrupted, made again", 10, {4, -EINTR, -EINTR, kAll}, 10, 0, {0, 4, 4, 4}},
      {"the file ends", 12, {4, kAll, kAll}, 10, 0, {0, 4, 10}},
      {"failed", 10, {4, -EISDIR}, 4, EISDIR, {0, 4}},
      {"failed at once", 10, {-EBADF}, 0, EBADF, {0}},
      {"nothing to read", 0, {}, 0, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string into(c.size, '-');
    ScriptedInput input{text, into, {c.answers, EIO}, {}};
    const Transfer end = MoveInPieces(into.size(), 0, input);
    EXPECT_EQ(end.done, c.done);
    EXPECT_EQ(end.error, c.error);
    EXPECT_EQ(input.begun, c.begun);
    EXPECT_EQ(into.substr(0, end.done), text.substr(0, end.done));
  }
}

TEST(ReadFullAt, ReadsFromTheOffsetUntilTheBufferIsFullOrTheFileEnds) {
  const UniqueFd file = hart::Opened(::memfd_create("full-read", MFD_CLOEXEC));
  ASSERT_TRUE(file);
  std::string bytes(10000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
  ASSERT_EQ(::write(file.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ASSERT_EQ(::lseek(file.get(), 7, SEEK_SET), 7);
  const struct {
    off_t offset;
    std::size_t size;
    std::size_t got;
  } cases[] = {{0, 10000, 10000}, {3000, 4000, 4000}, {8000, 4000, 2000}, {9999, 10, 1}, {10000, 10, 0}, {0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    std::string into(c.size, '\0');
    const Transfer read = ReadFullAt(file.get(), into.data(), into.size(), c.offset);
    EXPECT_EQ(read.error, 0);
    ASSERT_EQ(read.done, c.got);
    EXPECT_EQ(into.substr(0, read.done), bytes.substr(static_cast<std::size_t>(c.offset), c.got));
  }
  EXPECT_EQ(::lseek(file.get(), 0, SEEK_CUR), 7);
}

// A child that holds still once it has made 200 mappings that do not merge
// (each other page without access): its /proc/PID/maps is a file of some
// 10 KB that stays as it is, and the kernel gives at most a page of it a
// read.
class StillChild {
 public:
  StillChild() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    const UniqueFd ready(ends[0]);
    UniqueFd told(ends[1]);
    pid_ = ::fork();
    if (pid_ == 0) {
      const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
      auto* area = static_cast<char*>(::mmap(nullptr, 400 * page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
      if (area == MAP_FAILED) ::_exit(1);
      for (std::size_t i = 0; i < 400; i += 2) ::mprotect(area + i * page, page, PROT_NONE);
      if (::write(told.get(), "r", 1) != 1) ::_exit(1);
      for (;;) ::pause();
    }
    told.reset();
    pollfd wait{ready.get(), POLLIN, 0};
    char byte = 0;
    still_ = pid_ > 0 && ::poll(&wait, 1, 10000) == 1 && ::read(ready.get(), &byte, 1) == 1;
  }
  ~StillChild() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  bool still() const { return still_; }
  std::string maps() const { return "/proc/" + std::to_string(pid_) + "/maps"; }

 private:
  pid_t pid_ = -1;
  bool still_ = false;
};

TEST(ReadFullAt, FollowsAShortReadWithAnotherFromWhereItEnded) {
  const StillChild child;
  ASSERT_TRUE(child.still());
  // The file as reads one after another give it, each one short.
  std::string whole;
  std::size_t first = 0;
  {
    const UniqueFd maps = hart::Opened(::open(child.maps().c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(maps);
    char block[1 << 16];
    for (ssize_t n; (n = ::read(maps.get(), block, sizeof block)) > 0;) {
      if (first == 0) first = static_cast<std::size_t>(n);
      whole.append(block, static_cast<std::size_t>(n));
    }
  }
  ASSERT_GT(whole.size(), 8192u);
  ASSERT_LT(first, whole.size() / 2);  // so a read is short, more than once

  const UniqueFd maps = hart::Opened(::open(child.maps().c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(maps);
  for (const std::size_t offset : {std::size_t{0}, std::size_t{1000}}) {
    SCOPED_TRACE(offset);
    std::string into(whole.size() + 100, '\0');
    const Transfer read = ReadFullAt(maps.get(), into.data(), into.size(), static_cast<off_t>(offset));
    EXPECT_EQ(read.error, 0);
    into.resize(read.done);
    EXPECT_EQ(into, whole.substr(offset));
  }
}

TEST(ReadFullAt, TellsTheErrorOfAReadThatFails) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  const UniqueFd read_end(ends[0]);
  const UniqueFd write_end(ends[1]);
  const UniqueFd folder = hart::Opened(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(folder);
  char into[16];
  for (const auto& [fd, error] : {std::pair{read_end.get(), ESPIPE}, std::pair{folder.get(), EISDIR}}) {
    const Transfer read = ReadFullAt(fd, into, sizeof into, 0);
    EXPECT_EQ(read.error, error);
    EXPECT_EQ(read.done, 0u);
  }
}

}  // namespace
}  // namespace hart
