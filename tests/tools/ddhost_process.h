// The built ddhost as a child process: the one way the tests run it. Its
// signals, resource limits, standard descriptors, environment and folder are
// the test's to set, with pipes to talk to it (`Ddhost`), for what the
// process does where the behaviour is the process's; and `DdhostFixture`,
// which runs it to its end in a folder of its own and gives its exit code,
// standard output and standard error.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/test_environment.h"
#include "tests/tools/default_signals.h"

extern char** environ;

namespace m4q::testing {

// A pipe whose ends no child inherits but where it is given one.
struct Pipe {
  Pipe() { EXPECT_EQ(::pipe2(fd, O_CLOEXEC), 0); }
  ~Pipe() {
    for (int end : fd) {
      if (end >= 0) ::close(end);
    }
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void Close(int end) {
    ::close(fd[end]);
    fd[end] = -1;
  }
  // Whether the pipe takes no more.
  bool Full() const {
    int held = 0;
    return ::ioctl(fd[0], FIONREAD, &held) == 0 && held >= ::fcntl(fd[0], F_GETPIPE_SZ);
  }
  // Fills the empty pipe so that it takes no more than `room` bytes, in its
  // last page (a line that fits, written at once, is taken; any byte more
  // waits for the reader); the text it holds.
  std::string Fill(std::size_t room = 0) {
    const int capacity = ::fcntl(fd[1], F_GETPIPE_SZ);
    EXPECT_GT(capacity, static_cast<int>(room));
    const std::string filler(static_cast<std::size_t>(capacity) - room, '.');
    EXPECT_EQ(::write(fd[1], filler.data(), filler.size()), static_cast<ssize_t>(filler.size()));
    return filler;
  }
  int fd[2];
};

// The built ddhost (or the `program` given, a ddhost built for the tests) in
// a child. Standard input is the file at `in`, or the descriptor `in_fd`
// where one is given, output and error the descriptors given (-1: closed,
// as with >&- and 2>&-). Every signal has its
// default action there whatever this process does with it, except SIGHUP
// where `ignoring_hangup` (as under nohup). A child of its own session takes
// `in`, a terminal, as its controlling terminal. A `background` child is a
// job started with & at a shell: a holder process leads a session of its
// own with `in` as its controlling terminal, keeps its own group in the
// foreground, and is the parent of ddhost, which is in a group of its own
// (pid() is ddhost's; the holder tells how it ended). The resource limits are set
// in the child before ddhost starts, and it starts in `folder` where one is
// given. Its environment is this process's, with the variables of `env`
// ("NAME=VALUE") set on top.
class Ddhost {
 public:
  struct Setup {
    std::vector<std::string> args;
    std::string in = "/dev/null";
    int out = -1;
    int err = -1;
    bool own_session = false;
    bool ignoring_hangup = false;
    std::vector<std::pair<int, rlimit>> limits = {};
    std::filesystem::path folder = {};
    bool closed_in = false;
    std::vector<std::string> env = {};
    std::string program = M4Q_DDHOST;
    bool background = false;
    int in_fd = -1;
    // A group of its own in this process's session, as a job that a shell
    // started with & (this process has its terminal in front, where it has
    // one).
    bool own_group = false;
  };

  // How long a read waits for output before the child is taken as hung.
  static constexpr int kTimeLimitMs = 300'000;  // a sanitizer build on a busy machine is slow

  explicit Ddhost(const Setup& setup) {
    std::vector<std::string> argv_text;
    if (setup.ignoring_hangup) argv_text = {"/bin/sh", "-c", "trap '' HUP; exec \"$0\" \"$@\""};
    argv_text.push_back(setup.program);
    argv_text.insert(argv_text.end(), setup.args.begin(), setup.args.end());
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text = setup.env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string_view entry(*e);
      const auto set_here = [&](const std::string& given) {
        return given.substr(0, given.find('=') + 1) == entry.substr(0, entry.find('=') + 1);
      };
      if (std::none_of(setup.env.begin(), setup.env.end(), set_here)) env_text.emplace_back(entry);
    }
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string folder = setup.folder.string();

