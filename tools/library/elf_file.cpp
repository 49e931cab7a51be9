#include "tools/library/elf_file.h"

#include <gelf.h>
#include <libelf.h>

#include <algorithm>
#include <cstdint>

#include "host/error.h"
#include "host/quantity_text.h"

namespace ddhost {

namespace {

std::string ElfError() {
  const char* text = elf_errmsg(-1);
  return text != nullptr ? text : "unknown libelf error";
}

hart::HostError Refusal(const std::filesystem::path& path, const std::string& why) {
  return hart::HostError(hart::E_INVALIDARG, path.string() + ": " + why);
}

// The loader gives every thread that touches a library's thread-local data
// a block of p_memsz bytes aligned to p_align, and copies the first
// p_filesz bytes into it from the image at p_vaddr: a header that is wrong
// there aborts or corrupts the process only then, long after the load. What
// is wrong with the header, or nothing.
std::string ThreadLocalFault(const GElf_Phdr& tls, const std::vector<GElf_Phdr>& segments) {
  // Far more than any library keeps for each thread, far less than the
  // loader can fail to allocate.
  constexpr std::size_t kLargestBlock = std::size_t{1} << 28;
  if (tls.p_memsz > kLargestBlock || tls.p_align > kLargestBlock) {
    return "the thread-local data asks for more than " + hart::SizeText(kLargestBlock) + " for each thread";
  }
  if ((tls.p_align & (tls.p_align - 1)) != 0) return "the thread-local data's alignment is no power of two";
  if (tls.p_filesz > tls.p_memsz) return "the thread-local data's image is larger than its block";
  if (tls.p_filesz == 0) return {};
  const bool within = std::any_of(segments.begin(), segments.end(), [&](const GElf_Phdr& load) {
    return load.p_type == PT_LOAD && tls.p_vaddr >= load.p_vaddr && tls.p_vaddr - load.p_vaddr <= load.p_filesz &&
           tls.p_filesz <= load.p_filesz - (tls.p_vaddr - load.p_vaddr) &&
           tls.p_offset - load.p_offset == tls.p_vaddr - load.p_vaddr;
  });
  return within ? "" : "the thread-local data's image lies outside the loadable segments";
}

}  // namespace

void ElfFile::Fail(const std::string& why) const { throw Refusal(path_, why); }

ElfFile::ElfFile(const std::filesystem::path& path, RegularFile file) : path_(path), file_(std::move(file)) {
  if (elf_version(EV_CURRENT) == EV_NONE) Fail("libelf is out of date: " + ElfError());
  // Read as needed, never mapped: a file cut short gives an error, not a fault.
  elf_ = elf_begin(file_.descriptor(), ELF_C_READ, nullptr);
  if (elf_ == nullptr || elf_kind(elf_) != ELF_K_ELF) {
    elf_end(elf_);
    Fail("no ELF file");
  }
}

ElfFile::~ElfFile() { elf_end(elf_); }

void ElfFile::CheckLoadable() const {
  GElf_Ehdr header;
  if (gelf_getehdr(elf_, &header) == nullptr) Fail("no ELF header: " + ElfError());
  if (header.e_type != ET_DYN) Fail("no shared library");
  std::size_t count = 0;
  if (elf_getphdrnum(elf_, &count) != 0) Fail("no program headers: " + ElfError());
  std::vector<GElf_Phdr> segments(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (gelf_getphdr(elf_, static_cast<int>(i), &segments[i]) == nullptr) Fail("a bad program header: " + ElfError());
  }
  bool loadable = false;
  for (const GElf_Phdr& segment : segments) {
    if (segment.p_type != PT_LOAD && segment.p_type != PT_DYNAMIC) continue;
    loadable = loadable || segment.p_type == PT_LOAD;
    if (segment.p_offset > file_.size() || segment.p_filesz > file_.size() - segment.p_offset) {
      Fail("a loadable segment lies beyond the end of the file (is the file cut short?)");
    }
  }
  if (!loadable) Fail("no loadable segment");
  for (const GElf_Phdr& segment : segments) {
    if (segment.p_type != PT_TLS) continue;
    if (const std::string fault = ThreadLocalFault(segment, segments); !fault.empty()) Fail(fault);
  }
}

std::optional<std::string> ElfFile::Section(std::string_view name, std::size_t limit) const {
  std::size_t names_index = 0;
  if (elf_getshdrstrndx(elf_, &names_index) != 0) Fail("no table of section names: " + ElfError());
  for (Elf_Scn* section = elf_nextscn(elf_, nullptr); section != nullptr; section = elf_nextscn(elf_, section)) {
    GElf_Shdr header;
    if (gelf_getshdr(section, &header) == nullptr) Fail("a bad section header: " + ElfError());
    const char* section_name = elf_strptr(elf_, names_index, header.sh_name);
    if (section_name == nullptr || name != section_name) continue;
    if (header.sh_type == SHT_NOBITS) return std::string();
    if (header.sh_size > limit) Fail("the section " + std::string(name) + " is larger than expected");
    Elf_Data* data = elf_rawdata(section, nullptr);
    if (data == nullptr) Fail("cannot read the section " + std::string(name) + ": " + ElfError());
    return std::string(static_cast<const char*>(data->d_buf), data->d_size);
  }
  return std::nullopt;
}

}  // namespace ddhost
