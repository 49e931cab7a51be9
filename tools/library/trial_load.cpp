#include "tools/library/trial_load.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <type_traits>
#include <variant>

#include "host/dd_data_model_interface.h"
#include "host/excerpt.h"
#include "host/kernel_information_interface.h"
#include "host/quantity_text.h"
#include "server/exports.h"
#include "tools/io/failure.h"
#include "tools/io/signals.h"
#include "tools/io/supervised_child.h"
#include "tools/library/last_word.h"
#include "tools/library/load_failure.h"
#include "tools/library/loader_refusal.h"

namespace ddhost {

namespace {

// The child's last words: that every call returned, or that the system
// loader refused the library, for the reason that follows.
constexpr std::string_view kReturned = "every call returned";
constexpr std::string_view kRefused = "the system loader refused it: ";
constexpr std::string_view kLastWords[] = {kReturned, kRefused};

// The step of the child's where the library is unloaded (its name is no
// call's); the empty name is the step where it is loaded.
constexpr const char* kUnloading = "dlclose";
// The step after the unloading where the child reports: where it ends well
// there, and what came on the descriptor that it reports on is not its
// last word alone (the word is missing, or something else came, before or
// after it), the library wrote there.
constexpr const char* kReporting = "the report after the unloading";
// The step after the unloading where the child finds that the descriptor
// that it reports on is no longer the pipe that it was handed: the library
// closed it, or put another file in its place.
constexpr const char* kReportLost = "no report";

// The room for the name of the call that the child is in, with its end.
constexpr std::size_t kTrialStepSize = 128;

// Memory that the trial load's child shares with this process, for the name
// of the call it is in; unmapped at the end.
class SharedStep {
 public:
  SharedStep()
      : at_(static_cast<char*>(
            ::mmap(nullptr, kTrialStepSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0))) {
    if (at_ == MAP_FAILED) at_ = nullptr;
  }
  SharedStep(const SharedStep&) = delete;
  SharedStep& operator=(const SharedStep&) = delete;
  ~SharedStep() {
    if (at_ != nullptr) ::munmap(at_, kTrialStepSize);
  }
  char* at() const noexcept { return at_; }
  // The call named last, ended by its NUL (the child writes it so).
  std::string Name() const { return at_ == nullptr ? std::string() : std::string(at_, ::strnlen(at_, kTrialStepSize)); }

 private:
  char* at_;
};

// The identity answers of a KernelInformation, the first that `info` asks
// for.
struct IdentityAnswer {
  const char* name;
  hart::Status (hart::IKernelInformation::*member)(hart::BStr&);
};
constexpr IdentityAnswer kIdentityAnswers[] = {
    {"IKernelInformation::ManufacturerName", &hart::IKernelInformation::ManufacturerName},
    {"IKernelInformation::DeviceName", &hart::IKernelInformation::DeviceName},
    {"IKernelInformation::DeviceDescription", &hart::IKernelInformation::DeviceDescription},
    {"IKernelInformation::ServerPath", &hart::IKernelInformation::ServerPath},
    {"IKernelInformation::ServerName", &hart::IKernelInformation::ServerName},
    {"IKernelInformation::GetLocalVersion", &hart::IKernelInformation::GetLocalVersion},
};

// Names the step that the child is at in `step`, where there is one.
void NameStep(char* step, const char* name) {
  if (step != nullptr) std::snprintf(step, kTrialStepSize, "%s", name);
}

// The trial's calls, each named in `step` before it is made. A call that
// fails ends that class's calls: the real load tells the failure.
class TrialCalls {
 public:
  explicit TrialCalls(char* step) : step_(step) {}

  void Make(void* handle, const Component& classes) {
    const auto get_class_object = reinterpret_cast<m4q::exports::GetClassObject>(::dlsym(handle, kGetClassObject));
    const auto can_unload = reinterpret_cast<m4q::exports::CanUnloadNow>(::dlsym(handle, kCanUnloadNow));
    if (get_class_object != nullptr) {
      Class<hart::IKernelInformation>(get_class_object, classes.kernel_information, "KernelInformation");
      Class<hart::IDDDataModel>(get_class_object, classes.data_model, "DDDataModel");
    }
    if (can_unload != nullptr) {
      At(kCanUnloadNow);
      can_unload();
    }
    At(kUnloading);
  }

 private:
  void At(const char* name, const char* of = nullptr) {
    if (of == nullptr) {
      NameStep(step_, name);
    } else if (step_ != nullptr) {
      std::snprintf(step_, kTrialStepSize, "%s for class %s", name, of);
    }
  }

