// Every input of every fuzz target's corpus, run as a test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/fuzz/fuzz_host.h"

namespace m4q::fuzz {
namespace {

namespace fs = std::filesystem;

void RunCorpus(const char* target, void (*fuzz)(std::span<const std::uint8_t>)) {
  const fs::path folder = fs::path(M4Q_FUZZ_CORPUS) / target;
  ASSERT_TRUE(fs::is_directory(folder)) << folder;
  int inputs = 0;
  for (const auto& file : fs::directory_iterator(folder)) {
    std::ifstream in(file.path(), std::ios::binary);
    const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SCOPED_TRACE(file.path().string());
    fuzz(data);
    ++inputs;
  }
  EXPECT_GT(inputs, 0) << "the corpus of " << target << " is empty";
}

TEST(FuzzCorpus, Names) { RunCorpus("names", &FuzzNames); }
TEST(FuzzCorpus, Values) { RunCorpus("values", &FuzzValues); }
TEST(FuzzCorpus, Method) { RunCorpus("method", &FuzzMethod); }

}  // namespace
}  // namespace m4q::fuzz
