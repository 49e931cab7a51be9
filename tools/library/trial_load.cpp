#include "tools/library/trial_load.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio_ext.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "host/dd_data_model_interface.h"
#include "host/excerpt.h"
#include "host/fd.h"
#include "host/kernel_information_interface.h"
#include "host/quantity_text.h"
#include "server/exports.h"
#include "tools/io/failure.h"
#include "tools/io/signals.h"

namespace ddhost {

namespace {

using Clock = std::chrono::steady_clock;

// The child's last words: that every call returned, or that the system
// loader refused the library, for the reason that follows.
constexpr std::string_view kReturned = "every call returned";
constexpr std::string_view kRefused = "the system loader refused it: ";

// The code that the child ends with at once, before loading anything, where
// it finds that the process that forked it has already ended: no one waits
// for it then.
constexpr int kTrialParentGone = 4;

// The room for the name of the call that the child is in, with its end.
constexpr std::size_t kTrialStepSize = 128;

// What the child writes to, each kept apart.
enum Channel : std::size_t { kWords, kOut, kErr, kChannels };

// The milliseconds left until `deadline`, rounded up, so that a wait ends at
// the deadline, not before; 0 once it has passed.
int Left(Clock::time_point deadline) noexcept {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::clamp<std::int64_t>(ms.count(), 0, INT32_MAX));
}

// A parent that ignores SIGCHLD hands that on through exec, and a child of
// a process that ignores it (or asks for no zombies, SA_NOCLDWAIT) is reaped
// as it ends, so that no wait finds it: SIGCHLD is set back to its default
// then, for good (no child of this process needs it ignored).
void KeepChildrenToWaitFor() {
  struct sigaction current {};
  if (::sigaction(SIGCHLD, nullptr, &current) != 0) return;
  if (current.sa_handler != SIG_IGN && (current.sa_flags & SA_NOCLDWAIT) == 0) return;
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  ::sigaction(SIGCHLD, &standard, nullptr);
}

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

// This process a child subreaper for the life of the object, and then as it
// was: a process whose parent ends while it lives comes to this process, if
// this one is its ancestor.
class Subreaper {
 public:
  Subreaper() noexcept {
    ::prctl(PR_GET_CHILD_SUBREAPER, &was_);
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  }
  Subreaper(const Subreaper&) = delete;
  Subreaper& operator=(const Subreaper&) = delete;
  ~Subreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, was_); }

 private:
  int was_ = 0;
};

// A process as /proc/PID/stat tells it.
struct Process {
  pid_t pid = 0;
  pid_t parent = 0;
  pid_t group = 0;
};

// The process that /proc lists under `name` (in the folder open as `proc`);
// none where the name is no process's, or the process has gone.
std::optional<Process> ReadProcess(int proc, const char* name) noexcept {
  Process process;
  const char* const end = name + ::strnlen(name, 16);
  const auto [rest, error] = std::from_chars(name, end, process.pid);
  if (error != std::errc() || rest != end || *end != '\0') return std::nullopt;
  char path[32];
  std::snprintf(path, sizeof path, "%s/stat", name);
  const hart::UniqueFd stat(::openat(proc, path, O_RDONLY | O_CLOEXEC));
  char text[512];
  const ssize_t size = stat ? ::read(stat.get(), text, sizeof text - 1) : -1;
  if (size <= 0) return std::nullopt;
  text[size] = '\0';
  // The name of the program comes in parentheses, and may hold ')' itself;
  // nothing after it does.
  const char* const after_name = std::strrchr(text, ')');
  char state = 0;
  if (after_name == nullptr ||
      std::sscanf(after_name + 1, " %c %d %d", &state, &process.parent, &process.group) != 3) {
    return std::nullopt;
  }
  return process;
}

