// Whom a --clsid look-up, register and unregister trust, whichever way the
// path to the store, or to the library that the store names, starts and
// goes: absolute, relative to the working folder, up through "..", or
// through a symbolic link. Each folder that the walk enters is held to the
// rules as it is entered, the store's own folder and each one above it,
// the working folder and the one that ".." leads to among them. As root, with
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
#include "tests/support/another_user.h"
#include "tests/tools/ddhost_process.h"
#include "tests/tools/store_naming.h"

namespace m4q::testing {
namespace {

namespace fs = std::filesystem;
namespace reg = registration;

void Own(const fs::path& path, uid_t owner, mode_t mode) {
  ASSERT_EQ(::chown(path.c_str(), owner, owner), 0) << path;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// A way that a path goes to the file NAME in the folder P/W: the working
// folder that ddhost starts in, the path given, and how the lines name the
// file, W and P (P empty: the walk does not enter it).
struct Way {
  const char* what;
  fs::path working_folder;
  std::string given;
  std::string file_told;
  std::string folder_told;
  std::string parent_told;
};

// Where a rule puts what it tries: the folder W that holds the file, P
// above it, or the file itself.
enum class At { kFolder, kParent, kFile };

// A rule of trust and its two sides: the owner and mode of what it tries,
// and why the file is refused (empty: it is trusted).
struct Rule {
  const char* what;
  At at;
  uid_t owner;
  mode_t mode;
  std::string why;
};

// What ddhost is asked: a look-up, or a change, which holds the store to
// the same rules, with the same lines.
struct Command {
  const char* name;
  std::vector<std::string> args;
  std::string failed;  // what a change's line starts with
};

class StorePathsTest : public DdhostFixture {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give files and folders to user 65534";
    ASSERT_EQ(::chmod(temp_.path().c_str(), 0755), 0);
    fs::create_directories(sub_);
    fs::create_directory_symlink("P/W", temp_ / "L");  // root's link to W
  }

  // The ways to the file `name` in W.
  std::vector<Way> Ways(const std::string& name) const {
    const std::string folder = folder_.string(), file = (folder_ / name).string();
    return {
        {"absolute", temp_.path(), file, file, folder, parent_.string()},
        {"relative to the working folder", temp_.path(), "P/W/" + name, "P/W/" + name, "P/W", "P"},
        {"relative to the working folder W itself", folder_, name, name, ".", ""},
        {"up through ..", sub_, "../../W/" + name, "../../W/" + name, "..", "../.."},
        {"through a symbolic link", temp_.path(), (temp_ / "L" / name).string(), file, folder, parent_.string()},
    };
  }

  // Every rule, both sides of it, at W, at P above it and at the file.
  static std::vector<Rule> Rules(mode_t file_mode) {
    const std::string not_mine = ", who is neither this user (user 0) nor root";
    const std::string shared = "may be written by its group or other users and is not sticky (mode 0777)";
    return {
        {"trusted", At::kFile, 0, file_mode, ""},
        {"W of user 65534", At::kFolder, kNobody, 0755, "belongs to user 65534" + not_mine},
        {"W that every user may write, not sticky", At::kFolder, 0, 0777, shared},
        {"W that every user may write, sticky", At::kFolder, 0, 01777, ""},
        {"P of user 65534", At::kParent, kNobody, 0755, "belongs to user 65534" + not_mine},
        {"P that every user may write, not sticky", At::kParent, 0, 0777, shared},
        {"P that every user may write, sticky", At::kParent, 0, 01777, ""},
        {"a file of user 65534", At::kFile, kNobody, file_mode, "it belongs to user 65534" + not_mine},
        {"a file that every user may write", At::kFile, 0, 0666,
         "it may be written by its group or other users (mode 0666)"},
    };
  }

  // Gives P, W and `file` their owners and modes, those of the rule where
  // it puts what it tries.
  void Apply(const Rule& rule, const fs::path& file, mode_t file_mode) {
    Own(parent_, rule.at == At::kParent ? rule.owner : 0, rule.at == At::kParent ? rule.mode : 0755);
    Own(folder_, rule.at == At::kFolder ? rule.owner : 0, rule.at == At::kFolder ? rule.mode : 0755);
    Own(file, rule.at == At::kFile ? rule.owner : 0, rule.at == At::kFile ? rule.mode : file_mode);
  }

  // The refusal of the rule for the file that the way reaches, which the
  // lines call `what`; empty where the file is trusted, or the walk does
  // not enter the folder that the rule tries.
  static std::string Refusal(const char* what, const Way& way, const Rule& rule) {
    if (rule.why.empty()) return "";
    const std::string untrusted =
        std::string(what) + " " + (rule.at == At::kFile ? way.file_told : way.given) + " is not trusted: ";
    switch (rule.at) {
      case At::kFile: return untrusted + rule.why;
      case At::kFolder: return untrusted + "the folder " + way.folder_told + " on its path " + rule.why;
      case At::kParent:
        return way.parent_told.empty() ? "" : untrusted + "the folder " + way.parent_told + " on its path " + rule.why;
    }
    return "";
  }

  // A look-up (--clsid of KernelInformation, info), a register and an
  // unregister.
  static std::vector<Command> Commands() {
    return {{"a look-up", {"--clsid", class_ids::kKernelInformation.ToString(), "info"}, ""},
            {"register", {"register"}, "DllRegisterServer failed (0xA0E0000D): "},
            {"unregister", {"unregister"}, "DllUnregisterServer failed (0xA0E0000D): "}};
  }

  // ddhost with the arguments and the store, started in the folder.
  Outcome RunIn(const fs::path& folder, const std::vector<std::string>& args, const fs::path& store) {
    const fs::path out = temp_ / "out", err = temp_ / "err";
    const OutputFile out_file = OpenOutput(out), err_file = OpenOutput(err);
    Ddhost ddhost({.args = args,
                   .out = ::fileno(out_file.get()),
                   .err = ::fileno(err_file.get()),
                   .folder = folder,
                   .env = {std::string(reg::kStoreVariable) + "=" + store.string()}});
    const int status = ddhost.Status();
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(out), ReadText(err)};
  }

