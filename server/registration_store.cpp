#include "server/registration_store.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "base/guarded.h"
#include "host/excerpt.h"
#include "server/store_failure.h"
#include "server/store_file.h"
#include "server/store_lock.h"
#include "server/store_text.h"
#include "server/store_walk.h"

namespace m4q::registration {

namespace {

namespace fs = std::filesystem;
using hart::Status;

constexpr std::string_view kStore = "the registration store";

// How many bytes longer than the store's name the names of a change's own
// files beside it are: the new store's, and the lock file's.
constexpr std::size_t kBeside = std::max(kNewStoreNameGrowth, 1 + kLockFileEnd.size());

// The store file as a change finds it, refused where a look-up would not
// trust it (CheckTrusted); its text empty and its status none where there
// is no store file yet.
struct Found {
  std::string text;
  std::optional<struct stat> status;
};
Found FindForChange(const Place& place) {
  const std::optional<OpenedStore> opened = OpenStore(place);
  if (!opened) return {};
  CheckTrusted(kStore, place.path, opened->status);
  return {ReadStore(*opened, place.path), opened->status};
}

// What `change` makes of the store as it stands: its status where there is
// one, and the new text, if any. Refuses what a change refuses: a store that
// a look-up does not trust or that is malformed, and a change of a store
// that is read-only or that would take it past what it may hold.
template <class Change>
std::pair<std::optional<struct stat>, std::optional<std::string>> Changed(const Place& place, Change& change) {
  Found found = FindForChange(place);
  const StoreText text = Parse(std::move(found.text), place.path);
  std::optional<std::string> changed = change(text);
  if (changed) {
    RefuseReadOnly(place.path, found.status);
    RefuseTooLarge(place.path, *changed);
  }
  return {found.status, std::move(changed)};
}

// Checks the store, then reads it again under its lock and, where `change`
// gives a new text for it, puts that in its place. The first check makes
// nothing: a store that will be refused gets no lock file, nor one in which
// `change` finds nothing to change (as read then, the store is one that
// every change before left whole). The lock's own read decides, as another
// change may have ended in between. The folders that the walk made stay
// only where the change was made.
template <class Change>
void Rewrite(Place& place, Change&& change) {
  if (!Changed(place, change).second) return;
  StoreLock lock(place);
  const auto [status, changed] = Changed(place, change);
  RemoveStaleNewStores(place);
  if (changed) ReplaceFile(place, status, *changed);
  place.made.Keep();
}

}  // namespace

std::optional<std::string_view> ClassRecord::Value(std::string_view key) const {
  for (const auto& [k, v] : values) {
    if (k == key) return v;
  }
  return std::nullopt;
}

Status StorePath(fs::path& path) {
  return Guarded([&] {
    const char* named = std::getenv(kStoreVariable);
    if (named != nullptr && *named != '\0') {
      path = named;
      return;
    }
    fs::path config;
    const char* home = std::getenv("HOME");
    // An empty variable counts as unset, and the line says which it is.
    const std::string variable =
        std::string(kStoreVariable) + (named == nullptr ? " is not set, and " : " is empty, and ");
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
      config = xdg;
    } else if (home != nullptr && home[0] == '/') {
      config = fs::path(home) / ".config";
    } else if (home != nullptr && home[0] != '\0') {
      Fail(hart::E_FAIL,
           "no registration store: " + variable + "HOME, " + hart::Excerpt(home) + ", is not an absolute path");
    } else if (named == nullptr) {
      Fail(hart::E_FAIL,
           std::string("no registration store: neither ") + kStoreVariable + " nor a home folder (HOME) is set");
    } else {
      Fail(hart::E_FAIL, "no registration store: " + variable + "no home folder (HOME) is set");
    }
    path = config / "m4q" / "registrations.txt";
  });
}

Status Register(const fs::path& store, std::span<const ClassRecord> classes) {
  return Guarded([&] {
    for (const ClassRecord& record : classes) {
      for (const auto& [key, value] : record.values) {
        if (!IsKey(key)) Fail(hart::E_INVALIDARG, "cannot store the key \"" + key + "\"");
        if (value.find_first_of("\r\n") != std::string::npos || value.find('\0') != std::string::npos) {
          Fail(hart::E_INVALIDARG, "cannot store a value with a line break: " + key);
        }
      }
    }
    std::optional<Place> place = Walk(store, kStore, Walking::kCreate, kBeside);
    Rewrite(*place, [&](const StoreText& text) -> std::optional<std::string> { return Render(text, classes, {}); });
  });
}

Status Unregister(const fs::path& store, std::span<const hart::Guid> classes) {
  return Guarded([&] {
    std::optional<Place> place = Walk(store, kStore, Walking::kExisting, kBeside);
    if (!place) return;
    struct stat st {};
    if (hart::ErrnoOf(::fstatat(place->folder.get(), place->name.c_str(), &st, AT_SYMLINK_NOFOLLOW)) == ENOENT) return;
    Rewrite(*place, [&](const StoreText& text) -> std::optional<std::string> {
      const bool listed = std::any_of(text.sections.begin(), text.sections.end(), [&](const Section& s) {
        return std::find(classes.begin(), classes.end(), s.record.class_id) != classes.end();
      });
      if (!listed) return std::nullopt;
      return Render(text, {}, classes);
    });
  });
}

Status StoreFile(const fs::path& store, std::optional<fs::path>& file) {
  return Guarded([&] {
    file.reset();
    const std::optional<Place> place = Walk(store, kStore, Walking::kExisting);
    struct stat st {};
    if (place && ::fstatat(place->folder.get(), place->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(st.st_mode)) {
      file = place->path;
    }
  });
}

Status ReadAll(const fs::path& store, std::vector<ClassRecord>& classes) {
  return Guarded([&] {
    const std::optional<Place> place = Walk(store, kStore, Walking::kExisting);
    std::optional<OpenedStore> opened;
    if (place) opened = OpenStore(*place);
    if (opened) CheckTrusted(kStore, place->path, opened->status);
    StoreText text = Parse(opened ? ReadStore(*opened, place->path) : std::string(), place ? place->path : store);
    std::vector<ClassRecord> out;
    out.reserve(text.sections.size());
    for (Section& section : text.sections) out.push_back(std::move(section.record));
    classes = std::move(out);
  });
}

Status Find(const fs::path& store, const hart::Guid& class_id, ClassRecord& record) {
  std::vector<ClassRecord> classes;
  Status status = ReadAll(store, classes);
  if (!status.ok()) return status;
  for (ClassRecord& c : classes) {
    if (c.class_id == class_id) {
      record = std::move(c);
      return {};
    }
  }
  return {kNotRegistered, "class " + class_id.ToString() + " is not registered in " + store.string()};
}

}  // namespace m4q::registration