// Hands `each` every process that /proc lists, read into this frame alone:
// it takes no memory, so that it may run while a child is left to wait for.
template <class Each>
void EachProcess(Each&& each) noexcept(noexcept(each(Process{}))) {
  const hart::UniqueFd proc(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!proc) return;
  alignas(dirent64) char entries[8192];
  for (ssize_t size = 0; (size = ::getdents64(proc.get(), entries, sizeof entries)) > 0;) {
    for (ssize_t at = 0; at < size;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
      at += entry->d_reclen;
      if (const std::optional<Process> process = ReadProcess(proc.get(), entry->d_name)) each(*process);
    }
  }
}

// The children that this process has, in order.
std::vector<pid_t> Children() {
  std::vector<pid_t> children;
  const pid_t self = ::getpid();
  EachProcess([&](const Process& process) {
    if (process.parent == self) children.push_back(process.pid);
  });
  std::sort(children.begin(), children.end());
  return children;
}

// Whether the child has ended (it is not reaped); also where it cannot be
// waited for, which its reaping then tells.
bool Ended(pid_t child) noexcept {
  siginfo_t info{};
  const int waited = ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT);
  return waited == 0 ? info.si_pid == child : errno != EINTR;
}

// Ends what the child left, once it has ended (it is not reaped yet, so that
// the number of its group is taken by no other): the processes of its group,
// and the children of this process but those of `before` (orphans of the
// child's that came to it as their subreaper), again and again until none
// is left or `until` has passed, as ending a process hands its own children
// on; reaps those that are this process's children. Whether there was any.
bool EndLeftProcesses(pid_t child, std::span<const pid_t> before, Clock::time_point until) noexcept {
  const pid_t self = ::getpid();
  for (bool any = false;; any = true) {
    bool found = false;
    EachProcess([&](const Process& process) noexcept {
      if (process.pid == child) return;
      const bool ours = process.parent == self && !std::binary_search(before.begin(), before.end(), process.pid);
      if (!ours && process.group != child) return;
      found = true;
      if (ours) {
        ::kill(process.pid, SIGKILL);
        ::waitpid(process.pid, nullptr, WNOHANG);
      }
    });
    if (!found) return any;
    ::kill(-child, SIGKILL);
    if (Left(until) == 0) return true;
    ::usleep(1000);
  }
}

// This process's ends of the child's pipes, read as the child writes: of
// each, up to kSaidKept bytes are kept, in room taken before the child
// starts, so that keeping them takes no memory that could run out while a
// child is left to wait for.
class Listener {
 public:
  explicit Listener(std::array<hart::UniqueFd, kChannels> ends) : ends_(std::move(ends)) {
    for (std::string& text : texts_) text.reserve(kSaidKept);
  }

  // Waits for at most `ms` for something to read, or for `also` to be ready
  // (-1: nothing), and keeps what can be read then. Whether anything was.
  bool Take(int ms, int also) noexcept {
    std::array<pollfd, kChannels + 1> wait{};
    for (std::size_t i = 0; i < kChannels; ++i) wait[i] = {ends_[i].get(), POLLIN, 0};
    wait[kChannels] = {also, POLLIN, 0};
    if (::poll(wait.data(), wait.size(), ms) <= 0) return false;
    bool read = false;
    char buffer[4096];
    for (std::size_t i = 0; i < kChannels; ++i) {
      if (wait[i].revents == 0) continue;
      const ssize_t n = ::read(ends_[i].get(), buffer, sizeof buffer);
      if (n > 0) {
        read = true;
        std::string& text = texts_[i];
        text.append(buffer, std::min(static_cast<std::size_t>(n), kSaidKept - text.size()));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        ends_[i].reset();  // at its end: poll passes over it
      }
    }
    return read;
  }

  const std::string& text(Channel channel) const noexcept { return texts_[channel]; }

 private:
  std::array<hart::UniqueFd, kChannels> ends_;
  std::array<std::string, kChannels> texts_;
};

// How the trial's child ended, and what it left.
struct TrialEnd {
  std::optional<int> status;  // none: killed at the time limit, or not reaped
  bool left_processes = false;
  int wait_error = 0;  // the reason why the child could not be waited for, or 0
};

