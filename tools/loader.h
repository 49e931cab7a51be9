// Loads a component library the way a host does: opens the file, finds its
// exports, and hands out its classes as counted interfaces.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "host/com.h"
#include "server/exports.h"
#include "tools/elf_file.h"

namespace ddhost {

class Library {
 public:
  // Copies the file into a sealed memory file, checks the copy
  // (tools/elf_file.h), loads it in a child process first, then loads the
  // copy that was checked: a file put in the file's place, or written over
  // it, meanwhile or while it is loaded, is not what runs. The component
  // still tells the file it was copied from (host/module_source.h).
  // Fails with a HostError (E_FAIL) that says why when the file cannot be
  // loaded, makes the system loader fail, fault or not finish within a
  // time limit in the child (which dies with this process), or lacks
  // DllGetClassObject. Unloads it at the end when DllCanUnloadNow allows.
  explicit Library(const std::filesystem::path& path);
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

  // DllGetClassObject itself, with its result code.
  hart::HResult GetClassObject(const hart::Guid& class_id, const hart::Guid& iid, void** object) const {
    return get_class_object_(class_id, iid, object);
  }

  // The other three exports; each fails with a HostError when the library
  // lacks it.
  hart::HResult RegisterServer() const;
  hart::HResult UnregisterServer() const;
  hart::HResult CanUnloadNow() const;

 private:
  void* Symbol(const char* name) const;
  void Check(hart::HResult hr, const char* what, const hart::Guid& class_id) const;
  // Lets go of the copy's record and of the descriptors below.
  void Release() noexcept;

  std::filesystem::path path_;
  std::optional<ElfFile> file_;
  int link_fd_ = -1;    // the descriptor that the loader opened the copy through
  int source_fd_ = -1;  // the file copied, by which the component tells its file
  void* handle_ = nullptr;
  m4q::exports::GetClassObject get_class_object_ = nullptr;
};

}  // namespace ddhost
