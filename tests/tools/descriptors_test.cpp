// ddhost started with a standard descriptor closed (<&-, >&-, 2>&-): no
// file that it opens later takes the descriptor's place, so that its JSON
// does not go into a temporary file or a library, nor its lines into the
// JSON. The built tool runs in a child; while it waits for the output that
// is open (a pipe that is full), the test looks at what the closed
// descriptor has become.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/test_environment.h"
#include "tests/tools/ddhost_process.h"

namespace m4q::testing {
namespace {

// The file that the child's descriptor names, and its access mode.
std::string Names(pid_t pid, int fd) {
  const std::string proc = "/proc/" + std::to_string(pid);
  char target[PATH_MAX] = {};
  if (::readlink((proc + "/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1) < 0) return "closed";
  const std::string info = ReadText(proc + "/fdinfo/" + std::to_string(fd));
  const std::size_t flags = info.find("flags:\t");
  const int mode = flags == std::string::npos ? -1 : std::stoi(info.substr(flags + 7), nullptr, 8) & O_ACCMODE;
  return std::string(target) + (mode == O_RDONLY ? " read-only" : mode == O_WRONLY ? " write-only" : " read-write");
}

// Each closed descriptor holds /dev/null, opened the other way round (a
// closed input reads nothing, a closed output takes nothing), to the end of
// the run: a closed output is still one that cannot be written, told as
// such, and standard output holds the JSON alone.
TEST(DdhostDescriptorsTest, AClosedStandardDescriptorHoldsDevNull) {
  struct Case {
    int closed;
    const char* holds;
    int exit_code;
    const char* said;  // after what was in the pipe of standard error
  };
  const Case cases[] = {
      {STDIN_FILENO, "/dev/null write-only", 0, ""},
      {STDOUT_FILENO, "/dev/null read-only", 1, "ddhost: cannot write the output: Bad file descriptor\n"},
      {STDERR_FILENO, "/dev/null read-only", 0, nullptr},
  };
  TempFolder temp;
  const std::string script = LoopTestScript(temp, 100);  // more JSON than a pipe holds
  for (const Case& c : cases) {
    SCOPED_TRACE("closed: " + std::to_string(c.closed));
    Pipe out, err;
    // The run waits, to its end, for the output that is open: standard
    // output, which is not read yet, or standard error, which is full.
    const std::string filler = c.closed == STDOUT_FILENO ? err.Fill() : "";
    std::string written, said;
    int status = -1;
    {
      Ddhost ddhost({{"run", "loop_test", "--script", script},
                     "/dev/null",
                     c.closed == STDOUT_FILENO ? -1 : out.fd[1],
                     c.closed == STDERR_FILENO ? -1 : err.fd[1],
                     false,
                     false,
                     {},
                     {},
                     c.closed == STDIN_FILENO});
      out.Close(1);
      err.Close(1);
      const int waits_for = c.closed == STDOUT_FILENO ? STDERR_FILENO : STDOUT_FILENO;
      Pipe& full = waits_for == STDOUT_FILENO ? out : err;
      ASSERT_TRUE(ddhost.Until(
          [&] { return full.Full() && (waits_for == STDERR_FILENO ? ddhost.InWait() : ddhost.Sleeps()); }));
      EXPECT_EQ(Names(ddhost.pid(), c.closed), c.holds);
      ASSERT_TRUE(ddhost.ReadToEnd({{out.fd[0], &written}, {err.fd[0], &said}})) << said;
      status = ddhost.Status();
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exit_code) << said;
    if (c.said) {
      EXPECT_EQ(said, filler + c.said);
    }
    if (c.closed != STDOUT_FILENO) {
      const auto run = nlohmann::json::parse(written);  // the JSON alone
      EXPECT_EQ(run["Outcome"]["Aborted"], true);
    }
  }
}

}  // namespace
}  // namespace m4q::testing
