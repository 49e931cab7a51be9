#include "server/store_walk.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "server/registration_store.h"
#include "server/store_failure.h"

namespace m4q::registration {

namespace fs = std::filesystem;

namespace {

constexpr mode_t kGroupOrOthersWrite = S_IWGRP | S_IWOTH;

std::string Shown(const fs::path& folder) { return folder.empty() ? std::string(".") : folder.string(); }

std::string ThisUser() { return "this user (" + UserText(::geteuid()) + ")"; }

// Whether the owner is this user (the effective user) or root: whose files
// and folders a look-up trusts, and whose links lead anywhere.
bool TrustedOwner(uid_t owner) { return owner == ::geteuid() || owner == 0; }

std::string OwnerNeitherThisUserNorRoot(uid_t owner) {
  return "belongs to " + UserText(owner) + ", who is neither " + ThisUser() + " nor root";
}

// Refuses a folder that the walk enters on the way to `path`: one of
// neither this user nor root, or one that its group or others may write and
// that is not sticky.
void CheckTrustedFolder(std::string_view what, const fs::path& path, const fs::path& folder, const struct stat& st) {
  const std::string named = "the folder " + Shown(folder) + " on its path ";
  if (!TrustedOwner(st.st_uid)) throw Distrust(what, path, named + OwnerNeitherThisUserNorRoot(st.st_uid));
  if ((st.st_mode & kGroupOrOthersWrite) != 0 && (st.st_mode & S_ISVTX) == 0) {
    throw Distrust(
        what, path,
        named + "may be written by its group or other users and is not sticky (mode " + ModeText(st.st_mode) + ")");
  }
}

[[noreturn]] void RefuseLink(std::string_view what, const fs::path& link, const std::string& why) {
  Fail(SystemError(EACCES), std::string(what) + "'s symbolic link " + link.string() + " is not followed: " + why);
}

// Refuses to follow a symbolic link where the kernel would refuse to
// (fs.protected_symlinks): in a folder that is sticky and world-writable,
// such as /tmp, only a link of the folder's owner or of the follower (its
// file-system user, which follows the effective one) is followed. The
// folder is the one that the walk holds open, as it was looked at.
void RefuseLinkInASharedStickyFolder(std::string_view what, const fs::path& link, const struct stat& link_status,
                                     const struct stat& folder) {
  const uid_t follower = ::geteuid();
  if (link_status.st_uid == follower) return;
  constexpr mode_t kShared = S_ISVTX | S_IWOTH;
  if ((folder.st_mode & kShared) != kShared || folder.st_uid == link_status.st_uid) return;
  RefuseLink(what, link,
             "it is in the sticky, world-writable folder " + FolderOf(link).string() + ", and its owner (" +
                 UserText(link_status.st_uid) + ") is neither the folder's owner (" + UserText(folder.st_uid) +
                 ") nor " + ThisUser());
}

// A link of another user who is not root, whose target the walk walks: the
// folder it leads to must be that user's.
struct LinkOfAnotherUser {
  std::size_t after = 0;  // how many names are left to walk after the target's
  fs::path link;
  uid_t owner = 0;

