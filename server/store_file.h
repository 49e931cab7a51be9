// The registration store's file: opened and read as the walk found it, and
// replaced in one step by a new store made beside it, which takes the old
// one's mode, owner and group. Every step is taken in the store's folder as
// the walk opened it (server/store_walk.h).
//
// The new store is named "." + the store's name +
// ".m4q-change-in-progress-" and six letters or digits, a name that no user
// picks, and exists only while a change holds the store's lock: a file of
// that name that the next change finds under the lock was left by a change
// that was stopped, and goes; every other file beside the store stays.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "host/fd.h"
#include "server/store_walk.h"

namespace m4q::registration {

// The store as it stands on the disk: open for reading, and its mode and
// owner as the descriptor tells them.
struct OpenedStore {
  hart::UniqueFd fd;
  struct stat status {};
};

// Opens the store at the walk's end; none where it does not exist. Opens
// only a regular file, never waits on one that is something else, and
// follows no link put in the store's place after the walk.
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

// Replaces the store (`old`, where there is one) with the text in one step:
// writes it to a new store beside it, flushes it, renames it over the
// store and flushes the store's folder, so that a power cut after the
// change leaves the new store. Refuses a text of more than a store may hold;
// the store then stays as it was, as it does where a step fails, and the new
// store goes.
void ReplaceFile(const Place& place, const std::optional<struct stat>& old, std::string_view text);

}  // namespace m4q::registration
