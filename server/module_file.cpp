#include "server/module_file.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "host/error.h"
#include "host/text.h"

namespace m4q {

namespace {

// An address inside this module, for the loader to look up.
void Anchor() {}

[[noreturn]] void Refuse(const std::string& why) {
  throw hart::HostError(hart::E_FAIL, "cannot tell the file this component was loaded from: " + why);
}

// The file mapped at the address as the kernel's map of the process names it
// (an absolute path, with some characters escaped and " (deleted)" behind a
// deleted file); empty when it cannot tell.
std::string MappedFile(std::uintptr_t address) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    std::string range, perms, offset, device, inode;
    if (!(fields >> range >> perms >> offset >> device >> inode)) continue;
    const std::size_t dash = range.find('-');
    if (dash == std::string::npos) continue;
    const std::uintptr_t start = std::stoull(range.substr(0, dash), nullptr, 16);
    const std::uintptr_t end = std::stoull(range.substr(dash + 1), nullptr, 16);
    if (address < start || address >= end) continue;
    std::string path;
    std::getline(fields >> std::ws, path);
    return path;
  }
  return {};
}

}  // namespace

std::filesystem::path ModuleFile() {
  const auto anchor = reinterpret_cast<void*>(&Anchor);
  Dl_info info{};
  std::filesystem::path path;
  if (dladdr(anchor, &info) != 0 && info.dli_fname != nullptr && info.dli_fname[0] == '/') {
    path = info.dli_fname;
  } else {
    // A library loaded by a relative path keeps that relative name in the
    // loader; the kernel's map of the process names the file absolutely, but
    // escapes some characters (a line break shows as \012) and marks a
    // deleted file. What may be escaped or marked is refused, not guessed.
    const std::string mapped = MappedFile(reinterpret_cast<std::uintptr_t>(anchor));
    if (!mapped.starts_with('/')) Refuse("neither the loader nor the kernel names it");
    if (mapped.find('\\') != std::string::npos) {
      Refuse("the kernel names it " + hart::Quote(mapped) + ", which may hold escaped characters");
    }
    if (mapped.ends_with(" (deleted)")) Refuse("it was deleted after loading: " + hart::Quote(mapped));
    path = mapped;
  }
  return path.lexically_normal();
}

std::filesystem::path RecordableModuleFile() {
  std::filesystem::path path = ModuleFile();
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    Refuse(hart::Quote(path.string()) + " no longer names a file (was it moved or deleted after loading?)");
  }
  return path;
}

}  // namespace m4q
