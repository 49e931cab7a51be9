// The loader of ddhost: the file it loads is the file it checked, and
// nothing done to the file since changes what runs.
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <link.h>
#include <poll.h>
#include <sched.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "host/dd_data_model_interface.h"
#include "host/fd.h"
#include "host/kernel_information_interface.h"
#include "host/memory/memory_host.h"
#include "host/quantity_text.h"
#include "server/dd_data_model.h"
#include "server/exports.h"
#include "server/kernel_information.h"
#include "tests/support/child_work.h"
#include "tests/support/sanitizer_build.h"
#include "tests/support/test_environment.h"
#include "tests/tools/ddhost_process.h"
#include "tests/tools/process_list.h"
#include "tests/tools/wrapped_calls.h"
#include "tools/io/regular_file.h"
#include "tools/library/library.h"
#include "tools/library/loader_refusal.h"

namespace m4q::testing {
namespace {

namespace fs = std::filesystem;

// While the loads go on, another process keeps putting the library and a
// file that is no library in turn at the path the loads name. A load takes
// the file that it checked, or refuses what it checked: never does the
// system loader get the other one.
TEST(Loader, AFileSwappedAfterTheCheckIsNotTheOneLoaded) {
  TempFolder temp;
  const fs::path library = temp / "library.so", garbage = temp / "garbage.so", named = temp / "named.so",
                 next = temp / "next.so";
  fs::copy_file(M4Q_COMPONENT_LIBRARY, library);
  WriteText(garbage, std::string(4096, 'x'));
  fs::create_hard_link(library, named);
  int going[2];
  ASSERT_EQ(::pipe2(going, O_CLOEXEC), 0);
  const hart::UniqueFd told(going[0]);
  hart::UniqueFd go_on(going[1]);
  // It swaps until this process closes its end of the pipe, or ends.
  const pid_t swapper = ForkWork([&] {
    go_on.reset();
    pollfd stop{told.get(), POLLIN, 0};
    for (bool good = false; ::poll(&stop, 1, 0) == 0; good = !good) {
      ::unlink(next.c_str());  // left behind where the file at the path already was the one linked
      ::link((good ? library : garbage).c_str(), next.c_str());
      ::rename(next.c_str(), named.c_str());
    }
    return 0;
  });
  ASSERT_GT(swapper, 0);
  int loaded = 0, refused = 0;
  for (int i = 0; i < 100; ++i) {
    try {
      ddhost::Library load(named);
      ++loaded;
    } catch (const hart::HostError& e) {
      ++refused;
      EXPECT_EQ(std::string(e.what()), "cannot load the component library " + named.string() + ": no ELF file");
    }
  }
  go_on.reset();
  int status = 0;
  ASSERT_EQ(::waitpid(swapper, &status, 0), swapper);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(loaded + refused, 100);
}

// The copy that a library loads from holds the file's bytes and no one can
// change it; only the file's data counts against the limit, its holes stay
// holes (a sparse library file of 16 GiB loads).
TEST(SealedCopy, HoldsTheFilesBytesWithinTheLimitAndCannotBeChanged) {
  TempFolder temp;
  const fs::path file = temp / "file";
  WriteText(file, "abcdef");
  try {
    ddhost::RegularFile(file).SealedCopy("file", 5);
    ADD_FAILURE() << "copied past the limit";
  } catch (const ddhost::FileError& e) {
    EXPECT_EQ(std::string(e.what()), "larger than 5 bytes");
  }
  const ddhost::RegularFile copy = ddhost::RegularFile(file).SealedCopy("file", 6);
  EXPECT_EQ(copy.ReadAll(6), "abcdef");
  EXPECT_LT(::write(copy.descriptor(), "x", 1), 0);
  EXPECT_NE(::ftruncate(copy.descriptor(), 0), 0);
  EXPECT_NE(::ftruncate(copy.descriptor(), 7), 0);
  EXPECT_EQ(copy.ReadAll(6), "abcdef");

  constexpr std::size_t kHole = std::size_t{16} << 20;
  fs::resize_file(file, kHole);
  std::ofstream(file, std::ios::binary | std::ios::app) << "xyz";
  const std::string bytes = ReadText(file);
  const ddhost::RegularFile sparse = ddhost::RegularFile(file).SealedCopy("file", kHole / 16);
  EXPECT_EQ(sparse.size(), bytes.size());
  EXPECT_TRUE(sparse.ReadAll(bytes.size()) == bytes);  // not printed: 16 MiB
}

// The kernel refuses the copy's seal against writes (EBUSY) while a passing
// reference of its own to a page of it outlasts the kernel's short wait, as
// on a busy machine: the seal is asked again, and the copy is made. Where the
// kernel keeps refusing, the copy fails with that error at a bound; another
// error fails it at once.
TEST(SealedCopy, ASealRefusedAsBusyIsAskedAgainWithinABound) {
  TempFolder temp;
  const fs::path file = temp / "file";
  WriteText(file, "abcdef");
  struct Row {
    int error;
    int times;  // the refusals before the seal is made; -1: every time
    int asked;  // the seals asked for; 0: more than one
  };
  for (const Row row : {Row{EBUSY, 3, 4}, Row{EBUSY, -1, 0}, Row{EPERM, -1, 1}}) {
    SCOPED_TRACE(std::strerror(row.error) + std::string(" ") + std::to_string(row.times));
    int asked = 0;
    // Asked for again without a bound, a seal is let through after
    // kLetThrough refusals, more than seconds of asking make: the row that
    // is refused every time then fails as made, and ends.
    constexpr int kLetThrough = 100;
    fcntl_error = [&](int, int command) {
      if (command != F_ADD_SEALS) return 0;
      ++asked;
      return (row.times < 0 && asked <= kLetThrough) || asked <= row.times ? row.error : 0;
    };
    try {
      const ddhost::RegularFile copy = ddhost::RegularFile(file).SealedCopy("file", 6);
      fcntl_error = nullptr;
      EXPECT_GE(row.times, 0) << "made";
      EXPECT_EQ(copy.ReadAll(6), "abcdef");
      EXPECT_LT(::write(copy.descriptor(), "x", 1), 0);
    } catch (const ddhost::FileError& e) {
      EXPECT_LT(row.times, 0) << "not made: " << e.what();
      EXPECT_EQ(std::string(e.what()), std::strerror(row.error));
    }
    fcntl_error = nullptr;
    if (row.asked > 0) {
      EXPECT_EQ(asked, row.asked);
    } else {
      EXPECT_GT(asked, 1);
    }
  }
}

// A file written over in place (as cp does) or cut short while its library
// is loaded: what runs is the copy that was checked, and it answers in full.
TEST(Loader, AFileChangedInPlaceWhileLoadedChangesNothingThatRuns) {
  const std::string original = ReadText(M4Q_COMPONENT_LIBRARY);
  const std::function<void(const fs::path&)> changes[] = {
      [](const fs::path& file) { fs::resize_file(file, 4096); },
      [&](const fs::path& file) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC);  // the file stays, its bytes go
        ASSERT_GE(fd, 0);
        const std::string garbage(original.size(), '\xcc');
        ASSERT_EQ(::write(fd, garbage.data(), garbage.size()), static_cast<ssize_t>(garbage.size()));
        ::close(fd);
      },
  };
  for (const auto& change : changes) {
    TempFolder temp;
    const fs::path file = temp / "component.so";
    fs::copy_file(M4Q_COMPONENT_LIBRARY, file);
    ddhost::Library library(file);
    change(file);
    hart::MemoryHost host;
    host.Attach(library.Create<hart::IDDDataModel>(DDDataModel::kClassId));
    ASSERT_TRUE(host.RegisterAll().ok());
    for (const auto& item : host.items()->items()) host.Compute(item);
    hart::BStr folder;
    ASSERT_TRUE(library.Create<hart::IKernelInformation>(KernelInformation::kClassId)->ServerPath(folder).ok());
    EXPECT_EQ(folder, hart::BStr(temp.path().string()));
    host.Attach({});
  }
}

