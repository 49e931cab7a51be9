// Whom the registration store trusts, as ddhost meets it (the rules:
// server/store_walk.h). A --clsid look-up loads no library that a store of
// another user, or one that another user may write, names, nor a library of
// that kind; a change writes into no other user's store in a shared folder,
// and follows no other user's link into root's folders. Each refusal is one
// line with exit code 1, and nothing is loaded or written; register says in
// a line where --clsid will not trust the library it records. As root, giving
// files, folders and links to user 65534 ("nobody"), who also looks up in a
// child of their own.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "server/class_ids.h"
#include "server/registration_store.h"
#include "server/store_failure.h"
#include "tests/support/another_user.h"
#include "tests/tools/ddhost_process.h"
#include "tests/tools/store_naming.h"

namespace m4q::testing {
namespace {

namespace fs = std::filesystem;
namespace reg = registration;

constexpr uid_t kOther = 4321;

std::size_t Entries(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Makes the folder anew, empty, with the owner and mode.
void MakeFolder(const fs::path& folder, uid_t owner, mode_t mode) {
  fs::remove_all(folder);
  fs::create_directory(folder);
  ASSERT_EQ(::chown(folder.c_str(), owner, owner), 0);
  ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
}

// Writes the file with the owner and mode.
void MakeFile(const fs::path& file, const std::string& text, uid_t owner, mode_t mode) {
  WriteText(file, text);
  ASSERT_EQ(::chown(file.c_str(), owner, owner), 0);
  ASSERT_EQ(::chmod(file.c_str(), mode), 0);
}

// A file that a look-up may trust, in a folder of its own: the owners and
// modes of both, and the line that refuses it (empty: it is trusted).
struct TrustCase {
  const char* what;
  uid_t folder_owner;
  mode_t folder_mode;
  uid_t file_owner;
  mode_t file_mode;
  std::string refused;
};

class StoreTrustTest : public DdhostFixture {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give files, folders and links to user 65534";
    // So that user 65534 reaches what the tests give them in it.
    ASSERT_EQ(::chmod(temp_.path().c_str(), 0755), 0);
  }

  static std::string Env(const fs::path& store) { return std::string(reg::kStoreVariable) + "=" + store.string(); }

  // ddhost --clsid of KernelInformation, info.
  Outcome LookUp(const fs::path& store) {
    return Run({"--clsid", class_ids::kKernelInformation.ToString(), "info"}, {Env(store)});
  }

  // Empty where the look-up loaded `library` and told its info, else what
  // went otherwise.
  static std::string LoadedFrom(const Outcome& o, const fs::path& library) {
    if (o.exit_code != 0 || !o.err.empty()) return "exit " + std::to_string(o.exit_code) + ": " + o.err;
    const auto info = nlohmann::json::parse(o.out, nullptr, false);
    if (info.is_discarded() || info.value("Library", "") != library.string()) return "another output: " + o.out;
    return "";
  }

  // Empty where the look-up refused with the line and loaded nothing.
  static std::string RefusedWith(const Outcome& o, const std::string& line) {
    if (o.exit_code != 1 || o.err != "ddhost: " + line + "\n" || !o.out.empty()) {
      return "exit " + std::to_string(o.exit_code) + ", stderr " + o.err + ", stdout " + o.out.substr(0, 100);
    }
    return "";
  }

  const std::string me_ = "this user (user " + std::to_string(::geteuid()) + ")";
  // Why a folder of user 65534 on the path is not trusted.
  const std::string theirs_on_path_ = " on its path belongs to user 65534, who is neither " + me_ + " nor root";
};

// A store that this user or root owns and no other user may write, in
// folders of this user or root that no other user may write unless they are
// sticky, is trusted: its library loads. Any other is refused with the store
// and its owner or mode, or the folder and its owner or mode.
TEST_F(StoreTrustTest, ALookUpLoadsNothingThatAStoreOfAnotherUserOrThatOthersMayWriteNames) {
  const fs::path folder = temp_ / "S", store = folder / "registrations.txt";
  const std::string text = StoreNaming(M4Q_COMPONENT_LIBRARY);
  const std::string untrusted = "the registration store " + store.string() + " is not trusted: ";
  const std::string not_mine = ", who is neither " + me_ + " nor root";
  const TrustCase cases[] = {
      {"root's own store", 0, 0755, 0, 0644, ""},
      {"a store that its group may read and not write", 0, 0755, 0, 0640, ""},
      {"a store that others may read and not write", 0, 0755, 0, 0604, ""},
      {"a store of user 65534", 0, 0755, kNobody, 0644, untrusted + "it belongs to user 65534" + not_mine},
      {"a store that every user may write", 0, 0755, 0, 0666,
       untrusted + "it may be written by its group or other users (mode 0666)"},
      {"a store that its group may write", 0, 0755, 0, 0620,
       untrusted + "it may be written by its group or other users (mode 0620)"},
      {"a store that others may write", 0, 0755, 0, 0602,
       untrusted + "it may be written by its group or other users (mode 0602)"},
      {"a folder of user 65534", kNobody, 0755, 0, 0644,
       untrusted + "the folder " + folder.string() + " on its path belongs to user 65534" + not_mine},
      {"a folder that its group may write, not sticky", 0, 0775, 0, 0644,
       untrusted + "the folder " + folder.string() +
           " on its path may be written by its group or other users and is not sticky (mode 0775)"},
      {"a folder that every user may write, not sticky", 0, 0777, 0, 0644,
       untrusted + "the folder " + folder.string() +
           " on its path may be written by its group or other users and is not sticky (mode 0777)"},
      {"a sticky folder that every user may write", 0, 01777, 0, 0644, ""},
      {"a sticky folder that its group may write", 0, 01775, 0, 0644, ""},
  };
  for (const TrustCase& c : cases) {
    SCOPED_TRACE(c.what);
    MakeFolder(folder, c.folder_owner, c.folder_mode);
    MakeFile(store, text, c.file_owner, c.file_mode);
    const Outcome o = LookUp(store);
    EXPECT_EQ(c.refused.empty() ? LoadedFrom(o, M4Q_COMPONENT_LIBRARY) : RefusedWith(o, c.refused), "");
  }
}

// "This user" is the user who looks up: user 65534 trusts a store of their
// own, in a folder of their own, and one of root's, and not one of a third
// user.
TEST_F(StoreTrustTest, ALookUpTrustsTheStoresOfTheUserWhoLooksUpAndOfRoot) {
  const fs::path folder = temp_ / "S", store = folder / "registrations.txt";
  const TrustCase cases[] = {
      {"their own store", kNobody, 0755, kNobody, 0644, ""},
      {"root's store", 0, 0755, 0, 0644, ""},
      {"a third user's store", 0, 0755, kOther, 0644,
       "the registration store " + store.string() +
           " is not trusted: it belongs to user 4321, who is neither this user (user 65534) nor root"},
  };
  // What ddhost writes goes to files that user 65534 may write.
  for (const char* output : {"out", "err"}) MakeFile(temp_ / output, "", kNobody, 0644);
  for (const TrustCase& c : cases) {
    SCOPED_TRACE(c.what);
    MakeFolder(folder, c.folder_owner, c.folder_mode);
    MakeFile(store, StoreNaming(M4Q_COMPONENT_LIBRARY), c.file_owner, c.file_mode);
    const int exit_code = InChild([&] {
      if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) return 10;
      const Outcome o = LookUp(store);
      const std::string went = c.refused.empty() ? LoadedFrom(o, M4Q_COMPONENT_LIBRARY) : RefusedWith(o, c.refused);
      if (went.empty()) return 0;
      std::fprintf(stderr, "%s\n", went.c_str());
      return 11;
    });
    EXPECT_EQ(exit_code, 0) << "10: cannot become user 65534, 11: not as expected (above)";
  }
}

// A library that a trusted store names is held to the same rule, and what
// loads is the file that was checked.
TEST_F(StoreTrustTest, ALookUpLoadsNoLibraryOfAnotherUserOrThatOthersMayWrite) {
  const fs::path store = temp_ / "registrations.txt";
  const fs::path folder = temp_ / "L", library = folder / "component.so";
  const std::string untrusted = "the component library " + library.string() + " is not trusted: ";
  const TrustCase cases[] = {
      {"root's library", 0, 0755, 0, 0755, ""},
      {"a library of user 65534", 0, 0755, kNobody, 0755,
       untrusted + "it belongs to user 65534, who is neither " + me_ + " nor root"},
      {"a library that its group may write", 0, 0755, 0, 0775,
       untrusted + "it may be written by its group or other users (mode 0775)"},
      {"a library that others may write", 0, 0755, 0, 0757,
       untrusted + "it may be written by its group or other users (mode 0757)"},
      {"a library in a folder of user 65534", kNobody, 0755, 0, 0755,
       untrusted + "the folder " + folder.string() + theirs_on_path_},
      {"a library in a folder that every user may write, not sticky", 0, 0777, 0, 0755,
       untrusted + "the folder " + folder.string() +
           " on its path may be written by its group or other users and is not sticky (mode 0777)"},
      {"a library in a sticky folder that every user may write", 0, 01777, 0, 0755, ""},
  };
  WriteText(store, StoreNaming(library));
  for (const TrustCase& c : cases) {
    SCOPED_TRACE(c.what);
    MakeFolder(folder, c.folder_owner, c.folder_mode);
    fs::copy_file(M4Q_COMPONENT_LIBRARY, library);
    ASSERT_EQ(::chown(library.c_str(), c.file_owner, c.file_owner), 0);
    ASSERT_EQ(::chmod(library.c_str(), c.file_mode), 0);
    const Outcome o = LookUp(store);
    EXPECT_EQ(c.refused.empty() ? LoadedFrom(o, library) : RefusedWith(o, c.refused), "");
  }
}

// register records a library that --clsid will not trust, as it is told
// to, and says so in one line with the look-up's own reason; its JSON, the
// store and its exit code stay as they are. Every later --clsid refuses
// the library with that reason.
TEST_F(StoreTrustTest, RegisterTellsWhereALookUpWillNotTrustTheLibraryThatItRecorded) {
  const fs::path store = temp_ / "registrations.txt";
  const fs::path folder = temp_ / "L", library = folder / "component.so";
  const TrustCase cases[] = {
      {"root's library", 0, 0755, 0, 0755, ""},
      {"a library that every user may write", 0, 0755, 0, 0666,
       "it may be written by its group or other users (mode 0666)"},
      {"a library of user 65534", 0, 0755, kNobody, 0755,
       "it belongs to user 65534, who is neither " + me_ + " nor root"},
      {"a library in a folder that every user may write, not sticky", 0, 0777, 0, 0755,
       "the folder " + folder.string() +
           " on its path may be written by its group or other users and is not sticky (mode 0777)"},
      {"a library in a sticky folder that every user may write", 0, 01777, 0, 0755, ""},
  };
  for (const TrustCase& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(store);
    MakeFolder(folder, c.folder_owner, c.folder_mode);
    fs::copy_file(M4Q_COMPONENT_LIBRARY, library);
    ASSERT_EQ(::chown(library.c_str(), c.file_owner, c.file_owner), 0);
    ASSERT_EQ(::chmod(library.c_str(), c.file_mode), 0);
    const Outcome o = Run({"--library", library.string(), "register"}, {Env(store)});
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(o.err, c.refused.empty() ? ""
                                       : "ddhost: the component library " + library.string() +
                                             " will not be trusted by --clsid: " + c.refused + "\n");
    const auto written = nlohmann::json::parse(o.out, nullptr, false);
    EXPECT_EQ(written.value("Registered", ""), library.string()) << o.out;
    EXPECT_NE(ReadText(store).find("InprocServer=" + library.string() + "\n"), std::string::npos);
    const Outcome looked_up = LookUp(store);
    EXPECT_EQ(c.refused.empty() ? LoadedFrom(looked_up, library)
                                : RefusedWith(looked_up, "the component library " + library.string() +
                                                             " is not trusted: " + c.refused),
              "");
  }
}

// A change holds the store and its folder to the rules that a look-up holds
// them to, and refuses with the look-up's own reason before it writes
// anything: another user's store, wherever it is, one that others may
// write, one in a folder that others may write and that is not sticky. The
// store stays byte for byte as it was, with its owner and mode. What a
// change writes, the next look-up trusts.
TEST_F(StoreTrustTest, AChangeRefusesWhereALookUpRefusesWithTheSameReason) {
  const fs::path folder = temp_ / "S", store = folder / "registrations.txt";
  // It lists the component's classes, which both changes write anew.
  const std::string text = "# shared\n" + StoreNaming(M4Q_COMPONENT_LIBRARY);
  const std::string untrusted = "the registration store " + store.string() + " is not trusted: ";
  const std::string theirs = untrusted + "it belongs to user 65534, who is neither " + me_ + " nor root";
  const std::string shared_folder = untrusted + "the folder " + folder.string() +
                                    " on its path may be written by its group or other users and is not sticky (mode ";
  const TrustCase cases[] = {
      {"user 65534's store in a sticky folder that every user may write", 0, 01777, kNobody, 0644, theirs},
      {"user 65534's store in a folder that no other user may write", 0, 0755, kNobody, 0644, theirs},
      {"user 65534's store in a folder that every user may write", 0, 0777, kNobody, 0644, shared_folder + "0777)"},
      {"root's store in a folder that its group may write", 0, 0775, 0, 0644, shared_folder + "0775)"},
      {"root's store that every user may write", 0, 0755, 0, 0666,
       untrusted + "it may be written by its group or other users (mode 0666)"},
      {"root's store in a folder of user 65534", kNobody, 0755, 0, 0644,
       untrusted + "the folder " + folder.string() + theirs_on_path_},
      {"user 65534's store in a folder of theirs", kNobody, 0755, kNobody, 0644,
       untrusted + "the folder " + folder.string() + theirs_on_path_},
      {"root's own store in a sticky folder that every user may write", 0, 01777, 0, 0644, ""},
  };
  for (const TrustCase& c : cases) {
    for (const auto& [command, call] :
         {std::pair("register", "DllRegisterServer"), std::pair("unregister", "DllUnregisterServer")}) {
      SCOPED_TRACE(std::string(c.what) + ", " + command);
      MakeFolder(folder, c.folder_owner, c.folder_mode);
      MakeFile(store, text, c.file_owner, c.file_mode);
      EXPECT_EQ(
          c.refused.empty() ? LoadedFrom(LookUp(store), M4Q_COMPONENT_LIBRARY) : RefusedWith(LookUp(store), c.refused),
          "");
      const Outcome o = Run({command}, {Env(store)});
      struct stat st {};
      ASSERT_EQ(::stat(store.c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, c.file_owner);
      EXPECT_EQ(st.st_mode & 07777, c.file_mode);
      EXPECT_EQ(Entries(folder), 1u);
      if (c.refused.empty()) {
        EXPECT_EQ(o.exit_code, 0) << o.err;
        EXPECT_NE(ReadText(store), text);
        continue;
      }
      EXPECT_EQ(RefusedWith(o, std::string(call) + " failed (0xA0E0000D): " + c.refused), "");
      EXPECT_EQ(ReadText(store), text);
    }
  }
}

// User 65534 makes m4q/registrations.txt in a sticky shared folder, and
// root registers with XDG_CONFIG_HOME set to that folder: their store, in
// their folder, is not rewritten.
TEST_F(StoreTrustTest, RegisterRewritesNoStoreOfAnotherUserInTheConfigurationFolder) {
  const fs::path shared = temp_ / "shared", store = shared / "m4q" / "registrations.txt";
  MakeFolder(shared, 0, 01777);
  MakeFolder(store.parent_path(), kNobody, 0755);
  MakeFile(store, "# theirs\n", kNobody, 0644);
  const ScopedEnv no_store(reg::kStoreVariable, std::nullopt);
  const Outcome o = Run({"register"}, {"XDG_CONFIG_HOME=" + shared.string()});
  EXPECT_EQ(RefusedWith(o, "DllRegisterServer failed (0xA0E0000D): the registration store " + store.string() +
                               " is not trusted: the folder " + store.parent_path().string() + theirs_on_path_),
            "");
  EXPECT_EQ(ReadText(store), "# theirs\n");
  EXPECT_EQ(Entries(store.parent_path()), 1u);
}

// A link of another user who is not root leads only into a folder of that
// user: with HOME kept (sudo -E ddhost register), a link ~/.config -> /etc
// would have root write the store into /etc. Here root's folder R stands
// for /etc, and the home is root's (a home of the user's own is refused as
// a folder of another user, below). Root's own link is followed; the user's
// link into a folder of theirs leads where no walk of root's trusts.
TEST_F(StoreTrustTest, AChangeFollowsNoOtherUsersLinkIntoRootsFolders) {
  const fs::path home = temp_ / "home", link = home / ".config";
  const fs::path roots = temp_ / "R", theirs = temp_ / "N";
  // No store named, no configuration folder: the store is in HOME.
  const ScopedEnv no_store(reg::kStoreVariable, std::nullopt), no_config("XDG_CONFIG_HOME", std::nullopt);
  const fs::path given = link / "m4q" / "registrations.txt";
  const std::string not_followed = "the registration store's symbolic link " + link.string() +
                                   " is not followed: its owner (user 65534) is neither root nor " + me_ +
                                   ", and the folder it leads to, " + roots.string() + ", belongs to user 0";
  const std::string untrusted = "the registration store " + given.string() + " is not trusted: the folder ";
  struct Case {
    const char* what;
    uid_t home_owner;
    uid_t link_owner;
    const fs::path* to;
    bool with_store;  // the store there already, else neither it nor its folder m4q
    std::string refused;
  };
  const Case cases[] = {
      {"user 65534's link to root's folder, which holds a store", 0, kNobody, &roots, true, not_followed},
      {"user 65534's link to root's folder, which holds none", 0, kNobody, &roots, false, not_followed},
      {"user 65534's link to a folder of theirs", 0, kNobody, &theirs, false,
       untrusted + theirs.string() + theirs_on_path_},
      {"root's own link to root's folder", 0, 0, &roots, false, ""},
      {"root's own link to root's folder, in a home of user 65534", kNobody, 0, &roots, false,
       untrusted + home.string() + theirs_on_path_},
  };
  const std::string text = "# root's\n";
  for (const Case& c : cases) {
    for (const auto& [command, call] :
         {std::pair("register", "DllRegisterServer"), std::pair("unregister", "DllUnregisterServer")}) {
      SCOPED_TRACE(std::string(c.what) + ", " + command);
      MakeFolder(home, c.home_owner, 0755);
      MakeFolder(roots, 0, 0755);
      MakeFolder(theirs, kNobody, 0755);
      fs::create_symlink(*c.to, link);
      ASSERT_EQ(::lchown(link.c_str(), c.link_owner, c.link_owner), 0);
      const fs::path store = *c.to / "m4q" / "registrations.txt";
      if (c.with_store) {
        fs::create_directory(store.parent_path());
        WriteText(store, text);
      }
      const Outcome o = Run({command}, {"HOME=" + home.string()});
      if (c.refused.empty()) {
        EXPECT_EQ(o.exit_code, 0) << o.err;
        EXPECT_EQ(fs::exists(store), std::string(command) == "register");
        continue;
      }
      EXPECT_EQ(RefusedWith(o, std::string(call) + " failed (0xA0E0000D): " + c.refused), "");
      EXPECT_EQ(Entries(*c.to), c.with_store ? 1u : 0u);
      if (c.with_store) {
        EXPECT_EQ(ReadText(store), text);
        EXPECT_EQ(Entries(store.parent_path()), 1u);
      }
    }
  }
}

// ".." after another user's folder or link steers no change: user 65534's
// link nob/lnk leads to ro/nobsub, a folder of theirs in root's folder ro,
// so that nob/lnk/../dd.txt names ro/dd.txt, in a folder that user did not
// choose for root. Whichever rule meets it first refuses it, for a look-up,
// register and unregister alike, with the same line; ro stays as it was.
TEST_F(StoreTrustTest, DotDotAfterAnotherUsersFolderOrLinkSteersNoChange) {
  const fs::path nob = temp_ / "nob", ro = temp_ / "ro", link = nob / "lnk";
  const fs::path given = link / ".." / "dd.txt";
  const std::string untrusted = "the registration store " + given.string() + " is not trusted: the folder ";
  struct Case {
    const char* what;
    uid_t nob_owner;
    mode_t nob_mode;
    std::string refused;
  };
  const Case cases[] = {
      {"in a folder of user 65534", kNobody, 0755, untrusted + nob.string() + theirs_on_path_},
      {"in root's folder", 0, 0755, untrusted + (ro / "nobsub").string() + theirs_on_path_},
      {"in root's sticky folder that every user may write", 0, 01777,
       "the registration store's symbolic link " + link.string() +
           " is not followed: it is in the sticky, world-writable folder " + nob.string() +
           ", and its owner (user 65534) is neither the folder's owner (user 0) nor " + me_},
  };
  const std::string text = "# root's\n" + StoreNaming(M4Q_COMPONENT_LIBRARY);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeFolder(nob, c.nob_owner, c.nob_mode);
    MakeFolder(ro, 0, 0755);
    MakeFolder(ro / "nobsub", kNobody, 0755);
    MakeFile(ro / "dd.txt", text, 0, 0644);
    fs::create_symlink(ro / "nobsub", link);
    ASSERT_EQ(::lchown(link.c_str(), kNobody, kNobody), 0);
    EXPECT_EQ(RefusedWith(LookUp(given), c.refused), "");
    for (const auto& [command, call] :
         {std::pair("register", "DllRegisterServer"), std::pair("unregister", "DllUnregisterServer")}) {
      SCOPED_TRACE(command);
      EXPECT_EQ(RefusedWith(Run({command}, {Env(given)}), std::string(call) + " failed (0xA0E0000D): " + c.refused),
                "");
      EXPECT_EQ(ReadText(ro / "dd.txt"), text);
      EXPECT_EQ(Entries(ro), 2u);
    }
  }
}

// The same without a link, as a race: user 65534 moves sub, a folder of
// theirs on the path st/m4q/sub/../../x.txt through their folder m4q in a
// sticky shared folder, to a folder of theirs in root's folder ro and back,
// over and over, while root registers. No register writes into ro: each
// refuses, with one line, the folder of user 65534 that it enters.
TEST_F(StoreTrustTest, AFolderMovedAwayUnderAChangeSteersItNowhere) {
  constexpr int kRegisters = 40;
  const fs::path shared = temp_ / "st", theirs = shared / "m4q", sub = theirs / "sub";
  const fs::path ro = temp_ / "ro", away = ro / "nobA" / "sub";
  MakeFolder(shared, 0, 01777);
  MakeFolder(theirs, kNobody, 0755);
  MakeFolder(sub, kNobody, 0755);
  MakeFolder(ro, 0, 0755);
  MakeFolder(ro / "nobA", kNobody, 0755);
  const fs::path given = sub / ".." / ".." / "x.txt";
  AnotherUser mover(kNobody, [&](long moves) {
    const bool there = moves % 2 == 0;
    return ::rename((there ? sub : away).c_str(), (there ? away : sub).c_str()) == 0;
  });
  const std::string refused = "DllRegisterServer failed (0xA0E0000D): the registration store " + given.string() +
                              " is not trusted: the folder " + theirs.string() + theirs_on_path_;
  for (int i = 0; i < kRegisters; ++i) {
    EXPECT_EQ(RefusedWith(Run({"register"}, {Env(given)}), refused), "");
    EXPECT_EQ(Entries(ro), 1u);
    EXPECT_FALSE(fs::exists(shared / "x.txt"));
  }
  EXPECT_EQ(mover.Stop(), 0) << "10: cannot become nobody, 11: no move";
}

// The rules name the effective user, whatever the real one is, as in a
// set-uid host: started by user 65534 as root, ddhost trusts root's files
// and none of user 65534's, and run by root as user 65534, the store trusts
// that user's own. A look-up, register and unregister alike.
TEST_F(StoreTrustTest, TheRulesNameTheEffectiveUserNotTheRealOne) {
  const fs::path folder = temp_ / "S", store = folder / "registrations.txt";
  const std::string untrusted = "the registration store " + store.string() + " is not trusted: ";
  struct Case {
    const char* what;
    uid_t real;
    uid_t effective;
    uid_t folder_owner;
    uid_t store_owner;
    std::string refused;
  };
  const Case cases[] = {
      {"root for user 65534: their store", kNobody, 0, 0, kNobody,
       untrusted + "it belongs to user 65534, who is neither this user (user 0) nor root"},
      {"root for user 65534: their folder", kNobody, 0, kNobody, 0,
       untrusted + "the folder " + folder.string() +
           " on its path belongs to user 65534, who is neither this user (user 0) nor root"},
      {"root for user 65534: root's store", kNobody, 0, 0, 0, ""},
      {"user 65534 for root: their own store", 0, kNobody, kNobody, kNobody, ""},
      {"user 65534 for root: a third user's store", 0, kNobody, kNobody, kOther,
       untrusted + "it belongs to user 4321, who is neither this user (user 65534) nor root"},
  };
  // What ddhost writes goes to files that user 65534 may write.
  for (const char* output : {"out", "err"}) MakeFile(temp_ / output, "", kNobody, 0644);
  const std::string text = "# kept\n" + StoreNaming(M4Q_COMPONENT_LIBRARY);
  const std::vector<reg::ClassRecord> records{
      {class_ids::kKernelInformation,
       {{"Class", "KernelInformation"}, {"InprocServer", M4Q_COMPONENT_LIBRARY}, {"ThreadingModel", "Both"}}}};
  for (const Case& c : cases) {
    for (const auto& [command, call] : {std::pair("--clsid", ""), std::pair("register", "DllRegisterServer"),
                                        std::pair("unregister", "DllUnregisterServer")}) {
      SCOPED_TRACE(std::string(c.what) + ", " + command);
      MakeFolder(folder, c.folder_owner, 0755);
      MakeFile(store, text, c.store_owner, 0644);
      const bool look_up = *call == '\0';
      const int exit_code = InChild([&, command = command, call = call] {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(c.effective, c.effective, c.effective) != 0 ||
            ::setresuid(c.real, c.effective, c.effective) != 0) {
          return 10;
        }
        std::string went;
        if (c.effective != 0) {
          // A program started so may be traced by root alone, and the
          // sanitizers' leak check at its end traces it: the store's own
          // calls, which ddhost makes, are made here in its place.
          std::vector<reg::ClassRecord> read;
          const hart::Status status = look_up           ? reg::ReadAll(store, read)
                                      : *command == 'r' ? reg::Register(store, records)
                                                        : reg::Unregister(store, std::vector{records[0].class_id});
          if (status.ok() != c.refused.empty() || (!status.ok() && status.text != c.refused)) went = status.text;
        } else {
          const Outcome o = look_up ? LookUp(store) : Run({command}, {Env(store)});
          if (!c.refused.empty()) {
            went = RefusedWith(o, look_up ? c.refused : std::string(call) + " failed (0xA0E0000D): " + c.refused);
          } else if (look_up) {
            went = LoadedFrom(o, M4Q_COMPONENT_LIBRARY);
          } else if (o.exit_code != 0) {
            went = "exit " + std::to_string(o.exit_code) + ": " + o.err;
          }
        }
        if (went.empty()) return 0;
        std::fprintf(stderr, "%s\n", went.c_str());
        return 11;
      });
      EXPECT_EQ(exit_code, 0) << "10: cannot take the users, 11: not as expected (above)";
      EXPECT_EQ(ReadText(store) == text, look_up || !c.refused.empty());
    }
  }
}

