// The trial load: before ddhost loads a component library, it loads it in a
// supervised child process (tools/io/supervised_child.h), wholly in a PID
// namespace of its own where one can be had, else wholly outside one, and
// makes there the calls that every command makes first, so that a library
// that the system loader faults on or waits on, or that, as it is loaded or at those calls, ends
// the process, faults, does not return, writes to standard output or starts
// processes of its own, is refused in one line that says why, and neither
// ends ddhost nor spoils its output.
//
// The library is taken only where the child's last word (last_word.h) says
// that every call returned and it was unloaded again, and nothing else was
// written where it reports, the child then exited with 0, left no process
// and wrote nothing to standard output. Else the trial fails with a
// HostError (E_FAIL), PATH the path given, in the first of these lines that
// applies:
// - the process that watched the library's process (the trial's first
//   process, tools/io/pid_namespace.h) ended before it reported (the
//   library killed it, where the trial had no PID namespace, or another
//   process did), told by how it ended ("Killed", "Segmentation fault",
//   "exit code 0"), or did not end when asked at the trial's bound, where
//   it was stopped (the library stopped it, where the trial had no PID
//   namespace) or not:
//     cannot load the component library PATH: the process that watched it ended (Killed) before it reported
//       when tried in a process of its own
//     cannot load the component library PATH: the process that watched it was stopped, and did not report
//       when tried in a process of its own
//     cannot load the component library PATH: the process that watched it did not report when asked to end
//       when tried in a process of its own
// - the system loader refused it: as tools/library/loader_refusal.h tells;
// - the library closed the descriptor that the child reports on, or put
//   another file in its place, and the child could not report:
//     cannot load the component library PATH: it closed the descriptor that the process reports on, so the
//       process could not report when tried in a process of its own
// - the library wrote on the descriptor that the child reports on (it logs
//   a line on every pipe that it has, say), where the child ended well once
//   it had reported: what came there is not its last word alone:
//     cannot load the component library PATH: it wrote on the descriptor that the process reports on, so the
//       report was spoiled when tried in a process of its own
// - the child ended otherwise, or not within the limits, told by the call
//   where it ended ("the report after the unloading" where it ended once
//   the library was unloaded), and how ("crashed (Segmentation fault)",
//   "stopped (exit code 3)", "was held stopped (Stopped (signal))" where a
//   signal that the library sent itself or its process group held it
//   stopped at the wall time, "did not finish within 30 seconds", "did not
//   finish within 5 seconds of processor time", the processor time being
//   the limit that held, ddhost's own where that is lower):
//     cannot load the component library PATH: CALL HOW when tried in a process of its own
//   or, where no call was under way, as the library was loaded or unloaded
//   (the system loader's work on it and the library's own initialisation
//   and finalisation):
//     cannot load the component library PATH: it ended the process (exit code 0) while it was loaded when
//       tried in a process of its own
//     cannot load the component library PATH: it crashed the process (Segmentation fault) while it was
//       unloaded when tried in a process of its own
//     cannot load the component library PATH: it stopped the process (Stopped (signal)) while it was loaded
//       when tried in a process of its own
//     the system loader did not finish within 30 seconds on the component library PATH
//     cannot load the component library PATH: its unloading did not finish within 30 seconds when tried in
//       a process of its own
//   each with ": " and the first line of what the child wrote to standard
//   error, quoted short (host/excerpt.h), where it wrote there;
// - it left a process, or another process spoke as the child:
//     cannot load the component library PATH: it left a process of its own behind when tried in a process
//       of its own
// - it wrote to standard output (TEXT quoted short):
//     cannot load the component library PATH: it wrote "TEXT" to standard output when tried in a process of
//       its own
// Where not all that the library started was seen to end, each line ends
// with what may still run: "; at least 3 processes that the library started
// may still run", or, where ddhost cannot list its own processes (no
// namespace, and no /proc/self/task/TID/children), "; what the library
// started may still run: ddhost cannot list its own processes", or, where
// the process that watched it ended before it reported and the trial had no
// PID namespace, which would have ended with it, or it was killed at the
// trial's bound and did not end, "; what the library started may still
// run: ddhost lost the process that watched it".
//
// A run signal that came during the trial (to ddhost, or from the terminal to
// the library's process group: Ctrl-C) ends ddhost by it, once what the
// library started is ended, after one line, which ends as told above where
// not all of it was seen to end:
//   SIGTERM ended ddhost while the component library PATH was tried; what the library started was ended
#pragma once

#include <chrono>
#include <span>
#include <string>

#include "tools/io/supervised_child.h"
#include "tools/library/elf_file.h"
#include "tools/library/store_lookup.h"

namespace ddhost {

// How long a trial load may take: a library loads in milliseconds of
// processor time, but one that the system loader waits on (a needed library
// that names a FIFO), or whose first calls do not return, never ends. One
// that spins is told by the processor time that it uses, which a busy
// machine does not make grow; one that waits by the wall time, long enough
// for a busy machine that gives the child a small share of a processor, a
// sanitizer build or valgrind.
inline constexpr ChildLimits kTrialLoadLimits{std::chrono::seconds{30}, std::chrono::seconds{5}};

// The names of the library's exports, as a host looks them up.
inline constexpr const char* kGetClassObject = "DllGetClassObject";
inline constexpr const char* kRegisterServer = "DllRegisterServer";
inline constexpr const char* kUnregisterServer = "DllUnregisterServer";
inline constexpr const char* kCanUnloadNow = "DllCanUnloadNow";

// Loads `file` through `link`, a name of it, in a child process that holds
// of ddhost's descriptors only the standard ones and `kept` (those that the
// load needs: the one that `link` names, the one of the file that the
// component tells as its own), and makes the first calls there with the
// classes of `classes`, within kTrialLoadLimits; returns where the library
// may be loaded, else fails as
// told above. Fails also where no child can be started, or waited for, with
// the system's reason: "cannot start the process that tries to load the
// component library PATH: Resource temporarily unavailable", or where the
// system did not set the process up within its bound (kSetupLimit), before
// the library's wall time began: "cannot start the process that tries to
// load the component library PATH: the system did not set it up within 30
// seconds".
void TrialLoad(const std::string& link, std::span<const int> kept, const ElfFile& file, const Component& classes);

}  // namespace ddhost