// The program headers of a library, read from its bytes and written back.
class ProgramHeaders {
 public:
  explicit ProgramHeaders(std::string bytes) : bytes_(std::move(bytes)) {
    std::memcpy(&header_, bytes_.data(), sizeof header_);
  }
  // The last segment of the type.
  Elf64_Phdr Last(std::uint32_t type) const {
    Elf64_Phdr found{};
    for (std::size_t i = 0; i < header_.e_phnum; ++i) {
      const Elf64_Phdr segment = At(i);
      if (segment.p_type == type) found = segment;
    }
    EXPECT_EQ(found.p_type, type) << "no such segment";
    return found;
  }
  // The bytes with the last segment of the type changed.
  std::string With(std::uint32_t type, const std::function<void(Elf64_Phdr&)>& change) const {
    std::string bytes = bytes_;
    for (std::size_t i = header_.e_phnum; i-- > 0;) {
      Elf64_Phdr segment = At(i);
      if (segment.p_type != type) continue;
      change(segment);
      std::memcpy(bytes.data() + Offset(i), &segment, sizeof segment);
      break;
    }
    return bytes;
  }
  // The bytes with the name of the first library that this one needs
  // written over by `name` (no longer than the name it replaces).
  std::string WithFirstNeeded(std::string_view name) const {
    const Elf64_Phdr dynamic = Last(PT_DYNAMIC);
    std::uint64_t strings = 0, needed = 0;
    bool found = false;
    for (std::size_t at = dynamic.p_offset; at + sizeof(Elf64_Dyn) <= dynamic.p_offset + dynamic.p_filesz;
         at += sizeof(Elf64_Dyn)) {
      Elf64_Dyn entry;
      std::memcpy(&entry, bytes_.data() + at, sizeof entry);
      if (entry.d_tag == DT_STRTAB) strings = entry.d_un.d_ptr;
      if (entry.d_tag == DT_NEEDED && !found) std::tie(needed, found) = std::pair(entry.d_un.d_val, true);
    }
    EXPECT_TRUE(found) << "needs no library";
    std::string bytes = bytes_;
    const std::size_t at = FileOffset(strings) + needed;
    EXPECT_LE(name.size(), std::strlen(bytes.data() + at)) << "the name it replaces is shorter";
    bytes.replace(at, name.size() + 1, std::string(name) + '\0');
    return bytes;
  }
  const std::string& bytes() const { return bytes_; }
  // Where the file's header and its program headers end.
  std::size_t HeadersEnd() const { return std::max<std::size_t>(sizeof header_, Offset(header_.e_phnum)); }

  // Where the byte loaded at the address lies in the file.
  std::uint64_t FileOffset(std::uint64_t address) const {
    for (std::size_t i = 0; i < header_.e_phnum; ++i) {
      const Elf64_Phdr s = At(i);
      if (s.p_type == PT_LOAD && address >= s.p_vaddr && address - s.p_vaddr < s.p_filesz) {
        return s.p_offset + (address - s.p_vaddr);
      }
    }
    ADD_FAILURE() << "no loadable segment holds the address " << address;
    return 0;
  }

 private:
  std::size_t Offset(std::size_t i) const { return header_.e_phoff + i * sizeof(Elf64_Phdr); }
  Elf64_Phdr At(std::size_t i) const {
    Elf64_Phdr segment;
    std::memcpy(&segment, bytes_.data() + Offset(i), sizeof segment);
    return segment;
  }

  std::string bytes_;
  Elf64_Ehdr header_;
};

