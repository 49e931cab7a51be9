#include "server/registration_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <system_error>
#include <unordered_set>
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

// The same for a failure that the file-system library reports.
[[noreturn]] void FailIo(const std::error_code& error, const std::string& what) {
  Fail(error.category() == std::generic_category() || error.category() == std::system_category()
           ? SystemError(error.value())
           : hart::E_FAIL,
       what + ": " + error.message());
}

// A file descriptor that closes itself.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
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

// The store as it stands on the disk: its text, and its mode and owner when
// it exists.
struct StoredFile {
  std::string text;
  std::optional<struct stat> status;
};

std::string TooLarge(const fs::path& path) {
  return "the registration store " + path.string() + " is larger than " + std::string(kMaxStoreSizeText);
}

// Reads the store; empty when it does not exist. Reads only a regular file
// and never waits on one that is something else.
StoredFile ReadFile(const fs::path& path) {
  const int raw = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (raw < 0) {
    const int error = errno;
    if (error == ENOENT) return {};
    FailIo(error, "cannot open the registration store", path);
  }
  Fd fd(raw);
  StoredFile file;
  struct stat& st = file.status.emplace();
  if (::fstat(fd.get(), &st) != 0) FailIo(errno, "cannot read the registration store", path);
  if (!S_ISREG(st.st_mode)) Fail(hart::E_FAIL, "the registration store " + path.string() + " is no regular file");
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
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

fs::path FolderOf(const fs::path& path) { return path.parent_path().empty() ? fs::path(".") : path.parent_path(); }

// Refuses to follow a symbolic link where the kernel would refuse to
// (fs.protected_symlinks): in a folder that is sticky and world-writable,
// such as /tmp, only a link of the folder's owner or of the follower (its
// file-system user, which follows the effective one) is followed, so that no
// other user's link there steers a change to a file of their choice.
void RefuseForeignLink(const fs::path& link, const struct stat& link_status) {
  const uid_t follower = ::geteuid();
  if (link_status.st_uid == follower) return;
  const fs::path folder = FolderOf(link);
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) FailIo(errno, "cannot look at the folder", folder);
  constexpr mode_t kShared = S_ISVTX | S_IWOTH;
  if ((st.st_mode & kShared) != kShared || st.st_uid == link_status.st_uid) return;
  Fail(SystemError(EACCES), "the registration store's symbolic link " + link.string() +
                                " is not followed: it is in the sticky, world-writable folder " + folder.string() +
                                ", and its owner (user " + std::to_string(link_status.st_uid) +
                                ") is neither the folder's owner (user " + std::to_string(st.st_uid) +
                                ") nor this user (user " + std::to_string(follower) + ")");
}

// The file that a store path names, on a path with no symbolic link left:
// each link on the way, in a folder part as at the end, is followed as the
// kernel follows it, with the kernel's rule and its limit of 40 links, and
// its target takes its place (the file at the end need not exist yet). So a
// change is written beside the last target and every link stays, and no
// link of another user in a sticky, world-writable folder steers it, wherever
// on the path it stands. What does not exist holds no link: the rest of the
// path is taken as it is.
fs::path Resolve(const fs::path& store) {
  constexpr int kMostLinks = 40;
  fs::path done = store.root_path();  // followed, with no link on it
  std::vector<fs::path> rest;          // still to follow, the next name last
  const auto put_back = [&rest](const fs::path& path) {
    const auto at = rest.size();
    for (const fs::path& name : path.relative_path()) rest.push_back(name);
    std::reverse(rest.begin() + static_cast<std::ptrdiff_t>(at), rest.end());
  };
  put_back(store);
  for (int links = 0; !rest.empty();) {
    const fs::path name = std::move(rest.back());
    rest.pop_back();
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      // `done` holds no link, so its parent by name is its parent on disk.
      done = done.empty() || done.filename() == ".." ? done / name : done.has_relative_path() ? done.parent_path() : done;
      continue;
    }
    const fs::path next = done / name;
    struct stat st {};
    if (::lstat(next.c_str(), &st) != 0) {
      const int error = errno;
      if (error != ENOENT) FailIo(error, "cannot look at the registration store", store);
      done = next;
      for (auto it = rest.rbegin(); it != rest.rend(); ++it) done /= *it;
      break;
    }
    if (!S_ISLNK(st.st_mode)) {
      done = next;
      continue;
    }
    if (++links > kMostLinks) {
      Fail(hart::E_FAIL, "the registration store " + store.string() + " is a loop of symbolic links");
    }
    RefuseForeignLink(next, st);
    std::error_code ec;
    const fs::path target = fs::read_symlink(next, ec);
    if (ec) FailIo(ec, "cannot read the symbolic link " + next.string());
    if (target.is_absolute()) done = target.root_path();
    put_back(target);
  }
  return done.empty() ? fs::path(".") : done;
}

// The name of a new store beside the store, before the six letters or
// digits that mkostemp puts at its end: hidden, and marked as ours in words
// that no user picks for a file of their own.
constexpr std::string_view kNewStoreMark = ".m4q-change-in-progress-";
constexpr std::size_t kNewStoreTail = 6;

std::string NewStorePrefix(const fs::path& path) { return "." + path.filename().string() + std::string(kNewStoreMark); }

