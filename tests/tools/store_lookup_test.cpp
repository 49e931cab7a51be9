// --clsid: the library of a class and the identities of its two classes,
// as the registration store records them.
#include "tools/library/store_lookup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "host/kernel_information_interface.h"
#include "server/class_ids.h"
#include "server/registration_store.h"
#include "tests/support/test_environment.h"
#include "tools/io/failure.h"
#include "tools/library/library.h"

namespace m4q::testing {
namespace {

using ddhost::FromStore;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Property;
using ::testing::StrEq;
using ::testing::Throws;
using ::testing::ThrowsMessage;

// Identities of another build of the component, and of a third class.
constexpr hart::Guid kOtherInformation{0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x01}};
constexpr hart::Guid kOtherModel{0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x02}};
constexpr hart::Guid kStray{0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x03}};

std::string Section(const hart::Guid& id, std::string_view role, std::optional<std::string_view> server) {
  std::string text = "[" + id.ToString() + "]\nClass=" + std::string(role) + "\n";
  if (server) text += "InprocServer=" + std::string(*server) + "\n";
  return text;
}

class StoreLookupTest : public ::testing::Test {
 protected:
  StoreLookupTest() {
    // The libraries are opened, not loaded: any regular file serves.
    for (const std::string& library : {a_, b_}) WriteText(library, "a library");
  }
  // The store, with the component's two classes in a.so, and the other
  // build's in b.so listed the other way round.
  void WriteStore(const std::string& more = "") {
    WriteText(store_, "# kept\n" + Section(class_ids::kKernelInformation, "KernelInformation", a_) +
                          Section(kOtherModel, "DDDataModel", b_) +
                          Section(class_ids::kDDDataModel, "DDDataModel", a_) +
                          Section(kOtherInformation, "KernelInformation", b_) + more);
  }
  TempFolder temp_;
  std::filesystem::path store_ = temp_ / "registrations.txt";
  const std::string a_ = (temp_ / "a.so").string(), b_ = (temp_ / "b.so").string();
  ScopedEnv env_{registration::kStoreVariable, store_.string()};
};

// Either class of a library gives the library and both identities that the
// store records for it, not those of another library's classes.
TEST_F(StoreLookupTest, EitherClassGivesItsLibraryAndBothOfItsClasses) {
  WriteStore();
  struct Case {
    hart::Guid given;
    std::string library;
    hart::Guid information, model;
  };
  const Case cases[] = {
      {class_ids::kDDDataModel, a_, class_ids::kKernelInformation, class_ids::kDDDataModel},
      {class_ids::kKernelInformation, a_, class_ids::kKernelInformation, class_ids::kDDDataModel},
      {kOtherModel, b_, kOtherInformation, kOtherModel},
      {kOtherInformation, b_, kOtherInformation, kOtherModel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given.ToString());
    const ddhost::Component found = FromStore(c.given);
    EXPECT_EQ(found.library, c.library);
    EXPECT_EQ(found.kernel_information, c.information);
    EXPECT_EQ(found.data_model, c.model);
    // What loads is the file that the look-up opened and checked, not the
    // path opened again.
    struct stat opened {
    }, named{};
    ASSERT_TRUE(found.file.has_value());
    ASSERT_EQ(::fstat(found.file->descriptor(), &opened), 0);
    ASSERT_EQ(::stat(c.library.c_str(), &named), 0);
    EXPECT_EQ(opened.st_ino, named.st_ino);
  }
}

// What loads is the file that the look-up checked: one put at its path
// since (here a text, which would not load) changes nothing.
TEST_F(StoreLookupTest, WhatLoadsIsTheLibraryThatTheLookUpChecked) {
  std::filesystem::copy_file(M4Q_COMPONENT_LIBRARY, a_, std::filesystem::copy_options::overwrite_existing);
  WriteStore();
  const ddhost::Component found = FromStore(class_ids::kDDDataModel);
  const std::filesystem::path swapped = temp_ / "swapped";
  WriteText(swapped, "no library");
  std::filesystem::rename(swapped, a_);
  const ddhost::Library library(found);
  hart::BStr name;
  ASSERT_TRUE(library.Create<hart::IKernelInformation>(found.kernel_information)->DeviceName(name).ok());
  EXPECT_EQ(name.view(), "M4Q V01.01");
}

TEST_F(StoreLookupTest, WhatTheStoreLacksIsToldWithTheStoreAndTheClass) {
  const std::string store = store_.string(), stray = kStray.ToString();
  const auto lookup = [] { FromStore(kStray); };
  const auto fails = [](const std::string& text) { return ThrowsMessage<hart::HostError>(StrEq(text)); };
  // A class that the store does not hold is bad input; what the store lacks
  // of a class it holds, a failure.
  const auto refused = [](const std::string& text) { return ThrowsMessage<ddhost::InputError>(StrEq(text)); };
  EXPECT_THAT(lookup, refused("class " + stray + " is not registered in " + store));  // no store at all
  WriteStore(Section(kStray, "DDDataModel", std::nullopt));
  EXPECT_THAT(lookup, fails("the registration of class " + stray + " names no library"));
  WriteStore(Section(kStray, "DDDataModel", ""));
  EXPECT_THAT(lookup, fails("the registration of class " + stray + " names no library"));
  // A library with one class of the two, either one.
  WriteStore(Section(kStray, "DDDataModel", "/opt/c.so"));
  EXPECT_THAT(lookup, fails("the registration store " + store + " has no class KernelInformation in /opt/c.so"));
  WriteStore(Section(kStray, "KernelInformation", "/opt/c.so"));
  EXPECT_THAT(lookup, fails("the registration store " + store + " has no class DDDataModel in /opt/c.so"));
  WriteStore();
  EXPECT_THAT(lookup, refused("class " + stray + " is not registered in " + store));
}

TEST_F(StoreLookupTest, AStoreThatCannotBeReadIsToldWithItsCode) {
  WriteText(store_, "[{broken\n");
  EXPECT_THAT(
      [] { FromStore(class_ids::kDDDataModel); },
      Throws<hart::HostError>(AllOf(Property(&hart::HostError::code, registration::kMalformed),
                                    Property(&hart::HostError::what, HasSubstr("malformed registration store")))));
}

}  // namespace
}  // namespace m4q::testing