  std::string Whose() const {
    return "its owner (" + UserText(owner) + ") is neither root nor " + ThisUser() + ", and ";
  }
  // Refuses the link unless `folder`, where its target ends, is its owner's.
  void RefuseUnlessItLeadsToItsOwnersFolder(std::string_view what, const fs::path& folder,
                                            const struct stat& st) const {
    if (st.st_uid == owner) return;
    RefuseLink(what, link,
               Whose() + "the folder it leads to, " + Shown(folder) + ", belongs to " + UserText(st.st_uid));
  }
};

// A folder opened by the walk, and its status as it was opened.
struct OpenedFolder {
  hart::UniqueFd fd;
  struct stat status {};
};

// Opens the folder `name` of the folder `at` (AT_FDCWD: the working
// folder), told as `told` where it cannot be; a link there is no folder.
OpenedFolder OpenFolder(int at, const char* name, const fs::path& told) {
  OpenedFolder opened{hart::Opened(::openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))};
  if (!opened.fd) FailIo(opened.fd.error(), "cannot open the folder", told);
  if (const int error = hart::ErrnoOf(::fstat(opened.fd.get(), &opened.status))) {
    FailIo(error, "cannot open the folder", told);
  }
  return opened;
}

// Gives the folder `name` of the folder `at`, held open, the mode, by that
// name: no /proc is needed, and only this user or root may put anything
// else at the name of a folder that the walk trusts.
void SetMode(const hart::UniqueFd& at, const fs::path& name, mode_t mode, const fs::path& told) {
  if (const int error = hart::ErrnoOf(::fchmodat(at.get(), name.c_str(), mode, 0))) {
    FailIo(error, "cannot set the mode of", told);
  }
}

// The longest name that the filesystem of the folder takes.
std::size_t LongestName(const hart::UniqueFd& folder) {
  constexpr long kUntold = NAME_MAX;
  const long most = ::fpathconf(folder.get(), _PC_NAME_MAX);
  return static_cast<std::size_t>(most > 0 ? most : kUntold);
}

// The walk of one path: a step for each kind of name (a folder, "..", a
// name that does not exist, a symbolic link, the file at the end). Every
// folder that a step walks into is entered through Enter, the one place
// where a walk, a look-up's or a change's, checks a folder.
class Walker {
 public:
  Walker(const fs::path& path, std::string_view what, Walking walking, std::size_t beside)
      : path_(path), what_(what), walking_(walking), beside_(beside), look_at_("cannot look at " + std::string(what)) {}

