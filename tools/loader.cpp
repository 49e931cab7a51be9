#include "tools/loader.h"

#include <dlfcn.h>

#include <cstdio>

#include "tools/elf_file.h"

namespace ddhost {

namespace {

[[noreturn]] void Fail(const std::string& text) { throw hart::HostError(hart::E_FAIL, text); }

}  // namespace

std::string HexCode(hart::HResult hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

Library::Library(const std::filesystem::path& path) : path_(path) {
  // The loader trusts the file: a file cut short faults inside it, a FIFO
  // blocks it. The file is checked first, and refused with its reason.
  try {
    ElfFile(path).CheckLoadable();
  } catch (const hart::HostError& e) {
    Fail("cannot load the component library " + std::string(e.what()));
  }
  // A bare file name would send the loader searching its own paths.
  const std::string name = path.has_parent_path() ? path.string() : "./" + path.string();
  handle_ = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = ::dlerror();
    Fail("cannot load the component library " + path.string() + ": " + (why ? why : "unknown reason"));
  }
  get_class_object_ = reinterpret_cast<m4q::exports::GetClassObject>(::dlsym(handle_, "DllGetClassObject"));
  if (get_class_object_ == nullptr) {
    ::dlclose(handle_);
    Fail("the component library " + path_.string() + " lacks the export DllGetClassObject");
  }
}

// As a host does, the library is unloaded only when it says that nothing of
// it is in use; else it stays loaded for the life of the process.
Library::~Library() {
  ::dlerror();
  const auto can_unload = reinterpret_cast<m4q::exports::CanUnloadNow>(::dlsym(handle_, "DllCanUnloadNow"));
  if (can_unload == nullptr || can_unload() == hart::S_OK) ::dlclose(handle_);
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
  return reinterpret_cast<m4q::exports::RegisterServer>(Symbol("DllRegisterServer"))();
}
hart::HResult Library::UnregisterServer() const {
  return reinterpret_cast<m4q::exports::UnregisterServer>(Symbol("DllUnregisterServer"))();
}
hart::HResult Library::CanUnloadNow() const {
  return reinterpret_cast<m4q::exports::CanUnloadNow>(Symbol("DllCanUnloadNow"))();
}

}  // namespace ddhost
