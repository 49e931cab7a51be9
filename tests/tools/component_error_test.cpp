// The component gives the line of a refused change through the component
// runtime's error object (host/error_info.h), and a change that succeeds
// clears it: a host that takes the line after a success finds none left by
// an earlier failure. Called as a host calls it, on the built component.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/error_info.h"
#include "server/exports.h"
#include "server/registration_store.h"
#include "tests/support/test_environment.h"
#include "tests/tools/ddhost_process.h"
#include "tests/tools/loaded_register_server.h"

namespace m4q::testing {
namespace {

namespace fs = std::filesystem;
namespace reg = registration;

TEST(ComponentErrorTest, AChangeThatSucceedsLeavesNoEarlierFailuresLine) {
  const TempFolder temp;
  WriteText(temp / "file", "");
  const fs::path refused = temp / "file" / "registrations.txt";  // a file on its path
  const fs::path store = temp / "registrations.txt";
  const int exit_code = InChild(
      [&] {
        const exports::RegisterServer register_server = LoadedRegisterServer();
        if (register_server == nullptr) return 10;
        ::setenv(reg::kStoreVariable, refused.c_str(), 1);
        if (!hart::Failed(register_server())) return 11;
        ::setenv(reg::kStoreVariable, store.c_str(), 1);
        if (hart::Failed(register_server())) {
          std::fprintf(stderr, "%s\n", hart::TakeErrorInfo().c_str());
          return 12;
        }
        const std::string left = hart::TakeErrorInfo();
        if (left.empty()) return 0;
        std::fprintf(stderr, "left: %s\n", left.c_str());
        return 13;
      },
      std::chrono::seconds{20});
  EXPECT_EQ(exit_code, 0) << "10: cannot load the component, 11: the refused change succeeded, 12: the change "
                             "failed (above), 13: the success left the failure's line (above)";
}

}  // namespace
}  // namespace m4q::testing