// A library whose last loadable segment runs past the end of the file, or
// whose thread-local header would make the loader abort or corrupt the
// process when a thread first touches the data (long after the load, in a
// method run), is refused before it loads; one that only comes up to a
// limit loads. What the system loader refuses at once is told in its words,
// naming the file. The stand-in component keeps thread-local data, in every
// build: an image of 4 bytes in its last loadable segment, a block of 8.
TEST(Loader, ALibraryTheLoaderWouldFaultOnLaterIsRefusedBeforeItLoads) {
  const ProgramHeaders library(ReadText(M4Q_FAKE_COMPONENT));
  const Elf64_Phdr load = library.Last(PT_LOAD), tls = library.Last(PT_TLS);
  ASSERT_GT(tls.p_filesz, 0u) << "no image to damage";
  ASSERT_LT(tls.p_filesz, tls.p_memsz);
  ASSERT_EQ(tls.p_offset - load.p_offset, tls.p_vaddr - load.p_vaddr);
  const std::size_t load_end = load.p_offset + load.p_filesz;
  const std::uint64_t largest = std::uint64_t{256} << 20;
  const auto tls_with = [&](const std::function<void(Elf64_Phdr&)>& change) { return library.With(PT_TLS, change); };
  // The image moved by `by` bytes in the file and in memory alike.
  const auto image_moved = [&](std::int64_t by) {
    return tls_with([by](Elf64_Phdr& s) {
      s.p_offset += by;
      s.p_vaddr += by;
    });
  };
  std::string other_system = library.bytes();
  other_system[EI_OSABI] = 0x42;
  const std::string beyond = "a loadable segment lies beyond the end of the file (is the file cut short?)";
  const std::string outside = "the thread-local data's image lies outside the loadable segments";
  const std::string too_large = "the thread-local data asks for more than 256 MiB for each thread";
  struct Case {
    const char* what;
    std::string bytes;
    std::string refused;                // empty: it loads
    bool by_the_system_loader = false;  // refused after the file's name
  };
  const Case cases[] = {
      {"cut right after its last loadable segment", library.bytes().substr(0, load_end), ""},
      {"cut inside its last loadable segment", library.bytes().substr(0, load_end - 1), beyond},
      {"an image as large as the block", tls_with([](Elf64_Phdr& s) { s.p_filesz = s.p_memsz; }), ""},
      {"an image larger than the block", tls_with([](Elf64_Phdr& s) { s.p_filesz = s.p_memsz + 1; }),
       "the thread-local data's image is larger than its block"},
      {"an image of 0x6b00 bytes", tls_with([](Elf64_Phdr& s) { s.p_filesz = 0x6b00; }),
       "the thread-local data's image is larger than its block"},
      {"a block of 256 MiB", tls_with([&](Elf64_Phdr& s) { s.p_memsz = largest; }), ""},
      {"a block of a byte more", tls_with([&](Elf64_Phdr& s) { s.p_memsz = largest + 1; }), too_large},
      {"a block of 0x9f0000000008 bytes", tls_with([](Elf64_Phdr& s) { s.p_memsz = 0x9f0000000008; }), too_large},
      {"an alignment of 256 MiB", tls_with([&](Elf64_Phdr& s) { s.p_align = largest; }), ""},
      {"an alignment of 512 MiB", tls_with([&](Elf64_Phdr& s) { s.p_align = largest * 2; }), too_large},
      {"an alignment of 3", tls_with([](Elf64_Phdr& s) { s.p_align = 3; }),
       "the thread-local data's alignment is no power of two"},
      {"an image that ends where the segment's file part ends", image_moved(load_end - tls.p_offset - tls.p_filesz),
       ""},
      {"an image a byte further", image_moved(load_end - tls.p_offset - tls.p_filesz + 1), outside},
      {"an image before the segment", image_moved(-static_cast<std::int64_t>(tls.p_offset - load.p_offset) - 1),
       outside},
      {"an image at another place in the file than in memory", tls_with([](Elf64_Phdr& s) { s.p_offset += 1; }),
       outside},
      {"an image beyond the end of the file", tls_with([&](Elf64_Phdr& s) { s.p_offset = library.bytes().size(); }),
       outside},
      {"no image, and a block anywhere", tls_with([](Elf64_Phdr& s) {
         s.p_filesz = 0;
         s.p_vaddr = 0x7f0000000000;
       }),
       ""},
      {"an ELF file of an operating system unknown to the loader", other_system, "ELF file OS ABI invalid", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder temp;
    const fs::path file = temp / "damaged.so";
    WriteText(file, c.bytes);
    try {
      ddhost::Library load(file);
      EXPECT_EQ(c.refused, "") << "loaded";
    } catch (const hart::HostError& e) {
      const std::string said = c.by_the_system_loader ? file.string() + ": " + c.refused : c.refused;
      EXPECT_EQ(std::string(e.what()),
                c.refused.empty() ? "loads" : "cannot load the component library " + file.string() + ": " + said);
    }
  }
}

// What ddhost loads is a copy of the library, which has no folder: a library
// that finds a library it needs beside itself through $ORIGIN (or
// ${ORIGIN}), in its RUNPATH, its RPATH or the needed library's name, is
// refused in one line, the system loader's reason and then what to do; where
// what it needs is found elsewhere (LD_LIBRARY_PATH), it loads. A name in
// which $ORIGIN only begins a longer word, which the loader does not expand,
// and a needed library missing where nothing uses $ORIGIN, are told in the
// system loader's words alone.
TEST_F(DdhostFixture, ALibraryThatFindsItsNeighboursThroughOriginIsToldWhatToDo) {
  const std::string neighbour_folder = fs::path(M4Q_ORIGIN_NEIGHBOUR).parent_path().string();
  const std::string missing = ": cannot open shared object file: No such file or directory";
  const auto advice = [](const std::string& tag) {
    return "; ddhost loads a copy of the library, which has no folder, so its $ORIGIN (" + tag +
           ") finds nothing beside it: give the folder by its path in the " + tag +
           (tag == "NEEDED" ? "" : ", or LD_LIBRARY_PATH");
  };
  // The stand-in component with another first needed library, in a file of
  // its own; a name of at most 12 bytes, which the first (libasan.so.8 in a
  // sanitizer build) has room for.
  const ProgramHeaders fake(ReadText(M4Q_FAKE_COMPONENT));
  int files = 0;
  const auto needing = [&](const std::string& name) {
    return Write("needing" + std::to_string(++files) + ".so", fake.WithFirstNeeded(name));
  };
  struct Case {
    std::string what;
    std::string library;
    std::string reason;  // empty: it loads
    std::vector<std::string> env = {};
  };
  const Case cases[] = {
      {"RUNPATH", M4Q_ORIGIN_RUNPATH_COMPONENT, "liborigin_neighbour.so" + missing + advice("RUNPATH")},
      {"RPATH", M4Q_ORIGIN_RPATH_COMPONENT, "liborigin_neighbour.so" + missing + advice("RPATH")},
      {"RUNPATH, the neighbour's folder in LD_LIBRARY_PATH",
       M4Q_ORIGIN_RUNPATH_COMPONENT,
       "",
       {"LD_LIBRARY_PATH=" + neighbour_folder}},
      {"$ORIGIN in a needed name", needing("$ORIGIN/n.so"), "/proc/self/fd/n.so" + missing + advice("NEEDED")},
      {"${ORIGIN} in a needed name", needing("${ORIGIN}/n"), "/proc/self/fd/n" + missing + advice("NEEDED")},
      {"$ORIGINX in a needed name", needing("$ORIGINX/n"), "$ORIGINX/n" + missing},
      {"no $ORIGIN", needing("libnone.so"), "libnone.so" + missing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome outcome = Run({"--library", c.library, "info"}, c.env);
    if (c.reason.empty()) {
      EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
      EXPECT_EQ(outcome.err, "");
    } else {
      EXPECT_EQ(outcome.exit_code, 1);
      EXPECT_EQ(outcome.out, "");
      EXPECT_EQ(outcome.err, "ddhost: cannot load the component library " + c.library + ": " + c.reason + "\n");
    }
  }
}

// The system loader's reason, as a line tells it: its first line, the path
// given in place of the link that the copy was loaded through, and its own
// text, which names what the library chose, cut after kLoaderReasonKept
// bytes, not inside a character.
TEST(Loader, TheLoadersReasonIsOneBoundedLineThatNamesThePath) {
  constexpr std::size_t kKept = ddhost::kLoaderReasonKept;
  const std::string link = "/proc/self/fd/7", path = "/opt/" + std::string(2000, 'p') + "/c.so";
  const std::string e_acute = "\xC3\xA9";
  const std::pair<std::string, std::string> cases[] = {
      {"libX.so: cannot open shared object file: No such file or directory",
       "libX.so: cannot open shared object file: No such file or directory"},
      {link + ": undefined symbol: f\nsecond line", path + ": undefined symbol: f"},
      {"v (required by " + link + ") " + link, "v (required by " + path + ") " + path},
      {std::string(kKept, 'n'), std::string(kKept, 'n')},
      {std::string(kKept + 1, 'n'), std::string(kKept, 'n') + "..."},
      {link + std::string(kKept, 'n') + link, path + std::string(kKept, 'n') + path},
      {std::string(kKept - 1, 'n') + e_acute, std::string(kKept - 1, 'n') + "..."},
      {std::string(kKept - 2, 'n') + e_acute, std::string(kKept - 2, 'n') + e_acute},
  };
  for (const auto& [said, told] : cases) {
    SCOPED_TRACE(said.substr(0, 80));
    EXPECT_EQ(ddhost::LoaderReason(said, link, path), told);
  }
}

// A library as loaded: where its image lies, its writable segments
// (offsets and sizes in the image), and, once loaded, what their words
// hold: each word that points into the library as its offset there, flagged.
struct LoadedImage {
  std::uintptr_t base = 0;
  std::uintptr_t size = 0;
  std::vector<std::pair<std::uintptr_t, std::uintptr_t>> writable;
  std::uintptr_t get_class_object = 0;  // the export's offset
  std::vector<std::uintptr_t> words;
  std::vector<char> inside;
  // Laid out as the program headers of the file at `path` say; loaded
  // nowhere yet.
  static LoadedImage Of(const fs::path& path);
  bool Holds(std::uintptr_t at) const { return at >= base && at - base < size; }
  // Where the library that `handle` loaded lies, and what its words hold
  // (read past a sanitizer's checks: its globals' red zones are in the
  // segments).
  [[gnu::no_sanitize_address]] bool Read(void* handle) {
    link_map* map = nullptr;
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return false;
    base = map->l_addr;
    get_class_object = reinterpret_cast<std::uintptr_t>(::dlsym(handle, "DllGetClassObject")) - base;
    words.clear();
    inside.clear();
    for (const auto& [offset, length] : writable) {
      for (std::uintptr_t at = offset; at + sizeof(std::uintptr_t) <= offset + length; at += sizeof(std::uintptr_t)) {
        std::uintptr_t word = 0;
        for (std::size_t byte = 0; byte < sizeof word; ++byte) {
          word |= std::uintptr_t{*reinterpret_cast<const volatile unsigned char*>(base + at + byte)} << (8 * byte);
        }
        inside.push_back(Holds(word) ? 1 : 0);
        words.push_back(Holds(word) ? word - base : word);
      }
    }
    return true;
  }
};

LoadedImage LoadedImage::Of(const fs::path& path) {
  LoadedImage image;
  Elf64_Ehdr header;
  const std::string bytes = ReadText(path);
  if (bytes.size() < sizeof header) return image;
  std::memcpy(&header, bytes.data(), sizeof header);
  for (std::size_t i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment;
    if (header.e_phoff + (i + 1) * sizeof segment > bytes.size()) break;
    std::memcpy(&segment, bytes.data() + header.e_phoff + i * sizeof segment, sizeof segment);
    if (segment.p_type != PT_LOAD) continue;
    image.size = std::max<std::uintptr_t>(image.size, segment.p_vaddr + segment.p_memsz);
    if ((segment.p_flags & PF_W) != 0) image.writable.emplace_back(segment.p_vaddr, segment.p_memsz);
  }
  return image;
}

// The good library's image as a child loads it (not here: a second copy of
// a library in one process is an error of a sanitizer's); its words are
// the same in every child, as what it needs is loaded here already.
LoadedImage GoodImage(const TempFolder& temp) {
  LoadedImage image = LoadedImage::Of(M4Q_COMPONENT_LIBRARY);
  const fs::path words = temp / "good.words", inside = temp / "good.inside";
  const int code = InChild([&] {
    void* handle = ::dlopen(M4Q_COMPONENT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr || !image.Read(handle)) return 1;
    WriteText(words, std::string(reinterpret_cast<const char*>(image.words.data()),
                                 image.words.size() * sizeof(std::uintptr_t)));
    WriteText(inside, std::string(image.inside.begin(), image.inside.end()) +
                          std::string(reinterpret_cast<const char*>(&image.get_class_object), sizeof(std::uintptr_t)));
    return 0;
  });
  EXPECT_EQ(code, 0) << "the good library did not load";
  const std::string word_bytes = ReadText(words), inside_bytes = ReadText(inside);
  image.words.resize(word_bytes.size() / sizeof(std::uintptr_t));
  std::memcpy(image.words.data(), word_bytes.data(), image.words.size() * sizeof(std::uintptr_t));
  if (inside_bytes.size() >= sizeof(std::uintptr_t)) {
    const std::size_t flags = inside_bytes.size() - sizeof(std::uintptr_t);
    image.inside.assign(inside_bytes.begin(), inside_bytes.begin() + static_cast<std::ptrdiff_t>(flags));
    std::memcpy(&image.get_class_object, inside_bytes.data() + flags, sizeof(std::uintptr_t));
  }
  EXPECT_FALSE(image.words.empty());
  EXPECT_EQ(image.words.size(), image.inside.size());
  return image;
}

// How a child that loads the library at `file` by its path and looks its
// exports up ends; with `first_calls`, after the calls that `info` makes
// first, as ddhost made them before it tried them in a child of its own
// (the class factory of the KernelInformation, an instance, its
// manufacturer's name; the class factory of the DDDataModel, an instance),
// and without unloading it. A fault ends it by its signal: the child takes
// the faults' default actions back from a sanitizer, whose report of a fault
// in a damaged library may take until kHangSeconds. With `changed`, the
// offset of a byte in DllGetClassObject's code, a fault is told apart where
// it is an illegal instruction that this byte is part of (kFaultedAtTheChange):
// reached as the unchanged code reaches it, it faults whoever calls, while
// what another changed instruction does next may depend on what the caller
// left in the registers. A child that has not ended after kHangSeconds
// (a changed byte that makes a loop) hung: it neither faulted nor returned,
// and ends at once, so that a search through changed bytes does not wait on
// it for the child's whole time limit. A child whose calls threw (a damaged
// relocation that asks for a size that cannot be had) neither faulted nor
// returned. With `same_as`, a library that loaded with a word of its
// writable data (the relocations' work) pointing out of itself where the
// same word of `same_as` does not, or with its export DllGetClassObject
// moved, is kStray: where such a word points (another library, or nothing)
// depends on the process's layout, which differs from ddhost's, and what
// code entered in its middle does depends on what the caller left in the
// registers, so what the first calls do in ddhost is not known. (A word
// moved within the library's own code is not told apart: none was found
// that faults in one process and not in another.)
enum class ChildEnd { kReturned, kFailed, kThrew, kStray, kFaulted, kFaultedAtTheChange, kHung };
constexpr int kIllegalAtTheChange = 101;  // no code of a sanitizer's
constexpr int kHungCode = 102;
constexpr unsigned kHangSeconds = 10;  // a load and its first calls take well under a second
volatile std::uintptr_t change_lowest = 0, change_highest = 0;
extern "C" void EndAtIllegalInstruction(int, siginfo_t* info, void*) {
  const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
  if (at >= change_lowest && at <= change_highest) ::_exit(kIllegalAtTheChange);
  ::signal(SIGILL, SIG_DFL);
  ::raise(SIGILL);
}
extern "C" void EndAsHung(int) { ::_exit(kHungCode); }
ChildEnd LoadedInAChild(const fs::path& file, bool first_calls, std::optional<std::size_t> changed = std::nullopt,
                        const LoadedImage* same_as = nullptr) {
  constexpr int kFailed = 100;  // no code of a sanitizer's
  constexpr int kStrayCode = 103;
  const int code = InChild([&] {
    const int null = ::open("/dev/null", O_WRONLY);  // what the system loader says of a damaged file
    if (null < 0 || ::dup2(null, STDERR_FILENO) != STDERR_FILENO) return kFailed;
    if (::signal(SIGALRM, EndAsHung) == SIG_ERR) return kFailed;
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
      if (::signal(fault, SIG_DFL) == SIG_ERR) return kFailed;
    }
    ::alarm(kHangSeconds);
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return kFailed;
    if (same_as != nullptr) {
      LoadedImage loaded = *same_as;  // the same headers
      if (!loaded.Read(handle) || loaded.words.size() != same_as->words.size()) return kFailed;
      if (loaded.get_class_object != same_as->get_class_object) return kStrayCode;
      for (std::size_t i = 0; i < loaded.words.size(); ++i) {
        // Out of the library, where the same word of `same_as` does not point.
        if (!loaded.inside[i] && (same_as->inside[i] || loaded.words[i] != same_as->words[i])) return kStrayCode;
      }
    }
    const auto get_class_object = reinterpret_cast<exports::GetClassObject>(::dlsym(handle, "DllGetClassObject"));
    if (get_class_object == nullptr) return kFailed;
    if (changed) {
      // An instruction is at most 15 bytes long (x86-64); where each is 4,
      // it starts at the change's own word.
      const auto byte = reinterpret_cast<std::uintptr_t>(get_class_object) + *changed;
      change_lowest = byte >= 15 ? byte - 15 : 0;
      change_highest = byte;
      struct sigaction action {};
      action.sa_sigaction = EndAtIllegalInstruction;
      action.sa_flags = SA_SIGINFO;
      if (::sigaction(SIGILL, &action, nullptr) != 0) return kFailed;
    }
    if (!first_calls) return ::dlclose(handle) == 0 ? 0 : kFailed;
    for (const hart::Guid& class_id : {KernelInformation::kClassId, DDDataModel::kClassId}) {
      hart::ComPtr<hart::IClassFactory> factory;
      if (hart::Failed(get_class_object(class_id, hart::IClassFactory::kIid, factory.put())) || !factory) {
        return kFailed;
      }
      hart::ComPtr<hart::IUnknown> instance;
      const hart::Guid& iid =
          class_id == KernelInformation::kClassId ? hart::IKernelInformation::kIid : hart::IDDDataModel::kIid;
      if (hart::Failed(factory->CreateInstance(nullptr, iid, instance.put())) || !instance) return kFailed;
      if (class_id == KernelInformation::kClassId) {
        hart::BStr name;
        static_cast<hart::IKernelInformation*>(static_cast<void*>(instance.get()))->ManufacturerName(name);
      }
    }
    return 0;
  });
  if (code == kIllegalAtTheChange) return ChildEnd::kFaultedAtTheChange;
  if (code == kHungCode) return ChildEnd::kHung;
  if (code == kWorkThrew) return ChildEnd::kThrew;
  if (code == kStrayCode) return ChildEnd::kStray;
  return code == 0 ? ChildEnd::kReturned : code == kFailed ? ChildEnd::kFailed : ChildEnd::kFaulted;
}

// Instructions, as bytes: one that faults wherever it runs, and one that
// jumps to itself.
#if defined(__x86_64__)
const std::string kFaulting = "\x0f\x0b";  // ud2
const std::string kLooping = "\xeb\xfe";   // jmp .
#elif defined(__aarch64__)
const std::string kFaulting(4, '\0');                        // udf #0
const std::string kLooping = std::string(3, '\0') + "\x14";  // b .
#else
const std::string kFaulting, kLooping;
#endif

// Where the code of the built library's export lies in its file, and its
// size.
struct Code {
  std::uint64_t offset = 0;
  std::size_t size = 0;
};
Code ExportCode(const char* name) {
  void* loaded = ::dlopen(M4Q_COMPONENT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(loaded, nullptr) << ::dlerror();
  if (loaded == nullptr) return {};
  Code code;
  Dl_info info{};
  void* symbol = nullptr;
  void* address = ::dlsym(loaded, name);
  if (address != nullptr && ::dladdr1(address, &info, &symbol, RTLD_DL_SYMENT) != 0 && symbol != nullptr) {
    const auto at = static_cast<std::uint64_t>(static_cast<char*>(address) - static_cast<char*>(info.dli_fbase));
    code = {ProgramHeaders(ReadText(M4Q_COMPONENT_LIBRARY)).FileOffset(at),
            static_cast<const ElfW(Sym)*>(symbol)->st_size};
  }
  ::dlclose(loaded);
  EXPECT_GT(code.size, 0u) << name;
  return code;
}

// The built library with the export's first instructions replaced by `code`.
std::string WithExportStartingWith(const char* name, const std::string& code) {
  std::string bytes = ReadText(M4Q_COMPONENT_LIBRARY);
  bytes.replace(ExportCode(name).offset, code.size(), code);
  return bytes;
}

// A library that loads but faults in the calls that every command makes
// first, as one byte changed in its first 64 KiB can make it (a relocation
// or code that those calls take), is refused by ddhost before any output,
// in one line, with exit code 1: the trial load makes those calls in its
// child. The corruptions are found with a fixed seed among those that leave
// the load as it was and make the first calls fault in a child; the good
// library still loads. Only corruptions that fault in every process are
// taken, whatever lies around the library there (the test's child and
// ddhost's trial load differ): the file's header and program headers are
// left whole (a change there is a file that ddhost refuses before it tries
// it, as a segment beyond the file's end, or one that maps or not as the
// process's layout falls), and a library whose relocations point a word of
// its data out of itself where the good one's do not, or whose export
// moved, is passed over (kStray). What the first 64 KiB hold depends on the library's layout,
// which a build's options and the checkout's path (in the library's run
// path) change, so the search goes on until it has found its corruptions.
TEST_F(DdhostFixture, ALibraryWhoseFirstCallsFaultIsRefusedInOneLine) {
  const std::string good = ReadText(M4Q_COMPONENT_LIBRARY);
  ASSERT_GT(good.size(), std::size_t{1} << 16);
  struct Case {
    std::string what;
    std::string bytes;
    std::string call;  // that the line names; empty: any
  };
  std::vector<Case> cases;
  // One byte changed at a time in a copy, and changed back: in the first
  // 64 KiB past the headers (the symbols and relocations) and in the code
  // of DllGetClassObject.
  const fs::path probe = temp_ / "probe.so";
  WriteText(probe, good);
  const int probe_fd = ::open(probe.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(probe_fd, 0);
  std::mt19937 seeded(20261215);
  std::uniform_int_distribution<int> flips(1, 255);
  // In the code, only a change that makes an illegal instruction of its
  // own: what another one does depends on the caller (see LoadedInAChild).
  // The good library's writable data as loaded, to hold the probe's to.
  const LoadedImage good_image = GoodImage(temp_);
  ASSERT_FALSE(good_image.words.empty());
  const auto find = [&](const char* where, Code code, std::size_t wanted, bool in_code) {
    std::uniform_int_distribution<std::size_t> offsets(code.offset, code.offset + code.size - 1);
    constexpr int kTries = 50000;  // about one in 2000 is one, in a build of any layout
    std::size_t found = 0;
    for (int tried = 0; tried < kTries && found < wanted; ++tried) {
      const std::size_t at = offsets(seeded);
      const int flip = flips(seeded);
      const char changed = static_cast<char>(good[at] ^ flip);
      ASSERT_EQ(::pwrite(probe_fd, &changed, 1, static_cast<off_t>(at)), 1);
      const ChildEnd faulting = in_code ? ChildEnd::kFaultedAtTheChange : ChildEnd::kFaulted;
      const std::optional<std::size_t> in_function = in_code ? std::optional(at - code.offset) : std::nullopt;
      if (LoadedInAChild(probe, true, in_function, &good_image) == faulting &&
          LoadedInAChild(probe, false) == ChildEnd::kReturned) {
        std::string bytes = good;
        bytes[at] = changed;
        cases.push_back({std::string(where) + ": byte " + std::to_string(at) + " xor " + std::to_string(flip),
                         std::move(bytes), ""});
        ++found;
      }
      ASSERT_EQ(::pwrite(probe_fd, &good[at], 1, static_cast<off_t>(at)), 1);
    }
    EXPECT_EQ(found, wanted) << "too few corruptions found in " << where << " in " << kTries << " tries";
  };
  const std::size_t headers_end = ProgramHeaders(good).HeadersEnd();
  find("the first 64 KiB", {headers_end, (std::size_t{1} << 16) - headers_end}, 3, false);
  find("DllGetClassObject's code", ExportCode("DllGetClassObject"), 2, true);
  ::close(probe_fd);
  // Exports that fault at their first instruction.
  if (!kFaulting.empty()) {
    cases.push_back({"DllGetClassObject faults", WithExportStartingWith("DllGetClassObject", kFaulting),
                     "DllGetClassObject for class KernelInformation"});
    cases.push_back(
        {"DllCanUnloadNow faults", WithExportStartingWith("DllCanUnloadNow", kFaulting), "DllCanUnloadNow"});
  }

  const fs::path file = temp_ / "damaged.so";
  const std::string head = "ddhost: cannot load the component library " + file.string() + ": ";
  const std::string tried_apart = " when tried in a process of its own";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteText(file, c.bytes);
    const Outcome outcome = Run({"--library", file.string(), "info"});
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_EQ(outcome.out, "");
    // The trial tells the call that faulted (a sanitizer's report of the
    // fault ends the line, in a sanitizer build). A changed byte that makes
    // ddhost's own calls fail rather than fault, where they differ from the
    // test's, is told by the call that failed: refused all the same.
    const bool tried = outcome.err.starts_with(head) && outcome.err.find(tried_apart) != std::string::npos;
    const bool failed = outcome.err.starts_with("ddhost: ") && outcome.err.find(file.string()) != std::string::npos &&
                        outcome.err.find(" (0x") != std::string::npos;
    EXPECT_TRUE(tried || (c.call.empty() && failed)) << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    if (!c.call.empty()) {
      EXPECT_TRUE(outcome.err.starts_with(head + c.call + " ")) << outcome.err;
    }
  }
  WriteText(file, good);
  const Outcome outcome = Run({"--library", file.string(), "info"});
  EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
}

// Where /proc holds no process file system (an empty tmpfs over it, in a
// mount namespace of the test's own), a command that loads the library says
// that ddhost needs /proc, in one line, with exit code 1: with --library,
// and where ddhost looks for the library beside itself. Skipped where no
// mount namespace may be made.
TEST_F(DdhostFixture, WithoutProcACommandSaysThatItNeedsProc) {
  if (kAddressSanitizer) {
    GTEST_SKIP() << "a sanitizer build: the sanitizer's runtime itself needs /proc to find the stack";
  }
  const std::string needs = ": ddhost needs /proc, and no process file system is mounted there\n";
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--library", M4Q_COMPONENT_LIBRARY, "info"},
       "ddhost: cannot load the component library " + std::string(M4Q_COMPONENT_LIBRARY) + needs},
      {{"items"}, "ddhost: cannot find the component library beside ddhost" + needs},
  };
  constexpr int kNotPermitted = 77;
  const int code = InChild([&] {
    if (::unshare(CLONE_NEWNS) != 0) {
      // Not root: root of a user namespace of its own.
      const std::string uid = std::to_string(::getuid()), gid = std::to_string(::getgid());
      if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return kNotPermitted;
      WriteText("/proc/self/setgroups", "deny");
      WriteText("/proc/self/uid_map", "0 " + uid + " 1");
      WriteText("/proc/self/gid_map", "0 " + gid + " 1");
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0) {
      return kNotPermitted;
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const std::string name = std::to_string(i);
      const OutputFile out = OpenOutput(temp_ / (name + ".out")), err = OpenOutput(temp_ / (name + ".err"));
      if (out == nullptr || err == nullptr) return 1;
      Ddhost ddhost({.args = cases[i].first, .out = ::fileno(out.get()), .err = ::fileno(err.get())});
      const int status = ddhost.Status();
      WriteText(temp_ / (name + ".status"), std::to_string(status));
    }
    return 0;
  });
  if (code == kNotPermitted) GTEST_SKIP() << "no mount namespace may be made here";
  ASSERT_EQ(code, 0);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].first.back());
    const std::string name = std::to_string(i);
    const int status = std::stoi(ReadText(temp_ / (name + ".status")));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(ReadText(temp_ / (name + ".out")), "");
    EXPECT_EQ(ReadText(temp_ / (name + ".err")), cases[i].second);
  }
}

