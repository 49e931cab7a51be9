#include "server/registration_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <unordered_set>

#include "base/guarded.h"
#include "host/error.h"

namespace m4q::registration {

namespace {

namespace fs = std::filesystem;
using hart::HostError;
using hart::Status;

constexpr std::size_t kMaxStoreSize = 4 << 20;

[[noreturn]] void Fail(hart::HResult code, const std::string& text) { throw HostError(code, text); }

// Fails with the reason of `error`, an errno value that the caller took
// right after the failing call, before anything else could change it.
[[noreturn]] void FailIo(int error, std::string_view what, const fs::path& path) {
  Fail(hart::E_FAIL, std::string(what) + " " + path.string() + ": " + std::strerror(error));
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

// The store as lines: what stands before the first section, then the
// sections, each with its header, its values and the comment and blank
// lines that follow it.
struct Section {
  ClassRecord record;
  std::vector<std::string> trailer;  // comment and blank lines after the values
};
struct StoreText {
  std::vector<std::string> preamble;
  std::vector<Section> sections;
};

[[noreturn]] void Malformed(const fs::path& path, std::size_t line, const std::string& why) {
  Fail(kMalformed, "malformed registration store " + path.string() + ", line " + std::to_string(line) + ": " + why);
}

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
StoreText Parse(std::string_view text, const fs::path& path) {
  StoreText store;
  std::unordered_set<hart::Guid, GuidHash> classes;
  std::unordered_set<std::string_view> keys;  // of the current section
  std::size_t number = 0;
  if (text.find('\0') != std::string_view::npos) {
    Fail(kMalformed, "malformed registration store " + path.string() + ": it holds a NUL byte");
  }
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    if (line.ends_with('\r')) line.remove_suffix(1);

    if (IsComment(line)) {
      (store.sections.empty() ? store.preamble : store.sections.back().trailer).emplace_back(line);
      continue;
    }
    if (line.front() == '[') {
      if (!line.ends_with(']')) Malformed(path, number, "a section header without its closing bracket");
      const auto id = hart::Guid::Parse(line.substr(1, line.size() - 2));
      if (!id) Malformed(path, number, "the section header names no class identity");
      if (!classes.insert(*id).second) Malformed(path, number, "class " + id->ToString() + " is listed twice");
      keys.clear();
      store.sections.push_back({{*id, {}}, {}});
      continue;
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) Malformed(path, number, "neither a section header nor a key=value line");
    const std::string_view key = line.substr(0, eq);
    if (!IsKey(key)) Malformed(path, number, "no valid key before '='");
    if (store.sections.empty()) Malformed(path, number, "a value before the first section header");
    Section& section = store.sections.back();
    if (!section.trailer.empty()) {
      // A value after a comment still belongs to the section; the comment
      // stays where it is.
      for (std::string& kept : section.trailer) section.record.values.emplace_back(std::string(), std::move(kept));
      section.trailer.clear();
    }
    if (!keys.insert(key).second) Malformed(path, number, "key " + std::string(key) + " is repeated");
    section.record.values.emplace_back(std::string(key), std::string(line.substr(eq + 1)));
  }
  return store;
}

std::string Render(const StoreText& store) {
  std::string out;
  auto put = [&out](std::string_view line) {
    out.append(line);
    out.push_back('\n');
  };
  for (const std::string& line : store.preamble) put(line);
  for (const Section& section : store.sections) {
    std::string header(1, '[');
    header += section.record.class_id.ToString();
    header += ']';
    put(header);
    for (const auto& [key, value] : section.record.values) {
      if (key.empty()) {
        put(value);  // a comment between values
      } else {
        put(key + "=" + value);
      }
    }
    for (const std::string& line : section.trailer) put(line);
  }
  return out;
}

// The store's text; empty when it does not exist. Reads only a regular file
// and never waits on one that is something else.
std::string ReadFile(const fs::path& path) {
  const int raw = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (raw < 0) {
    const int error = errno;
    if (error == ENOENT) return {};
    FailIo(error, "cannot open the registration store", path);
  }
  Fd fd(raw);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) FailIo(errno, "cannot read the registration store", path);
  if (!S_ISREG(st.st_mode)) Fail(hart::E_FAIL, "the registration store " + path.string() + " is no regular file");
  if (static_cast<std::size_t>(st.st_size) > kMaxStoreSize) {
    Fail(kMalformed, "the registration store " + path.string() + " is larger than 4 MiB");
  }
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      FailIo(error, "cannot read the registration store", path);
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > kMaxStoreSize) {
      Fail(kMalformed, "the registration store " + path.string() + " is larger than 4 MiB");
    }
  }
  return text;
}

void WriteAll(int fd, std::string_view text, const fs::path& path) {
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

// The file that a store path names: a symbolic link is followed to its
// target (which need not exist yet), so that a change is written beside the
// target and the link stays.
fs::path Resolve(const fs::path& store) {
  fs::path path = store;
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      const int error = errno;
      if (error == ENOENT) return path;
      FailIo(error, "cannot look at the registration store", path);
    }
    if (!S_ISLNK(st.st_mode)) return path;
    if (hops == 40) Fail(hart::E_FAIL, "the registration store " + store.string() + " is a loop of symbolic links");
    std::error_code ec;
    const fs::path target = fs::read_symlink(path, ec);
    if (ec) Fail(hart::E_FAIL, "cannot read the symbolic link " + path.string() + ": " + ec.message());
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
}