// Waits for the child to end, for at most `limit`, keeping what it writes;
// kills it with its group when it has not ended by then. Then ends what it
// left, reaps it, and keeps what its pipes still hold, within kEndingLimit.
// `before`: the children that this process had before the child.
TrialEnd Watch(pid_t child, Listener& listener, std::span<const pid_t> before,
               std::chrono::milliseconds limit) noexcept {
  // Where the system gives no descriptor of the child to wait on, whether it
  // has ended is looked at every millisecond.
  const hart::UniqueFd ending_of_child(static_cast<int>(::syscall(SYS_pidfd_open, child, 0)));
  const auto deadline = Clock::now() + limit;
  bool ended = false;
  while (!(ended = Ended(child)) && Left(deadline) > 0) {
    listener.Take(ending_of_child ? Left(deadline) : std::min(Left(deadline), 1), ending_of_child.get());
  }
  const auto until = Clock::now() + kEndingLimit;
  if (!ended) {
    ::kill(-child, SIGKILL);
    ::kill(child, SIGKILL);  // where it could not have a group of its own
    while (!Ended(child) && Left(until) > 0) ::usleep(1000);
  }
  TrialEnd end;
  end.left_processes = EndLeftProcesses(child, before, until);
  for (int status = 0;;) {
    const pid_t reaped = ::waitpid(child, &status, WNOHANG);
    if (reaped == child && ended) end.status = status;
    if (reaped < 0 && errno != EINTR) end.wait_error = errno;
    if (reaped == child || end.wait_error != 0 || Left(until) == 0) break;
    ::usleep(1000);
  }
  // All that the child wrote is in its pipes now, and what the processes it
  // left wrote before they ended: read once at least, however long ending
  // them took.
  while (listener.Take(0, -1) && Left(until) > 0) {
  }
  return end;
}

