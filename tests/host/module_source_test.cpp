// The component runtime's records of the files that loaded copies were made
// from: one record for each copy, by the copy's identity, the last source
// recorded for it, and none once it is forgotten.
#include "host/module_source.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "host/error.h"
#include "tests/support/test_environment.h"

namespace m4q::testing {
namespace {

// A file of the temporary folder, open for reading for the life of the object.
class OpenFile {
 public:
  OpenFile(const TempFolder& folder, const std::string& name) {
    WriteText(folder / name, name);
    fd_ = ::open((folder / name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("cannot open " + name);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() { ::close(fd_); }

  int fd() const { return fd_; }
  // The source recorded for this file's identity, or -1.
  int SourceOf() const {
    struct stat st {};
    EXPECT_EQ(::fstat(fd_, &st), 0);
    return hart::ModuleSourceOf(st.st_dev, st.st_ino);
  }

 private:
  int fd_ = -1;
};

TEST(ModuleSource, EachCopyHasTheLastSourceRecordedForItUntilItIsForgotten) {
  TempFolder temp;
  const OpenFile copy(temp, "copy"), other_copy(temp, "other_copy"), first(temp, "first"), second(temp, "second");
  EXPECT_EQ(copy.SourceOf(), -1);
  hart::RecordModuleSource(copy.fd(), first.fd());
  hart::RecordModuleSource(other_copy.fd(), first.fd());
  EXPECT_EQ(copy.SourceOf(), first.fd());
  EXPECT_EQ(second.SourceOf(), -1);  // a file that is no recorded copy

  // Recorded again, through another descriptor of the same copy: the new
  // source replaces the first.
  const int again = ::dup(copy.fd());
  ASSERT_GE(again, 0);
  hart::RecordModuleSource(again, second.fd());
  EXPECT_EQ(copy.SourceOf(), second.fd());
  EXPECT_EQ(other_copy.SourceOf(), first.fd());

  // Forgotten, through any descriptor of it: no record is left for the
  // copy, and the other copy keeps its own.
  hart::ForgetModuleSource(again);
  ::close(again);
  EXPECT_EQ(copy.SourceOf(), -1);
  EXPECT_EQ(other_copy.SourceOf(), first.fd());
  hart::ForgetModuleSource(copy.fd());  // no record: nothing happens
  EXPECT_EQ(other_copy.SourceOf(), first.fd());
  hart::ForgetModuleSource(other_copy.fd());
  EXPECT_EQ(other_copy.SourceOf(), -1);
}

// A copy and a source must each be an open file; a descriptor that is none
// is refused, and changes no record.
TEST(ModuleSource, RecordsOnlyOpenFiles) {
  TempFolder temp;
  const OpenFile copy(temp, "copy"), source(temp, "source");
  const int closed = ::dup(source.fd());
  ASSERT_GE(closed, 0);
  ::close(closed);
  struct Case {
    const char* what;
    int copy;
    int source;
    std::string refused;  // empty: recorded
  };
  const std::string no_copy = "no open file to record as the copy of a module";
  const std::string no_source = "no open file to record as the source of a module";
  const Case cases[] = {
      {"a copy of descriptor -1", -1, source.fd(), no_copy},
      {"a copy closed", closed, source.fd(), no_copy},
      {"a source of descriptor -1", copy.fd(), -1, no_source},
      {"a source closed", copy.fd(), closed, no_source},
      {"both open", copy.fd(), source.fd(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      hart::RecordModuleSource(c.copy, c.source);
      EXPECT_EQ(c.refused, "") << "recorded";
      EXPECT_EQ(copy.SourceOf(), source.fd());
    } catch (const hart::HostError& e) {
      EXPECT_EQ(e.code(), hart::E_INVALIDARG);
      EXPECT_EQ(std::string(e.what()), c.refused.empty() ? "recorded" : c.refused);
      EXPECT_EQ(copy.SourceOf(), -1);
    }
  }
  hart::ForgetModuleSource(-1);  // no open file: nothing happens
  hart::ForgetModuleSource(closed);
  EXPECT_EQ(copy.SourceOf(), source.fd());
  hart::ForgetModuleSource(copy.fd());
}

}  // namespace
}  // namespace m4q::testing
