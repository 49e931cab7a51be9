#include "server/module_file.h"

#include <dlfcn.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "host/error.h"

namespace m4q {

namespace {

// An address inside this module, for the loader to look up.
void Anchor() {}

// The file mapped at the address, as the kernel names it (always an absolute
// path); empty when it cannot tell.
std::filesystem::path MappedFile(std::uintptr_t address) {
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
    return path.starts_with('/') ? std::filesystem::path(path) : std::filesystem::path();
  }
  return {};
}

}  // namespace

std::filesystem::path ModuleFile() {
  const auto anchor = reinterpret_cast<void*>(&Anchor);
  Dl_info info{};
  if (dladdr(anchor, &info) != 0 && info.dli_fname != nullptr && info.dli_fname[0] == '/') {
    return std::filesystem::path(info.dli_fname).lexically_normal();
  }
  // A library loaded by a relative path keeps that relative name in the
  // loader; the kernel's map of the process names the file absolutely.
  std::filesystem::path mapped = MappedFile(reinterpret_cast<std::uintptr_t>(anchor));
  if (mapped.empty()) throw hart::HostError(hart::E_FAIL, "cannot tell the file this component was loaded from");
  return mapped.lexically_normal();
}

}  // namespace m4q
