// Every signal that ends ddhost while a method run is in progress, with
// command 40 at 4 mA accepted and the run waiting for a reader of its
// output (a pipe that is full): a signal from outside whose default action
// ends the process aborts the run as SIGTERM does, and ddhost ends by it; a
// fault, sent from outside or raised inside ddhost (ddhost_faults), cannot
// let the run go on, tells that the output may still be fixed, and ends
// ddhost by its signal; memory that runs out where nothing can catch it
// tells that line before its own. Where no run is in progress, a fault
// says nothing more than it would anyway.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/library_files.h"
#include "tests/tools/ddhost_process.h"

namespace m4q::testing {
namespace {

using Json = nlohmann::ordered_json;
using ::testing::ElementsAre;
using ::testing::EndsWith;

enum class Told {
  kAborted,            // the run was aborted by the signal: its line, and the leave sent
  kMayBeFixed,         // the line that the output may still be fixed at 4 mA
  kMayBeFixedNoMemory, // that line, then "ddhost: out of memory"
  kNothing,            // no run in progress: nothing said
  kNoMemory,           // no run in progress: "ddhost: out of memory" alone
};

struct Case {
  std::string name;                      // of the signal, as ddhost names it
  int sent;                              // the signal sent to ddhost
  Told told;
  std::optional<int> ends_by;            // the signal that ends ddhost; none: exit code 1
  const char* raised = nullptr;          // ddhost_faults raises this fault when `sent` (SIGWINCH) comes
  bool run = true;                       // a run of loop_test, else a dump
};

std::vector<Case> Cases() {
  std::vector<Case> cases = {
      // Sent from outside, default action: the process ends.
      {"SIGHUP", SIGHUP, Told::kAborted, SIGHUP},
      {"SIGINT", SIGINT, Told::kAborted, SIGINT},
      {"SIGQUIT", SIGQUIT, Told::kAborted, SIGQUIT},
      {"SIGTERM", SIGTERM, Told::kAborted, SIGTERM},
      {"SIGXCPU", SIGXCPU, Told::kAborted, SIGXCPU},
      {"SIGALRM", SIGALRM, Told::kAborted, SIGALRM},
      {"SIGVTALRM", SIGVTALRM, Told::kAborted, SIGVTALRM},
      {"SIGPROF", SIGPROF, Told::kAborted, SIGPROF},
      {"SIGUSR1", SIGUSR1, Told::kAborted, SIGUSR1},
      {"SIGUSR2", SIGUSR2, Told::kAborted, SIGUSR2},
      {"SIGPOLL", SIGIO, Told::kAborted, SIGIO},
      {"SIGPWR", SIGPWR, Told::kAborted, SIGPWR},
      {"SIGSTKFLT", SIGSTKFLT, Told::kAborted, SIGSTKFLT},
      {"SIGRTMIN", SIGRTMIN, Told::kAborted, SIGRTMIN},
      {"SIGRTMAX", SIGRTMAX, Told::kAborted, SIGRTMAX},
      // Faults, sent from outside.
      {"SIGSEGV", SIGSEGV, Told::kMayBeFixed, SIGSEGV},
      {"SIGBUS", SIGBUS, Told::kMayBeFixed, SIGBUS},
      {"SIGILL", SIGILL, Told::kMayBeFixed, SIGILL},
      {"SIGFPE", SIGFPE, Told::kMayBeFixed, SIGFPE},
      {"SIGABRT", SIGABRT, Told::kMayBeFixed, SIGABRT},
      {"SIGSYS", SIGSYS, Told::kMayBeFixed, SIGSYS},
      {"SIGTRAP", SIGTRAP, Told::kMayBeFixed, SIGTRAP},
      // Faults raised inside ddhost.
      {"a stack overflow", SIGWINCH, Told::kMayBeFixed, SIGSEGV, "stack overflow"},
      {"abort()", SIGWINCH, Told::kMayBeFixed, SIGABRT, "abort"},
      {"an error that reaches std::terminate", SIGWINCH, Told::kMayBeFixed, SIGABRT, "error"},
      {"memory that runs out in a destructor", SIGWINCH, Told::kMayBeFixedNoMemory, std::nullopt, "out of memory"},
      // No run in progress.
      {"SIGSEGV, no run", SIGSEGV, Told::kNothing, SIGSEGV, nullptr, false},
      {"a stack overflow, no run", SIGWINCH, Told::kNothing, SIGSEGV, "stack overflow", false},
      {"memory that runs out in a destructor, no run", SIGWINCH, Told::kNoMemory, std::nullopt, "out of memory", false},
  };
  // The real-time signals between the bounds, named as kill -l names them.
  for (int signal = SIGRTMIN + 1; signal < SIGRTMAX; ++signal) {
    const std::string name = signal - SIGRTMIN <= (SIGRTMAX - SIGRTMIN) / 2
                                 ? "SIGRTMIN+" + std::to_string(signal - SIGRTMIN)
                                 : "SIGRTMAX-" + std::to_string(SIGRTMAX - signal);
    cases.push_back({name, signal, Told::kAborted, signal});
  }
  return cases;
}

constexpr const char* kMayBeFixed =
    "ddhost: loop_test ended, and the output may still be fixed at 4 mA: the device accepted command 40 with that "
    "current, and none that leaves fixed-current mode after it\n";

// The steps of leave_fixed_current_mode: it assigned 0 and sent command 40;
// its closing notice got no answer.
std::vector<std::string> Leave(const Json& run) {
  std::vector<std::string> leave;
  for (const Json& step : run["Transcript"]) {
    if (step["Method"] != "leave_fixed_current_mode") continue;
    if (step["Builtin"] == "AssignFloat") leave.push_back("AssignFloat " + step["Arguments"].dump());
    if (step.contains("Command")) leave.push_back("Command " + step["Command"].dump());
    if (step.contains("Answer")) leave.push_back(step["Builtin"].get<std::string>() + " " + step["Answer"].dump());
  }
  return leave;
}

// The children of a batch start side by side and wait, each at its full
// pipe; then each in turn takes its signal and is read to its end (a run
// signal's child is read at once: it gives up a reader that takes none of
// its output for a while).
TEST(DdhostEndingSignals, EachSignalThatEndsARunTellsWhatTheUserMustKnowAndEndsDdhostByIt) {
  constexpr std::size_t kBatch = 6;
  const TempFolder temp;
  const std::string script = LoopTestScript(temp, 300);  // far more JSON than a pipe holds
  rlimit core{};
  ::getrlimit(RLIMIT_CORE, &core);
  struct Child {
    explicit Child(const Case& c) : c(c) {}
    const Case& c;
    Pipe out, err;
    std::unique_ptr<Ddhost> ddhost;
  };
  const std::vector<Case> cases = Cases();
  for (std::size_t first = 0; first < cases.size(); first += kBatch) {
    std::vector<std::unique_ptr<Child>> children;
    for (std::size_t i = first; i < std::min(first + kBatch, cases.size()); ++i) {
      const Case& c = cases[i];
      auto& child = *children.emplace_back(std::make_unique<Child>(c));
      // No core file of a fault (it may be written); one of a run signal is
      // let be written, and none must be.
      const bool fault = c.told != Told::kAborted;
      const rlimit cores = fault ? rlimit{0, core.rlim_max} : rlimit{core.rlim_max, core.rlim_max};
      Ddhost::Setup setup{c.run ? std::vector<std::string>{"run", "loop_test", "--script", script}
                                : std::vector<std::string>{"dump"},
                          "/dev/null", child.out.fd[1], child.err.fd[1], false, false, {{RLIMIT_CORE, cores}},
                          temp.path()};
      if (c.raised) {
        setup.program = M4Q_DDHOST_FAULTS;
        setup.env = {std::string("M4Q_RAISED_FAULT=") + c.raised};
      }
      child.ddhost = std::make_unique<Ddhost>(setup);
      child.out.Close(1);
      child.err.Close(1);
    }
    for (const auto& child : children) {
      const Case& c = child->c;
      SCOPED_TRACE(c.name);
      Ddhost& ddhost = *child->ddhost;
      std::string written, said;
      ASSERT_TRUE(ddhost.Until([&] { return child->out.Full() && ddhost.Sleeps(); }));
      ::kill(ddhost.pid(), c.sent);
      ASSERT_TRUE(ddhost.ReadToEnd({{child->out.fd[0], &written}, {child->err.fd[0], &said}})) << said;
      const int status = ddhost.Status();
      if (c.ends_by) {
        ASSERT_TRUE(WIFSIGNALED(status)) << said;
        EXPECT_EQ(WTERMSIG(status), *c.ends_by);
      } else {
        ASSERT_TRUE(WIFEXITED(status)) << said;
        EXPECT_EQ(WEXITSTATUS(status), 1);
      }
      switch (c.told) {
        case Told::kAborted:
          EXPECT_FALSE(WCOREDUMP(status));
          EXPECT_EQ(said, "ddhost: the run of loop_test was aborted by " + c.name + ", as by the user's Abort\n");
          EXPECT_THAT(Leave(Json::parse(written)),  // whole
                      ElementsAre(R"(AssignFloat ["\"ma_analog_output_1_value\"","0"])", "Command 40",
                                  R"(Acknowledge "none left: abort")"));
          break;
        case Told::kMayBeFixed:
          // Only the C++ library's own words on an error that reaches
          // std::terminate may come before it.
          if (c.raised != nullptr && std::string_view(c.raised) == "error") {
            EXPECT_THAT(said, EndsWith(kMayBeFixed));
          } else {
            EXPECT_EQ(said, kMayBeFixed);
          }
          break;
        case Told::kMayBeFixedNoMemory:
          EXPECT_EQ(said, std::string(kMayBeFixed) + "ddhost: out of memory\n");
          break;
        case Told::kNothing: EXPECT_EQ(said, ""); break;
        case Told::kNoMemory: EXPECT_EQ(said, "ddhost: out of memory\n"); break;
      }
    }
  }
}

}  // namespace
}  // namespace m4q::testing
