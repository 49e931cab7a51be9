// Work that a test runs in a forked child: the child is a copy of the test
// program, and it must never return into the test. Whatever the work does
// (returns, throws, or jumps out with longjmp), the child ends by _exit, and
// neither runs the rest of the test nor the test framework's own exit.
//
// What holds, and how:
// - A return or an exception out of the work: the child ends by _exit with
//   the work's code, or with kWorkThrew after one line on standard error
//   that names what was thrown.
// - A longjmp (or siglongjmp) out of the work, to a frame of the test above
//   the fork, cannot be stopped: the copy then runs the test's code from
//   there. The copy ends by _exit with kWorkLeft at the first event of the
//   test framework that it meets outside the work (an assertion that fails,
//   the end of the test), before its result is printed; what runs before
//   that event runs in the copy. A TempFolder removes its folder only in
//   the process that made it, and a Ddhost (tests/tools/ddhost_process.h)
//   kills and waits for its child only in the process that started it, so
//   neither a test's teardown nor its fixture's run in a copy removes or
//   ends what the test's own process holds. Other teardown code that a test
//   runs after such a jump runs twice.
// - A work that calls exit (not _exit) runs the program's handlers and
//   static destructors in the copy, as any process that calls exit does.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <unwind.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>

namespace m4q::testing {

// Exit codes of a child whose work did not end it: it threw, or it left the
// work by a jump and met the test framework outside it.
inline constexpr int kWorkThrew = 117;
inline constexpr int kWorkLeft = 118;

// The frame of a call: the function's start and the frame's canonical
// address. A frame on the stack that has both is that call, still under way.
struct Frame {
  std::uintptr_t function = 0;
  std::uintptr_t address = 0;
  bool operator==(const Frame&) const = default;
};

// The frames of the calls under way on this thread, innermost first, as the
// unwinder walks them: `each` is given each, until it says stop (true).
inline void WalkFrames(const std::function<bool(const Frame&)>& each) {
  struct Walk {
    const std::function<bool(const Frame&)>* each;
  } walk{&each};
  _Unwind_Backtrace(
      [](_Unwind_Context* context, void* arg) {
        const Frame frame{static_cast<std::uintptr_t>(_Unwind_GetRegionStart(context)),
                          static_cast<std::uintptr_t>(_Unwind_GetCFA(context))};
        return (*static_cast<Walk*>(arg)->each)(frame) ? _URC_END_OF_STACK : _URC_NO_REASON;
      },
      &walk);
}

// The frame of the call that runs a child's work, in this process where it
// is a forked child: while it is under way, the work runs.
struct ChildWork {
  pid_t pid = 0;
  Frame frame;
};
inline ChildWork child_work;

// The process of the test program itself, as the program starts: any other
// process that runs the test framework is a copy that a fork made.
inline const pid_t kTestProgram = ::getpid();

// Ends a forked copy of the test program at the first event of the test
// framework that it meets outside a child's work. In the test program
// itself, and within a work (an assertion in the child, on the work's own
// thread or another), it does nothing.
class ForkedCopyEnds : public ::testing::EmptyTestEventListener {
 public:
  // Whether the event comes from outside a child's work, in a copy.
  static bool OutsideTheWork() {
    if (::getpid() == kTestProgram) return false;
    if (child_work.pid == 0) return true;        // a fork that ran no work
    if (::gettid() != ::getpid()) return false;  // a thread that the work started
    bool within = false;
    WalkFrames([&](const Frame& frame) { return within = frame == child_work.frame; });
    return !within;
  }
  static void EndACopy() {
    if (!OutsideTheWork()) return;
    constexpr char kLine[] = "a forked copy of the test program left its work: it ends here\n";
    [[maybe_unused]] const ssize_t told = ::write(STDERR_FILENO, kLine, sizeof kLine - 1);
    ::_exit(kWorkLeft);
  }

