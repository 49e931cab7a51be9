#include "tools/library/library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "host/dd_data_model_interface.h"
#include "host/kernel_information_interface.h"
#include "host/module_source.h"
#include "tools/io/failure.h"
#include "tools/json/hex_code.h"

namespace ddhost {

namespace {

constexpr const char* kGetClassObject = "DllGetClassObject";
constexpr const char* kRegisterServer = "DllRegisterServer";
constexpr const char* kUnregisterServer = "DllUnregisterServer";
constexpr const char* kCanUnloadNow = "DllCanUnloadNow";
constexpr const char* kExports[] = {kGetClassObject, kRegisterServer, kUnregisterServer, kCanUnloadNow};

// How the trial load's child ends: loaded (and unloaded again), refused by
// the system loader (which says why on the child's output), or at once,
// before loading anything, having found that the process that forked it had
// already ended (a code of its own, which neither a load nor a refusal
// gives; no one waits for it then). Any other end is the library's own
// doing, or a fault.
constexpr int kTrialLoaded = 0;
constexpr int kTrialRefused = 3;
constexpr int kTrialParentGone = 4;
static_assert(kTrialParentGone != kTrialLoaded && kTrialParentGone != kTrialRefused);

// The trial load's child: loads the file by `link`, looks up the exports,
// makes the calls that every command makes first (the class factory of each
// of the component's `classes`, an instance of each, its identity as
// IUnknown, the identity answers of its KernelInformation, their release,
// and DllCanUnloadNow) and unloads the file, saying what the system loader
// says on `channel`; ends with one of the codes above. Before each call it
// writes the call's name, up to kTrialStepSize bytes with its end, into
// `step` (memory shared with the parent, which names the call where the
// child ends otherwise; an empty name is the system loader's own work).
// `parent` is the process that forked it.
constexpr std::size_t kTrialStepSize = 128;
[[noreturn]] void TrialLoadChild(const std::string& link, pid_t parent, int channel, const Component& classes,
                                 char* step);

// How much of what the loader says in a trial load is kept.
constexpr std::size_t kSaidKept = 4096;
// The largest library file that is loaded (a copy of it is kept in memory).
constexpr std::size_t kLargestLibrary = std::size_t{256} << 20;

std::string LinkName(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// What the system loader is given, checked: the link leads to the copy
// open as `fd`.
void CheckLink(const std::string& link, int fd, const std::filesystem::path& path) {
  struct stat by_link {}, copy {};
  if (::stat(link.c_str(), &by_link) == 0 && ::fstat(fd, &copy) == 0 && by_link.st_dev == copy.st_dev &&
      by_link.st_ino == copy.st_ino) {
    return;
  }
  const std::string what = "cannot load the component library " + path.string();
  NeedProcessFileSystem(what);
  Fail(what + ": ddhost needs /proc, and " + link + " there does not lead to the library's copy");
}

// Whether a loaded object bears the name: the loader hands out that object
// again for the name, whatever file the name leads to now.
bool Loaded(const std::string& name) {
  struct Search {
    const std::string* name;
    bool found;
  } search{&name, false};
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        s->found = info->dlpi_name != nullptr && *s->name == info->dlpi_name;
        return s->found ? 1 : 0;
      },
      &search);
  return search.found;
}

// A new descriptor of the open file, at `lowest` or above.
int KeptDescriptor(int fd, int lowest = 0) {
  const int kept = ::fcntl(fd, F_DUPFD_CLOEXEC, lowest);
  if (kept < 0) {
    const int error = errno;
    Fail(std::string("cannot keep the component library open: ") + std::strerror(error));
  }
  return kept;
}

// A new descriptor of the open file whose link no loaded object bears.
int LinkDescriptor(int fd) {
  for (int lowest = 0;;) {
    const int link = KeptDescriptor(fd, lowest);
    if (!Loaded(LinkName(link))) return link;
    ::close(link);
    lowest = link + 1;
  }
}

// The open file's absolute name as the kernel tells it, for its copy to bear
// (it shows in the process's map); the path as given where the kernel tells
// none.
std::string KernelName(int fd, const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::path name = std::filesystem::read_symlink(LinkName(fd), ec);
  return ec ? path.string() : name.string();
}

// What the loader said about the file, with the file's own name in place of
// the link that it was loaded through, in one line.
std::string LoaderMessage(std::string text, const std::string& link, const std::filesystem::path& path) {
  text = text.substr(0, text.find('\n'));
  for (std::size_t at = 0; (at = text.find(link, at)) != std::string::npos; at += path.string().size()) {
    text.replace(at, link.size(), path.string());
  }
  return text;
}

// Waits for the child to end, for at most `limit`, keeping what it says on
// the channel, which is closed then; kills the child when it has not ended
// by then. Its status, or none when it was killed for the time. `path` is
// the library that the child loads, for the line of a wait that fails.
std::optional<int> WaitAtMost(pid_t child, int channel, std::string& said, std::chrono::milliseconds limit,
                              const std::filesystem::path& path) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  const auto left = [&] {
    // Rounded up, so that the wait ends at the deadline, not before.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::int64_t>(ms.count(), 0));
  };
  // What the child says, up to the end of the channel, which comes when it
  // ends (it keeps its copies of the channel open to the end).
  char buffer[4096];
  for (bool open = true; open;) {
    pollfd wait{channel, POLLIN, 0};
    const int ready = ::poll(&wait, 1, left());
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const ssize_t n = ::read(channel, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    open = n > 0;
    if (open) said.append(buffer, std::min(static_cast<std::size_t>(n), kSaidKept - std::min(kSaidKept, said.size())));
  }
  ::close(channel);
  int status = 0;
  for (;;) {
    const pid_t ended = ::waitpid(child, &status, WNOHANG);
    if (ended == child) return status;
    if (ended < 0 && errno != EINTR) {
      const int error = errno;
      Fail("cannot wait for the process that tries to load the component library " + path.string() + ": " +
           std::strerror(error));
    }
    if (ended == 0 && left() == 0) break;
    if (ended == 0) ::usleep(1000);
  }
  ::kill(child, SIGKILL);
  // A killed child ends at once, unless the kernel holds it in a wait of
  // its own (a file system that does not answer): it is not waited for
  // longer than a second then, and the system reaps it when ddhost ends.
  for (int waited_ms = 0; waited_ms < 1000; ++waited_ms) {
    const pid_t ended = ::waitpid(child, &status, WNOHANG);
    if (ended == child || (ended < 0 && errno != EINTR)) break;
    ::usleep(1000);
  }
  return std::nullopt;
}

// A time limit as a user reads it: "5 seconds", "1 second", "200 milliseconds".
std::string DurationText(std::chrono::milliseconds limit) {
  const auto count = limit.count();
  if (count % 1000 != 0) return std::to_string(count) + (count == 1 ? " millisecond" : " milliseconds");
  return std::to_string(count / 1000) + (count == 1000 ? " second" : " seconds");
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

// Loads the file in a child process first, and makes there the calls that
// every command makes first: a file that makes the system loader fault,
// stop the process or wait for ever, or whose first calls do, ends the child
// instead of this one and is told as an error. The child unloads the file
// again, as the real load will; it dies with this process.
void TrialLoad(const std::string& link, const std::filesystem::path& path, const Component& classes,
               std::chrono::milliseconds limit) {
  // Its room is taken before the child starts: keeping what the child says
  // takes no memory that could run out while a child is left to wait for.
  std::string said;
  said.reserve(kSaidKept);
  int channel[2];
  if (::pipe2(channel, O_CLOEXEC) != 0) {
    const int error = errno;
    Fail("cannot try to load the component library " + path.string() + ": " + std::strerror(error));
  }
  const SharedStep step;
  KeepChildrenToWaitFor();
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) {
    const int error = errno;
    ::close(channel[0]);
    ::close(channel[1]);
    Fail("cannot start the process that tries to load the component library " + path.string() + ": " +
         std::strerror(error));
  }
  if (child == 0) TrialLoadChild(link, parent, channel[1], classes, step.at());
  ::close(channel[1]);
  const std::optional<int> status = WaitAtMost(child, channel[0], said, limit, path);
  said = LoaderMessage(said, link, path);
  const std::string also_said = said.empty() ? "" : ": " + said;
  // A call that ends the process, whatever its code, leaves its name.
  const std::string call = step.Name();
  if (status && WIFEXITED(*status) && WEXITSTATUS(*status) == kTrialLoaded && call.empty()) return;
  if (status && WIFEXITED(*status) && WEXITSTATUS(*status) == kTrialRefused && call.empty()) {
    Fail("cannot load the component library " + path.string() + ": " + said);
  }
  const std::string how =
      !status                 ? "did not finish within " + DurationText(limit)
      : WIFSIGNALED(*status) ? std::string("crashed (") + ::strsignal(WTERMSIG(*status)) + ")"
                              : "stopped (exit code " + std::to_string(WEXITSTATUS(*status)) + ")";
  if (call.empty()) Fail("the system loader " + how + " on the component library " + path.string() + also_said);
  Fail("cannot load the component library " + path.string() + ": " + call + " " + how +
       " when tried in a process of its own" + also_said);
}

}  // namespace

