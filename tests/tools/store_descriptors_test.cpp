// The registration store's work leaves the open descriptors as it found
// them: a walk holds one folder open at a time, and every step lets go of
// what the one before held, however deep the path and however the work
// ends. Counted in this process (/proc/self/fd) around a walk, a look-up, a
// change and a check; and the built ddhost, under a limit of 32 open
// descriptors, registers, looks up and runs a method with a store and a
// library 60 folders deep. And the component registers in a host whose
// standard input is closed.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/error_info.h"
#include "server/class_ids.h"
#include "server/exports.h"
#include "server/registration_store.h"
#include "server/store_walk.h"
#include "tests/tools/ddhost_process.h"
#include "tests/tools/loaded_register_server.h"
#include "tools/library/store_lookup.h"

namespace m4q::testing {
namespace {

namespace fs = std::filesystem;
namespace reg = registration;

constexpr int kDepth = 60;

// How many descriptors this process has open.
int OpenDescriptors() {
  DIR* listed = ::opendir("/proc/self/fd");
  if (listed == nullptr) return -1;
  int count = -1;  // the listing's own
  while (const dirent* entry = ::readdir(listed)) {
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(listed);
  return count;
}

// A path 60 folders deep in the folder.
fs::path Deep(const fs::path& top) {
  fs::path deep = top;
  for (int i = 0; i < kDepth; ++i) deep /= "d";
  return deep;
}

class StoreDescriptorsTest : public DdhostFixture {
 protected:
  StoreDescriptorsTest() {
    fs::create_directories(deep_);
    fs::copy_file(M4Q_COMPONENT_LIBRARY, library_);
  }

  const fs::path deep_ = Deep(temp_.path());
  const fs::path store_ = deep_ / "registrations.txt";
  const fs::path library_ = deep_ / "component.so";
};

TEST_F(StoreDescriptorsTest, TheStoresWorkLeavesTheOpenDescriptorsAsItFoundThem) {
  const ScopedEnv env(reg::kStoreVariable, store_.string());
  const std::string naming =
      "[" + class_ids::kKernelInformation.ToString() + "]\nClass=KernelInformation\nInprocServer=" + library_.string() +
      "\n[" + class_ids::kDDDataModel.ToString() + "]\nClass=DDDataModel\nInprocServer=" + library_.string() + "\n";
  const std::vector<reg::ClassRecord> ours{{class_ids::kKernelInformation, {{"Class", "KernelInformation"}}}};
  struct Work {
    const char* what;
    std::function<void()> work;
  };
  const Work works[] = {
      {"a look-up's walk", [&] { EXPECT_TRUE(reg::Walk(store_, "the registration store", reg::Walking::kExisting)); }},
      {"a walk that makes the folders on its way",
       [&] {
         EXPECT_TRUE(
             reg::Walk(Deep(temp_ / "made") / "registrations.txt", "the registration store", reg::Walking::kCreate));
       }},
      {"a walk through a link, up through ..",
       [&] {
         fs::create_directory_symlink(deep_, temp_ / "link");
         EXPECT_TRUE(reg::Walk(temp_ / "link" / ".." / "d" / "registrations.txt", "the registration store",
                               reg::Walking::kExisting));
       }},
      {"a --clsid look-up, which opens the library",
       [&] {
         WriteText(store_, naming);
         EXPECT_TRUE(ddhost::FromStore(class_ids::kKernelInformation).file.has_value());
       }},
      {"a --clsid look-up refused at the end of the path",
       [&] {
         ::chmod(store_.c_str(), 0666);
         EXPECT_THROW(ddhost::FromStore(class_ids::kKernelInformation), hart::HostError);
         ::chmod(store_.c_str(), 0644);
       }},
      {"a register", [&] { EXPECT_TRUE(reg::Register(store_, ours).ok()); }},
      {"an unregister", [&] { EXPECT_TRUE(reg::Unregister(store_, std::vector{class_ids::kKernelInformation}).ok()); }},
  };
  for (const Work& w : works) {
    SCOPED_TRACE(w.what);
    const int before = OpenDescriptors();
    w.work();
    EXPECT_EQ(OpenDescriptors(), before);
  }
}

// What a user meets where a step leaks: a store deep enough runs out of
// descriptors ("Too many open files").
TEST_F(StoreDescriptorsTest, DdhostWorksWithAStoreSixtyFoldersDeepUnderALimitOf32Descriptors) {
  const rlimit few{32, 32};
  const std::string script = Write("s.json", R"({"answers": [null]})");
  const std::string clsid = class_ids::kKernelInformation.ToString();
  const std::vector<std::vector<std::string>> runs = {
      {"--library", library_.string(), "register"},
      {"--clsid", clsid, "info"},
      {"--clsid", clsid, "run", "master_reset", "--script", script},
      {"--library", library_.string(), "unregister"},
  };
  for (const std::vector<std::string>& args : runs) {
    SCOPED_TRACE(args.back());
    const fs::path out = temp_ / "out", err = temp_ / "err";
    const OutputFile out_file = OpenOutput(out), err_file = OpenOutput(err);
    Ddhost ddhost({.args = args,
                   .out = ::fileno(out_file.get()),
                   .err = ::fileno(err_file.get()),
                   .limits = {{RLIMIT_NOFILE, few}},
                   .env = {std::string(reg::kStoreVariable) + "=" + store_.string()}});
    const int status = ddhost.Status();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadText(err);
    EXPECT_EQ(ReadText(err), "");
  }
}

// Descriptor 0 is a descriptor: a host that runs with standard input
// closed, as a daemon may, has the component register with the store's
// walk opening its first folder as descriptor 0. ddhost fills closed
// standard descriptors first, so the component is called here as such a
// host calls it: loaded, standard input closed, DllRegisterServer.
TEST_F(StoreDescriptorsTest, TheComponentRegistersInAHostWhoseStandardInputIsClosed) {
  const fs::path store = temp_ / "registrations.txt";
  const ScopedEnv named(reg::kStoreVariable, store.string());
  const int exit_code = InChild(
      [&] {
        const exports::RegisterServer register_server = LoadedRegisterServer();
        if (register_server == nullptr) return 10;
        ::close(STDIN_FILENO);
        const hart::HResult hr = register_server();
        // Descriptor 0 is free again: what the walk held, it let go of.
        if (::fcntl(STDIN_FILENO, F_GETFD) != -1) return 12;
        if (hart::Failed(hr)) {
          std::fprintf(stderr, "%s\n", hart::TakeErrorInfo().c_str());
          return 11;
        }
        return 0;
      },
      std::chrono::seconds{20});
  EXPECT_EQ(exit_code, 0) << "10: cannot load the component, 11: not registered (above), 12: descriptor 0 left open";
  EXPECT_NE(ReadText(store).find("Class=KernelInformation"), std::string::npos);
}

}  // namespace
}  // namespace m4q::testing
