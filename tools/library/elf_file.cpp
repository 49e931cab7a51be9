/*
 * Inspects an ELF file through libelf without running it. The constructor opens a libelf handle on
 * the descriptor that the object owns, and the queries then walk program headers or sections
 * through that handle. CheckLoadable and Section throw through Fail, which puts the path before
 * the reason, while OriginUse passes over what it cannot read.
 */
#include "tools/library/elf_file.h"

#include <gelf.h>
#include <libelf.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iterator>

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
  // 1 << 28 bytes is 256 MiB; exactly that much still passes.
  if (tls.p_memsz > kLargestBlock || tls.p_align > kLargestBlock) {
    return "the thread-local data asks for more than " + hart::SizeText(kLargestBlock) + " for each thread";
  }
  // A power of two shares no bit with the number below it: 16 & 15 is 0, but 24 & 23 is 16. An
  // alignment of 0 passes too.
  if ((tls.p_align & (tls.p_align - 1)) != 0) return "the thread-local data's alignment is no power of two";
  if (tls.p_filesz > tls.p_memsz) return "the thread-local data's image is larger than its block";
  // With no image to copy, the block is only zeroed, so p_vaddr need not lie in a segment.
  if (tls.p_filesz == 0) return {};
  const bool within = std::any_of(segments.begin(), segments.end(), [&](const GElf_Phdr& load) {
    // Each subtraction follows a comparison that keeps it from wrapping. With a segment at 0x1000
    // that has 0x500 bytes in the file, an image at 0x1400 may hold at most 0x100 bytes. The last
    // condition wants the image equally far into the segment in the file and in memory.
    return load.p_type == PT_LOAD && tls.p_vaddr >= load.p_vaddr && tls.p_vaddr - load.p_vaddr <= load.p_filesz &&
           tls.p_filesz <= load.p_filesz - (tls.p_vaddr - load.p_vaddr) &&
           tls.p_offset - load.p_offset == tls.p_vaddr - load.p_vaddr;
  });
  return within ? "" : "the thread-local data's image lies outside the loadable segments";
}

// Whether the text names the loader's $ORIGIN, as it expands it: "$ORIGIN"
// or "${ORIGIN}", ended by anything but a letter, digit or underscore.
bool UsesOrigin(std::string_view text) {
  for (const std::string_view token : {std::string_view("$ORIGIN"), std::string_view("${ORIGIN}")}) {
    for (std::size_t at = text.find(token); at != std::string_view::npos; at = text.find(token, at + 1)) {
      const std::size_t end = at + token.size();
      // Only the form without braces can run on into a longer name: "$ORIGIN/lib" counts,
      // "$ORIGIN_DIR" does not. The closing brace ends the other form by itself.
      const bool word_goes_on = token.back() == 'N' && end < text.size() &&
                                (std::isalnum(static_cast<unsigned char>(text[end])) != 0 || text[end] == '_');
      if (!word_goes_on) return true;
    }
  }
  return false;
}

}  // namespace

void ElfFile::Fail(const std::string& why) const { throw Refusal(path_, why); }

ElfFile::ElfFile(const std::filesystem::path& path, RegularFile file) : path_(path), file_(std::move(file)) {
  // libelf wants its version settled by this call before elf_begin is used.
  if (elf_version(EV_CURRENT) == EV_NONE) Fail("libelf is out of date: " + ElfError());
  // Read as needed, never mapped: a file cut short gives an error, not a fault.
  elf_ = elf_begin(file_.descriptor(), ELF_C_READ, nullptr);
  if (elf_ == nullptr || elf_kind(elf_) != ELF_K_ELF) {
    // The destructor does not run for a constructor that throws, so the handle is ended here;
    // elf_end accepts the null that a failed elf_begin gives.
    elf_end(elf_);
    Fail("no ELF file");
  }
}

// The body runs before the members are destroyed, so libelf lets go of the descriptor before file_
// does.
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
    // Compared by subtraction, since offset plus size could wrap around in 64 bits. In a file of
    // 1000 bytes, a segment at 900 with 200 bytes fails, as only 100 remain.
    if (segment.p_offset > file_.size() || segment.p_filesz > file_.size() - segment.p_offset) {
      Fail("a loadable segment lies beyond the end of the file (is the file cut short?)");
    }
  }
  if (!loadable) Fail("no loadable segment");
  // A second pass, because the thread-local image is matched against the loadable segments, whose
  // file ranges the first pass has checked.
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
    // Such a section takes no bytes in the file whatever its sh_size says, so it counts as present
    // but empty, and the limit does not apply.
    if (header.sh_type == SHT_NOBITS) return std::string();
    if (header.sh_size > limit) Fail("the section " + std::string(name) + " is larger than expected");
    // Raw data is the file's bytes as they stand, with no conversion to the host's layout.
    Elf_Data* data = elf_rawdata(section, nullptr);
    if (data == nullptr) Fail("cannot read the section " + std::string(name) + ": " + ElfError());
    return std::string(static_cast<const char*>(data->d_buf), data->d_size);
  }
  return std::nullopt;
}

std::optional<std::string_view> ElfFile::OriginUse() const {
  struct Kind {
    Elf64_Sxword tag;
    std::string_view name;
  };
  constexpr Kind kKinds[] = {{DT_RUNPATH, "RUNPATH"}, {DT_RPATH, "RPATH"}, {DT_NEEDED, "NEEDED"}};
  // Entries may come in any order, so the uses are gathered per kind first and ranked by the
  // table's order afterwards.
  bool uses[std::size(kKinds)] = {};
  for (Elf_Scn* section = elf_nextscn(elf_, nullptr); section != nullptr; section = elf_nextscn(elf_, section)) {
    GElf_Shdr header;
    if (gelf_getshdr(section, &header) == nullptr || header.sh_type != SHT_DYNAMIC) continue;
    Elf_Data* data = elf_getdata(section, nullptr);
    // An entry size of 0 would divide by zero; it counts as no entries.
    const std::size_t count = header.sh_entsize == 0 || data == nullptr ? 0 : data->d_size / header.sh_entsize;
    for (std::size_t i = 0; i < count; ++i) {
      GElf_Dyn entry;
      // DT_NULL ends the dynamic section's list, and what follows it is padding.
      if (gelf_getdyn(data, static_cast<int>(i), &entry) == nullptr || entry.d_tag == DT_NULL) break;
      for (std::size_t k = 0; k < std::size(kKinds); ++k) {
        if (entry.d_tag != kKinds[k].tag) continue;
        // For these tags d_val is an offset into the string table that sh_link names.
        const char* text = elf_strptr(elf_, header.sh_link, entry.d_un.d_val);
        uses[k] = uses[k] || (text != nullptr && UsesOrigin(text));
      }
    }
  }
  for (std::size_t k = 0; k < std::size(kKinds); ++k) {
    if (uses[k]) return kKinds[k].name;
  }
  return std::nullopt;
}

}  // namespace ddhost
