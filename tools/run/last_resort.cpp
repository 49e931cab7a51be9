#include "tools/run/last_resort.h"

#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <new>

#include "host/printable.h"
#include "tools/io/failure.h"
#include "tools/io/signals.h"
#include "tools/io/writer.h"
#include "tools/run/run_notices.h"

namespace ddhost {
namespace {

// The run that a handler tells, or none. Lock-free, so that a handler may
// read it.
std::atomic<const RunInProgress*> in_progress{nullptr};
static_assert(std::atomic<const RunInProgress*>::is_always_lock_free);

std::terminate_handler previous_terminate = nullptr;

[[noreturn]] void TerminateOnOutOfMemory() noexcept {
  if (std::current_exception()) {
    try {
      throw;  // the exception being handled, without copying it
    } catch (const std::bad_alloc&) {
      RunInProgress::TellIfMayBeFixed();
      TellOutOfMemory();
      WaitForTerminalReaders();
      std::_Exit(1);
    } catch (...) {
    }
  }
  if (previous_terminate) previous_terminate();
  std::abort();
}

// The fault handlers' own stack: large enough for the line, also in a
// sanitizer build, whose frames are larger.
alignas(16) std::byte fault_stack[std::size_t{1} << 16];

// The component library loaded, as the fault's line names it (printable),
// and its size: 0 until one is loaded.
char library[4 * PATH_MAX];
std::atomic<std::size_t> library_size{0};
static_assert(std::atomic<std::size_t>::is_always_lock_free);

extern "C" void EndOnFault(int signal) {
  RunInProgress::TellIfMayBeFixed(signal);
  FixedLine line(Patience::kBounded);
  line << "ddhost: SIG" << ::sigabbrev_np(signal) << " (" << ::sigdescr_np(signal) << ") ended ddhost";
  if (const std::size_t size = library_size.load()) {
    line << ", with the component library " << std::string_view(library, size) << " loaded";
  }
  line.Write();
  WaitForTerminalReaders(Patience::kBounded);
  // Raised with its default action, the signal ends ddhost: a fault of the
  // hardware would come again where the handler returned, a signal that was
  // sent would not.
  LetThroughByDefault(signal);
  ::raise(signal);
  ::_exit(128 + signal);  // not reached: the signal ends ddhost
}

}  // namespace

RunInProgress::RunInProgress(std::string_view method, const hart::OutputFix& fix) noexcept
    : method_(method), fix_(fix), hidden_(in_progress.exchange(this)) {}

RunInProgress::~RunInProgress() { in_progress.store(hidden_); }

void RunInProgress::TellIfMayBeFixed(int fault) noexcept {
  const RunInProgress* run = in_progress.load();
  if (run == nullptr || run->told_.load()) return;
  // A copy, taken at once: a signal may have come while the watch changed
  // it, and a size that does not match its text yet must not lead the line
  // past it.
  hart::OutputFix fix = run->fix_;
  fix.current_size = static_cast<std::uint8_t>(std::min<std::size_t>(fix.current_size, fix.current_text.size()));
  if (fix.may_be_fixed()) WriteOutputMayBeFixed(run->method_, fix, fault);
}

void NameLibraryInFaults(const std::filesystem::path& path) noexcept {
  try {
    const std::string named = hart::Printable(path.string());
    library_size.store(0);
    library_size.store(named.copy(library, sizeof library));
  } catch (const std::bad_alloc&) {
    // Memory ran out: the fault's line names no library.
  }
}

void RunInProgress::Tell() const noexcept {
  if (!fix_.may_be_fixed()) return;
  TellOutputMayBeFixed(method_, fix_);
  told_.store(true);
}

void SetLastResort() {
  // The run's signals are listed once here: a fault's line, written through
  // the writer's wait, then finds the list made, as a handler may not make it.
  RunSignalNumbers();
  previous_terminate = std::set_terminate(TerminateOnOutOfMemory);
  stack_t own{};
  own.ss_sp = fault_stack;
  own.ss_size = sizeof fault_stack;
  sigaltstack(&own, nullptr);
  struct sigaction ending {};
  ending.sa_handler = EndOnFault;
  ending.sa_flags = SA_ONSTACK;
  // No other signal's handler comes in between: the line stays whole.
  sigfillset(&ending.sa_mask);
  for (const int signal : kFaultSignals) sigaction(signal, &ending, nullptr);
}

}  // namespace ddhost
