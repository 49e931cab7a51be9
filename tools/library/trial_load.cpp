#include "tools/library/trial_load.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio_ext.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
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
// loader refused the library, for the reason that follows. Each is said as
// the speaker's process number, a space, the word and a NUL (Say).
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

// The run signals (RunSignalNumbers) that would end this process as it is
// made, at their default action and not held, held for the life of the
// object, and a descriptor that is ready while one of them waits (none
// where the system gives none); then the signal mask as it was, so that
// one that comes once the trial is over ends this process as usual.
class EndingSignals {
 public:
  EndingSignals() noexcept {
    ::pthread_sigmask(SIG_BLOCK, nullptr, &outside_);
    sigemptyset(&held_);
    for (const int signal : RunSignalNumbers()) {
      struct sigaction action {};
      if (::sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_DFL &&
          sigismember(&outside_, signal) == 0) {
        sigaddset(&held_, signal);
      }
    }
    ::pthread_sigmask(SIG_BLOCK, &held_, nullptr);
    ready_.reset(::signalfd(-1, &held_, SFD_CLOEXEC | SFD_NONBLOCK));
  }
  EndingSignals(const EndingSignals&) = delete;
  EndingSignals& operator=(const EndingSignals&) = delete;
  ~EndingSignals() { ::pthread_sigmask(SIG_SETMASK, &outside_, nullptr); }

  // The first of them that came, or 0.
  int Came() const noexcept {
    sigset_t pending;
    if (::sigpending(&pending) != 0) return 0;
    for (const int signal : RunSignalNumbers()) {
      if (sigismember(&held_, signal) == 1 && sigismember(&pending, signal) == 1) return signal;
    }
    return 0;
  }
  int ready() const noexcept { return ready_.get(); }
  const sigset_t& outside() const noexcept { return outside_; }

 private:
  sigset_t outside_;
  sigset_t held_;
  hart::UniqueFd ready_;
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