void NeedProcessFileSystem(const std::string& what) {
  struct statfs proc {};
  if (::statfs("/proc", &proc) == 0 && proc.f_type == PROC_SUPER_MAGIC) return;
  Fail(what + ": ddhost needs /proc, and no process file system is mounted there");
}

namespace {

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

void TrialLoadChild(const std::string& link, pid_t parent, int channel, const Component& classes, char* step) {
  // Killed when the thread that forked it ends (it waits for the child, so
  // only with the process); a parent that ended before the call is told by
  // the parent having changed.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(kTrialParentGone);
  // What the loader says goes to the channel, and a fault leaves no core file.
  ::dup2(channel, STDOUT_FILENO);
  ::dup2(channel, STDERR_FILENO);
  const rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  void* handle = ::dlopen(link.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    if (why != nullptr) {
      [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, why, std::strlen(why));
    }
    ::_exit(kTrialRefused);
  }
  for (const char* name : kExports) ::dlsym(handle, name);
  TrialCalls(step).Make(handle, classes);
  ::dlclose(handle);
  ::_exit(kTrialLoaded);
}

}  // namespace

Library::Library(const Component& component, std::chrono::milliseconds trial_limit) : path_(component.library) {
  const std::filesystem::path& path = component.library;
  NeedProcessFileSystem("cannot load the component library " + path.string());
  // The loader trusts the file: a file cut short faults inside it, a FIFO
  // blocks it, and a file changed in place under a loaded library faults the
  // code that runs from it. So the file is copied once into a sealed memory
  // file, the copy is checked and refused with its reason, and the copy is
  // what loads: a file put at the path, or written over, since the copy
  // changes nothing.
  std::optional<RegularFile> opened;
  const RegularFile* source = component.file ? &*component.file : nullptr;  // checked by the store's look-up
  try {
    if (source == nullptr) source = &opened.emplace(path);
    file_.emplace(path, source->SealedCopy(KernelName(source->descriptor(), path), kLargestLibrary));
    file_->CheckLoadable();
  } catch (const FileError& e) {
    Fail("cannot load the component library " + path.string() + ": " + e.what());
  } catch (const hart::HostError& e) {
    Fail("cannot load the component library " + std::string(e.what()));
  }
  try {
    // The component tells the file that it was copied from (its folder, the
    // path it registers) through the component runtime.
    source_fd_ = KeptDescriptor(source->descriptor());
    hart::RecordModuleSource(file_->descriptor(), source_fd_);
    // The loader opens the file by a name: the link to a descriptor of the
    // copy.
    link_fd_ = LinkDescriptor(file_->descriptor());
    const std::string link = LinkName(link_fd_);
    CheckLink(link, file_->descriptor(), path);
    TrialLoad(link, path, component, trial_limit);
    handle_ = ::dlopen(link.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
      const char* why = ::dlerror();
      Fail("cannot load the component library " + path.string() + ": " + LoaderMessage(why ? why : "unknown reason", link, path));
    }
    get_class_object_ = reinterpret_cast<m4q::exports::GetClassObject>(::dlsym(handle_, kGetClassObject));
    if (get_class_object_ == nullptr) {
      ::dlclose(handle_);
      Fail("the component library " + path_.string() + " lacks the export " + kGetClassObject);
    }
  } catch (...) {
    Release();
    throw;
  }
}