  void OnTestProgramStart(const ::testing::UnitTest&) override { EndACopy(); }
  void OnTestIterationStart(const ::testing::UnitTest&, int) override { EndACopy(); }
  void OnEnvironmentsSetUpStart(const ::testing::UnitTest&) override { EndACopy(); }
  void OnEnvironmentsSetUpEnd(const ::testing::UnitTest&) override { EndACopy(); }
  void OnTestSuiteStart(const ::testing::TestSuite&) override { EndACopy(); }
  void OnTestStart(const ::testing::TestInfo&) override { EndACopy(); }
  void OnTestDisabled(const ::testing::TestInfo&) override { EndACopy(); }
  void OnTestPartResult(const ::testing::TestPartResult&) override { EndACopy(); }
  void OnTestEnd(const ::testing::TestInfo&) override { EndACopy(); }
  void OnTestSuiteEnd(const ::testing::TestSuite&) override { EndACopy(); }
  void OnEnvironmentsTearDownStart(const ::testing::UnitTest&) override { EndACopy(); }
  void OnEnvironmentsTearDownEnd(const ::testing::UnitTest&) override { EndACopy(); }
  void OnTestIterationEnd(const ::testing::UnitTest&, int) override { EndACopy(); }
  void OnTestProgramEnd(const ::testing::UnitTest&) override { EndACopy(); }
};

// Listening in every test program that forks a work, from its start.
inline const bool kForkedCopiesEnd = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new ForkedCopyEnds);
  return true;
}();

// Runs the work, its own frame marked as the work's: no tail call, so the
// frame stays under way while the work runs.
[[gnu::noinline]] inline int RunMarked(const std::function<int()>& work) {
  const auto self = reinterpret_cast<std::uintptr_t>(&RunMarked);
  WalkFrames([&](const Frame& frame) {
    if (frame.function != self) return false;
    child_work = {::getpid(), frame};
    return true;
  });
  if (child_work.pid != ::getpid()) {
    std::fprintf(stderr, "a test's child cannot find the frame of its work\n");
    return kWorkThrew;
  }
  const int code = work();
  std::atomic_signal_fence(std::memory_order_seq_cst);
  return code;
}

// Runs the work in this child and ends the child by _exit, as told above.
[[noreturn]] inline void RunAndExit(const std::function<int()>& work) {
  int code = kWorkThrew;
  try {
    code = RunMarked(work);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "a test's child ended by an exception: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "a test's child ended by an exception\n");
  }
  ::_exit(code);
}

// Forks a child that runs the work and ends as told above; the child's pid
// (-1 where none could be forked, errno telling why).
//
// What a test runs beside a fork of its own (a trial of ddhost's among
// them), where it may allocate or take a lock as the fork happens, runs in
// such a child, not in a thread: ddhost forks from its only thread, and a
// fork beside a running thread may copy into the child a lock that the
// thread holds (the sanitizer build's allocator takes none of its locks
// around a fork), where the child then waits for ever. A thread that only
// sleeps, spins or signals until the fork is made may stay a thread.
inline pid_t ForkWork(const std::function<int()>& work) {
  const pid_t pid = ::fork();
  if (pid == 0) RunAndExit(work);
  return pid;
}

// Runs the work in a child process and gives its exit code (-1 when a signal
// ended it, -2 when no child could be forked). One that has not ended within
// `limit` (a wait that nothing ends) is ended by SIGKILL, from a timer of
// its own that nothing in the work can hold.
inline int InChild(const std::function<int()>& work, std::chrono::seconds limit = std::chrono::seconds{300}) {
  const pid_t pid = ForkWork([&] {
    sigevent killing{};
    killing.sigev_notify = SIGEV_SIGNAL;
    killing.sigev_signo = SIGKILL;
    timer_t timer{};
    const itimerspec once{{}, {static_cast<time_t>(limit.count()), 0}};
    if (::timer_create(CLOCK_MONOTONIC, &killing, &timer) != 0 || ::timer_settime(timer, 0, &once, nullptr) != 0) {
      return 125;
    }
    return work();
  });
  if (pid < 0) return -2;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace m4q::testing
