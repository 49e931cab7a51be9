#include "server/registration_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/guarded.h"
#include "host/error.h"

namespace m4q::registration {

namespace {

namespace fs = std::filesystem;
using hart::HostError;
using hart::Status;

[[noreturn]] void Fail(hart::HResult code, const std::string& text) { throw HostError(code, text); }

// Fails with the reason of `error`, an errno value that the caller took
// right after the failing call, before anything else could change it; the
// result code carries it too.
[[noreturn]] void FailIo(int error, std::string_view what, const fs::path& path) {
  Fail(SystemError(error), std::string(what) + " " + path.string() + ": " + std::strerror(error));
}

// A file descriptor that closes itself.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const noexcept { return fd_; }

 private:
  int fd_;
};

// The store as read: its bytes, and where each section lies in them. Only
// the sections that a change replaces or removes are written anew; every
// other byte is copied as it stands.
struct Section {
  ClassRecord record;
  std::size_t begin = 0;       // the first byte of its header line
  std::size_t values_end = 0;  // past its last value line (or its header)
  std::size_t blank_end = 0;   // past the blank lines right after them
  std::size_t end = 0;         // past the comment and blank lines that follow
};
struct StoreText {
  std::string bytes;
  std::string_view line_end = "\n";  // what the store's first line ends with
  std::vector<Section> sections;

  std::size_t preamble_end() const { return sections.empty() ? bytes.size() : sections.front().begin; }
};

[[noreturn]] void Malformed(const fs::path& path, std::size_t line, const std::string& why) {
  Fail(kMalformed, "malformed registration store " + path.string() + ", line " + std::to_string(line) + ": " + why);
}

bool IsBlank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

bool IsComment(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  return first == std::string_view::npos || line[first] == '#' || line[first] == ';';
}

bool IsKey(std::string_view key) {
  if (key.empty()) return false;
  for (const char c : key) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '.' || c == '-';
    if (!ok) return false;
  }
  return true;
}

struct GuidHash {
  std::size_t operator()(const hart::Guid& id) const noexcept {
    std::size_t h = std::hash<std::uint64_t>()(std::uint64_t{id.data1} << 32 | std::uint64_t{id.data2} << 16 | id.data3);
    for (const std::uint8_t b : id.data4) h = h * 131 + b;
    return h;
  }
};

// Reads the store in one pass: the work grows with the size of the text
// alone, which the size limit bounds.
StoreText Parse(std::string bytes, const fs::path& path) {
  StoreText store;
  store.bytes = std::move(bytes);
  const std::string_view text = store.bytes;
  if (text.find('\0') != std::string_view::npos) {
    Fail(kMalformed, "malformed registration store " + path.string() + ": it holds a NUL byte");
  }
  if (const std::size_t first = text.find('\n'); first != std::string_view::npos) {
    if (text.substr(0, first).ends_with('\r')) store.line_end = "\r\n";
  }
  std::unordered_set<hart::Guid, GuidHash> classes;
  std::unordered_set<std::string_view> keys;  // of the current section, viewed in `bytes`
  std::size_t number = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t newline = text.find('\n', at);
    const std::size_t next = newline == std::string_view::npos ? text.size() : newline + 1;
    std::string_view line = text.substr(at, (newline == std::string_view::npos ? text.size() : newline) - at);
    const std::size_t line_begin = at;
    at = next;
    ++number;
    if (line.ends_with('\r')) line.remove_suffix(1);

    if (IsComment(line)) {
      if (store.sections.empty()) continue;
      Section& section = store.sections.back();
      if (section.blank_end == section.end && IsBlank(line)) section.blank_end = next;
      section.end = next;
      continue;
    }
    if (line.front() == '[') {
      if (!line.ends_with(']')) Malformed(path, number, "a section header without its closing bracket");
      const auto id = hart::Guid::Parse(line.substr(1, line.size() - 2));
      if (!id) Malformed(path, number, "the section header names no class identity");
      if (!classes.insert(*id).second) Malformed(path, number, "class " + id->ToString() + " is listed twice");
      keys.clear();
      store.sections.push_back({{*id, {}}, line_begin, next, next, next});
      continue;
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) Malformed(path, number, "neither a section header nor a key=value line");
    const std::string_view key = line.substr(0, eq);
    if (!IsKey(key)) Malformed(path, number, "no valid key before '='");
    if (store.sections.empty()) Malformed(path, number, "a value before the first section header");
    if (!keys.emplace(key).second) Malformed(path, number, "key " + std::string(key) + " is repeated");
    // A value after a comment still belongs to the section; the comment
    // stays where it is.
    Section& section = store.sections.back();
    section.record.values.emplace_back(std::string(key), std::string(line.substr(eq + 1)));
    section.values_end = section.blank_end = section.end = next;
  }
  return store;
}

