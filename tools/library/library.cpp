#include "tools/library/library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "host/module_source.h"
#include "tools/io/failure.h"
#include "tools/json/hex_code.h"
#include "tools/library/load_failure.h"
#include "tools/library/loader_refusal.h"

namespace ddhost {

namespace {

// The largest library file that is loaded (a copy of it is kept in memory).
constexpr std::size_t kLargestLibrary = std::size_t{256} << 20;

std::string LinkName(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// The room of OwnLinkName's name, taken before it is put together: "/proc/",
// a number of up to 10 digits, "/fd/", a descriptor of up to 10. Put
// together piece by piece, the name fits a string's own room (15
// characters) where the number has 4 digits, and outgrows it where it has
// 5: the count of ddhost's allocations changed with the number that a run
// got, which the tests that fail its N-th allocation count on.
constexpr std::size_t kOwnLinkRoom = 32;

// The same link through this process's own folder in /proc, by the number
// that /proc gives it (where /proc/self leads: getpid() counts in the
// process's PID namespace, which need not be the one that /proc shows), or
// LinkName where /proc tells none: the name that this process loads the
// library by. The loader keeps the name, and a debugger that follows this
// process (gdb, as each library loads) opens the library by it in its own
// process, where /proc/self/fd/N is a descriptor of the debugger's own (gdb
// would read one of its own pipes, and wait for ever, with this process
// stopped); this name leads it to the copy. The trial's process, which a
// debugger leaves at its fork, loads by LinkName, which holds in its own
// PID namespace too; by either name, $ORIGIN is a folder of the loading
// process's descriptors. Its room is taken whole first, so that it takes
// one allocation whatever the number (kOwnLinkRoom).
std::string OwnLinkName(int fd) {
  std::error_code ec;
  const std::string self = std::filesystem::read_symlink("/proc/self", ec).string();
  if (ec || self.empty() || self.find_first_not_of("0123456789") != std::string::npos) return LinkName(fd);
  const std::string number = std::to_string(fd);
  constexpr std::string_view kProc = "/proc/";
  constexpr std::string_view kFd = "/fd/";
  std::string name;
  name.reserve(std::max(kOwnLinkRoom, kProc.size() + self.size() + kFd.size() + number.size()));
  name.append(kProc).append(self).append(kFd).append(number);
  return name;
}

// What the system loader is given, checked: the link leads to the copy
// open as `fd`.
void CheckLink(const std::string& link, int fd, const std::filesystem::path& path) {
  struct stat by_link {};
  struct stat copy {};
  if (::stat(link.c_str(), &by_link) == 0 && ::fstat(fd, &copy) == 0 && by_link.st_dev == copy.st_dev &&
      by_link.st_ino == copy.st_ino) {
    return;
  }
  NeedProcessFileSystem(CannotLoad(path));
  FailToLoad(path, "ddhost needs /proc, and " + link + " there does not lead to the library's copy");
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
hart::UniqueFd KeptDescriptor(int fd, int lowest = 0) {
  hart::UniqueFd kept = hart::Opened(::fcntl(fd, F_DUPFD_CLOEXEC, lowest));
  if (!kept) Fail(std::string("cannot keep the component library open: ") + std::strerror(kept.error()));
  return kept;
}

// A new descriptor of the open file whose link no loaded object bears.
hart::UniqueFd LinkDescriptor(int fd) {
  for (int lowest = 0;;) {
    hart::UniqueFd link = KeptDescriptor(fd, lowest);
    if (!Loaded(LinkName(link.get())) && !Loaded(OwnLinkName(link.get()))) return link;
    lowest = link.get() + 1;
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

}  // namespace

void NeedProcessFileSystem(const std::string& what) {
  struct statfs proc {};
  if (::statfs("/proc", &proc) == 0 && proc.f_type == PROC_SUPER_MAGIC) return;
  Fail(what + ": ddhost needs /proc, and no process file system is mounted there");
}

Library::Library(const Component& component) : path_(component.library) {
  const std::filesystem::path& path = component.library;
  NeedProcessFileSystem(CannotLoad(path));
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
    FailToLoad(path, e.what());
  } catch (const hart::HostError& e) {
    Fail(CannotLoad(e.what()));  // the file's checks name it first
  }
  try {
    // The component tells the file that it was copied from (its folder, the
    // path it registers) through the component runtime.
    source_fd_ = KeptDescriptor(source->descriptor());
    hart::RecordModuleSource(file_->descriptor(), source_fd_.get());
    // The loader opens the file by a name: the link to a descriptor of the
    // copy, in the trial's process and in this one (OwnLinkName).
    link_fd_ = LinkDescriptor(file_->descriptor());
    const std::string link = LinkName(link_fd_.get());
    const std::string own_link = OwnLinkName(link_fd_.get());
    CheckLink(link, file_->descriptor(), path);
    CheckLink(own_link, file_->descriptor(), path);
    TrialLoad(link, std::array{link_fd_.get(), source_fd_.get()}, *file_, component);
    handle_ = ::dlopen(own_link.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
      const char* why = ::dlerror();
      FailRefusedByLoader(*file_, why != nullptr ? why : "unknown reason", own_link);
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
    return;
  }
  static_cast<void>(link_fd_.release());
  static_cast<void>(source_fd_.release());
}

void Library::Release() noexcept {
  hart::ForgetModuleSource(file_->descriptor());
  link_fd_.reset();
  source_fd_.reset();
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
