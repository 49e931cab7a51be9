// The loader of ddhost: the file it loads is the file it checked.
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "tests/support/library_files.h"
#include "tools/loader.h"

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

}  // namespace
}  // namespace m4q::testing