// A first call that spins without end is given up at the limit of the
// trial's processor time, and told in one line by that call; nothing is
// loaded. On a machine so busy that the child gets less than a sixth of a
// processor, the wall time comes first (the supervision's own test holds
// the processor time to its bound, SupervisedChild).
TEST(Loader, AFirstCallThatDoesNotReturnIsGivenUpAtTheTimeLimit) {
  if (kLooping.empty()) GTEST_SKIP() << "no looping instruction known for this processor";
  TempFolder temp;
  const fs::path file = temp / "looping.so";
  WriteText(file, WithExportStartingWith("DllGetClassObject", kLooping));
  try {
    ddhost::Library load(file);
    ADD_FAILURE() << "loaded";
  } catch (const hart::HostError& e) {
    const std::string head = "cannot load the component library " + file.string() +
                             ": DllGetClassObject for class KernelInformation did not finish within ";
    const std::string tail = " when tried in a process of its own";
    EXPECT_THAT(
        std::string(e.what()),
        ::testing::AnyOf(head + hart::DurationText(ddhost::kTrialLoadLimits.processor) + " of processor time" + tail,
                         head + hart::DurationText(ddhost::kTrialLoadLimits.wall) + tail));
  }
}

// A library whose first needed library names a FIFO in its folder, and that
// folder as the working folder: the system loader waits for a writer to the
// FIFO, for ever.
class BlockingLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteText(file_, ProgramHeaders(ReadText(M4Q_FAKE_COMPONENT)).WithFirstNeeded("./needed.so"));
    ASSERT_EQ(::mkfifo((temp_ / "needed.so").c_str(), 0600), 0);
  }

  TempFolder temp_;
  const fs::path file_ = temp_ / "blocking.so";
};