// Removes the new stores that changes left behind when they were stopped
// half way: regular files of the new store's name, and nothing else (no
// folder, no symbolic link, no other name). The caller holds the folder lock,
// which every change holds while its new store exists, so none of them is in
// use.
void RemoveStaleNewStores(const fs::path& path) {
  const std::string prefix = NewStorePrefix(path);
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(FolderOf(path), ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() != prefix.size() + kNewStoreTail || !name.starts_with(prefix)) continue;
    const bool made_by_a_change = std::all_of(name.end() - kNewStoreTail, name.end(), [](char c) {
      return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
    if (made_by_a_change && entry.symlink_status(ec).type() == fs::file_type::regular) fs::remove(entry.path(), ec);
  }
}

// A new store beside the store, with the store's mode and owner (a new
// store is readable by its owner only); removed again unless it replaced the
// store, also when making it fails half way.
class NewStore {
 public:
  NewStore(const fs::path& store, const std::optional<struct stat>& old)
      : store_(store), fd_(Make(store, temp_.path)) {
    if (old) KeepModeAndOwner(*old);
  }

  // Writes the text, flushes it, and puts the new store in the place of the
  // old one in one step.
  void Replace(std::string_view text) {
    WriteStoreText(fd_.get(), text, temp_.path);
    if (::fsync(fd_.get()) != 0) FailIo(errno, "cannot flush", temp_.path);
    if (::rename(temp_.path.c_str(), store_.c_str()) != 0) {
      FailIo(errno, "cannot replace the registration store", store_);
    }
    temp_.path.clear();
  }

 private:
  // The file at the path, removed with the object unless the path is
  // cleared.
  struct Removed {
    Removed() = default;
    Removed(const Removed&) = delete;
    Removed& operator=(const Removed&) = delete;
    ~Removed() {
      if (!path.empty()) ::unlink(path.c_str());
    }
    fs::path path;
  };

  static int Make(const fs::path& store, fs::path& made) {
    std::string pattern = (FolderOf(store) / (NewStorePrefix(store) + std::string(kNewStoreTail, 'X'))).string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) FailIo(errno, "cannot create a new registration store beside", store);
    made = pattern;
    return fd;
  }

  void KeepModeAndOwner(const struct stat& old) {
    const int fd = fd_.get();
    if (::fchmod(fd, old.st_mode & 07777) != 0) FailIo(errno, "cannot set the mode of", temp_.path);
    struct stat made {};
    if (::fstat(fd, &made) != 0) FailIo(errno, "cannot read", temp_.path);
    if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
      const int error = errno;
      Fail(SystemError(error), "cannot give the new registration store the owner and group of " + store_.string() +
                             " (user " + std::to_string(old.st_uid) + ", group " + std::to_string(old.st_gid) +
                             "): " + std::strerror(error));
    }
    // The owner's change may clear the set-id bits; the mode is set again.
    if (::fchmod(fd, old.st_mode & 07777) != 0) FailIo(errno, "cannot set the mode of", temp_.path);
  }

  fs::path store_;
  Removed temp_;  // before the descriptor, which it outlives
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
void ReplaceFile(const fs::path& path, const std::optional<struct stat>& old, std::string_view text) {
  if (text.size() > kMaxStoreSize) {
    Fail(kTooLarge, "the change would take the registration store " + path.string() + " to " +
                        std::to_string(text.size()) + " bytes, past the " + std::string(kMaxStoreSizeText) +
                        " that can be read back; it is left as it was");
  }
  NewStore(path, old).Replace(text);
}

// Holds the store's folder locked while a change reads and rewrites the store,
// so that two components registering at once do not lose each other's
// sections.
class FolderLock {
 public:
  explicit FolderLock(const fs::path& store) : fd_(Open(store)) {
    while (::flock(fd_.get(), LOCK_EX) != 0) {
      const int error = errno;
      if (error != EINTR) FailIo(error, "cannot lock the folder of", store);
    }
  }

 private:
  static int Open(const fs::path& store) {
    const fs::path folder = FolderOf(store);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) FailIo(ec, "cannot create the folder " + folder.string());
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) FailIo(errno, "cannot open the folder", folder);
    return fd;
  }
  Fd fd_;
};

// Reads the store under the folder lock and, where `change` gives a new
// text for it, puts that in its place.
template <class Change>
void Rewrite(const fs::path& store, Change&& change) {
  const fs::path file = Resolve(store);
  FolderLock lock(file);
  RemoveStaleNewStores(file);
  StoredFile stored = ReadFile(file);
  const StoreText text = Parse(std::move(stored.text), file);
  if (const std::optional<std::string> changed = change(text)) {
    RefuseReadOnly(file, stored.status);
    ReplaceFile(file, stored.status, *changed);
  }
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
    Rewrite(store, [&](const StoreText& text) -> std::optional<std::string> { return Render(text, classes, {}); });
  });
}

Status Unregister(const fs::path& store, std::span<const hart::Guid> classes) {
  return Guarded([&] {
    if (!fs::exists(fs::symlink_status(Resolve(store)))) return;
    Rewrite(store, [&](const StoreText& text) -> std::optional<std::string> {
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
    const fs::path file = Resolve(store);
    FolderLock lock(file);
    StoredFile stored = ReadFile(file);
    Parse(std::move(stored.text), file);
    RefuseReadOnly(file, stored.status);
    NewStore(file, stored.status);  // made as a change makes it, then removed
  });
}

Status ReadAll(const fs::path& store, std::vector<ClassRecord>& classes) {
  return Guarded([&] {
    StoreText text = Parse(ReadFile(store).text, store);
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