// As a host does, the library is unloaded only when it says that nothing of
// it is in use; else it stays loaded for the life of the process, and so
// does the descriptor it was loaded through, and the file it was copied
// from, by which it tells its file.
Library::~Library() {
  ::dlerror();
  const auto can_unload = reinterpret_cast<m4q::exports::CanUnloadNow>(::dlsym(handle_, kCanUnloadNow));
  if (can_unload == nullptr || can_unload() == hart::S_OK) {
    ::dlclose(handle_);
    Release();
  }
}

void Library::Release() noexcept {
  hart::ForgetModuleSource(file_->descriptor());
  for (const int fd : {link_fd_, source_fd_}) {
    if (fd >= 0) ::close(fd);
  }
}

void* Library::Symbol(const char* name) const {
  ::dlerror();
  void* symbol = ::dlsym(handle_, name);
  if (symbol == nullptr) Fail("the component library " + path_.string() + " lacks the export " + name);
  return symbol;
}

void Library::Check(hart::HResult hr, const char* what, const hart::Guid& class_id) const {
  if (hart::Failed(hr)) {
    throw hart::HostError(hr, "cannot " + std::string(what) + " class " + class_id.ToString() + " of " +
                                  path_.string() + " (" + HexCode(hr) + ")");
  }
}

hart::ComPtr<hart::IClassFactory> Library::ClassFactory(const hart::Guid& class_id) const {
  hart::ComPtr<hart::IClassFactory> factory;
  Check(get_class_object_(class_id, hart::IClassFactory::kIid, factory.put()), "get the class factory of", class_id);
  if (!factory) Fail("the component library " + path_.string() + " handed out no class factory");
  return factory;
}

hart::HResult Library::RegisterServer() const {
  return reinterpret_cast<m4q::exports::RegisterServer>(Symbol(kRegisterServer))();
}
hart::HResult Library::UnregisterServer() const {
  return reinterpret_cast<m4q::exports::UnregisterServer>(Symbol(kUnregisterServer))();
}
}  // namespace ddhost