void RenderHeader(std::string& out, const hart::Guid& class_id, std::string_view line_end) {
  out += '[';
  out += class_id.ToString();
  out += ']';
  out += line_end;
}

void RenderValue(std::string& out, const std::pair<std::string, std::string>& value, std::string_view line_end) {
  out += value.first;
  out += '=';
  out += value.second;
  out += line_end;
}

// The section of one class as this store writes it, with the store's own
// line ends.
void RenderRecord(std::string& out, const ClassRecord& record, std::string_view line_end) {
  RenderHeader(out, record.class_id, line_end);
  for (const auto& value : record.values) RenderValue(out, value, line_end);
}

// Writes a section anew over `lines`, its old header and values: the comment
// and blank lines among them stay where they are, each old value line takes
// the record's next value, and the values left over follow the last one.
// Without a record the section goes, and only its comment and blank lines
// stay.
void RenderInPlace(std::string& out, std::string_view lines, const ClassRecord* record, std::string_view line_end) {
  std::size_t written = 0;
  for (std::size_t at = 0; at < lines.size();) {
    const std::size_t newline = lines.find('\n', at);
    const std::size_t next = newline == std::string_view::npos ? lines.size() : newline + 1;
    const std::string_view whole = lines.substr(at, next - at);
    std::string_view line = whole;
    if (line.ends_with('\n')) line.remove_suffix(1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (at == 0) {
      if (record != nullptr) RenderHeader(out, record->class_id, line_end);
    } else if (IsComment(line)) {
      out += whole;
    } else if (record != nullptr && written < record->values.size()) {
      RenderValue(out, record->values[written++], line_end);
    }
    at = next;
  }
  if (record == nullptr) return;
  for (; written < record->values.size(); ++written) RenderValue(out, record->values[written], line_end);
}

// The store's new text: a section of a class in `replace` is written anew
// where it stands, one of a class in `remove` is left out with the blank
// lines right after it, and every other byte is copied as it stands. The
// comments are someone else's (this store writes none): those among a
// section's values stay where they are, whether the section is written anew
// or left out. The classes of `replace` that have no section yet are added
// at the end, each followed by a blank line. A store whose last line has no
// line break keeps it that way: the line that a change leaves last has none.
std::string Render(const StoreText& store, std::span<const ClassRecord> replace, std::span<const hart::Guid> remove) {
  const std::string_view bytes = store.bytes;
  auto replacement = [&](const hart::Guid& id) -> const ClassRecord* {
    // The last record of a class counts, as if they were written in turn.
    const auto found =
        std::find_if(replace.rbegin(), replace.rend(), [&](const ClassRecord& r) { return r.class_id == id; });
    return found == replace.rend() ? nullptr : &*found;
  };
  std::string out(bytes.substr(0, store.preamble_end()));
  std::unordered_set<hart::Guid, GuidHash> written;
  for (const Section& section : store.sections) {
    const hart::Guid& id = section.record.class_id;
    const std::string_view lines = bytes.substr(section.begin, section.values_end - section.begin);
    if (std::find(remove.begin(), remove.end(), id) != remove.end()) {
      RenderInPlace(out, lines, nullptr, store.line_end);
      out += bytes.substr(section.blank_end, section.end - section.blank_end);
      continue;
    }
    if (const ClassRecord* record = replacement(id)) {
      RenderInPlace(out, lines, record, store.line_end);
      out += bytes.substr(section.values_end, section.end - section.values_end);
      written.insert(id);
    } else {
      out += bytes.substr(section.begin, section.end - section.begin);
    }
  }
  const bool open_end = !bytes.empty() && bytes.back() != '\n';
  bool added = false;
  for (const ClassRecord& record : replace) {
    if (replacement(record.class_id) != &record || !written.insert(record.class_id).second) continue;
    if (!out.empty() && out.back() != '\n') out += store.line_end;
    RenderRecord(out, record, store.line_end);
    out += store.line_end;
    added = true;
  }
  if (open_end) {
    // No blank line after the last section added, and no line end after
    // the last line.
    if (added) out.resize(out.size() - store.line_end.size());
    if (out.ends_with('\n')) {
      out.pop_back();
      if (out.ends_with('\r')) out.pop_back();
    }
  }
  return out;
}

fs::path FolderOf(const fs::path& path) { return path.parent_path().empty() ? fs::path(".") : path.parent_path(); }

// Where the walk of a store path ends: the store's folder, held open, and
// the store's name in it. Every later step (the lock, the read, the new
// store, the rename, a removal) is taken relative to the folder, never by
// its path again, so that no folder or link swapped in after the walk
// steers a change elsewhere.
struct Place {
  Fd folder;     // opened with O_PATH
  fs::path path;  // the store's path with no link left on it, for messages
  std::string name;
};

// Refuses to follow a symbolic link where the kernel would refuse to
// (fs.protected_symlinks): in a folder that is sticky and world-writable,
// such as /tmp, only a link of the folder's owner or of the follower (its
// file-system user, which follows the effective one) is followed, so that no
// other user's link there steers a change to a file of their choice. The
// folder is the one that the walk holds open, looked at through its
// descriptor.
void RefuseForeignLink(const fs::path& link, const struct stat& link_status, int folder_fd) {
  const uid_t follower = ::geteuid();
  if (link_status.st_uid == follower) return;
  const fs::path folder = FolderOf(link);
  struct stat st {};
  if (::fstat(folder_fd, &st) != 0) FailIo(errno, "cannot look at the folder", folder);
  constexpr mode_t kShared = S_ISVTX | S_IWOTH;
  if ((st.st_mode & kShared) != kShared || st.st_uid == link_status.st_uid) return;
  Fail(SystemError(EACCES), "the registration store's symbolic link " + link.string() +
                                " is not followed: it is in the sticky, world-writable folder " + folder.string() +
                                ", and its owner (user " + std::to_string(link_status.st_uid) +
                                ") is neither the folder's owner (user " + std::to_string(st.st_uid) +
                                ") nor this user (user " + std::to_string(follower) + ")");
}

[[noreturn]] void NoRegularFile(const fs::path& path) {
  Fail(hart::E_FAIL, "the registration store " + path.string() + " is no regular file");
}

// Whether a walk makes the folders that do not exist yet, or stops there.
enum class Folders { kExisting, kMade };

// Walks the store path once, a name at a time, as the kernel walks it: each
// folder opened relative to the one before and looked at as it is opened
// (O_NOFOLLOW), each symbolic link on the way, in a folder part as at the
// end, read through its own descriptor and followed with the kernel's rule
// and its limit of 40 links, its target walked in its place. A relative
// path starts at the working folder. The store itself need not exist; a
// folder that does not exist is made (kMade), else the walk gives none.
std::optional<Place> Walk(const fs::path& store, Folders folders) {
  constexpr int kMostLinks = 40;   // as the kernel's MAXSYMLINKS: the 41st is a loop (ELOOP)
  constexpr int kMostMade = 4096;  // folders made, where another process removes them as fast
  const auto open_start = [](const fs::path& path) {
    const char* start = path.is_absolute() ? "/" : ".";
    Fd fd(::open(start, O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) FailIo(errno, "cannot open the folder", start);
    return fd;
  };
  Fd folder = open_start(store);
  fs::path done = store.root_path();  // walked, with no link on it
  std::vector<fs::path> rest;          // still to walk, the next name last
  const auto put_back = [&rest](const fs::path& path) {
    const auto at = rest.size();
    for (const fs::path& name : path.relative_path()) rest.push_back(name);
    std::reverse(rest.begin() + static_cast<std::ptrdiff_t>(at), rest.end());
  };
  put_back(store);
  int links = 0;
  int made = 0;
  while (!rest.empty()) {
    const fs::path name = std::move(rest.back());
    rest.pop_back();
    if (name.empty() || name == ".") continue;
    const bool last = std::all_of(rest.begin(), rest.end(), [](const fs::path& n) { return n.empty() || n == "."; });
    const fs::path next = done / name;
    if (name == "..") {
      if (last) NoRegularFile(next);
      Fd parent(::openat(folder.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
      if (parent.get() < 0) FailIo(errno, "cannot open the folder", next);
      folder = std::move(parent);
      // `done` holds no link, so its parent by name is its parent on disk.
      done = done.empty() || done.filename() == ".." ? next : done.has_relative_path() ? done.parent_path() : done;
      continue;
    }
    Fd entry(::openat(folder.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (entry.get() < 0) {
      const int error = errno;
      if (error != ENOENT) FailIo(error, "cannot look at the registration store", next);
      if (last) return Place{std::move(folder), next, name.string()};
      if (folders == Folders::kExisting) return std::nullopt;
      if (::mkdirat(folder.get(), name.c_str(), 0777) != 0 && errno != EEXIST) {
        FailIo(errno, "cannot create the folder", next);
      }
      if (++made > kMostMade) FailIo(ENOENT, "cannot create the folder", next);
      rest.push_back(name);  // opened and looked at like any other
      continue;
    }
    struct stat st {};
    if (::fstat(entry.get(), &st) != 0) FailIo(errno, "cannot look at the registration store", next);
    if (S_ISLNK(st.st_mode)) {
      if (++links > kMostLinks) {
        Fail(hart::E_FAIL, "the registration store " + store.string() + " is a loop of symbolic links");
      }
      RefuseForeignLink(next, st, folder.get());
      // Read through the link's own descriptor: the target of the link
      // whose owner was looked at, whatever now stands under its name.
      char target[PATH_MAX + 1];
      const ssize_t length = ::readlinkat(entry.get(), "", target, sizeof target);
      if (length < 0) FailIo(errno, "cannot read the symbolic link", next);
      if (static_cast<std::size_t>(length) == sizeof target) FailIo(ENAMETOOLONG, "cannot read the symbolic link", next);
      const fs::path to(std::string(target, static_cast<std::size_t>(length)));
      if (to.is_absolute()) {
        folder = open_start(to);
        done = to.root_path();
      }
      put_back(to);
      continue;
    }
    if (last) return Place{std::move(folder), next, name.string()};
    if (!S_ISDIR(st.st_mode)) FailIo(ENOTDIR, "cannot look at the registration store", next);
    folder = std::move(entry);
    done = next;
  }
  NoRegularFile(done.empty() ? fs::path(".") : done);
}

// The store as it stands on the disk: its text, and its mode and owner when
// it exists.
struct StoredFile {
  std::string text;
  std::optional<struct stat> status;
};

std::string TooLarge(const fs::path& path) {
  return "the registration store " + path.string() + " is larger than " + std::string(kMaxStoreSizeText);
}

// Reads the store in its folder; empty when it does not exist. Reads only a
// regular file and never waits on one that is something else, nor follows
// a link put in the store's place after the walk.
StoredFile ReadFile(const Place& place) {
  const fs::path& path = place.path;
  const int raw = ::openat(place.folder.get(), place.name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (raw < 0) {
    const int error = errno;
    if (error == ENOENT) return {};
    if (error == ELOOP) {
      Fail(SystemError(ELOOP), "the registration store " + path.string() +
                                   " became a symbolic link while it was looked at; nothing is written");
    }
    FailIo(error, "cannot open the registration store", path);
  }
  Fd fd(raw);
  StoredFile file;
  struct stat& st = file.status.emplace();
  if (::fstat(fd.get(), &st) != 0) FailIo(errno, "cannot read the registration store", path);
  if (!S_ISREG(st.st_mode)) NoRegularFile(path);
  if (static_cast<std::size_t>(st.st_size) > kMaxStoreSize) Fail(kMalformed, TooLarge(path));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      FailIo(error, "cannot read the registration store", path);
    }
    if (n == 0) break;
    file.text.append(buffer, static_cast<std::size_t>(n));
    if (file.text.size() > kMaxStoreSize) Fail(kMalformed, TooLarge(path));
  }
  return file;
}

void WriteStoreText(int fd, std::string_view text, const fs::path& path) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      FailIo(error, "cannot write", path);
    }
    if (n == 0) FailIo(EIO, "cannot write", path);  // it took nothing
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// The name of a new store beside the store, before the six letters or
// digits at its end: hidden, and marked as ours in words that no user picks
// for a file of their own.
constexpr std::string_view kNewStoreMark = ".m4q-change-in-progress-";
constexpr std::size_t kNewStoreTail = 6;
constexpr std::string_view kTailLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string NewStorePrefix(const std::string& name) { return "." + name + std::string(kNewStoreMark); }

// Removes the new stores that changes left behind when they were stopped
// half way: regular files of the new store's name, and nothing else (no
// folder, no symbolic link, no other name). The caller holds the store's
// lock, which every change holds while its new store exists, so none of
// them is in use.
void RemoveStaleNewStores(const Place& place) {
  const std::string prefix = NewStorePrefix(place.name);
  const int listed = ::openat(place.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return;
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(listed), &::closedir);
  if (dir == nullptr) {
    ::close(listed);
    return;
  }
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name.size() != prefix.size() + kNewStoreTail || !name.starts_with(prefix)) continue;
    const std::string_view tail = name.substr(prefix.size());
    if (tail.find_first_not_of(kTailLetters) == std::string_view::npos) stale.emplace_back(name);
  }
  for (const std::string& name : stale) {
    struct stat st {};
    if (::fstatat(place.folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
      ::unlinkat(place.folder.get(), name.c_str(), 0);
    }
  }
}

// A new store beside the store, with the store's mode and owner (a new
// store is readable by its owner only); removed again unless it replaced the
// store, also when making it fails half way.
class NewStore {
 public:
  NewStore(const Place& place, const std::optional<struct stat>& old) : place_(place), fd_(Make()) {
    if (old) KeepModeAndOwner(*old);
  }

  // Writes the text, flushes it, and puts the new store in the place of the
  // old one in one step.
  void Replace(std::string_view text) {
    WriteStoreText(fd_.get(), text, temp_.path());
    if (::fsync(fd_.get()) != 0) {
      const int error = errno;
      FailIo(error, "cannot flush", temp_.path());
    }
    const int folder = place_.folder.get();
    if (::renameat(folder, temp_.name.c_str(), folder, place_.name.c_str()) != 0) {
      FailIo(errno, "cannot replace the registration store", place_.path);
    }
    temp_.name.clear();
  }

 private:
  // The file of the name in the store's folder, removed with the object
  // unless the name is cleared.
  struct Removed {
    explicit Removed(const Place& place) : place(place) {}
    Removed(const Removed&) = delete;
    Removed& operator=(const Removed&) = delete;
    ~Removed() {
      if (!name.empty()) ::unlinkat(place.folder.get(), name.c_str(), 0);
    }
    fs::path path() const { return FolderOf(place.path) / name; }
    const Place& place;
    std::string name;
  };

  // Creates a file of a name no other file has, as mkostemp does, but in the
  // folder held open.
  int Make() {
    std::random_device random;
    std::uniform_int_distribution<std::size_t> letter(0, kTailLetters.size() - 1);
    constexpr int kTries = 100;
    for (int i = 0;; ++i) {
      std::string name = NewStorePrefix(place_.name);
      for (std::size_t k = 0; k < kNewStoreTail; ++k) name += kTailLetters[letter(random)];
      const int fd = ::openat(place_.folder.get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd >= 0) {
        temp_.name = std::move(name);
        return fd;
      }
      const int error = errno;
      if (error != EEXIST || i + 1 == kTries) FailIo(error, "cannot create a new registration store beside", place_.path);
    }
  }

  void KeepModeAndOwner(const struct stat& old) {
    const int fd = fd_.get();
    if (::fchmod(fd, old.st_mode & 07777) != 0) {
      const int error = errno;
      FailIo(error, "cannot set the mode of", temp_.path());
    }
    struct stat made {};
    if (::fstat(fd, &made) != 0) {
      const int error = errno;
      FailIo(error, "cannot read", temp_.path());
    }
    if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
      const int error = errno;
      Fail(SystemError(error), "cannot give the new registration store the owner and group of " +
                                   place_.path.string() + " (user " + std::to_string(old.st_uid) + ", group " +
                                   std::to_string(old.st_gid) + "): " + std::strerror(error));
    }
    // The owner's change may clear the set-id bits; the mode is set again.
    if (::fchmod(fd, old.st_mode & 07777) != 0) {
      const int error = errno;
      FailIo(error, "cannot set the mode of", temp_.path());
    }
  }

  const Place& place_;
  Removed temp_{place_};  // before the descriptor, which it outlives
  Fd fd_;
};

// A store whose owner may not write it was made read-only on purpose, and is
// left as it stands. The mode bits decide, so that this holds for root too.
void RefuseReadOnly(const fs::path& path, const std::optional<struct stat>& status) {
  if (!status || (status->st_mode & S_IWUSR) != 0) return;
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status->st_mode & 07777));
  Fail(kReadOnly, "the registration store " + path.string() + " is read-only (mode " + mode +
                      "): give its owner write permission to change it");
}

