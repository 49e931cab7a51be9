#include "server/store_walk.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "server/registration_store.h"
#include "server/store_failure.h"

namespace m4q::registration {

namespace fs = std::filesystem;

namespace {

constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;

std::string Shown(const fs::path& folder) { return folder.empty() ? std::string(".") : folder.string(); }

std::string ThisUser() { return "this user (" + UserText(::geteuid()) + ")"; }

// Whether a look-up trusts a file or folder of this owner.
bool TrustedOwner(uid_t owner) { return owner == ::geteuid() || owner == 0; }

std::string OwnerNeitherThisUserNorRoot(uid_t owner) {
  return "belongs to " + UserText(owner) + ", who is neither " + ThisUser() + " nor root";
}

[[noreturn]] void Distrusted(std::string_view what, const fs::path& path, const std::string& why) {
  Fail(SystemError(EACCES), std::string(what) + " " + path.string() + " is not trusted: " + why);
}

// Refuses, for a look-up, a folder that the walk passes on the way to
// `path`: one of neither this user nor root, or one that its group or
// others may write and that is not sticky.
void CheckTrustedFolder(std::string_view what, const fs::path& path, const fs::path& folder, const struct stat& st) {
  const std::string named = "the folder " + Shown(folder) + " on its path ";
  if (!TrustedOwner(st.st_uid)) Distrusted(what, path, named + OwnerNeitherThisUserNorRoot(st.st_uid));
  if ((st.st_mode & kOthersWrite) != 0 && (st.st_mode & S_ISVTX) == 0) {
    Distrusted(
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
void RefuseForeignLink(std::string_view what, const fs::path& link, const struct stat& link_status,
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
struct Leap {
  std::size_t after = 0;  // how many names are left to walk after the target's
  fs::path link;
  uid_t owner = 0;

  std::string Whose() const {
    return "its owner (" + UserText(owner) + ") is neither root nor " + ThisUser() + ", and ";
  }
  // Refuses the link unless `folder`, where its target ends, is its owner's.
  void Land(std::string_view what, const fs::path& folder, const struct stat& st) const {
    if (st.st_uid == owner) return;
    RefuseLink(what, link,
               Whose() + "the folder it leads to, " + Shown(folder) + ", belongs to " + UserText(st.st_uid));
  }
};

}  // namespace

fs::path FolderOf(const fs::path& path) { return path.parent_path().empty() ? fs::path(".") : path.parent_path(); }

void NoRegularFile(std::string_view what, const fs::path& path) {
  Fail(hart::E_FAIL, std::string(what) + " " + path.string() + " is no regular file");
}

std::optional<Place> Walk(const fs::path& path, std::string_view what, Walking walking) {
  constexpr int kMostLinks = 40;   // as the kernel's MAXSYMLINKS: the 41st is a loop (ELOOP)
  constexpr int kMostMade = 4096;  // folders made, where another process removes them as fast
  const std::string look_at = "cannot look at " + std::string(what);
  // The folder that the walk stands in, held open, as it was looked at when
  // it was opened, and its path with no link on it.
  hart::UniqueFd folder;
  struct stat folder_status {};
  fs::path done;
  const auto enter = [&](hart::UniqueFd fd, const struct stat& st, fs::path at) {
    if (walking == Walking::kLookUp) CheckTrustedFolder(what, path, at, st);
    folder = std::move(fd);
    folder_status = st;
    done = std::move(at);
  };
  const auto enter_start = [&](const fs::path& from) {
    const char* start = from.is_absolute() ? "/" : ".";
    hart::UniqueFd fd(::open(start, O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0) {
      const int error = errno;
      FailIo(error, "cannot open the folder", start);
    }
    enter(std::move(fd), st, from.root_path());
  };
  enter_start(path);
  std::vector<fs::path> rest;  // still to walk, the next name last
  const auto put_back = [&rest](const fs::path& names) {
    const auto at = rest.size();
    for (const fs::path& name : names.relative_path()) rest.push_back(name);
    std::reverse(rest.begin() + static_cast<std::ptrdiff_t>(at), rest.end());
  };
  put_back(path);
  // The links of other users whose targets are being walked, the innermost
  // last: each is checked where its target has been walked, with `left`
  // names still to walk.
  std::vector<Leap> leaps;
  const auto land = [&](std::size_t left) {
    for (; !leaps.empty() && leaps.back().after >= left; leaps.pop_back()) leaps.back().Land(what, done, folder_status);
  };
  // The walk ends at the file `name` of the folder it stands in, where
  // every link still walked leads.
  const auto end_at = [&](const fs::path& file, const fs::path& name) {
    land(0);
    return Place{std::move(folder), folder_status, file, name.string()};
  };
  int links = 0;
  int made = 0;
  for (land(rest.size()); !rest.empty(); land(rest.size())) {
    const fs::path name = std::move(rest.back());
    rest.pop_back();
    if (name.empty() || name == ".") continue;
    const bool last = std::all_of(rest.begin(), rest.end(), [](const fs::path& n) { return n.empty() || n == "."; });
    const fs::path next = done / name;
    // A last name that a slash or "." follows names a folder, as the kernel
    // reads it ("store.txt/" is ENOTDIR there): never the file.
    if (last && !rest.empty()) NoRegularFile(what, next / "");
    if (name == "..") {
      if (last) NoRegularFile(what, next);
      hart::UniqueFd parent(::openat(folder.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
      struct stat st {};
      if (!parent || ::fstat(parent.get(), &st) != 0) {
        const int error = errno;
        FailIo(error, "cannot open the folder", next);
      }
      // `done` holds no link, so its parent by name is its parent on disk.
      enter(std::move(parent), st,
            done.empty() || done.filename() == ".." ? next
            : done.has_relative_path()              ? done.parent_path()
                                                    : done);
      continue;
    }
    hart::UniqueFd entry(::openat(folder.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!entry) {
      const int error = errno;
      if (error != ENOENT) FailIo(error, look_at, next);
      if (last) return end_at(next, name);
      if (walking != Walking::kCreate) return std::nullopt;
      // A folder that another user's link leads through is not made: it
      // would be this user's, never the folder of the link's owner.
      if (!leaps.empty()) {
        RefuseLink(what, leaps.back().link, leaps.back().Whose() + Shown(next) + ", on its way, does not exist");
      }
      if (::mkdirat(folder.get(), name.c_str(), 0777) != 0 && errno != EEXIST) {
        const int made_error = errno;
        FailIo(made_error, "cannot create the folder", next);
      }
      if (++made > kMostMade) FailIo(ENOENT, "cannot create the folder", next);
      rest.push_back(name);  // opened and looked at like any other
      continue;
    }
    struct stat st {};
    if (::fstat(entry.get(), &st) != 0) {
      const int error = errno;
      FailIo(error, look_at, next);
    }
    if (S_ISLNK(st.st_mode)) {
      if (++links > kMostLinks) {
        Fail(hart::E_FAIL, std::string(what) + " " + path.string() + " is a loop of symbolic links");
      }
      RefuseForeignLink(what, next, st, folder_status);
      // Read through the link's own descriptor: the target of the link
      // whose owner was looked at, whatever now stands under its name.
      char target[PATH_MAX + 1];
      const ssize_t length = ::readlinkat(entry.get(), "", target, sizeof target);
      if (length < 0) {
        const int error = errno;
        FailIo(error, "cannot read the symbolic link", next);
      }
      if (static_cast<std::size_t>(length) == sizeof target) {
        FailIo(ENAMETOOLONG, "cannot read the symbolic link", next);
      }
      if (st.st_uid != ::geteuid() && st.st_uid != 0) leaps.push_back({rest.size(), next, st.st_uid});
      const fs::path to(std::string(target, static_cast<std::size_t>(length)));
      if (to.is_absolute()) enter_start(to);
      put_back(to);
      continue;
    }
    if (last) return end_at(next, name);
    if (!S_ISDIR(st.st_mode)) FailIo(ENOTDIR, look_at, next);
    enter(std::move(entry), st, next);
  }
  NoRegularFile(what, Shown(done));
}

hart::UniqueFd OpenForReading(const Place& place) {
  return hart::UniqueFd(
      ::openat(place.folder.get(), place.name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
}

void CheckTrusted(std::string_view what, const fs::path& path, const struct stat& status) {
  if (!TrustedOwner(status.st_uid)) Distrusted(what, path, "it " + OwnerNeitherThisUserNorRoot(status.st_uid));
  if ((status.st_mode & kOthersWrite) != 0) {
    Distrusted(what, path, "it may be written by its group or other users (mode " + ModeText(status.st_mode) + ")");
  }
}

void CheckChangeable(const Place& place, const struct stat& status) {
  if (status.st_uid == ::geteuid() || (place.folder_status.st_mode & kOthersWrite) == 0) return;
  Fail(SystemError(EACCES), "the registration store " + place.path.string() + " is not changed: it belongs to " +
                                UserText(status.st_uid) + ", not to " + ThisUser() + ", and its folder " +
                                FolderOf(place.path).string() + " may be written by its group or other users (mode " +
                                ModeText(place.folder_status.st_mode) + ")");
}

hart::UniqueFd OpenTrustedLibrary(const fs::path& path) {
  constexpr std::string_view kWhat = "the component library";
  constexpr std::string_view kCannot = "cannot load the component library";
  const std::optional<Place> place = Walk(path, kWhat, Walking::kLookUp);
  if (!place) FailIo(ENOENT, kCannot, path);
  hart::UniqueFd fd = OpenForReading(*place);
  struct stat st {};
  if (!fd || ::fstat(fd.get(), &st) != 0) {
    const int error = errno;
    FailIo(error, kCannot, path);
  }
  if (!S_ISREG(st.st_mode)) Fail(hart::E_FAIL, std::string(kCannot) + " " + path.string() + ": no regular file");
  CheckTrusted(kWhat, place->path, st);
  return fd;
}

}  // namespace m4q::registration
