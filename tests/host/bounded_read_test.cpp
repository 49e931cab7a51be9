// The one bounded reader of a regular file: a file of up to the limit is
// read whole, one byte more is too large, a file whose size tells nothing is
// still read to its end, and a read that fails tells its error.
#include "host/bounded_read.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/fd.h"
#include "tests/support/test_environment.h"

namespace hart {
namespace {

using End = BoundedRead::End;

UniqueFd OpenRead(const std::string& path) { return hart::Opened(::open(path.c_str(), O_RDONLY | O_CLOEXEC)); }

TEST(BoundedRead, AFileOfUpToTheLimitIsReadWholeAndOneByteMoreIsTooLarge) {
  m4q::testing::TempFolder temp;
  constexpr std::size_t kLimit = 10000;  // past the first room taken, so that it grows
  const struct {
    std::size_t size;
    End end;
  } cases[] = {{0, End::kWhole},
               {1, End::kWhole},
               {kLimit - 1, End::kWhole},
               {kLimit, End::kWhole},
               {kLimit + 1, End::kTooLarge},
               {3 * kLimit, End::kTooLarge}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    std::string bytes(c.size, 'x');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
    m4q::testing::WriteText(temp / "file", bytes);
    const UniqueFd fd = OpenRead((temp / "file").string());
    ASSERT_TRUE(fd);
    ASSERT_EQ(::lseek(fd.get(), 5, SEEK_SET), 5);  // read from the start, whatever the offset
    std::string text = "left from before";
    const BoundedRead read = ReadBounded(fd.get(), kLimit, text);
    EXPECT_EQ(read.end, c.end);
    EXPECT_EQ(text, c.end == End::kWhole ? bytes : std::string());
    EXPECT_EQ(::lseek(fd.get(), 0, SEEK_CUR), 5);
  }
}

TEST(BoundedRead, AFileWhoseSizeTellsNothingIsReadToItsEnd) {
  // The kernel's files tell a size of 0 and hold more: each grows the room.
  const UniqueFd fd = OpenRead("/proc/self/smaps");
  ASSERT_TRUE(fd);
  std::string text;
  EXPECT_EQ(ReadBounded(fd.get(), std::size_t{1} << 20, text).end, End::kWhole);
  EXPECT_GT(text.size(), 4096u);  // past the first room taken
  EXPECT_TRUE(text.ends_with('\n'));
  EXPECT_EQ(ReadBounded(fd.get(), 100, text).end, End::kTooLarge);
}

TEST(BoundedRead, AReadThatFailsTellsItsError) {
  const UniqueFd folder = hart::Opened(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(folder);
  std::string text;
  const BoundedRead read = ReadBounded(folder.get(), std::size_t{1} << 20, text);
  EXPECT_EQ(read.end, End::kFailed);
  EXPECT_EQ(read.error, EISDIR);
  EXPECT_TRUE(text.empty());
}

}  // namespace
}  // namespace hart