fs::path FolderOf(const fs::path& path) { return path.parent_path().empty() ? fs::path(".") : path.parent_path(); }

// The name of a new store beside the store, made by mkostemp: a hidden name
// with six characters at the end.
std::string TempPrefix(const fs::path& path) {
  std::string prefix(1, '.');
  prefix += path.filename().string();
  prefix += '.';
  return prefix;
}

// Removes the new stores that a change left behind when it was stopped half
// way. Every change holds the folder lock, so none of them is in use.
void RemoveStaleTemps(const fs::path& path) {
  const std::string prefix = TempPrefix(path);
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(FolderOf(path), ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) continue;
    const bool made_by_us = std::all_of(name.end() - 6, name.end(), [](char c) {
      return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
    if (made_by_us && entry.is_regular_file(ec)) fs::remove(entry.path(), ec);
  }
}

// Replaces the store with the text in one step: a new file in the same
// folder, written and flushed, then renamed over the store. The store keeps
// its permissions and its owner; a new store is readable by its owner only.
void ReplaceFile(const fs::path& path, std::string_view text) {
  std::string pattern = (FolderOf(path) / (TempPrefix(path) + "XXXXXX")).string();
  const int raw = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (raw < 0) FailIo(errno, "cannot create a new registration store beside", path);
  const fs::path temp = pattern;
  try {
    Fd fd(raw);
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
      if (::fchmod(fd.get(), st.st_mode & 07777) != 0) FailIo(errno, "cannot set the mode of", temp);
      struct stat made {};
      if (::fstat(fd.get(), &made) != 0) FailIo(errno, "cannot read", temp);
      if ((made.st_uid != st.st_uid || made.st_gid != st.st_gid) && ::fchown(fd.get(), st.st_uid, st.st_gid) != 0) {
        FailIo(errno, "cannot keep the owner of the registration store", path);
      }
      // The owner's change may clear the set-id bits; the mode is set again.
      if (::fchmod(fd.get(), st.st_mode & 07777) != 0) FailIo(errno, "cannot set the mode of", temp);
    }
    WriteAll(fd.get(), text, temp);
    if (::fsync(fd.get()) != 0) FailIo(errno, "cannot flush", temp);
    if (::rename(temp.c_str(), path.c_str()) != 0) FailIo(errno, "cannot replace the registration store", path);
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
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
    if (ec) Fail(hart::E_FAIL, "cannot create the folder " + folder.string() + ": " + ec.message());
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) FailIo(errno, "cannot open the folder", folder);
    return fd;
  }
  Fd fd_;
};

}  // namespace

std::optional<std::string_view> ClassRecord::Value(std::string_view key) const {
  for (const auto& [k, v] : values) {
    if (!k.empty() && k == key) return v;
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
    const fs::path file = Resolve(store);
    FolderLock lock(file);
    RemoveStaleTemps(file);
    StoreText text = Parse(ReadFile(file), file);
    for (const ClassRecord& record : classes) {
      Section* section = nullptr;
      for (Section& s : text.sections) {
        if (s.record.class_id == record.class_id) section = &s;
      }
      if (section) {
        section->record = record;
      } else {
        text.sections.push_back({record, {""}});
      }
    }
    ReplaceFile(file, Render(text));
  });
}

Status Unregister(const fs::path& store, std::span<const hart::Guid> classes) {
  return Guarded([&] {
    const fs::path file = Resolve(store);
    if (!fs::exists(fs::symlink_status(file))) return;
    FolderLock lock(file);
    RemoveStaleTemps(file);
    StoreText text = Parse(ReadFile(file), file);
    const std::size_t before = text.sections.size();
    std::erase_if(text.sections, [&](const Section& s) {
      for (const hart::Guid& id : classes) {
        if (s.record.class_id == id) return true;
      }
      return false;
    });
    if (text.sections.size() != before) ReplaceFile(file, Render(text));
  });
}

Status CheckWritable(const fs::path& store) {
  return Guarded([&] {
    const fs::path file = Resolve(store);
    FolderLock lock(file);
    Parse(ReadFile(file), file);
    std::string pattern = (FolderOf(file) / (TempPrefix(file) + "XXXXXX")).string();
    const int raw = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (raw < 0) FailIo(errno, "cannot create a new registration store beside", file);
    ::close(raw);
    ::unlink(pattern.c_str());
  });
}

Status ReadAll(const fs::path& store, std::vector<ClassRecord>& classes) {
  return Guarded([&] {
    StoreText text = Parse(ReadFile(store), store);
    std::vector<ClassRecord> out;
    for (Section& section : text.sections) {
      std::erase_if(section.record.values, [](const auto& value) { return value.first.empty(); });
      out.push_back(std::move(section.record));
    }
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
