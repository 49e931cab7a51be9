// A change of the registration store whose flush of the new store fails (a
// wrapped fsync, tests/tools/wrapped_calls.h), as on a disk that fails to
// write: the failure is told with its error number, the store stays byte for
// byte as it was, and no new store is left beside it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "server/registration_store.h"
#include "tests/support/test_environment.h"
#include "tests/tools/wrapped_calls.h"

namespace m4q::testing {
namespace {

namespace fs = std::filesystem;
namespace reg = registration;

const hart::Guid kOurs = *hart::Guid::Parse("{AAAAAAAA-0000-0000-0000-000000000001}");

// Every fsync fails with the error while the object lives.
class FailingFsync {
 public:
  explicit FailingFsync(int error) { fsync_error = error; }
  FailingFsync(const FailingFsync&) = delete;
  FailingFsync& operator=(const FailingFsync&) = delete;
  ~FailingFsync() { fsync_error = 0; }
};

TEST(StoreWrite, AFlushThatFailsIsToldAndLeavesTheStoreAsItWas) {
  TempFolder temp;
  const fs::path store = temp / "registrations.txt";
  const std::string text = "# another component's notes\n[{AAAAAAAA-0000-0000-0000-000000000001}]\nClass=Old\n";
  const std::vector<reg::ClassRecord> records{{kOurs, {{"Class", "New"}, {"InprocServer", "/new.so"}}}};
  using Change = std::function<hart::Status()>;
  const std::pair<const char*, Change> changes[] = {
      {"register", [&] { return reg::Register(store, records); }},
      {"unregister", [&] { return reg::Unregister(store, std::vector{kOurs}); }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    WriteText(store, text);
    hart::Status status;
    {
      const FailingFsync failing(EIO);
      status = change();
    }
    EXPECT_EQ(status.code, reg::SystemError(EIO));
    const std::string flushed = "cannot flush " + (temp / ".registrations.txt.m4q-change-in-progress-").string();
    EXPECT_TRUE(status.text.starts_with(flushed)) << status.text;
    EXPECT_TRUE(status.text.ends_with(std::string(": ") + std::strerror(EIO))) << status.text;
    EXPECT_EQ(ReadText(store), text);
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 1);
    // Once fsync works again, the same change is written.
    ASSERT_TRUE(change().ok());
    EXPECT_NE(ReadText(store), text);
  }
}

}  // namespace
}  // namespace m4q::testing
