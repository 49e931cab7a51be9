// What one `ddhost info` costs against the processes on the machine: its
// time, and the openat and getdents64 calls that it and its trial load make
// (counted once by strace -f -c, where strace is found), alone and with
// 2,000 more processes that sleep. The trial load follows its own child's
// descendants, never all of /proc, so the two must cost alike: the calls
// the same, the time within a fifth.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Processes that sleep for the life of the object, each a child of this
// one that dies with it; then killed and reaped.
class SleepingProcesses {
 public:
  explicit SleepingProcesses(long count) {
    for (long i = 0; i < count; ++i) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        for (;;) ::pause();
      }
      if (pid > 0) pids_.push_back(pid);
    }
  }
  SleepingProcesses(const SleepingProcesses&) = delete;
  SleepingProcesses& operator=(const SleepingProcesses&) = delete;
  ~SleepingProcesses() {
    for (const pid_t pid : pids_) ::kill(pid, SIGKILL);
    for (const pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
  }
  std::size_t size() const { return pids_.size(); }

 private:
  std::vector<pid_t> pids_;
};

// Runs the program with its standard output and standard error thrown away;
// whether it exited with 0.
bool Run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int error = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  return error == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The openat and getdents64 calls of one `ddhost info` and its children,
// as strace counts them; none where strace cannot count them.
std::optional<long> CountedCalls() {
  const std::filesystem::path counts =
      std::filesystem::temp_directory_path() / ("m4q-bench-strace-" + std::to_string(::getpid()));
  if (!Run({"strace", "-f", "-c", "-e", "trace=openat,getdents64", "-o", counts.string(), M4Q_DDHOST, "info"})) {
    return std::nullopt;
  }
  // The last line: "100.00 SECONDS USECS/CALL CALLS [ERRORS] total".
  std::ifstream text(counts);
  std::optional<long> calls;
  for (std::string line; std::getline(text, line);) {
    std::istringstream words(line);
    std::vector<std::string> word{std::istream_iterator<std::string>(words), {}};
    if (word.size() >= 5 && word.back() == "total") calls = std::strtol(word[3].c_str(), nullptr, 10);
  }
  std::filesystem::remove(counts);
  return calls;
}

void BM_InfoAmongProcesses(benchmark::State& state) {
  const SleepingProcesses others(state.range(0));
  if (others.size() != static_cast<std::size_t>(state.range(0))) {
    state.SkipWithError("cannot start the processes that sleep");
    return;
  }
  const std::optional<long> calls = CountedCalls();
  for (auto _ : state) {
    if (!Run({M4Q_DDHOST, "info"})) state.SkipWithError("ddhost info failed");
  }
  if (calls) {
    state.counters["openat_getdents64"] = static_cast<double>(*calls);
  } else {
    state.SetLabel("no strace to count the calls");
  }
}
BENCHMARK(BM_InfoAmongProcesses)->Arg(0)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