  template <class I>
  void Class(m4q::exports::GetClassObject get_class_object, const hart::Guid& class_id, const char* class_name) {
    hart::ComPtr<hart::IClassFactory> factory;
    At(kGetClassObject, class_name);
    if (hart::Failed(get_class_object(class_id, hart::IClassFactory::kIid, factory.put())) || !factory) return;
    hart::ComPtr<I> instance;
    At("IClassFactory::CreateInstance", class_name);
    const hart::HResult created = factory->CreateInstance(nullptr, I::kIid, instance.put());
    At("IClassFactory::Release", class_name);
    factory.reset();
    if (hart::Failed(created) || !instance) return;
    hart::ComPtr<hart::IUnknown> identity;
    At("IUnknown::QueryInterface", class_name);
    instance->QueryInterface(hart::IUnknown::kIid, identity.put());
    At("IUnknown::Release", class_name);
    identity.reset();
    if constexpr (std::is_same_v<I, hart::IKernelInformation>) {
      for (const IdentityAnswer& answer : kIdentityAnswers) {
        hart::BStr text;
        At(answer.name);
        (instance.get()->*answer.member)(text);
      }
    }
    At("IUnknown::Release", class_name);
    instance.reset();
  }

  char* step_;
};

// The trial load's child, once supervised: loads the file by `link`, looks
// up the exports, makes the calls that every command makes first (the class
// factory of each of the component's `classes`, an instance of each, its
// identity as IUnknown, the identity answers of its KernelInformation, their
// release, and DllCanUnloadNow), unloads the file, and writes its last word
// on `report`. Before each call it writes the call's name, up to
// kTrialStepSize bytes with its end, into `step` (memory shared with the
// parent; an empty name is the loading, kUnloading the unloading, kReporting
// the report after it).
void TryInChild(const std::string& link, int report, const Component& classes, char* step) {
  struct stat handed {};
  ::fstat(report, &handed);
  void* handle = ::dlopen(link.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    WriteLastWord(report, kRefused, why != nullptr ? why : "");
    return;
  }
  for (const char* name : {kGetClassObject, kRegisterServer, kUnregisterServer, kCanUnloadNow}) ::dlsym(handle, name);
  TrialCalls(step).Make(handle, classes);
  ::dlclose(handle);
  std::fflush(stdout);
  NameStep(step, kReporting);
  struct stat now {};
  if (::fstat(report, &now) != 0 || now.st_dev != handed.st_dev || now.st_ino != handed.st_ino) {
    NameStep(step, kReportLost);
    return;
  }
  WriteLastWord(report, kReturned);
}

// How the child ended, where it did not as it should: "crashed
// (Segmentation fault)", "stopped (exit code 3)", "was held stopped
// (Stopped (signal))" (at the wall time), "did not finish within 30
// seconds", "did not finish within 5 seconds of processor time" (the limit
// that held).
std::string HowItEnded(const ChildOutcome& outcome) {
  if (std::holds_alternative<OutOfProcessorTime>(outcome.end)) {
    return "did not finish within " + hart::DurationText(outcome.limits.processor) + " of processor time";
  }
  if (const auto* crashed = std::get_if<Crashed>(&outcome.end)) {
    return std::string("crashed (") + ::strsignal(crashed->signal) + ")";
  }
  if (const auto* exited = std::get_if<Exited>(&outcome.end)) {
    return "stopped (exit code " + std::to_string(exited->code) + ")";
  }
  if (const auto* stopped = std::get_if<Stopped>(&outcome.end)) {
    return std::string("was held stopped (") + ::strsignal(stopped->signal) + ")";
  }
  return "did not finish within " + hart::DurationText(outcome.limits.wall);
}

// A wait status as a line tells it: "Killed", "exit code 0".
std::string StatusText(int status) {
  if (WIFSIGNALED(status)) return ::strsignal(WTERMSIG(status));
  return "exit code " + std::to_string(WEXITSTATUS(status));
}

// How the process that watched the library's was lost: "ended (Killed)
// before it reported", "was stopped, and did not report", "did not report
// when asked to end".
std::string HowTheWatcherWasLost(const FirstProcessLost& lost) {
  if (lost.stopped) return "was stopped, and did not report";
  if (lost.silent) return "did not report when asked to end";
  return "ended (" + StatusText(lost.status) + ") before it reported";
}

// How the library ended, crashed or stopped the child while the system
// loader was at work on it, its own initialisation or finalisation among
// that: "it ended the process (exit code 0) while it was loaded", "it
// crashed the process (Segmentation fault) while it was unloaded", "it
// stopped the process (Stopped (signal)) while it was loaded" (held so at
// the wall time); empty where it did none of them.
std::string EndedWhileLoaded(const ChildOutcome& outcome, bool unloading) {
  std::string how;
  if (const auto* crashed = std::get_if<Crashed>(&outcome.end)) {
    how = std::string("it crashed the process (") + ::strsignal(crashed->signal) + ")";
  } else if (const auto* exited = std::get_if<Exited>(&outcome.end)) {
    how = "it ended the process (exit code " + std::to_string(exited->code) + ")";
  } else if (const auto* stopped = std::get_if<Stopped>(&outcome.end)) {
    how = std::string("it stopped the process (") + ::strsignal(stopped->signal) + ")";
  } else {
    return {};
  }
  return how + (unloading ? " while it was unloaded" : " while it was loaded");
}

// What may still run of what the library started, where not all of it was
// seen to end: "at least 3 processes that the library started may still
// run", "what the library started may still run: ddhost cannot list its own
// processes", "... ddhost lost the process that watched it"; empty where all
// of it ended.
std::string MayStillRun(const Leftovers& leftovers) {
  if (!leftovers.watched) return "what the library started may still run: ddhost lost the process that watched it";
  if (!leftovers.listed) return "what the library started may still run: ddhost cannot list its own processes";
  if (leftovers.alive == 0) return {};
  return "at least " + std::to_string(leftovers.alive) + (leftovers.alive == 1 ? " process" : " processes") +
         " that the library started may still run";
}

// Ends ddhost by the run signal that came during the trial, after the line
// that says so, and what of the library's processes may still run.
[[noreturn]] void EndBySignalDuringTrial(int signal, const std::filesystem::path& path,
                                         const Leftovers& leftovers) noexcept {
  try {
    const std::string still = MayStillRun(leftovers);
    Tell(SignalName(signal) + " ended ddhost while the component library " + path.string() + " was tried; " +
         (still.empty() ? "what the library started was ended" : still));
  } catch (const std::bad_alloc&) {
    TellOutOfMemory();
  }
  EndByDefaultAction(signal);
  std::_Exit(128 + signal);  // where its default action ends no process
}

}  // namespace

void TrialLoad(const std::string& link, std::span<const int> kept, const ElfFile& file, const Component& classes) {
  const std::filesystem::path& path = file.path();
  const SharedStep step;
  const ChildOutcome outcome =
      Supervise([&](int report) { TryInChild(link, report, classes, step.at()); }, kTrialLoadLimits, kept);
  if (const auto* came = std::get_if<RunSignalCame>(&outcome.end)) {
    EndBySignalDuringTrial(came->signal, path, outcome.leftovers);
  }
  if (const auto* failed = std::get_if<NotSupervised>(&outcome.end)) {
    const std::string tries = "the process that tries to load the component library " + path.string() + ": ";
    const std::string why = std::strerror(failed->error);
    switch (failed->step) {
      case NotSupervised::kNoPipes: Fail("cannot try to load the component library " + path.string() + ": " + why);
      case NotSupervised::kNoStart: Fail("cannot start " + tries + why);
      case NotSupervised::kNoSetUp:
        Fail("cannot start " + tries + "the system did not set it up within " + hart::DurationText(kSetupLimit));
      case NotSupervised::kNoWait: Fail("cannot wait for " + tries + why);
    }
  }
  // Every line ends with what may still run of what the library started.
  const std::string still = MayStillRun(outcome.leftovers);
  const std::string after = still.empty() ? "" : "; " + still;
  const LastWords words = ReadLastWords(outcome.said[kReportPipe], outcome.body, kLastWords);
  const auto* exited = std::get_if<Exited>(&outcome.end);
  const bool exited_well = exited != nullptr && exited->code == 0;
  if (exited_well && words.of_child.starts_with(kRefused)) {
    FailRefusedByLoader(file, std::string_view(words.of_child).substr(kRefused.size()), link);
  }
  constexpr std::string_view kTried = " when tried in a process of its own";
  if (const auto* lost = std::get_if<FirstProcessLost>(&outcome.end)) {
    FailToLoad(path, "the process that watched it " + HowTheWatcherWasLost(*lost) + std::string(kTried) + after);
  }
  if (!exited_well || words.of_child != kReturned || words.spoiled) {
    // Its first line, the path in place of the link, as the loader's is.
    const std::string said = LoaderReason(outcome.said[kErrPipe], link, path);
    const std::string also_said = (said.empty() ? "" : ": " + hart::Excerpt(said)) + after;
    // A call that ends the process, whatever its code, leaves its name.
    const std::string call = step.Name();
    if (exited_well && call == kReportLost) {
      FailToLoad(path, "it closed the descriptor that the process reports on, so the process could not report" +
                           std::string(kTried) + also_said);
    }
    if (exited_well && call == kReporting) {
      FailToLoad(path, "it wrote on the descriptor that the process reports on, so the report was spoiled" +
                           std::string(kTried) + also_said);
    }
    if (call.empty() || call == kUnloading) {
      const std::string ended = EndedWhileLoaded(outcome, !call.empty());
      if (!ended.empty()) FailToLoad(path, ended + std::string(kTried) + also_said);
      if (!call.empty()) FailToLoad(path, "its unloading " + HowItEnded(outcome) + std::string(kTried) + also_said);
      Fail("the system loader " + HowItEnded(outcome) + " on the component library " + path.string() + also_said);
    }
    FailToLoad(path, call + " " + HowItEnded(outcome) + std::string(kTried) + also_said);
  }
  if (outcome.leftovers.found || words.of_others) {
    FailToLoad(path, "it left a process of its own behind" + std::string(kTried) + after);
  }
  const std::string& out = outcome.said[kOutPipe];
  if (!out.empty()) FailToLoad(path, "it wrote " + hart::Excerpt(out) + " to standard output" + std::string(kTried));
}

}  // namespace ddhost
