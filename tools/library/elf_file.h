// Reads what a host reads of a library file without running it, through
// libelf: whether the loader can map it safely, and the contents of a named
// section. Only the parts asked for are read.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/io/regular_file.h"

struct Elf;

namespace ddhost {

class ElfFile {
 public:
  // Reads the open file, which `path` names in every error; fails with a
  // HostError (E_INVALIDARG) that says why when it is no ELF file.
  ElfFile(const std::filesystem::path& path, RegularFile file);
  ElfFile(const ElfFile&) = delete;
  ElfFile& operator=(const ElfFile&) = delete;
  ~ElfFile();

  // The open descriptor that every read goes through.
  int descriptor() const noexcept { return file_.descriptor(); }
  // The path that names the file in every error.
  const std::filesystem::path& path() const noexcept { return path_; }

  // Fails with a HostError (E_INVALIDARG) that says why, unless the file is
  // a shared library whose loadable segments all lie within the file (what
  // the loader maps beyond the end of a file faults when it is touched) and
  // whose thread-local data, if any, the loader can set up for a thread:
  // its image within a loadable segment and no larger than its block, a
  // block and an alignment of at most 256 MiB, an alignment that is a power
  // of two. A damaged thread-local header would fault not at load but
  // later, when a method run first touches the data: such a file is refused
  // here with its reason instead.
  void CheckLoadable() const;

  // A copy of the contents of the section of that name, or none; fails for a
  // section larger than `limit` bytes.
  std::optional<std::string> Section(std::string_view name, std::size_t limit = 1 << 20) const;

  // Where the dynamic section has the system loader expand $ORIGIN (or
  // ${ORIGIN}) to the file's folder: the name of the first kind of entry,
  // in the order "RUNPATH", "RPATH", "NEEDED", whose text uses it; none
  // where none does, or the section cannot be read.
  std::optional<std::string_view> OriginUse() const;

 private:
  [[noreturn]] void Fail(const std::string& why) const;

  std::filesystem::path path_;
  RegularFile file_;
  Elf* elf_ = nullptr;
};

}  // namespace ddhost