// The folders that register makes on the store's way are made as mkdir -p
// makes them: the umask takes bits away, but their owner may always write
// and search them (and read them, to flush them); and the store that it
// makes is 0600, whatever the umask. The next look-up trusts what register
// wrote, and the next register does not refuse it. As root, and as user
// 65534, whom the system holds to the modes (the component's own calls,
// which ddhost makes, made in their place, as above).
struct MadeUnderAUmask {
  const char* what;
  bool nobody;  // user 65534, else this user
  mode_t umask;
  mode_t folder;  // the mode of each folder made
};
// A row as a test's name shows it: its name.
void PrintTo(const MadeUnderAUmask& row, std::ostream* out) { *out << row.what; }

class WhatRegisterMakes : public StoreTrustTest, public ::testing::WithParamInterface<MadeUnderAUmask> {
 protected:
  void SetUp() override {
    if (GetParam().nobody && ::geteuid() != 0) GTEST_SKIP() << "needs root, to act as user 65534";
    ASSERT_EQ(::chmod(temp_.path().c_str(), 0755), 0);
  }
};

TEST_P(WhatRegisterMakes, UnderAnyUmaskALookUpTrustsAndTheNextChangeTakes) {
  const MadeUnderAUmask& c = GetParam();
  const uid_t user = c.nobody ? kNobody : ::geteuid();
  const fs::path home = temp_ / "home", made = home / "new", store = made / "m4q" / "registrations.txt";
  const std::vector<reg::ClassRecord> records{
      {class_ids::kKernelInformation, {{"Class", "KernelInformation"}, {"InprocServer", M4Q_COMPONENT_LIBRARY}}}};
  MakeFolder(home, user, 0755);
  // What ddhost writes goes to files made before the umask is set.
  for (const char* output : {"out", "err"}) MakeFile(temp_ / output, "", user, 0644);
  const int exit_code = InChild([&] {
    if (c.nobody && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) return 9;
    ::umask(c.umask);
    for (int change = 0; change < 2; ++change) {
      std::string failed;
      if (!c.nobody) {
        const Outcome o = Run({"register"}, {Env(store)});
        if (o.exit_code != 0) failed = o.err;
      } else if (const hart::Status status = reg::Register(store, records); !status.ok()) {
        failed = status.text;
      }
      if (!failed.empty()) {
        std::fprintf(stderr, "%s\n", failed.c_str());
        return 10 + change;
      }
    }
    return 0;
  });
  EXPECT_EQ(exit_code, 0) << "9: cannot become the user, 10: the first register failed, 11: the next one (above)";
  for (const auto& [path, mode] :
       {std::pair(made, c.folder), std::pair(store.parent_path(), c.folder), std::pair(store, mode_t{0600})}) {
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_mode & 07777, mode) << path;
    EXPECT_EQ(st.st_uid, user) << path;
  }
  if (!c.nobody) {
    EXPECT_EQ(LoadedFrom(LookUp(store), M4Q_COMPONENT_LIBRARY), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, WhatRegisterMakes,
                         ::testing::Values(MadeUnderAUmask{"ThisUserUmask0000", false, 0, 0755},
                                           MadeUnderAUmask{"ThisUserUmask0022", false, 022, 0755},
                                           MadeUnderAUmask{"ThisUserUmask0077", false, 077, 0700},
                                           MadeUnderAUmask{"ThisUserUmask0200", false, 0200, 0755},
                                           MadeUnderAUmask{"ThisUserUmask0777", false, 0777, 0700},
                                           MadeUnderAUmask{"User65534Umask0022", true, 022, 0755},
                                           MadeUnderAUmask{"User65534Umask0200", true, 0200, 0755},
                                           MadeUnderAUmask{"User65534Umask0400", true, 0400, 0755},
                                           MadeUnderAUmask{"User65534Umask0777", true, 0777, 0700}),
                         [](const ::testing::TestParamInfo<MadeUnderAUmask>& row) {
                           return std::string(row.param.what);
                         });

// In a folder of another user that others may write and search but not
// read (mode 1733, as some spool folders are), the folder cannot be opened
// to flush it: its filesystem is flushed in its place, and a change that
// is written exits 0, as user 65534, in the folder and in one that the
// change made there.
TEST_F(StoreTrustTest, AChangeInAFolderThatItsUserCannotReadExitsZero) {
  const fs::path spool = temp_ / "spool";
  MakeFolder(spool, 0, 01733);
  for (const char* output : {"out", "err"}) MakeFile(temp_ / output, "", kNobody, 0644);
  for (const fs::path& store : {spool / "registrations.txt", spool / "new" / "registrations.txt"}) {
    for (const char* command : {"register", "unregister"}) {
      SCOPED_TRACE(store.string() + ", " + command);
      const int exit_code = InChild([&] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) return 10;
        const Outcome o = Run({command}, {Env(store)});
        if (o.exit_code == 0 && o.err.empty()) return 0;
        std::fprintf(stderr, "exit %d: %s\n", o.exit_code, o.err.c_str());
        return 11;
      });
      EXPECT_EQ(exit_code, 0) << "10: cannot become user 65534, 11: the change failed (above)";
      EXPECT_EQ(ReadText(store).find("Class=KernelInformation") != std::string::npos, *command == 'r');
      EXPECT_EQ(Entries(store.parent_path()), 1u);
    }
  }
}

