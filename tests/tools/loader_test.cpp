// The loader of ddhost: the file it loads is the file it checked, and
// nothing done to the file since changes what runs.
#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

#include "host/kernel_information_interface.h"
#include "host/memory/memory_host.h"
#include "server/dd_data_model.h"
#include "server/kernel_information.h"
#include "tests/support/library_files.h"
#include "tools/loader.h"
#include "tools/regular_file.h"

namespace m4q::testing {
namespace {

namespace fs = std::filesystem;

// While the loads go on, another thread keeps putting the library and a file
// that is no library in turn at the path the loads name. A load takes the
// file that it checked, or refuses what it checked: never does the system
// loader get the other one.
TEST(Loader, AFileSwappedAfterTheCheckIsNotTheOneLoaded) {
  TempFolder temp;
  const fs::path library = temp / "library.so", garbage = temp / "garbage.so", named = temp / "named.so",
                 next = temp / "next.so";
  fs::copy_file(M4Q_COMPONENT_LIBRARY, library);
  WriteText(garbage, std::string(4096, 'x'));
  fs::create_hard_link(library, named);
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    // Only system calls here: the loads fork.
    for (bool good = false; !stop.load(); good = !good) {
      ::unlink(next.c_str());  // left behind where the file at the path already was the one linked
      ::link((good ? library : garbage).c_str(), next.c_str());
      ::rename(next.c_str(), named.c_str());
    }
  });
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
  stop = true;
  swapper.join();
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
  const std::string& bytes() const { return bytes_; }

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
// limit loads. The stand-in component keeps thread-local data: an image of
// 4 bytes in its last loadable segment, a block of 8.
TEST(Loader, ALibraryTheLoaderWouldFaultOnLaterIsRefusedBeforeItLoads) {
  const ProgramHeaders library(ReadText(M4Q_FAKE_COMPONENT));
  const Elf64_Phdr load = library.Last(PT_LOAD), tls = library.Last(PT_TLS);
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
  const std::string beyond = "a loadable segment lies beyond the end of the file (is the file cut short?)";
  const std::string outside = "the thread-local data's image lies outside the loadable segments";
  const std::string too_large = "the thread-local data asks for more than 256 MiB for each thread";
  struct Case {
    const char* what;
    std::string bytes;
    std::string refused;  // empty: it loads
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
      EXPECT_EQ(std::string(e.what()),
                c.refused.empty() ? "loads" : "cannot load the component library " + file.string() + ": " + c.refused);
    }
  }
}

}  // namespace
}  // namespace m4q::testing
