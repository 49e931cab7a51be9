// The last word of a ddhost that ends where nothing can catch it: on a
// std::bad_alloc that reaches std::terminate (one raised in a destructor),
// and on a fault signal (kFaultSignals, tools/io/signals.h), whether the
// process raised it or another sent it. Neither lets a method run go on, so
// neither can run its abort methods: where a run is
// in progress and its output may be fixed (host/memory/fixed_current.h),
// the line that says so is told first (WriteOutputMayBeFixed, from the
// watch's state as it stands), so that the user learns that the loop may
// still be held at a fixed current.
//
// - Out of memory: that line, then "ddhost: out of memory", exit code 1.
//   Any other error that reaches std::terminate goes on as before (the
//   C++ library's message, then abort, a fault signal).
// - A fault signal, in any command: that line, then one that names the
//   signal and the component library loaded (NameLibraryInFaults), if any:
//     ddhost: SIGSEGV (Segmentation fault) ended ddhost, with the component library PATH loaded
//   then ddhost ends by the signal with its default action (a core file
//   where the system makes one): a shell sees 128 plus its number. The
//   handler runs on a stack of its own, so that a stack overflow is told
//   too, and takes no memory and no lock: it calls only functions that are
//   safe in a signal handler. Each line goes out in one write, which waits
//   no longer for a stalled reader of standard error than kStalledReader
//   (tools/io/writer.h: Patience::kBounded); every other signal is held there
//   meanwhile, and the fault's signal ends ddhost after it.
// - On both, once the lines are written, the reader of a pseudo-terminal's
//   slave side is waited for as at any end of ddhost (tools/io/writer.h:
//   WaitForTerminalReaders), within the same bound; a fault still ends
//   ddhost by its signal where that reader is given up.
//
// Where no run is in progress, or its output is free, out of memory says
// nothing more than without these handlers.
#pragma once

#include <signal.h>

#include <atomic>
#include <filesystem>
#include <string_view>

#include "host/memory/fixed_current.h"

namespace ddhost {

// The component library that the command loaded from `path`, which the
// line of a fault names from now on. Called once it is loaded.
void NameLibraryInFaults(const std::filesystem::path& path) noexcept;

// Sets the terminate handler and the handlers of the fault signals, with a
// stack of their own. Set by main, before anything else can fail.
void SetLastResort();

// The run of `method` whose output `fix` follows, from the making of this
// to its end: the one that the last resort tells. Both must outlive it. A
// run in progress made while another is hides it until it ends.
class RunInProgress {
 public:
  RunInProgress(std::string_view method, const hart::OutputFix& fix) noexcept;
  ~RunInProgress();
  RunInProgress(const RunInProgress&) = delete;
  RunInProgress& operator=(const RunInProgress&) = delete;

  // Tells the line that the output may still be fixed, where a run is in
  // progress and its output may be, and this run has not told it yet
  // (Tell); else says nothing. Safe in a signal handler: on a fault,
  // `fault` is its signal (WriteOutputMayBeFixed).
  static void TellIfMayBeFixed(int fault = 0) noexcept;

  // The run's own last line that its output may still be fixed
  // (TellOutputMayBeFixed), where it may be: once it is written, a fault
  // does not tell it again.
  void Tell() const noexcept;

 private:
  std::string_view method_;
  const hart::OutputFix& fix_;
  const RunInProgress* hidden_;
  mutable std::atomic<bool> told_{false};
};

}  // namespace ddhost
