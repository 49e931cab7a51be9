// Walks the path to the registration store, or to the library that a store
// names, a name at a time as the kernel walks it, and holds every step to
// the rules of trust below: the one place where they are enforced.
//
// Each folder is opened relative to the one before (O_NOFOLLOW) and looked
// at as it is entered; each symbolic link is read through its own
// descriptor, and its target walked in its place, up to 40 links (the 41st
// is a loop). A relative path starts at the working folder. Every later
// step is taken in the folder that the walk holds open, never by the path.
//
// Links (every walk): in a sticky folder that others may write, only a link
// of the folder's owner or of this user (the effective user) is followed,
// as fs.protected_symlinks does; a link of another user who is not root
// only into a folder of that same user, as systemd's CHASE_SAFE does.
//
// Every walk, a change's as a look-up's (--clsid), trusts a store, and the
// library it names, as OpenSSH's StrictModes does: the file is this user's
// or root's and neither its group nor others may write it, and every folder
// the walk enters (the first one, /, or the working folder, each one on the
// way, each one that a link or ".." leads to) is this user's or root's and,
// where its group or others may write it, sticky. So a change writes only a
// store that a look-up then trusts, and refuses, with the look-up's reason,
// before it makes or writes anything, where a look-up would refuse. "This
// user" is the effective user, whatever the real one is (a set-uid host).
//
// A folder that a change makes is 0755 less what the umask takes away, but
// always writable and searchable by its owner, as mkdir -p makes it, and
// readable by its owner, whose change opens it to flush it: written by its
// owner alone, as the walk that enters it checks, and never one that the
// next change refuses. Its mode is set by its name in the folder that holds
// it, held open (fchmodat), with no need of /proc: only this user or root
// may put anything else at that name, as the walk trusts that folder. Each
// is flushed in the folder that holds it. None is made on a path that goes
// on through "..", which the kernel does not walk out of a folder that does
// not exist either: every folder made is then one that the change enters
// and trusts, so that it refuses nothing past the first folder that it
// makes. Nor is one made for what a change will refuse: a path that names a
// folder (its last name followed by "/" or "/."), or a store whose name
// leaves no room for the change's own files beside it (Walk's `beside`).
// The folders made are a step that completes or is undone: where the change
// fails after it made them, they go again, newest first, where they are
// still empty (MadeFolders).
//
// Each refusal says what and why, and fails with SystemError(EACCES)
// (Distrust, for a file or folder not trusted); nothing is read, loaded or
// written past it.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/fd.h"

namespace m4q::registration {

// The folders that a change's walk made, the newest last. Unless the change
// keeps them (Keep, once it wrote the store in them), they are removed with
// the object, newest first, each through the folder that holds it, held
// open, while it is still the folder made and still empty (a folder that
// holds anything stops the removal, and those above it stay); the folder
// that held the oldest one removed is flushed then.
class MadeFolders {
 public:
  MadeFolders() = default;
  MadeFolders(MadeFolders&&) = default;
  MadeFolders& operator=(MadeFolders&&) = delete;
  ~MadeFolders();

  // The folder `name` made in `parent` (a descriptor of its own), as it
  // stands (`made`).
  void Add(hart::UniqueFd parent, std::string name, const struct stat& made);
  void Keep() noexcept { made_.clear(); }

 private:
  struct Made {
    hart::UniqueFd parent;
    std::string name;
    dev_t device;
    ino_t inode;
  };
  std::vector<Made> made_;
};

// Where a walk ends: the folder that holds the file, held open, and the
// file's name in it. The file itself need not exist.
struct Place {
  hart::UniqueFd folder;         // opened with O_PATH
  struct stat folder_status {};  // as it was opened
  std::filesystem::path path;    // the file's path with no link left on it, for messages
  std::string name;
  MadeFolders made = {};  // by this walk, for a change that may make the store
};

// What a walk is for: a look-up, or a change of a store that exists, which
// gives no place where a folder of the path does not exist; or a change that
// may make the store, and makes the folders of its path that do not exist
// yet. Each holds the folders it enters to the rules above.
enum class Walking { kExisting, kCreate };

// Walks the path to the file that `what` names ("the registration store",
// "the component library", as every line of the walk names it). For a
// change, `beside` is how many bytes longer than the file's name the names
// of the files that it makes beside it are: where the file exists, or the
// change may make it, a name that leaves them no room within the longest
// name that the filesystem takes (NAME_MAX, as the deepest folder of the
// path that exists tells it; 255 where it cannot be told) is refused
// (SystemError(ENAMETOOLONG)) before anything is made.
std::optional<Place> Walk(const std::filesystem::path& path, std::string_view what, Walking walking,
                          std::size_t beside = 0);

// Flushes the folder that `folder` holds (O_PATH, which fsync does not
// take: opened anew for reading through it), so that what was made or
// renamed in it lasts through a power cut. Where the folder cannot be
// opened for reading (EACCES: a folder of another user that others may
// write and search but not read, mode 1733, as some spool folders are),
// the filesystem that holds it is flushed in its place (syncfs) through
// `beside`, a descriptor of a file in it that syncfs takes (-1: none). The
// errno of a step that fails, else 0.
int FlushFolder(const hart::UniqueFd& folder, int beside = -1);

// Opens the file at the walk's end for reading, without following a link
// put there since the walk and without waiting on a file that is no regular
// file; none, with its errno (UniqueFd::error), where it cannot be opened.
hart::UniqueFd OpenForReading(const Place& place);

// Refuses, for a look-up as for a change, a file (`status`, of the
// descriptor opened) that belongs to neither this user nor root or that its
// group or others may write.
void CheckTrusted(std::string_view what, const std::filesystem::path& path, const struct stat& status);

// Opens, for loading, the component library that a trusted store names,
// walked and checked as a look-up trusts a file; a refusal fails as the
// walk fails. Gives none, with its errno (UniqueFd::error), where it cannot
// be opened, and a file that is no regular file unchecked, for the caller
// to refuse as such: the caller tells that the library cannot be loaded.
hart::UniqueFd OpenTrustedLibrary(const std::filesystem::path& path);

// The folder of a path as the walk names it: "." for a name without one.
std::filesystem::path FolderOf(const std::filesystem::path& path);

// Fails with E_FAIL: the file is no regular file.
[[noreturn]] void NoRegularFile(std::string_view what, const std::filesystem::path& path);

}  // namespace m4q::registration
