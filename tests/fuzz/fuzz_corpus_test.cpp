// Every input of every fuzz target's corpus, run as a test.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "server/item_lists.h"
#include "tests/fuzz/fuzz_host.h"
#include "tests/fuzz/method_input.h"
#include "tests/support/test_environment.h"

namespace m4q::fuzz {
namespace {

namespace fs = std::filesystem;

// Each char converts to a byte modulo 256, so a char of -1 becomes 255 and bytes of 128 and above
// arrive unchanged whether char is signed or not.
std::vector<std::uint8_t> Read(const fs::path& file) {
  const std::string text = testing::ReadText(file);
  return {text.begin(), text.end()};
}

// Feeds the inputs to the target one after another in this process. A finding aborts the process,
// so it ends the whole test program rather than failing one test.
void RunCorpus(const char* target, void (*fuzz)(std::span<const std::uint8_t>)) {
  const fs::path folder = fs::path(M4Q_FUZZ_CORPUS) / target;
  // Fatal, since iterating over a missing folder would throw.
  ASSERT_TRUE(fs::is_directory(folder)) << folder;
  int inputs = 0;
  for (const auto& file : fs::directory_iterator(folder)) {
    SCOPED_TRACE(file.path().string());
    fuzz(Read(file.path()));
    ++inputs;
  }
  // An existing folder without inputs would otherwise pass having run nothing.
  EXPECT_GT(inputs, 0) << "the corpus of " << target << " is empty";
}

TEST(FuzzCorpus, Names) { RunCorpus("names", &FuzzNames); }
TEST(FuzzCorpus, Values) { RunCorpus("values", &FuzzValues); }
TEST(FuzzCorpus, Method) { RunCorpus("method", &FuzzMethod); }

// Compares the replies field by field and in order. The four-iterator std::equal is false for
// lists of different lengths, so a common beginning is not enough.
bool SameReplies(const std::vector<hart::ScriptReply>& a, const std::vector<hart::ScriptReply>& b) {
  const auto same = [](const hart::ScriptReply& x, const hart::ScriptReply& y) {
    return x.response_code == y.response_code && x.device_status == y.device_status && x.comm_status == y.comm_status &&
           x.no_device == y.no_device && x.more_status == y.more_status && x.values == y.values;
  };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), same);
}

// The seeds of fuzz_method are the runs along every main path of every
// method (the fault sweep's paths), as make_method_seeds writes them, and
// they read back as those runs.
TEST(FuzzCorpus, MethodSeedsAreTheMainPathsOfEveryMethod) {
  for (const testing::MethodPath& path : testing::AllMethodPaths(kMethods)) {
    SCOPED_TRACE(SeedName(path));
    const std::vector<std::uint8_t> bytes = EncodeMethodInput(path);
    EXPECT_EQ(Read(fs::path(M4Q_FUZZ_CORPUS) / "method" / SeedName(path)), bytes)
        << "the seed is missing or out of date: run make_method_seeds tests/fuzz/corpus/method";
    // Decodes the bytes just encoded, not the file's, so a stale seed and a broken round trip show
    // up separately. The path's name is not compared because the bytes do not hold it.
    const testing::MethodPath decoded = DecodeMethodInput(bytes);
    EXPECT_EQ(decoded.method, path.method);
    EXPECT_EQ(decoded.language, path.language);
    EXPECT_EQ(decoded.intents, path.intents);
    EXPECT_EQ(decoded.script.values, path.script.values);
    // With equal sizes, finding each expected command below also proves that no other command was
    // decoded.
    ASSERT_EQ(decoded.script.replies.size(), path.script.replies.size());
    for (const auto& [command, replies] : path.script.replies) {
      EXPECT_TRUE(decoded.script.replies.contains(command) && SameReplies(decoded.script.replies.at(command), replies))
          << "the replies to command " << command;
    }
  }
}

}  // namespace
}  // namespace m4q::fuzz