// The identity answers of a KernelInformation, the first that `info` asks
// for. (Not ServerPath, which reads the process's map, in an allocation
// count that differs from run to run.)
struct IdentityAnswer {
  const char* name;
  hart::Status (hart::IKernelInformation::*member)(hart::BStr&);
};
constexpr IdentityAnswer kIdentityAnswers[] = {
    {"IKernelInformation::ManufacturerName", &hart::IKernelInformation::ManufacturerName},
    {"IKernelInformation::DeviceName", &hart::IKernelInformation::DeviceName},
    {"IKernelInformation::DeviceDescription", &hart::IKernelInformation::DeviceDescription},
    {"IKernelInformation::ServerName", &hart::IKernelInformation::ServerName},
    {"IKernelInformation::GetLocalVersion", &hart::IKernelInformation::GetLocalVersion},
};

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
    At("");  // the system loader's, again
  }

 private:
  void At(const char* name, const char* of = nullptr) {
    if (step_ == nullptr) return;
    if (of == nullptr) {
      std::snprintf(step_, kTrialStepSize, "%s", name);
    } else {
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

// Writes all of the words to the channel, as far as it takes them.
void Say(int channel, std::string_view word, std::string_view more = {}) noexcept {
  for (std::string_view text : {word, more}) {
    while (!text.empty()) {
      const ssize_t n = ::write(channel, text.data(), text.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      text.remove_prefix(static_cast<std::size_t>(n));
    }
  }
}

// The trial load's child: loads the file by `link`, looks up the exports,
// makes the calls that every command makes first (the class factory of each
// of the component's `classes`, an instance of each, its identity as
// IUnknown, the identity answers of its KernelInformation, their release,
// and DllCanUnloadNow), unloads the file, and says its last word on the
// channel `words`; its standard output and error are `out` and `err`.
// Before each call it writes the call's name, up to kTrialStepSize bytes
// with its end, into `step` (memory shared with the parent; an empty name
// is the system loader's own work). `parent` is the process that forked it.
[[noreturn]] void TrialLoadChild(const std::string& link, pid_t parent, const std::array<int, kChannels>& channels,
                                 const Component& classes, char* step) {
  // Killed when the thread that forked it ends (it waits for the child, so
  // only with the process); a parent that ended before the call is told by
  // the parent having changed.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(kTrialParentGone);
  ::setpgid(0, 0);
  for (const int signal : kFaultSignals) LetThroughByDefault(signal);
  ::dup2(channels[kOut], STDOUT_FILENO);
  ::dup2(channels[kErr], STDERR_FILENO);
  // What the parent left in the C library's buffer of standard output is
  // not the library's; what the library leaves there is written at the end.
  ::__fpurge(stdout);
  const rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  void* handle = ::dlopen(link.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    Say(channels[kWords], kRefused, why != nullptr ? why : "");
    ::_exit(0);
  }
  for (const char* name : {kGetClassObject, kRegisterServer, kUnregisterServer, kCanUnloadNow}) ::dlsym(handle, name);
  TrialCalls(step).Make(handle, classes);
  ::dlclose(handle);
  std::fflush(stdout);
  Say(channels[kWords], kReturned);
  ::_exit(0);
}

}  // namespace

std::string LoaderMessage(std::string text, const std::string& link, const std::filesystem::path& path) {
  text = text.substr(0, text.find('\n'));
  for (std::size_t at = 0; (at = text.find(link, at)) != std::string::npos; at += path.string().size()) {
    text.replace(at, link.size(), path.string());
  }
  return text;
}

void TrialLoad(const std::string& link, const std::filesystem::path& path, const Component& classes,
               std::chrono::milliseconds limit) {
  std::array<hart::UniqueFd, kChannels> reading, writing;
  for (std::size_t i = 0; i < kChannels; ++i) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
      const int error = errno;
      Fail("cannot try to load the component library " + path.string() + ": " + std::strerror(error));
    }
    reading[i].reset(ends[0]);
    writing[i].reset(ends[1]);
  }
  Listener listener(std::move(reading));
  const SharedStep step;
  KeepChildrenToWaitFor();
  const std::vector<pid_t> before = Children();
  const Subreaper subreaper;
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) {
    const int error = errno;
    Fail("cannot start the process that tries to load the component library " + path.string() + ": " +
         std::strerror(error));
  }
  if (child == 0) {
    TrialLoadChild(link, parent, {writing[kWords].get(), writing[kOut].get(), writing[kErr].get()}, classes,
                   step.at());
  }
  ::setpgid(child, child);
  for (hart::UniqueFd& end : writing) end.reset();
  const TrialEnd end = Watch(child, listener, before, limit);
  if (end.wait_error != 0) {
    Fail("cannot wait for the process that tries to load the component library " + path.string() + ": " +
         std::strerror(end.wait_error));
  }
  const std::string& words = listener.text(kWords);
  const bool exited = end.status && WIFEXITED(*end.status) && WEXITSTATUS(*end.status) == 0;
  const std::string head = "cannot load the component library " + path.string() + ": ";
  if (exited && words.starts_with(kRefused)) Fail(head + LoaderMessage(words.substr(kRefused.size()), link, path));
  const std::string_view tried = " when tried in a process of its own";
  if (!exited || words != kReturned) {
    const std::string said = LoaderMessage(listener.text(kErr), link, path);
    const std::string also_said = said.empty() ? "" : ": " + said;
    // A call that ends the process, whatever its code, leaves its name.
    const std::string call = step.Name();
    const std::string how =
        !end.status               ? "did not finish within " + hart::DurationText(limit)
        : WIFSIGNALED(*end.status) ? std::string("crashed (") + ::strsignal(WTERMSIG(*end.status)) + ")"
                                   : "stopped (exit code " + std::to_string(WEXITSTATUS(*end.status)) + ")";
    if (call.empty()) Fail("the system loader " + how + " on the component library " + path.string() + also_said);
    Fail(head + call + " " + how + std::string(tried) + also_said);
  }
  if (end.left_processes) Fail(head + "it left a process of its own behind" + std::string(tried));
  const std::string& out = listener.text(kOut);
  if (!out.empty()) Fail(head + "it wrote " + hart::Excerpt(out) + " to standard output" + std::string(tried));
}

}  // namespace ddhost
