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
// next change refuses. Each is flushed in the folder that holds it. None
// is made on a path that goes on through "..", which the kernel does not
// walk out of a folder that does not exist either: every folder made is
// then one that the change enters and trusts, so that it refuses nothing
// past the first folder that it makes.
//
// Each refusal says what and why, and fails with SystemError(EACCES)
// (Distrust, for a file or folder not trusted); nothing is read, loaded or
// written past it.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "host/fd.h"

namespace m4q::registration {

// Where a walk ends: the folder that holds the file, held open, and the
// file's name in it. The file itself need not exist.
struct Place {
  hart::UniqueFd folder;         // opened with O_PATH
  struct stat folder_status {};  // as it was opened
  std::filesystem::path path;    // the file's path with no link left on it, for messages
  std::string name;
};

// What a walk is for: a look-up, or a change of a store that exists, which
// gives no place where a folder of the path does not exist; or a change that
// may make the store, and makes the folders of its path that do not exist
// yet. Each holds the folders it enters to the rules above.
enum class Walking { kExisting, kCreate };

// Walks the path to the file that `what` names ("the registration store",
// "the component library", as every line of the walk names it).
std::optional<Place> Walk(const std::filesystem::path& path, std::string_view what, Walking walking);

// Flushes the folder that `folder` holds (O_PATH, which fsync does not
// take: opened anew for reading through it), so that what was made or
// renamed in it lasts through a power cut; the errno of a step that fails,
// else 0.
int FlushFolder(const hart::UniqueFd& folder);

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