    if (setup.background) {
      if (::pipe2(holder_report_, O_CLOEXEC) != 0) ADD_FAILURE() << "cannot make a pipe: " << std::strerror(errno);
      holder_ = ::fork();
      if (holder_ < 0) ADD_FAILURE() << "cannot fork: " << std::strerror(errno);
      if (holder_ == 0) {  // only calls that are safe after a fork
        EndWithParent(owner_);
        ::setsid();
        const int terminal = ::open(setup.in.c_str(), O_RDWR);  // the controlling terminal, its group in front
        const pid_t holder = ::getpid();
        const pid_t job = ::fork();
        if (job == 0) {
          EndWithParent(holder);
          ::setpgid(0, 0);
          Exec(setup, argv, envp, folder);
        }
        ::setpgid(job, job);
        ::close(terminal);
        int status = -1;
        if (::write(holder_report_[1], &job, sizeof job) != sizeof job) ::_exit(1);
        while (job > 0 && ::waitpid(job, &status, 0) < 0 && errno == EINTR) {
        }
        ::_exit(::write(holder_report_[1], &status, sizeof status) == sizeof status ? 0 : 1);
      }
      ::close(holder_report_[1]);
      holder_report_[1] = -1;
      if (::read(holder_report_[0], &pid_, sizeof pid_) != sizeof pid_) ADD_FAILURE() << "no job from the holder";
      return;
    }
    pid_ = ::fork();
    if (pid_ < 0) ADD_FAILURE() << "cannot fork: " << std::strerror(errno);
    if (pid_ > 0 && setup.own_group) ::setpgid(pid_, pid_);  // made before either goes on
    if (pid_ != 0) return;
    EndWithParent(owner_);
    if (setup.own_session) ::setsid();
    if (setup.own_group) ::setpgid(0, 0);
    Exec(setup, argv, envp, folder);
  }
  // A child not waited for (a test that failed or threw half-way) is
  // killed, with its holder, and waited for within kEndBoundMs; what it
  // started ends with it (a trial load's processes, its PID namespace,
  // ddhost's own doing). Nothing in a forked copy of the test, which did not
  // start it.
  ~Ddhost() {
    if (::getpid() != owner_) return;
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    if (holder_ > 0) ::kill(holder_, SIGKILL);
    timed_out_ = true;
    Status(kEndBoundMs);
  }
  Ddhost(const Ddhost&) = delete;
  Ddhost& operator=(const Ddhost&) = delete;

  pid_t pid() const { return pid_; }

 private:
  // How long a child killed takes to end, at most.
  static constexpr int kEndBoundMs = 30'000;

  // Ends this child, as soon as it starts, with the thread that forked it
  // in `parent`, were the test to end without its destructor (killed at its
  // time limit): a child whose parent is gone already ends at once. Only
  // calls that are safe after a fork.
  static void EndWithParent(pid_t parent) {
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(119);
  }