  std::optional<Place> Walk() {
    EnterFirst(path_);
    PutBack(path_);
    for (CheckLinksWalked(); !rest_.empty(); CheckLinksWalked()) {
      const fs::path name = std::move(rest_.back());
      rest_.pop_back();
      if (name.empty() || name == ".") continue;
      const bool last =
          std::all_of(rest_.begin(), rest_.end(), [](const fs::path& n) { return n.empty() || n == "."; });
      const fs::path next = done_ / name;
      // A last name that a slash or "." follows names a folder, as the kernel
      // reads it ("store.txt/" is ENOTDIR there): never the file.
      if (last && !rest_.empty()) NoRegularFile(what_, next / "");
      if (name == "..") {
        StepUp(next, last);
        continue;
      }
      hart::UniqueFd entry = hart::Opened(::openat(folder_.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
      if (!entry) {
        if (entry.error() != ENOENT) CannotLookAt(entry.error(), next, last);
        if (last) return End(next, name, false);
        if (walking_ != Walking::kCreate) return std::nullopt;
        Make(next, name);
        continue;
      }
      struct stat st {};
      if (const int error = hart::ErrnoOf(::fstat(entry.get(), &st))) CannotLookAt(error, next, last);
      if (S_ISLNK(st.st_mode)) {
        Follow(entry, st, next);
        continue;
      }
      if (last) return End(next, name, true);
      if (!S_ISDIR(st.st_mode)) FailOnItsPath(ENOTDIR, next, " is no folder");
      Enter({std::move(entry), st}, next);
    }
    NoRegularFile(what_, Shown(done_));
  }

 private:
  // Stands in the folder, as `at` names it with no link on it: every folder
  // that the walk walks into comes here, where it is checked, for a change
  // as for a look-up.
  void Enter(OpenedFolder folder, fs::path at) {
    CheckTrustedFolder(what_, path_, at, folder.status);
    folder_ = std::move(folder.fd);
    folder_status_ = folder.status;
    done_ = std::move(at);
  }

  // Fails where the name `next` cannot be looked at: the file itself
  // (`last`), or a name on its path, which the line names as such.
  [[noreturn]] void CannotLookAt(int error, const fs::path& next, bool last) const {
    if (last) FailIo(error, look_at_, next);
    FailOnItsPath(error, next, std::string(": ") + std::strerror(error));
  }

  // Fails for `next`, a name on the path, and why.
  [[noreturn]] void FailOnItsPath(int error, const fs::path& next, std::string_view why) const {
    Fail(SystemError(error),
         look_at_ + " " + path_.string() + ": " + next.string() + " on its path" + std::string(why));
  }

  // The first folder of a path: /, or the working folder for a relative one.
  void EnterFirst(const fs::path& from) {
    const char* first = from.is_absolute() ? "/" : ".";
    Enter(OpenFolder(AT_FDCWD, first, first), from.root_path());
  }

  // The names of the path still to walk, before those left.
  void PutBack(const fs::path& names) {
    const auto at = rest_.size();
    for (const fs::path& name : names.relative_path()) rest_.push_back(name);
    std::reverse(rest_.begin() + static_cast<std::ptrdiff_t>(at), rest_.end());
  }

  // "..": the folder that holds the one the walk stands in.
  void StepUp(const fs::path& next, bool last) {
    if (last) NoRegularFile(what_, next);
    // `done_` holds no link, so its parent by name is its parent on disk.
    fs::path up = next;
    if (!done_.empty() && done_.filename() != "..") up = done_.has_relative_path() ? done_.parent_path() : done_;
    Enter(OpenFolder(folder_.get(), "..", next), std::move(up));
  }

  // A folder of the path that does not exist, made for a change that may
  // make the store, then walked as any other.
  void Make(const fs::path& next, const fs::path& name) {
    constexpr int kMostMade = 4096;  // folders made, where another process removes them as fast
    // A folder that another user's link leads through is not made: it
    // would be this user's, never the folder of the link's owner.
    if (!links_of_others_.empty()) {
      const LinkOfAnotherUser& through = links_of_others_.back();
      RefuseLink(what_, through.link, through.Whose() + Shown(next) + ", on its way, does not exist");
    }
    // Nor one that the path leaves again through "..": the kernel does not
    // walk out of a folder that does not exist (ENOENT), and a change that
    // the folder above refuses would leave what it made behind. Every name
    // after a folder made is made too, so one ".." still to walk is enough.
    if (std::find(rest_.begin(), rest_.end(), fs::path("..")) != rest_.end()) {
      FailOnItsPath(ENOENT, next, " does not exist, and no folder is made on a path that goes on through \"..\"");
    }
    // Nor one for a file that the change refuses: every name after a folder
    // made is made too, so the last one still to walk is the file's.
    const fs::path& file_name = rest_.front();
    if (file_name.empty() || file_name == ".") NoRegularFile(what_, Ahead(next));
    RefuseNameTooLong(file_name, Ahead(next));
    hart::UniqueFd parent = hart::Opened(::fcntl(folder_.get(), F_DUPFD_CLOEXEC, 0));
    if (!parent) FailIo(parent.error(), "cannot create the folder", next);
    // 0755 at most: writable by its owner alone, as the walk that enters it
    // next checks.
    if (const int error = hart::ErrnoOf(::mkdirat(folder_.get(), name.c_str(), 0755)); error == 0) {
      Made(next, name, std::move(parent));
    } else if (error != EEXIST) {
      FailIo(error, "cannot create the folder", next);
    }
    if (++made_count_ > kMostMade) FailIo(ENOENT, "cannot create the folder", next);
    rest_.push_back(name);  // opened and looked at like any other
  }

  // The folder `name` that Make has just made: its owner may write and
  // search it whatever the umask took away, as mkdir -p gives, so that the
  // next change does not refuse it, and read it, so that a change of a user
  // who is not root can open it to flush it; and it is flushed in the folder
  // that holds it, so that a power cut does not take it and the store in it.
  // One that another process removed as fast is made again (Make's bound).
  // It goes again where the change fails (made_, through `parent`).
  void Made(const fs::path& next, const fs::path& name, hart::UniqueFd parent) {
    struct stat st {};
    if (const int error = hart::ErrnoOf(::fstatat(folder_.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW))) {
      if (error == ENOENT) return;
      FailIo(error, "cannot open the folder", next);
    }
    if (!S_ISDIR(st.st_mode)) return;  // another process's, walked as any other
    made_.Add(std::move(parent), name.string(), st);
    if ((st.st_mode & S_IRWXU) != S_IRWXU) SetMode(folder_, name, (st.st_mode & 07777) | S_IRWXU, next);
    const hart::UniqueFd readable =
        hart::Opened(::openat(folder_.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (const int unflushed = FlushFolder(folder_, readable.get())) {
      FailIo(unflushed, "cannot flush the folder", Shown(done_));
    }
  }

  // The path of the file that the walk is on its way to, `next` and the
  // names still to walk after it.
  fs::path Ahead(const fs::path& next) const {
    fs::path ahead = next;
    for (auto name = rest_.rbegin(); name != rest_.rend(); ++name) ahead /= *name;
    return ahead;
  }

  // Refuses, for a change, a file `name` (its path `file`) that leaves no
  // room for the names of the files that the change makes beside it, within
  // the longest name of the filesystem of the folder that the walk stands in.
  void RefuseNameTooLong(const fs::path& name, const fs::path& file) const {
    if (beside_ == 0) return;
    const std::size_t length = name.native().size(), most = LongestName(folder_);
    if (length + beside_ <= most) return;
    Fail(SystemError(ENAMETOOLONG),
         std::string(what_) + " " + file.string() + " has a name of " + std::to_string(length) +
             " bytes, too long for a change, which makes files beside it whose names are " + std::to_string(beside_) +
             " bytes longer, in a filesystem whose names hold at most " + std::to_string(most) +
             " bytes: give it a name of at most " + std::to_string(most > beside_ ? most - beside_ : 0) + " bytes");
  }

  // A symbolic link: its target walked in its place.
  void Follow(const hart::UniqueFd& entry, const struct stat& st, const fs::path& next) {
    constexpr int kMostLinks = 40;  // as the kernel's MAXSYMLINKS: the 41st is a loop (ELOOP)
    if (++links_ > kMostLinks) {
      Fail(hart::E_FAIL, std::string(what_) + " " + path_.string() + " is a loop of symbolic links");
    }
    RefuseLinkInASharedStickyFolder(what_, next, st, folder_status_);
    // Read through the link's own descriptor: the target of the link
    // whose owner was looked at, whatever now stands under its name.
    char target[PATH_MAX + 1];
    const ssize_t length = ::readlinkat(entry.get(), "", target, sizeof target);
    if (const int error = hart::ErrnoOf(length)) FailIo(error, "cannot read the symbolic link", next);
    if (static_cast<std::size_t>(length) == sizeof target) FailIo(ENAMETOOLONG, "cannot read the symbolic link", next);
    if (!TrustedOwner(st.st_uid)) links_of_others_.push_back({rest_.size(), next, st.st_uid});
    const fs::path to(std::string(target, static_cast<std::size_t>(length)));
    if (to.is_absolute()) EnterFirst(to);
    PutBack(to);
  }

  // The file `name` of the folder that the walk stands in, where every link
  // still walked leads; whether it `exists`. A change that may make it, or
  // that changes it, refuses a name too long for its own files.
  Place End(const fs::path& file, const fs::path& name, bool exists) {
    CheckLinksWalked(0);
    if (exists || walking_ == Walking::kCreate) RefuseNameTooLong(name, file);
    return Place{std::move(folder_), folder_status_, file, name.string(), std::move(made_)};
  }

  // Checks each link of another user whose target has been walked, with
  // `left` names still to walk, where it led.
  void CheckLinksWalked(std::size_t left) {
    for (; !links_of_others_.empty() && links_of_others_.back().after >= left; links_of_others_.pop_back()) {
      links_of_others_.back().RefuseUnlessItLeadsToItsOwnersFolder(what_, done_, folder_status_);
    }
  }
  void CheckLinksWalked() { CheckLinksWalked(rest_.size()); }

  const fs::path& path_;
  const std::string_view what_;
  const Walking walking_;
  const std::size_t beside_;
  const std::string look_at_;
  // The folder that the walk stands in, held open, as it was looked at when
  // it was entered, and its path with no link on it.
  hart::UniqueFd folder_;
  struct stat folder_status_ {};
  fs::path done_;
  std::vector<fs::path> rest_;  // still to walk, the next name last
  // The links of other users whose targets are being walked, the innermost
  // last.
  std::vector<LinkOfAnotherUser> links_of_others_;
  int links_ = 0;
  int made_count_ = 0;
  MadeFolders made_;  // undone where the walk fails
};

}  // namespace

fs::path FolderOf(const fs::path& path) { return path.parent_path().empty() ? fs::path(".") : path.parent_path(); }

void NoRegularFile(std::string_view what, const fs::path& path) {
  Fail(hart::E_FAIL, std::string(what) + " " + path.string() + " is no regular file");
}

MadeFolders::~MadeFolders() {
  const Made* oldest_removed = nullptr;
  for (auto made = made_.rbegin(); made != made_.rend(); ++made) {
    struct stat st {};
    if (::fstatat(made->parent.get(), made->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_dev != made->device || st.st_ino != made->inode ||
        ::unlinkat(made->parent.get(), made->name.c_str(), AT_REMOVEDIR) != 0) {
      break;
    }
    oldest_removed = &*made;
  }
  if (oldest_removed != nullptr) static_cast<void>(FlushFolder(oldest_removed->parent));
}

void MadeFolders::Add(hart::UniqueFd parent, std::string name, const struct stat& made) {
  made_.push_back({std::move(parent), std::move(name), made.st_dev, made.st_ino});
}

std::optional<Place> Walk(const fs::path& path, std::string_view what, Walking walking, std::size_t beside) {
  return Walker(path, what, walking, beside).Walk();
}

int FlushFolder(const hart::UniqueFd& folder, int beside) {
  const hart::UniqueFd read = hart::Opened(::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (read) return hart::ErrnoOf(::fsync(read.get()));
  if (read.error() != EACCES || beside < 0) return read.error();
  return hart::ErrnoOf(::syncfs(beside));
}

hart::UniqueFd OpenForReading(const Place& place) {
  return hart::Opened(::openat(place.folder.get(), place.name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
}

void CheckTrusted(std::string_view what, const fs::path& path, const struct stat& status) {
  if (!TrustedOwner(status.st_uid)) throw Distrust(what, path, "it " + OwnerNeitherThisUserNorRoot(status.st_uid));
  if ((status.st_mode & kGroupOrOthersWrite) != 0) {
    throw Distrust(what, path, "it may be written by its group or other users (mode " + ModeText(status.st_mode) + ")");
  }
}

hart::UniqueFd OpenTrustedLibrary(const fs::path& path) {
  constexpr std::string_view kLibrary = "the component library";
  const std::optional<Place> place = Walk(path, kLibrary, Walking::kExisting);
  if (!place) return hart::UniqueFd::Failed(ENOENT);
  hart::UniqueFd fd = OpenForReading(*place);
  struct stat st {};
  if (!fd) return fd;
  if (const int error = hart::ErrnoOf(::fstat(fd.get(), &st))) return hart::UniqueFd::Failed(error);
  if (S_ISREG(st.st_mode)) CheckTrusted(kLibrary, place->path, st);
  return fd;
}

}  // namespace m4q::registration