// Replaces the store with the text in one step, unless the text would be
// more than a store may hold; then the store stays as it was.
void ReplaceFile(const Place& place, const std::optional<struct stat>& old, std::string_view text) {
  if (text.size() > kMaxStoreSize) {
    Fail(kTooLarge, "the change would take the registration store " + place.path.string() + " to " +
                        std::to_string(text.size()) + " bytes, past the " + std::string(kMaxStoreSizeText) +
                        " that can be read back; it is left as it was");
  }
  NewStore(place, old).Replace(text);
}

// Holds the store locked while a change reads and rewrites it, so that two
// changes at once do not lose each other's sections: an flock on a lock file
// beside the store that only its maker can open (its own, mode 0600), which
// exists only while a change holds it. A lock file that another user could
// open, or that is no file of this user's, is refused at once; one that
// another change holds is waited for up to kLockWait, then told.
class StoreLock {
 public:
  explicit StoreLock(const Place& place) : place_(place), name_("." + place.name + ".m4q-lock"), fd_(Take()) {}
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;
  // Removed while still held: a change that waits on it finds its name gone
  // once it has it, and takes the next lock file.
  ~StoreLock() { ::unlinkat(place_.folder.get(), name_.c_str(), 0); }

 private:
  fs::path Path() const { return FolderOf(place_.path) / name_; }