// A trial load's child that finds the process that forked it already gone
// (it can no longer be killed with it) ends at once, with a code of its own
// that no load gives, before it loads anything.
TEST(Loader, ATrialLoadWhoseParentIsGoneEndsWithItsOwnCode) {
  const int code = InChild([] {
    // The children of a process that ends come to this one, which waits for
    // them.
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) return 20;
    // A process that loads the library and ends as soon as it has forked
    // the trial load's child, which starts only once it has ended.
    const pid_t parent = ForkWork([] {
      const pid_t me = ::getpid();
      after_fork = [me](pid_t forked) {
        if (forked > 0) ::_exit(0);
        // Until the parent has ended; the bound, far off, only ends a test
        // that went wrong.
        for (int i = 0; i < 60000 && ::getppid() == me; ++i) ::usleep(1000);
        after_fork = nullptr;
      };
      const ddhost::Library library(std::filesystem::path(M4Q_COMPONENT_LIBRARY));
      return 24;
    });
    if (parent < 0) return 21;
    int status = 0;
    if (::waitpid(parent, &status, 0) != parent || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 22;
    if (::wait(&status) < 0 || !WIFEXITED(status)) return 23;
    return WEXITSTATUS(status);
  });
  // The supervisor's own code, which a child that tried the library never
  // ends with (0).
  EXPECT_EQ(code, ddhost::kParentGoneCode) << "20 to 24: the test's own processes failed";
}