  // Empty where ddhost went as `refusal` says (empty: it loaded `library`
  // and told its info, or changed the store), else how it went.
  static std::string WentAs(const Outcome& o, const std::string& refusal, const std::string& library, bool change) {
    const std::string went =
        "exit " + std::to_string(o.exit_code) + ", stderr " + o.err + ", stdout " + o.out.substr(0, 200);
    if (!refusal.empty()) return o.exit_code == 1 && o.err == "ddhost: " + refusal + "\n" && o.out.empty() ? "" : went;
    const auto json = nlohmann::json::parse(o.out, nullptr, false);
    if (o.exit_code != 0 || !o.err.empty() || json.is_discarded()) return went;
    if (!change && json.value("Library", "") != library) return went;
    return "";
  }

  const fs::path parent_ = temp_ / "P";
  const fs::path folder_ = parent_ / "W";
  const fs::path sub_ = folder_ / "sub";  // root's, 0755
};

// The untrusted folder at the store's own folder and higher up the path,
// from every way in, for a look-up and for a change alike: a change
// refuses with the look-up's line, and writes nothing.
TEST_F(StorePathsTest, AStoreIsHeldToTheRulesWhicheverWayItsPathGoes) {
  const fs::path store = folder_ / "registrations.txt";
  const std::string text = StoreNaming(M4Q_COMPONENT_LIBRARY);
  for (const Command& command : Commands()) {
    for (const Rule& rule : Rules(0644)) {
      for (const Way& way : Ways("registrations.txt")) {
        SCOPED_TRACE(std::string(command.name) + ", " + rule.what + ", " + way.what);
        WriteText(store, text);
        Apply(rule, store, 0644);
        const std::string refusal = Refusal("the registration store", way, rule);
        const Outcome o = RunIn(way.working_folder, command.args, way.given);
        const bool change = !command.failed.empty();
        EXPECT_EQ(WentAs(o, refusal.empty() ? "" : command.failed + refusal, M4Q_COMPONENT_LIBRARY, change), "");
        if (change) {
          EXPECT_EQ(ReadText(store) == text, !refusal.empty());
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 2);  // sub, the store
      }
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
      Apply(rule, library, 0755);
      const Outcome o = RunIn(way.working_folder, Commands().front().args, store);
      EXPECT_EQ(WentAs(o, Refusal("the component library", way, rule), way.given, false), "");
    }
  }
}

}  // namespace
}  // namespace m4q::testing