  [[noreturn]] void Refuse(const std::string& why) const {
    Fail(SystemError(EACCES), "cannot lock the registration store " + place_.path.string() + ": its lock file " +
                                  Path().string() + " " + why);
  }

  // Refuses a lock file that is not this user's alone.
  void Check(const struct stat& st) const {
    const uid_t me = ::geteuid();
    if (!S_ISREG(st.st_mode)) Refuse("is no regular file");
    if (st.st_uid != me) {
      Refuse("belongs to user " + std::to_string(st.st_uid) + ", not to this user (user " + std::to_string(me) + ")");
    }
    if ((st.st_mode & 077) != 0) {
      char mode[8];
      std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
      Refuse(std::string("may be opened by other users (mode ") + mode + ")");
    }
  }

  Fd Take() {
    const int folder = place_.folder.get();
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    const auto wait_or_fail = [&] {
      if (std::chrono::steady_clock::now() >= deadline) Fail(kLocked, LockedText(place_.path));
      const timespec pause{0, 5'000'000};
      ::nanosleep(&pause, nullptr);
    };
    for (;;) {
      Fd fd(::openat(folder, name_.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
      if (fd.get() < 0) {
        const int error = errno;
        struct stat st {};
        if (::fstatat(folder, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) Check(st);
        FailIo(error, "cannot create a lock file beside the registration store", place_.path);
      }
      struct stat held {};
      if (::fstat(fd.get(), &held) != 0) {
        const int error = errno;
        FailIo(error, "cannot look at the lock file", Path());
      }
      Check(held);
      while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EINTR) continue;
        if (error != EWOULDBLOCK) FailIo(error, "cannot lock", Path());
        wait_or_fail();
      }
      struct stat named {};
      if (::fstatat(folder, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
          named.st_ino == held.st_ino) {
        return fd;
      }
      wait_or_fail();  // removed by the change that held it: the next one
    }
  }

  const Place& place_;
  std::string name_;
  Fd fd_;
};

// Reads the store under its lock and, where `change` gives a new text for
// it, puts that in its place.
template <class Change>
void Rewrite(const Place& place, Change&& change) {
  StoreLock lock(place);
  RemoveStaleNewStores(place);
  StoredFile stored = ReadFile(place);
  const StoreText text = Parse(std::move(stored.text), place.path);
  if (const std::optional<std::string> changed = change(text)) {
    RefuseReadOnly(place.path, stored.status);
    ReplaceFile(place, stored.status, *changed);
  }
}

// The place of a store that a change writes, its folders made.
Place Made(const fs::path& store) { return *Walk(store, Folders::kMade); }
}  // namespace

std::optional<std::string_view> ClassRecord::Value(std::string_view key) const {
  for (const auto& [k, v] : values) {
    if (k == key) return v;
  }
  return std::nullopt;
}

Status StorePath(fs::path& path) {
  return Guarded([&] {
    if (const char* named = std::getenv(kStoreVariable); named != nullptr && *named != '\0') {
      path = named;
      return;
    }
    fs::path config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
      config = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
      config = fs::path(home) / ".config";
    } else {
      Fail(hart::E_FAIL, std::string("no registration store: neither ") + kStoreVariable +
                             " nor a home folder (HOME) is set");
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
    Rewrite(Made(store),
            [&](const StoreText& text) -> std::optional<std::string> { return Render(text, classes, {}); });
  });
}

Status Unregister(const fs::path& store, std::span<const hart::Guid> classes) {
  return Guarded([&] {
    const std::optional<Place> place = Walk(store, Folders::kExisting);
    if (!place) return;
    struct stat st {};
    if (::fstatat(place->folder.get(), place->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) return;
    Rewrite(*place, [&](const StoreText& text) -> std::optional<std::string> {
      const bool listed = std::any_of(text.sections.begin(), text.sections.end(), [&](const Section& s) {
        return std::find(classes.begin(), classes.end(), s.record.class_id) != classes.end();
      });
      if (!listed) return std::nullopt;
      return Render(text, {}, classes);
    });
  });
}

Status CheckWritable(const fs::path& store) {
  return Guarded([&] {
    const Place place = Made(store);
    StoreLock lock(place);
    StoredFile stored = ReadFile(place);
    Parse(std::move(stored.text), place.path);
    RefuseReadOnly(place.path, stored.status);
    NewStore(place, stored.status);  // made as a change makes it, then removed
  });
}

Status ReadAll(const fs::path& store, std::vector<ClassRecord>& classes) {
  return Guarded([&] {
    const std::optional<Place> place = Walk(store, Folders::kExisting);
    StoreText text = Parse(place ? ReadFile(*place).text : std::string(), place ? place->path : store);
    std::vector<ClassRecord> out;
    out.reserve(text.sections.size());
    for (Section& section : text.sections) out.push_back(std::move(section.record));
    classes = std::move(out);
  });
}

std::string LockedText(const fs::path& store) {
  return "the registration store " + store.string() + " is locked by another change, which held it for longer than " +
         std::string(kLockWaitText) + "; it is left as it was";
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
