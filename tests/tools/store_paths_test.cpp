// Whom a --clsid look-up trusts, whichever way the path to the store, or to
// the library that the store names, starts and goes: absolute, relative to
// the working folder, up through "..", or through a symbolic link. Each
// folder that the walk enters is held to the rules as it is entered, the
// working folder and the one that ".." leads to among them. As root, with
// ddhost run in the folder that a relative path starts from, giving files
// and folders to user 65534 ("nobody").
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "server/class_ids.h"
#include "server/registration_store.h"
#include "tests/tools/ddhost_process.h"

namespace m4q::testing {
namespace {

namespace fs = std::filesystem;
namespace reg = registration;

constexpr uid_t kNobody = 65534;

std::string StoreNaming(const std::string& library) {
  return "[" + class_ids::kKernelInformation.ToString() + "]\nClass=KernelInformation\nInprocServer=" + library +
         "\n\n[" + class_ids::kDDDataModel.ToString() + "]\nClass=DDDataModel\nInprocServer=" + library + "\n";
}

void Own(const fs::path& path, uid_t owner, mode_t mode) {
  ASSERT_EQ(::chown(path.c_str(), owner, owner), 0) << path;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// A way that a path goes to the file NAME in the folder W: the working
// folder that ddhost starts in, the path given, and how the lines name the
// file and W.
struct Way {
  const char* what;
  fs::path working_folder;
  std::string given;
  std::string file_told;
  std::string folder_told;
};

// A rule of trust and its two sides: the owners and modes of W and of the
// file, and why the file is refused (empty: it is trusted).
struct Rule {
  const char* what;
  uid_t folder_owner;
  mode_t folder_mode;
  uid_t file_owner;
  mode_t file_mode;
  bool on_folder;  // the reason names W, not the file
  std::string why;
};

class StorePathsTest : public DdhostFixture {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give files and folders to user 65534";
    ASSERT_EQ(::chmod(temp_.path().c_str(), 0755), 0);
    fs::create_directories(sub_);
    fs::create_directory_symlink("W", temp_ / "L");  // root's link to W
  }

  // The ways to the file `name` in W.
  std::vector<Way> Ways(const std::string& name) const {
    const std::string folder = folder_.string(), file = (folder_ / name).string();
    return {
        {"absolute", temp_.path(), file, file, folder},
        {"relative to the working folder", folder_, name, name, "."},
        {"up through ..", sub_, "../" + name, "../" + name, ".."},
        {"through a symbolic link", temp_.path(), (temp_ / "L" / name).string(), file, folder},
    };
  }

  // Every rule, both sides of it.
  std::vector<Rule> Rules(mode_t file_mode) const {
    const std::string not_mine = ", who is neither this user (user 0) nor root";
    return {
        {"trusted", 0, 0755, 0, file_mode, false, ""},
        {"W of user 65534", kNobody, 0755, 0, file_mode, true, "belongs to user 65534" + not_mine},
        {"W that every user may write, not sticky", 0, 0777, 0, file_mode, true,
         "may be written by its group or other users and is not sticky (mode 0777)"},
        {"W that every user may write, sticky", 0, 01777, 0, file_mode, false, ""},
        {"a file of user 65534", 0, 0755, kNobody, file_mode, false, "it belongs to user 65534" + not_mine},
        {"a file that every user may write", 0, 0755, 0, 0666, false,
         "it may be written by its group or other users (mode 0666)"},
    };
  }

  // The refusal of the rule for the file that the way reaches, which the
  // lines call `what`.
  static std::string Refusal(const char* what, const Way& way, const Rule& rule) {
    if (rule.on_folder) {
      return std::string(what) + " " + way.given + " is not trusted: the folder " + way.folder_told + " on its path " +
             rule.why;
    }
    return std::string(what) + " " + way.file_told + " is not trusted: " + rule.why;
  }

  // ddhost --clsid of KernelInformation, info, started in the folder.
  Outcome LookUpIn(const fs::path& folder, const fs::path& store) {
    const fs::path out = temp_ / "out", err = temp_ / "err";
    const OutputFile out_file = OpenOutput(out), err_file = OpenOutput(err);
    Ddhost ddhost({.args = {"--clsid", class_ids::kKernelInformation.ToString(), "info"},
                   .out = ::fileno(out_file.get()),
                   .err = ::fileno(err_file.get()),
                   .folder = folder,
                   .env = {std::string(reg::kStoreVariable) + "=" + store.string()}});
    const int status = ddhost.Status();
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(out), ReadText(err)};
  }

  // Empty where the look-up went as `refusal` says (empty: it loaded
  // `library`), else how it went.
  static std::string WentAs(const Outcome& o, const std::string& refusal, const std::string& library) {
    const std::string went =
        "exit " + std::to_string(o.exit_code) + ", stderr " + o.err + ", stdout " + o.out.substr(0, 200);
    if (!refusal.empty()) return o.exit_code == 1 && o.err == "ddhost: " + refusal + "\n" && o.out.empty() ? "" : went;
    const auto info = nlohmann::json::parse(o.out, nullptr, false);
    if (o.exit_code != 0 || !o.err.empty() || info.is_discarded() || info.value("Library", "") != library) return went;
    return "";
  }

  const fs::path folder_ = temp_ / "W";
  const fs::path sub_ = folder_ / "sub";  // root's, 0755
};

TEST_F(StorePathsTest, AStoreIsHeldToTheRulesWhicheverWayItsPathGoes) {
  for (const Rule& rule : Rules(0644)) {
    for (const Way& way : Ways("registrations.txt")) {
      SCOPED_TRACE(std::string(rule.what) + ", " + way.what);
      const fs::path store = folder_ / "registrations.txt";
      WriteText(store, StoreNaming(M4Q_COMPONENT_LIBRARY));
      Own(folder_, rule.folder_owner, rule.folder_mode);
      Own(store, rule.file_owner, rule.file_mode);
      const Outcome o = LookUpIn(way.working_folder, way.given);
      EXPECT_EQ(WentAs(o, rule.why.empty() ? "" : Refusal("the registration store", way, rule), M4Q_COMPONENT_LIBRARY),
                "");
    }
  }
}

// The store, trusted, names the library by the way's path, which the
// look-up walks from the folder that ddhost started in.
TEST_F(StorePathsTest, ALibraryThatATrustedStoreNamesIsHeldToTheRulesWhicheverWayItsPathGoes) {
  const fs::path store = temp_ / "registrations.txt";
  const fs::path library = folder_ / "component.so";
  fs::copy_file(M4Q_COMPONENT_LIBRARY, library);
  for (const Rule& rule : Rules(0755)) {
    for (const Way& way : Ways("component.so")) {
      SCOPED_TRACE(std::string(rule.what) + ", " + way.what);
      WriteText(store, StoreNaming(way.given));
      Own(folder_, rule.folder_owner, rule.folder_mode);
      Own(library, rule.file_owner, rule.file_mode);
      const Outcome o = LookUpIn(way.working_folder, store);
      EXPECT_EQ(WentAs(o, rule.why.empty() ? "" : Refusal("the component library", way, rule), way.given), "");
    }
  }
}

}  // namespace
}  // namespace m4q::testing
