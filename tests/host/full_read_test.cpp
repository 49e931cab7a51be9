// The one loop that reads at an offset until a buffer is full: it follows a
// short read with another, stops where the file ends, and tells a read
// that fails.
#include "host/full_read.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/fd.h"

namespace hart {
namespace {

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
    const FullRead read = ReadFullAt(file.get(), into.data(), into.size(), c.offset);
    EXPECT_EQ(read.error, 0);
    ASSERT_EQ(read.got, c.got);
    EXPECT_EQ(into.substr(0, read.got), bytes.substr(static_cast<std::size_t>(c.offset), c.got));
  }
  EXPECT_EQ(::lseek(file.get(), 0, SEEK_CUR), 7);
}

TEST(ReadFullAt, FollowsAShortReadWithAnother) {
  // The kernel's files give at most a page a read.
  const UniqueFd maps = hart::Opened(::open("/proc/self/maps", O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(maps);
  std::string into(std::size_t{1} << 20, '\0');
  const FullRead read = ReadFullAt(maps.get(), into.data(), into.size(), 0);
  EXPECT_EQ(read.error, 0);
  EXPECT_GT(read.got, 4096u);
  ASSERT_LT(read.got, into.size());
  EXPECT_EQ(into[read.got - 1], '\n');
}

TEST(ReadFullAt, TellsTheErrorOfAReadThatFails) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  const UniqueFd read_end(ends[0]), write_end(ends[1]);
  const UniqueFd folder = hart::Opened(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(folder);
  char into[16];
  for (const auto& [fd, error] : {std::pair{read_end.get(), ESPIPE}, std::pair{folder.get(), EISDIR}}) {
    const FullRead read = ReadFullAt(fd, into, sizeof into, 0);
    EXPECT_EQ(read.error, error);
    EXPECT_EQ(read.got, 0u);
  }
}

}  // namespace
}  // namespace hart
