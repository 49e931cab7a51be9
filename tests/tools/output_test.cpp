// ddhost's standard output: written whole, in blocks while a run goes on,
// and a failure to write told once the run has ended.
#include "tools/io/output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "host/com.h"
#include "tests/support/redirected.h"
#include "tests/support/test_environment.h"

namespace m4q::testing {
namespace {

using ddhost::Output;

// The text of the HostError that the call fails with, or none.
template <class Call>
std::optional<std::string> Failure(Call call) {
  try {
    call();
  } catch (const hart::HostError& e) {
    return e.what();
  }
  return std::nullopt;
}

std::optional<std::string> LineOf(const std::optional<ddhost::WriteFailure>& failure) {
  if (!failure) return std::nullopt;
  return failure->Line();
}

TEST(OutputTest, TextGoesOutInOrderOnceABlockIsFullAndTheRestAtTheEnd) {
  TempFolder temp;
  const auto file = temp / "out";
  const std::string almost(ddhost::kBlock - 1, 'a');
  std::string held, after_block, at_end;
  {
    const Redirected redirect(STDOUT_FILENO, file);
    Output output;
    output("<");
    output(almost.substr(1));
    held = ReadText(file);  // one byte short of a block
    output("bc");
    after_block = ReadText(file);
    output("d");
    EXPECT_EQ(output.Finish(), std::nullopt);
    at_end = ReadText(file);
  }
  EXPECT_EQ(held, "");
  EXPECT_EQ(after_block, "<" + almost.substr(1) + "bc");
  EXPECT_EQ(at_end, "<" + almost.substr(1) + "bcd");
}

// A write that fails in the middle of a run does not stop the run; the
// reason is told at the end, and again if asked again.
TEST(OutputTest, AFailureToWriteIsKeptAndToldAtTheEnd) {
  const std::string no_space = "cannot write the output: " + std::string(std::strerror(ENOSPC));
  std::optional<std::string> while_running, at_end, again, whole;
  {
    const Redirected redirect(STDOUT_FILENO, std::filesystem::path("/dev/full"));
    Output output;
    while_running = Failure([&] {
      output(std::string(ddhost::kBlock, 'a'));
      output("more");
    });
    at_end = LineOf(output.Finish());
    again = LineOf(output.Finish());
    whole = LineOf(ddhost::WriteAll(STDOUT_FILENO, "text"));
  }
  EXPECT_EQ(while_running, std::nullopt);
  EXPECT_EQ(at_end, no_space);
  EXPECT_EQ(again, no_space);
  EXPECT_EQ(whole, no_space);
}

}  // namespace
}  // namespace m4q::testing
