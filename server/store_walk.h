// The walk of the path to the registration store, or to the library that a
// store names, and whom it trusts: the one home of these rules (the guide,
// tools/README.md, and server/README.md link here).
//
// The path is walked once, a name at a time, as the kernel walks it: each
// folder opened relative to the one before (O_NOFOLLOW) and looked at as it
// is opened, each symbolic link on the way, in a folder part as at the end,
// read through its own descriptor and followed up to the kernel's limit of
// 40 links (the 41st is a loop), its target walked in its place. A relative
// path starts at the working folder. Every later step (the lock, the read,
// the new store, the rename, a removal, the library's open) is taken in the
// folder as the walk opened it, never by its path again, and what is read or
// loaded is the descriptor that was checked.
//
// Every walk, a look-up's and a change's alike, follows a link only where
// both of these let it:
// - In a sticky folder that others may write (the sticky bit and others'
//   write bit, as /tmp's 1777 and 1757 have), only a link of the folder's
//   owner or of this user (the effective user), as the kernel's
//   fs.protected_symlinks follows one there.
// - A link that belongs to another user who is not root only into a folder
//   of that same user: the folder that the link leads to (the folder that it
//   names, or, for a link to a file, the folder that holds the file) must
//   be the link owner's, as systemd's safe walk (CHASE_SAFE) refuses an
//   "unsafe transition". So a user's link ~/.config -> /etc, in a folder
//   of theirs that is not sticky, leads no change of root's into /etc.
// A link refused is told with the link, the folder and the users, and
// nothing is read or written.
//
// A look-up (ddhost --clsid) trusts a store, and the library that a trusted
// store names (InprocServer=), as OpenSSH's StrictModes trusts a file:
// - The file belongs to this user or to root, and neither its group nor
//   others may write it (no 022 bit).
// - Every folder that the walk passes belongs to this user or to root, and
//   one that its group or others may write is sticky, so that no other user
//   can rename or remove what that user or root keeps in it. The folders
//   passed are those whose entries the walk looks up: the first (/, or the
//   working folder for a relative path), each folder on the way, each that
//   a link leads to, and the one that holds the file. The folders above the
//   first are not passed, and are not looked at: the walk holds each folder
//   open from the one before, so no rename above it changes what it reaches.
// Anything else is refused with the file or folder and its owner or mode,
// and nothing of it is read or loaded.
//
// A change (register, unregister) refuses a store file that belongs to
// another user when its folder is one that its group or others may write
// (sticky or not), as the kernel's fs.protected_regular refuses to open
// one there; the store stays byte for byte as it was.
//
// Every refusal of these rules fails with SystemError(EACCES).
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

// What a walk is for: a look-up, which holds the folders it passes to the
// rules of trust above; a change of a store that exists; or a change that
// may make the store, and makes the folders of its path that do not exist
// yet. A look-up or a change of a store that exists gives no place where a
// folder of the path does not exist.
enum class Walking { kLookUp, kChange, kCreate };

// Walks the path to the file that `what` names ("the registration store",
// "the component library", as every line of the walk names it).
std::optional<Place> Walk(const std::filesystem::path& path, std::string_view what, Walking walking);

// Opens the file at the walk's end for reading, without following a link
// put there since the walk and without waiting on a file that is no regular
// file; none, with errno, where it cannot be opened.
hart::UniqueFd OpenForReading(const Place& place);

// Refuses, for a look-up, a file (`status`, of the descriptor opened) that
// belongs to neither this user nor root or that its group or others may
// write.
void CheckTrusted(std::string_view what, const std::filesystem::path& path, const struct stat& status);

// Refuses, for a change, a store file (`status`, of the descriptor opened)
// that belongs to another user in a folder that its group or others may
// write.
void CheckChangeable(const Place& place, const struct stat& status);

// Opens the component library that a trusted store names, for loading, as
// a look-up trusts a file; fails as --library fails ("cannot load the
// component library PATH: " and why) where it cannot be opened or is no
// regular file, and with the rule's reason where it is not trusted.
hart::UniqueFd OpenTrustedLibrary(const std::filesystem::path& path);

// The folder of a path as the walk names it: "." for a name without one.
std::filesystem::path FolderOf(const std::filesystem::path& path);

// Fails with E_FAIL: the file is no regular file.
[[noreturn]] void NoRegularFile(std::string_view what, const std::filesystem::path& path);

}  // namespace m4q::registration