  // Waits for the child `pid` to end within `bound_ms`, and reaps it;
  // whether it ended.
  static bool Reap(pid_t pid, int* status, rusage* usage, int bound_ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(bound_ms);
    const int ended = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    for (;;) {
      const pid_t reaped = ::wait4(pid, status, WNOHANG, usage);
      if (reaped == pid || (reaped < 0 && errno != EINTR)) break;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        if (ended >= 0) ::close(ended);
        return false;
      }
      if (ended >= 0) {
        pollfd wait{ended, POLLIN, 0};
        ::poll(&wait, 1, static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 1000)));
      } else {
        ::usleep(1000);
      }
    }
    if (ended >= 0) ::close(ended);
    return true;
  }

  // Runs ddhost in this child, as the setup says: only calls that are safe
  // after a fork.
  [[noreturn]] static void Exec(const Setup& setup, std::vector<char*>& argv, std::vector<char*>& envp,
                                const std::string& folder) {
    const int out = setup.out >= 0 ? ::fcntl(setup.out, F_DUPFD_CLOEXEC, 3) : -1;
    const int err = setup.err >= 0 ? ::fcntl(setup.err, F_DUPFD_CLOEXEC, 3) : -1;
    const int in = setup.in_fd >= 0 ? ::fcntl(setup.in_fd, F_DUPFD_CLOEXEC, 3) : -1;
    ::close(STDIN_FILENO);
    if (in >= 0) {
      if (::dup2(in, STDIN_FILENO) != STDIN_FILENO) ::_exit(120);
    } else if (!setup.closed_in && ::open(setup.in.c_str(), O_RDWR) != STDIN_FILENO) {
      ::_exit(120);
    }
    for (const auto& [fd, from] : {std::pair{STDOUT_FILENO, out}, std::pair{STDERR_FILENO, err}}) {
      if (from < 0) {
        ::close(fd);
      } else if (::dup2(from, fd) != fd) {
        ::_exit(121);
      }
    }
    for (const auto& [resource, limit] : setup.limits) {
      if (::setrlimit(resource, &limit) != 0) ::_exit(122);
    }
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(123);
    TakeDefaultSignals();
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(124);
  }

 public:
  // Reads the pipe into `into` until it holds `text`; false when the pipe
  // ended or the time limit passed first.
  bool ReadUntil(int fd, std::string& into, std::string_view text) {
    std::vector<std::pair<int, std::string*>> pipes{{fd, &into}};
    while (into.find(text) == std::string::npos) {
      if (pipes.empty() || !ReadSome(pipes)) return false;
    }
    return true;
  }

  // Reads each pipe to its end; false when the time limit passed first.
  bool ReadToEnd(std::vector<std::pair<int, std::string*>> pipes, int time_limit_ms = kTimeLimitMs) {
    while (!pipes.empty()) {
      if (!ReadSome(pipes, time_limit_ms)) return false;
    }
    return true;
  }

  // Whether the child waits for an output to take more, or for a line at
  // a terminal (ddhost's only ppoll), as the kernel tells: the system call
  // it is in.
  bool InWait() const {
    const std::string call = ReadText("/proc/" + std::to_string(pid_) + "/syscall");
    return call.rfind(std::to_string(SYS_ppoll) + " ", 0) == 0;
  }

  // Whether the child waits for a line at a terminal, not for an output to
  // take more: its ppoll is for input (POLLIN), as the descriptor that it
  // waits on, read from its memory, says.
  bool WaitsForALine() const {
    const std::string call = ReadText("/proc/" + std::to_string(pid_) + "/syscall");
    const std::string ppoll = std::to_string(SYS_ppoll) + " ";
    if (call.rfind(ppoll, 0) != 0) return false;
    const std::uint64_t at = std::strtoull(call.c_str() + ppoll.size(), nullptr, 16);  // the first argument
    const int memory = ::open(("/proc/" + std::to_string(pid_) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
    pollfd waited{-1, 0, 0};
    const bool read = memory >= 0 && ::pread(memory, &waited, sizeof waited, static_cast<off_t>(at)) == sizeof waited;
    if (memory >= 0) ::close(memory);
    return read && waited.events == POLLIN;
  }

  // Whether the signal waits to be taken by the child: sent, and not yet
  // handled.
  bool Pending(int signal) const {
    const std::string status = ReadText("/proc/" + std::to_string(pid_) + "/status");
    for (const char* key : {"\nSigPnd:\t", "\nShdPnd:\t"}) {
      const std::size_t at = status.find(key);
      if (at != std::string::npos && (std::stoull(status.substr(at + 9, 16), nullptr, 16) >> (signal - 1) & 1)) {
        return true;
      }
    }
    return false;
  }

  // Whether the child sleeps: it waits for something.
  bool Sleeps() const {
    const std::string stat = ReadText("/proc/" + std::to_string(pid_) + "/stat");
    const std::size_t end = stat.rfind(')');
    return end != std::string::npos && stat.compare(end, 4, ") S ") == 0;
  }

  // Waits until the child has ended, not yet waited for (what it wrote
  // stays unread), looking every 10 ms; false when the time limit passed
  // first.
  bool Ended(int time_limit_ms = kTimeLimitMs) const {
    const std::string stat = "/proc/" + std::to_string(pid_) + "/stat";
    for (int waited_ms = 0; waited_ms < time_limit_ms; waited_ms += 10) {
      if (ReadText(stat).find(") Z ") != std::string::npos) return true;
      ::usleep(10'000);
    }
    return false;
  }

  // Waits until `now` says so, looking every 10 ms; false when the child
  // ended or the time limit passed first.
  bool Until(const std::function<bool()>& now) {
    for (int waited_ms = 0; waited_ms < kTimeLimitMs; waited_ms += 10) {
      if (now()) return true;
      if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
        pid_ = -1;
        ADD_FAILURE() << "ddhost ended first";
        return false;
      }
      ::usleep(10'000);
    }
    ADD_FAILURE() << "ddhost did not get there within the time limit";
    return false;
  }

  // How the child ended; one that outlived a time limit, or that has not
  // ended within `bound_ms`, is killed, and the test fails.
  int Status(int bound_ms = kTimeLimitMs) {
    if (pid_ > 0) {
      if (timed_out_) ::kill(pid_, SIGKILL);
      if (holder_ > 0) {  // the holder tells, then ends
        pollfd told{holder_report_[0], POLLIN, 0};
        if (::poll(&told, 1, bound_ms) != 1) {
          ADD_FAILURE() << "ddhost did not end within " << bound_ms << " ms: killed";
          ::kill(pid_, SIGKILL);
          ::kill(holder_, SIGKILL);
        }
        if (::read(holder_report_[0], &status_, sizeof status_) != sizeof status_) status_ = -1;
        if (!Reap(holder_, nullptr, nullptr, kEndBoundMs)) ADD_FAILURE() << "ddhost's holder outlived SIGKILL";
        ::close(holder_report_[0]);
        holder_report_[0] = -1;
        holder_ = -1;
      } else if (!Reap(pid_, &status_, &usage_, bound_ms)) {
        ADD_FAILURE() << "ddhost did not end within " << bound_ms << " ms: killed";
        ::kill(pid_, SIGKILL);
        if (!Reap(pid_, &status_, &usage_, kEndBoundMs)) ADD_FAILURE() << "ddhost outlived SIGKILL";
      }
      pid_ = -1;
    }
    return status_;
  }

  // What the child used, its peak memory (ru_maxrss) among it, once Status
  // has waited for it; nothing of a background child.
  const rusage& usage() const { return usage_; }

 private:
  // Reads what one of the pipes has; a pipe that has ended leaves the list.
  bool ReadSome(std::vector<std::pair<int, std::string*>>& pipes, int time_limit_ms = kTimeLimitMs) {
    std::vector<pollfd> fds;
    for (const auto& [fd, text] : pipes) fds.push_back({fd, POLLIN, 0});
    const int ready = ::poll(fds.data(), fds.size(), time_limit_ms);
    if (ready < 0 && errno == EINTR) return true;
    if (ready <= 0) {
      ADD_FAILURE() << "no output from ddhost within the time limit";
      timed_out_ = true;
      return false;
    }
    for (std::size_t i = fds.size(); i-- > 0;) {
      if (fds[i].revents == 0) continue;
      char buffer[65536];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) pipes[i].second->append(buffer, static_cast<std::size_t>(n));
      if (n == 0 || (n < 0 && errno != EINTR)) pipes.erase(pipes.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return true;
  }

  pid_t pid_ = -1;
  int status_ = -1;
  rusage usage_{};
  bool timed_out_ = false;
  pid_t holder_ = -1;  // a background child's
  int holder_report_[2] = {-1, -1};
  pid_t owner_ = ::getpid();  // the process that started the child
};

// A file that a child writes into (given as its `out` or `err`), closed here
// at the end of its scope.
using OutputFile = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;
inline OutputFile OpenOutput(const std::filesystem::path& path) {
  return {std::fopen(path.c_str(), "we"), &std::fclose};
}

// How a run of ddhost ended: its exit code (-1: ended by a signal), and
// what it wrote.
struct Outcome {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// A test that runs ddhost to its end, in a temporary folder of its own for
// scripts, libraries and what the tool writes.
class DdhostFixture : public ::testing::Test {
 protected:
  // Runs `program_` with the arguments, and with the environment variables of
  // `env` ("NAME=VALUE") on top of this process's own, and waits for its end,
  // which must be an exit. Its standard input is /dev/null, so no run finds
  // a terminal; its output goes to `to` where one is given, and is then not
  // read back. Where `within_ms` is given, a ddhost that has not ended by
  // then fails the test and is killed: a wait that should not be is caught
  // by the test's own bound.
  Outcome Run(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
              const std::filesystem::path& to = {}, int within_ms = 0) {
    const std::filesystem::path out = to.empty() ? temp_ / "out" : to, err = temp_ / "err";
    const OutputFile out_file = OpenOutput(out), err_file = OpenOutput(err);
    Outcome outcome;
    if (out_file == nullptr || err_file == nullptr) {
      ADD_FAILURE() << "cannot open " << out << " or " << err << ": " << std::strerror(errno);
      return outcome;
    }
    Ddhost ddhost({.args = args,
                   .out = ::fileno(out_file.get()),
                   .err = ::fileno(err_file.get()),
                   .env = env,
                   .program = program_});
    if (within_ms > 0 && !ddhost.Ended(within_ms)) {
      ADD_FAILURE() << "ddhost did not end within " << within_ms << " ms";
      ::kill(ddhost.pid(), SIGKILL);
    }
    const int status = ddhost.Status();
    EXPECT_TRUE(WIFEXITED(status)) << "ddhost ended by a signal: " << ReadText(err);
    outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = to.empty() ? ReadText(out) : std::string();
    outcome.err = ReadText(err);
    return outcome;
  }

  // Writes the file into the folder and gives its path.
  std::string Write(const std::string& name, const std::string& text) {
    WriteText(temp_ / name, text);
    return (temp_ / name).string();
  }

  TempFolder temp_;
  std::string program_ = M4Q_DDHOST;  // the ddhost that Run runs
};

// A script for loop_test that fixes 4 mA again and again, `times` times,
// then runs out of answers (the run is aborted, and the abort method returns
// the loop); written into the folder.
inline std::string LoopTestScript(const TempFolder& folder, int times) {
  std::string answers = "null";
  for (int i = 0; i < times; ++i) answers += ", 0, null";
  const auto path = folder / ("loop_test_" + std::to_string(times) + ".json");
  WriteText(path, R"({"answers": [)" + answers + "]}");
  return path.string();
}

}  // namespace m4q::testing
