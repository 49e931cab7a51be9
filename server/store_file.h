// The registration store's file: opened and read as the walk found it, and
// replaced in one step by a new store made beside it, which takes the old
// one's mode whole (its set-id and sticky bits too, set once its text is
// written, as a write takes set-id bits away), owner and group. Every step is taken in the store's folder as
// the walk opened it (server/store_walk.h).
//
// The new store is named "." + the store's name +
// ".m4q-change-in-progress-" and six letters or digits, a name that no user
// picks, and exists only while a change holds the store's lock: a file of
// that name that the next change finds under the lock was left by a change
// that was stopped, and goes; every other file beside the store stays.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "host/fd.h"
#include "server/store_walk.h"

namespace m4q::registration {

// How many bytes longer than the store's name a new store's name is.
inline constexpr std::size_t kNewStoreNameGrowth = 31;

// The store as it stands on the disk: open for reading, and its mode and
// owner as the descriptor tells them.
struct OpenedStore {
  hart::UniqueFd fd;
  struct stat status {};
};

// Opens the store at the walk's end; none where it does not exist. Opens
// only a regular file, never waits on one that is something else, and
// follows no link put in the store's place after the walk. Anything else,
// a socket (which cannot be opened) among them, "is no regular file".
std::optional<OpenedStore> OpenStore(const Place& place);

// All of the open store's text; kMalformed where it holds more than
// kMaxStoreSize bytes.
std::string ReadStore(const OpenedStore& store, const std::filesystem::path& path);

// Removes the new stores that changes of this user (the effective user)
// left behind when they were stopped half way: regular files of the new
// store's name that belong to this user, and nothing else (no folder, no
// symbolic link, no other name, no file of another user, whose own change
// it may be in a folder that others may write). The caller holds the
// store's lock, which every change holds while its new store exists, so
// none of them is in use.
void RemoveStaleNewStores(const Place& place);

// Refuses a store whose owner may not write it, made read-only on purpose,
// and leaves it as it stands. The mode bits decide, so that this holds for
// root too.
void RefuseReadOnly(const std::filesystem::path& path, const std::optional<struct stat>& status);

// Refuses a text of more than a store may hold (kTooLarge).
void RefuseTooLarge(const std::filesystem::path& path, std::string_view text);

// Replaces the store that the change read (`old`, where there is one) with
// the text in one step: writes it to a new store beside it (where there is
// no store, of mode 0600 whatever the umask), flushes it, renames it over
// the store and flushes the store's folder (or, where the folder cannot be
// read, its filesystem: FlushFolder), so that a power cut after the change
// leaves the new store.
//
// It replaces only what the change read. Where it found no store, the new
// store takes the name only where the name is still free (RENAME_NOREPLACE,
// or a hard link where the filesystem lacks it): a file that another user
// made there meanwhile, in a folder that others may write, stays, and the
// change is refused with a line that says so. Where it read a store, the
// name must still hold that file (device and inode) right before the
// rename. No call renames over a name only where it holds a given file, so
// a swap in the moment between that look and the rename is not caught: only
// this user or root can make one there, since the walk trusts the folder
// only where no other user may write it or it is sticky, and this user's
// other changes wait for the lock.
//
// Refuses a text of more than a store may hold. Where it refuses, or a
// step before the rename fails, the store stays as it was and the new store
// goes; where the folder's flush fails after the rename, the store holds the
// new text, and the line says that it does.
void ReplaceFile(const Place& place, const std::optional<struct stat>& old, std::string_view text);

}  // namespace m4q::registration