// A parent may hand SIGCHLD down ignored through exec, or a process may ask
// that its children leave no zombies: either way its children are reaped as
// they end, and no wait finds them. The trial load's child is still waited
// for, and the library loads.
TEST(Loader, LoadsWhateverAParentDidWithSigchld) {
  struct Case {
    const char* what;
    void (*handler)(int);
    int flags;
  };
  const Case cases[] = {
      {"ignored", SIG_IGN, 0},
      {"caught, with no zombies kept", +[](int) {}, SA_NOCLDWAIT},
      {"its default", SIG_DFL, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int code = InChild([&] {
      struct sigaction action {};
      action.sa_handler = c.handler;
      action.sa_flags = c.flags;
      sigemptyset(&action.sa_mask);
      if (::sigaction(SIGCHLD, &action, nullptr) != 0) return 10;
      try {
        ddhost::Library load(M4Q_COMPONENT_LIBRARY);
        return ChildrenOf(::getpid()).empty() ? 0 : 12;
      } catch (const hart::HostError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 11;
      }
    });
    EXPECT_EQ(code, 0) << "10: cannot set SIGCHLD, 11: not loaded (the line is above), 12: the trial load not reaped";
  }
}

// Where no process can start (a limit of processes for the user), the line
// names the library and the process that could not start, with the reason;
// under the limit as it was, the library loads. Root is held to no such
// limit, so the work runs as the user nobody where the test runs as root.
TEST(Loader, AProcessThatCannotStartIsToldWithTheLibrary) {
  struct Case {
    rlim_t processes;
    bool loads;
  };
  const std::string refused = "cannot start the process that tries to load the component library " +
                              std::string(M4Q_COMPONENT_LIBRARY) + ": " + std::strerror(EAGAIN);
  for (const Case c : {Case{0, false}, Case{RLIM_INFINITY, true}}) {
    SCOPED_TRACE(c.processes);
    const int code = InChild([&] {
      constexpr uid_t kNobody = 65534;
      if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
        return 10;
      }
      rlimit limit{};
      if (::getrlimit(RLIMIT_NPROC, &limit) != 0) return 11;
      limit.rlim_cur = std::min(limit.rlim_cur, c.processes);
      if (::setrlimit(RLIMIT_NPROC, &limit) != 0) return 11;
      try {
        ddhost::Library load(M4Q_COMPONENT_LIBRARY);
        return c.loads ? 0 : 12;
      } catch (const hart::HostError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return e.what() == refused && !c.loads ? 0 : 13;
      }
    });
    EXPECT_EQ(code, 0) << "10: cannot become nobody, 11: cannot set the limit, 12: loaded, 13: another line (above)";
  }
}

