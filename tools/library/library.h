// Loads a component library the way a host does: opens the file, finds its
// exports, and hands out its classes as counted interfaces.
//
// It is meant for a single-threaded process, as ddhost is: it loads the
// library in a forked child first (a trial load), and a child forked while
// other threads run may find a lock of the system loader or the allocator
// held for ever, and is killed when the thread that forked it ends rather
// than the process.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "host/com.h"
#include "host/fd.h"
#include "server/exports.h"
#include "tools/library/elf_file.h"
#include "tools/library/store_lookup.h"
#include "tools/library/trial_load.h"

namespace ddhost {

// ddhost loads the library through a link to a descriptor,
// /proc/PID/fd/N (its trial's process through /proc/self/fd/N), and finds
// the library beside itself through /proc/self/exe: it needs the process
// file system mounted at /proc. Where /proc holds none, fails with a
// HostError, "`what`: ddhost needs /proc, and no process file system is
// mounted there".
void NeedProcessFileSystem(const std::string& what);

// What ddhost loads is not the file at the path but a copy of it, made once
// (RegularFile::SealedCopy, at most 256 MiB of data) and checked with libelf
// (ElfFile::CheckLoadable); the copy is then loaded through a link to its
// descriptor, /proc/PID/fd/N, so a file put at the path, or written over
// or cut short in place, meanwhile or while the library runs, changes
// nothing that runs. The system loader's own messages name that link; every
// line that the user sees names the path given instead. The component still
// names the file itself: the host library is told which file the copy was
// made from, ddhost keeps that file open, and ServerPath and register use it.
class Library {
 public:
  // Copies the file into a sealed memory file, checks the copy
  // (tools/library/elf_file.h), loads it in a child process first, then loads the
  // copy that was checked: a file put in the file's place, or written over
  // it, meanwhile or while it is loaded, is not what runs. The component
  // still tells the file it was copied from (host/module_source.h).
  // Fails with a HostError (E_FAIL) that says why when /proc holds no
  // process file system, the file cannot be loaded, the trial load refuses
  // it (tools/library/trial_load.h), or it lacks DllGetClassObject. Unloads
  // it at the end when DllCanUnloadNow allows.
  explicit Library(const Component& component);
  explicit Library(const std::filesystem::path& path) : Library(Component{path}) {}
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  ~Library();

  const std::filesystem::path& path() const noexcept { return path_; }
  // The copy of the file as it was checked and loaded.
  const ElfFile& file() const noexcept { return *file_; }

  // A new instance of the class, as interface I; fails with a HostError that
  // carries the library's result code.
  template <class I>
  hart::ComPtr<I> Create(const hart::Guid& class_id) const {
    hart::ComPtr<I> out;
    Check(ClassFactory(class_id)->CreateInstance(nullptr, I::kIid, out.put()), "create an instance of", class_id);
    if (!out) throw hart::HostError(hart::E_POINTER, "the class factory of " + path_.string() + " handed out nothing");
    return out;
  }
  hart::ComPtr<hart::IClassFactory> ClassFactory(const hart::Guid& class_id) const;

  // DllRegisterServer and DllUnregisterServer; each fails with a HostError
  // when the library lacks it.
  hart::HResult RegisterServer() const;
  hart::HResult UnregisterServer() const;

 private:
  void* Symbol(const char* name) const;
  void Check(hart::HResult hr, const char* what, const hart::Guid& class_id) const;
  // Lets go of the copy's record and of the descriptors below.
  void Release() noexcept;

  std::filesystem::path path_;
  std::optional<ElfFile> file_;
  hart::UniqueFd link_fd_;    // the descriptor that the loader opened the copy through
  hart::UniqueFd source_fd_;  // the file copied, by which the component tells its file
  void* handle_ = nullptr;
  m4q::exports::GetClassObject get_class_object_ = nullptr;
};

}  // namespace ddhost
