#include "server/module_file.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "host/error.h"
#include "host/module_source.h"
#include "host/text.h"

namespace m4q {

namespace {

// An address inside this module, for the loader to look up.
void Anchor() {}

[[noreturn]] void Refuse(const std::string& why) {
  throw hart::HostError(hart::E_FAIL, "cannot tell the file this component was loaded from: " + why);
}

// The file mapped at an address, as the kernel's map of the process tells
// it: its path (absolute, with some characters escaped and " (deleted)"
// behind a deleted file; empty when it cannot tell) and its identity.
struct Mapping {
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
};

Mapping MappedFile(std::uintptr_t address) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    std::string range, perms, offset, device;
    ino_t inode = 0;
    if (!(fields >> range >> perms >> offset >> device >> inode)) continue;
    const std::size_t dash = range.find('-');
    const std::size_t colon = device.find(':');
    if (dash == std::string::npos || colon == std::string::npos) continue;
    const std::uintptr_t start = std::stoull(range.substr(0, dash), nullptr, 16);
    const std::uintptr_t end = std::stoull(range.substr(dash + 1), nullptr, 16);
    if (address < start || address >= end) continue;
    Mapping mapping;
    mapping.device =
        makedev(std::stoul(device.substr(0, colon), nullptr, 16), std::stoul(device.substr(colon + 1), nullptr, 16));
    mapping.inode = inode;
    std::getline(fields >> std::ws, mapping.path);
    return mapping;
  }
  return {};
}

// A host may load the file through a link to a descriptor of it
// (/proc/self/fd/N), which names no folder.
bool DescriptorLink(std::string_view name) { return name.starts_with("/proc/") || name.starts_with("/dev/fd/"); }

// How the kernel names a memory file, which lies in no folder.
constexpr std::string_view kMemoryFile = "/memfd:";

// The link's target names the file exactly, as long as the descriptor is
// still the file of that identity; for a file deleted since, the kernel
// marks the target " (deleted)". Empty when the link no longer leads to the
// file.
std::filesystem::path LinkedFile(const std::string& link, dev_t device, ino_t inode) {
  struct stat file {};
  std::error_code ec;
  std::string target = std::filesystem::read_symlink(link, ec).string();
  if (ec || !target.starts_with('/') || target.starts_with(kMemoryFile) || ::stat(link.c_str(), &file) != 0) return {};
  if (file.st_dev != device || file.st_ino != inode) return {};
  constexpr std::string_view kDeleted = " (deleted)";
  if (file.st_nlink == 0 && target.ends_with(kDeleted)) target.resize(target.size() - kDeleted.size());
  return target;
}

}  // namespace

std::filesystem::path ModuleFile() {
  const auto anchor = reinterpret_cast<void*>(&Anchor);
  Dl_info info{};
  std::filesystem::path path;
  Mapping mapped;
  if (dladdr(anchor, &info) != 0 && info.dli_fname != nullptr && info.dli_fname[0] == '/') {
    if (DescriptorLink(info.dli_fname)) {
      mapped = MappedFile(reinterpret_cast<std::uintptr_t>(anchor));
      // A host that loaded a private copy of the file keeps the file itself
      // open, and the component runtime tells which file that is.
      const int source = hart::ModuleSourceOf(mapped.device, mapped.inode);
      struct stat copied_from {};
      if (source < 0) {
        path = LinkedFile(info.dli_fname, mapped.device, mapped.inode);
      } else if (::fstat(source, &copied_from) == 0) {
        path = LinkedFile("/proc/self/fd/" + std::to_string(source), copied_from.st_dev, copied_from.st_ino);
      }
    } else {
      path = info.dli_fname;
    }
  } else {
    mapped = MappedFile(reinterpret_cast<std::uintptr_t>(anchor));
  }
  if (path.empty()) {
    // A library loaded by a relative path keeps that relative name in the
    // loader, and a descriptor may be closed after loading; the kernel's map
    // of the process names the file absolutely, but escapes some characters
    // (a line break shows as \012) and marks a deleted file. What may be
    // escaped or marked is refused, not guessed.
    if (!mapped.path.starts_with('/')) Refuse("neither the loader nor the kernel names it");
    if (mapped.path.starts_with(kMemoryFile)) {
      Refuse("it was loaded from a memory file, and its host did not tell the component runtime which file that holds");
    }
    if (mapped.path.find('\\') != std::string::npos) {
      Refuse("the kernel names it " + hart::Quote(mapped.path) + ", which may hold escaped characters");
    }
    if (mapped.path.ends_with(" (deleted)")) Refuse("it was deleted after loading: " + hart::Quote(mapped.path));
    path = mapped.path;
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
