// The trial load: before ddhost loads a component library, it loads it in a
// child process and makes there the calls that every command makes first,
// so that a library that the system loader faults on or waits on, or that,
// as it is loaded or at those calls, ends the process, faults, does not
// return, writes to standard output or starts processes of its own, is
// refused in one line that says why, and neither ends ddhost nor spoils its
// output.
//
// The child runs in a process group of its own, takes the default action
// for the fault signals (kFaultSignals, tools/io/signals.h), so that only
// ddhost's line tells a fault, leaves no core file by any way
// (LeaveNoCoreFile), and dies with ddhost. Its standard output and standard
// error go to ddhost, each on a pipe of its own, and so do its words, on a
// third: of each, ddhost keeps at most kSaidKept bytes, however much comes.
// ddhost's ends of the pipes do not block, and the child closes its copies
// of them before anything else, so that no process of the library holds
// them. Before each call the child names it in memory that it shares with
// ddhost; once every call has returned and the library is unloaded again,
// its last word says so. Where the system loader refuses the library, its
// last word is the system loader's reason (dlerror's text) instead. A word
// bears the number of the process that says it: one of another process is
// one that the library started, which went on as the child would, a
// process left behind.
//
// During the trial, the run signals (RunSignalNumbers) that would end ddhost,
// those at their default action that are not held, are held; the child
// takes back the signal mask that ddhost had before it loads anything. The
// child's process group is not ddhost's, so that a signal to ddhost's group
// (Ctrl-C at a terminal) does not reach it: where one of them comes, the
// trial is ended as at its time limit, and then ddhost by the signal
// (EndByDefaultAction), telling nothing, as where no trial were under way.
//
// The wait ends when the child ends (not when the last process that holds
// its pipes closes them), or at the time limit, or where such a signal
// comes, where the child is killed. Then every process that the child left
// is ended: those of its group, and those that left the group (setsid), as
// ddhost is a child subreaper (PR_SET_CHILD_SUBREAPER) for the trial's
// span, so that a process whose parent ends comes to ddhost. The children that ddhost had before the
// trial are left alone (an orphan of theirs that comes to ddhost in that
// span is taken for one of the library's). Ending them and reaping the
// child take at most kEndingLimit more.
//
// The library is taken only where the child's last word says that every
// call returned, the child then exited with 0, left no process and wrote
// nothing to standard output. Else the trial fails with a HostError
// (E_FAIL), in the first of these lines that applies, PATH the path given
// (not the link that the library was loaded through):
// - the system loader refused it: "cannot load the component library PATH: "
//   and the system loader's reason;
// - the child ended otherwise, or not within the limit, told by the call
//   where it ended, and how ("crashed (Segmentation fault)", "stopped (exit
//   code 3)", "did not finish within 5 seconds"):
//     cannot load the component library PATH: CALL HOW when tried in a process of its own
//   or, where no call was under way (the system loader's own work, the
//   library's constructors and destructors among it):
//     the system loader HOW on the component library PATH
//   either with ": " and the first line of what the child wrote to standard
//   error after it, where it wrote there;
// - it left a process, or another process spoke as the child:
//     cannot load the component library PATH: it left a process of its own behind when tried in a process of its own
// - it wrote to standard output, where its text would be mixed into the
//   command's (TEXT quoted short, as host/excerpt.h quotes):
//     cannot load the component library PATH: it wrote "TEXT" to standard output when tried in a process of its own
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>

#include "tools/library/store_lookup.h"

namespace ddhost {

// How long a trial load may take: a library loads in milliseconds, but one
// that the system loader waits on (a needed library that names a FIFO), or
// whose first calls do not return, never ends. Long enough for a slow, busy
// machine and a sanitizer build.
inline constexpr std::chrono::milliseconds kTrialLoadLimit{5000};

// How much of each of what the child writes, to standard output, to
// standard error and as its words, is kept.
inline constexpr std::size_t kSaidKept = 4096;

// How long ending the processes that the child left, and reaping it, may
// take once it has ended or been killed: a killed process ends at once,
// unless the kernel holds it in a wait of its own (a file system that does
// not answer); the system reaps it when ddhost ends.
inline constexpr std::chrono::milliseconds kEndingLimit{1000};

// The names of the library's exports, as a host looks them up.
inline constexpr const char* kGetClassObject = "DllGetClassObject";
inline constexpr const char* kRegisterServer = "DllRegisterServer";
inline constexpr const char* kUnregisterServer = "DllUnregisterServer";
inline constexpr const char* kCanUnloadNow = "DllCanUnloadNow";

// What the system loader said about the file loaded through `link`, with
// the file's own `path` in place of the link, in one line.
std::string LoaderMessage(std::string text, const std::string& link, const std::filesystem::path& path);

// Loads the file through `link`, a name of the library copied from `path`,
// in a child process, and makes the first calls there with the classes of
// `classes`, within `limit`; returns where the library may be loaded, else
// fails as told above. Fails also where no child can be started, or waited
// for, with the system's reason: "cannot start the process that tries to
// load the component library PATH: Resource temporarily unavailable".
void TrialLoad(const std::string& link, const std::filesystem::path& path, const Component& classes,
               std::chrono::milliseconds limit);

}  // namespace ddhost