// Whether the process has ended within `bound`: gone, or a zombie that its
// new parent has not reaped.
bool EndsWithin(pid_t pid, std::chrono::milliseconds bound) {
  const auto until = std::chrono::steady_clock::now() + bound;
  while (!ProcessEnded(pid)) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// ddhost killed while its trial load waits: the child that loads dies with
// it instead of waiting on for ever.
TEST_F(BlockingLibrary, ATrialLoadDiesWithItsHost) {
  const OutputFile null = OpenOutput("/dev/null");
  ASSERT_NE(null, nullptr);
  Ddhost ddhost({.args = {"--library", file_.string(), "info"},
                 .out = ::fileno(null.get()),
                 .err = ::fileno(null.get()),
                 .folder = temp_.path()});
  // Its trial load, seen while it waits (for the time limit at most): the
  // trial's first process, and the library's process that it started.
  std::vector<pid_t> children;
  ASSERT_TRUE(ddhost.Until([&] {
    children = ChildrenOf(ddhost.pid());
    const std::size_t first = children.size();
    for (std::size_t i = 0; i < first; ++i) {
      for (const pid_t grandchild : ChildrenOf(children[i])) children.push_back(grandchild);
    }
    return children.size() > first;
  })) << "ddhost ended before it was killed";
  ::kill(ddhost.pid(), SIGKILL);
  const int status = ddhost.Status();
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "ddhost ended otherwise: " << status;
  // Each process seen (and, for a moment, the child that made the first
  // process) ends with ddhost.
  for (const pid_t child : children) {
    const bool ended = EndsWithin(child, std::chrono::seconds{10});
    EXPECT_TRUE(ended) << "the trial load's process " << child << " outlived ddhost";
    if (!ended) ::kill(child, SIGKILL);
  }
}

// A ddhost that a test leaves half-way, while its trial load waits, ends at
// once with its trial load: where the test throws, and where the test's
// process is killed (as ctest kills a test at its time limit). The trial
// would wait 30 seconds.
TEST_F(BlockingLibrary, ADdhostThatATestLeavesHalfWayEndsWithWhatItStarted) {
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "the test's process is killed" : "the test throws");
    Pipe told;  // ddhost's pid and its trial load's
    const auto start = std::chrono::steady_clock::now();
    const int code = InChild([&] {
      const OutputFile null = OpenOutput("/dev/null");
      if (null == nullptr) return 10;
      try {
        Ddhost ddhost({.args = {"--library", file_.string(), "info"},
                       .out = ::fileno(null.get()),
                       .err = ::fileno(null.get()),
                       .folder = temp_.path()});
        std::vector<pid_t> children;
        if (!ddhost.Until([&] {
              children = ChildrenOf(ddhost.pid());
              return !children.empty();
            })) {
          return 11;
        }
        const pid_t pids[2] = {ddhost.pid(), children.front()};
        if (::write(told.fd[1], pids, sizeof pids) != sizeof pids) return 12;
        if (killed) ::kill(::getpid(), SIGKILL);
        throw std::runtime_error("the test failed half-way");
      } catch (const std::runtime_error&) {
        return 0;
      }
    });
    EXPECT_EQ(code, killed ? -1 : 0) << "10 to 12: the test's own steps failed";
    told.Close(1);
    pid_t pids[2] = {-1, -1};
    ASSERT_EQ(::read(told.fd[0], pids, sizeof pids), static_cast<ssize_t>(sizeof pids));
    EXPECT_TRUE(EndsWithin(pids[0], std::chrono::seconds{10})) << "ddhost outlived the test";
    EXPECT_TRUE(EndsWithin(pids[1], std::chrono::seconds{10})) << "the trial load outlived the test";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds{20});
    for (const pid_t pid : pids) ::kill(pid, SIGKILL);  // where the test failed
  }
}

}  // namespace
}  // namespace m4q::testing