  // Waits for at most `ms` for something to read, or for one of `also` to
  // be ready (-1: nothing), and keeps what can be read then. Whether
  // anything was.
  bool Take(int ms, std::array<int, 2> also = {-1, -1}) noexcept {
    std::array<pollfd, kChannels + 2> wait{};
    for (std::size_t i = 0; i < kChannels; ++i) wait[i] = {ends_[i].get(), POLLIN, 0};
    for (std::size_t i = 0; i < also.size(); ++i) wait[kChannels + i] = {also[i], POLLIN, 0};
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

// Waits for the child to end, for at most `limit` and until one of the
// `signals` comes, keeping what it writes; kills it with its group when it
// has not ended by then. Then ends what it left, reaps it, and keeps what
// its pipes still hold, within kEndingLimit. `before`: the children that
// this process had before the child.
TrialEnd Watch(pid_t child, Listener& listener, std::span<const pid_t> before, std::chrono::milliseconds limit,
               const EndingSignals& signals) noexcept {
  // Where the system gives no descriptor of the child, or of the signals, to
  // wait on, whether it has ended, or one came, is looked at every
  // millisecond.
  const hart::UniqueFd ending_of_child(static_cast<int>(::syscall(SYS_pidfd_open, child, 0)));
  const bool look_often = !ending_of_child || signals.ready() < 0;
  const auto deadline = Clock::now() + limit;
  bool ended = false;
  while (!(ended = Ended(child)) && Left(deadline) > 0 && signals.Came() == 0) {
    listener.Take(look_often ? std::min(Left(deadline), 1) : Left(deadline), {ending_of_child.get(), signals.ready()});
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
  while (listener.Take(0) && Left(until) > 0) {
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

// Says the word, with `more` after it, on the channel, as this process's:
// its number, a space, the word and a NUL, in one write, so that the words
// of processes that say one at the same time are not mixed (a pipe takes
// PIPE_BUF bytes at once); cut to fit there.
void Say(int channel, std::string_view word, std::string_view more = {}) noexcept {
  char text[PIPE_BUF];
  const int size =
      std::snprintf(text, sizeof text, "%d %.*s%.*s", static_cast<int>(::getpid()), static_cast<int>(word.size()),
                    word.data(), static_cast<int>(more.size()), more.data());
  if (size < 0) return;
  const std::size_t length = std::min(static_cast<std::size_t>(size), sizeof text - 1) + 1;  // with its NUL
  while (::write(channel, text, length) < 0 && errno == EINTR) {
  }
}

// What was said on the channel of the words: the last word of the child,
// and whether another process spoke there (one that the library started,
// which went on as the child would: a process left behind). Where something
// there is no word (cut short, or written by the library), the child's
// word is none.
struct Heard {
  std::string word;
  bool others = false;
};
Heard Hear(std::string_view said, pid_t child) {
  Heard heard;
  for (std::size_t end = 0; !said.empty(); said.remove_prefix(end + 1)) {
    end = said.find('\0');
    const std::string_view word = said.substr(0, end);
    pid_t speaker = 0;
    const auto [rest, error] = std::from_chars(word.data(), word.data() + word.size(), speaker);
    if (end == std::string_view::npos || error != std::errc() || rest == word.data() + word.size() || *rest != ' ') {
      heard.word.clear();
      return heard;
    }
    if (speaker == child) {
      heard.word = word.substr(static_cast<std::size_t>(rest + 1 - word.data()));
    } else {
      heard.others = true;
    }
  }
  return heard;
}

// The trial load's child: loads the file by `link`, looks up the exports,
// makes the calls that every command makes first (the class factory of each
// of the component's `classes`, an instance of each, its identity as
// IUnknown, the identity answers of its KernelInformation, their release,
// and DllCanUnloadNow), unloads the file, and says its last word on the
// channel `words`; its standard output and error are `out` and `err`.
// Before each call it writes the call's name, up to kTrialStepSize bytes
// with its end, into `step` (memory shared with the parent; an empty name
// is the system loader's own work). `parent` is the process that forked it;
// `parents` are the descriptors that are the parent's alone, its ends of
// the pipes among them, which no process of the library may hold; `mask`
// the signal mask that the parent had before the trial.
[[noreturn]] void TrialLoadChild(const std::string& link, pid_t parent, const std::array<int, kChannels>& channels,
                                 std::span<const int> parents, const sigset_t& mask, const Component& classes,
                                 char* step) {
  for (const int fd : parents) ::close(fd);
  // Killed when the thread that forked it ends (it waits for the child, so
  // only with the process); a parent that ended before the call is told by
  // the parent having changed.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(kTrialParentGone);
  ::setpgid(0, 0);
  ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  for (const int signal : kFaultSignals) LetThroughByDefault(signal);
  ::dup2(channels[kOut], STDOUT_FILENO);
  ::dup2(channels[kErr], STDERR_FILENO);
  // What the parent left in the C library's buffer of standard output is
  // not the library's; what the library leaves there is written at the end.
  ::__fpurge(stdout);
  LeaveNoCoreFile();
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
    // This process's ends do not block: a process that the child starts may
    // take what poll found there before this one reads it.
    int ends[2];
    const bool made = ::pipe2(ends, O_CLOEXEC) == 0;
    if (made) {
      reading[i].reset(ends[0]);
      writing[i].reset(ends[1]);
    }
    if (!made || ::fcntl(ends[0], F_SETFL, O_NONBLOCK) != 0) {
      const int error = errno;
      Fail("cannot try to load the component library " + path.string() + ": " + std::strerror(error));
    }
  }
  const EndingSignals signals;
  const std::array<int, kChannels + 1> parents{reading[kWords].get(), reading[kOut].get(), reading[kErr].get(),
                                               signals.ready()};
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
    TrialLoadChild(link, parent, {writing[kWords].get(), writing[kOut].get(), writing[kErr].get()}, parents,
                   signals.outside(), classes, step.at());
  }
  ::setpgid(child, child);
  for (hart::UniqueFd& end : writing) end.reset();
  const TrialEnd end = Watch(child, listener, before, limit, signals);
  // What the user asked for is done first: nothing is told, as where no
  // trial were under way.
  if (const int signal = signals.Came()) EndByDefaultAction(signal);
  if (end.wait_error != 0) {
    Fail("cannot wait for the process that tries to load the component library " + path.string() + ": " +
         std::strerror(end.wait_error));
  }
  const Heard heard = Hear(listener.text(kWords), child);
  const bool exited = end.status && WIFEXITED(*end.status) && WEXITSTATUS(*end.status) == 0;
  const std::string head = "cannot load the component library " + path.string() + ": ";
  if (exited && heard.word.starts_with(kRefused)) {
    Fail(head + LoaderMessage(heard.word.substr(kRefused.size()), link, path));
  }
  const std::string_view tried = " when tried in a process of its own";
  if (!exited || heard.word != kReturned) {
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
  if (end.left_processes || heard.others) Fail(head + "it left a process of its own behind" + std::string(tried));
  const std::string& out = listener.text(kOut);
  if (!out.empty()) Fail(head + "it wrote " + hart::Excerpt(out) + " to standard output" + std::string(tried));
}

}  // namespace ddhost