// A store's mode and group, as a change finds them, and whose change it is.
struct KeptMode {
  const char* what;
  mode_t mode;
  bool other_group;  // group 8765, which only root may give and keep
  bool as_nobody;    // the store of user 65534, changed by them (root makes them so)
};
// A row as a test's name shows it: its name.
void PrintTo(const KeptMode& row, std::ostream* out) { *out << row.what; }

// A change keeps the store's mode whole, set-id and sticky bits too, and
// its group: as ls -l shows them after register and after unregister. In
// another group, the change gives the new store the group, which takes the
// set-id bits away, and the mode is set again; and a write of a user who is
// not root takes them away too.
class StoreModeKept : public DdhostFixture, public ::testing::WithParamInterface<KeptMode> {
 protected:
  void SetUp() override {
    if ((GetParam().other_group || GetParam().as_nobody) && ::geteuid() != 0) {
      GTEST_SKIP() << "needs root, to give the store another group or user";
    }
  }
};

TEST_P(StoreModeKept, AChangeKeepsTheStoresModeWhole) {
  const KeptMode& row = GetParam();
  const uid_t user = row.as_nobody ? kNobody : ::geteuid();
  const gid_t group = row.other_group ? 8765 : row.as_nobody ? kNobody : ::getegid();
  const fs::path folder = temp_ / "S", store = folder / "registrations.txt";
  ASSERT_EQ(::chmod(temp_.path().c_str(), 0755), 0);
  MakeFolder(folder, user, 0755);
  for (const char* output : {"out", "err"}) MakeFile(temp_ / output, "", user, 0644);
  WriteText(store, "# kept\n");
  ASSERT_EQ(::chown(store.c_str(), user, group), 0);
  ASSERT_EQ(::chmod(store.c_str(), row.mode), 0);
  for (const char* command : {"register", "unregister"}) {
    SCOPED_TRACE(command);
    const int exit_code = InChild([&] {
      if (row.as_nobody && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
        return 10;
      }
      const Outcome o = Run({command}, {std::string(reg::kStoreVariable) + "=" + store.string()});
      if (o.exit_code == 0 && o.err.empty()) return 0;
      std::fprintf(stderr, "exit %d: %s\n", o.exit_code, o.err.c_str());
      return 11;
    });
    EXPECT_EQ(exit_code, 0) << "10: cannot become user 65534, 11: the change failed (above)";
    struct stat st {};
    ASSERT_EQ(::stat(store.c_str(), &st), 0);
    EXPECT_EQ(reg::ModeText(st.st_mode), reg::ModeText(row.mode));
    EXPECT_EQ(st.st_uid, user);
    EXPECT_EQ(st.st_gid, group);
    EXPECT_EQ(ReadText(store).find("Class=KernelInformation") != std::string::npos, *command == 'r');
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StoreModeKept,
    ::testing::Values(KeptMode{"Mode0600", 0600, false, false}, KeptMode{"Mode0640", 0640, false, false},
                      KeptMode{"Mode0604", 0604, false, false}, KeptMode{"Mode0750", 0750, false, false},
                      KeptMode{"SetGroupId02640", 02640, false, false}, KeptMode{"SetUserId04700", 04700, false, false},
                      KeptMode{"Sticky01600", 01600, false, false},
                      KeptMode{"AnotherGroupSetGroupId02750", 02750, true, false},
                      KeptMode{"AnotherGroupSetUserId04750", 04750, true, false},
                      KeptMode{"User65534sSetUserId04700", 04700, false, true},
                      KeptMode{"User65534sSetGroupId02750", 02750, false, true}),
    [](const ::testing::TestParamInfo<KeptMode>& row) { return std::string(row.param.what); });

}  // namespace
}  // namespace m4q::testing
