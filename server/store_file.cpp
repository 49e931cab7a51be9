#include "server/store_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "host/bounded_read.h"
#include "host/full_write.h"
#include "host/quantity_text.h"
#include "server/registration_store.h"
#include "server/store_failure.h"

namespace m4q::registration {

namespace fs = std::filesystem;

namespace {

// The new store is told by the store beside which it is made: its own name
// ends in letters that change from change to change.
void WriteStoreText(int fd, std::string_view text, const fs::path& store) {
  if (const int error = hart::WriteWhole(fd, text).error) {
    FailIo(error, "cannot write the new registration store beside", store);
  }
}

// The name of a new store beside the store, before the six letters or
// digits at its end: hidden, and marked as ours in words that no user picks
// for a file of their own.
constexpr std::string_view kNewStoreMark = ".m4q-change-in-progress-";
constexpr std::size_t kNewStoreTail = 6;
constexpr std::string_view kTailLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// A new store's mode where there is no store whose mode it takes: read and
// written by its owner alone.
constexpr mode_t kNewStoreMode = S_IRUSR | S_IWUSR;

std::string NewStorePrefix(const std::string& name) { return "." + name + std::string(kNewStoreMark); }
static_assert(1 + kNewStoreMark.size() + kNewStoreTail == kNewStoreNameGrowth);

// A new store beside the store, with the store's mode and owner (a new
// store is readable by its owner only); removed again unless it replaced the
// store, also when making it fails half way.
class NewStore {
 public:
  NewStore(const Place& place, const std::optional<struct stat>& old) : place_(place), old_(old), temp_(place) {
    fd_ = Make();  // in the body: the name that it fills in is there, whatever the members' order
  }

  // Writes the text, gives the new store its mode and owner, flushes it,
  // and puts it in the place of the old one in one step, where the name
  // still holds what the change read. The mode is set once the text is
  // written: a write by a user who is not root takes the set-id bits away.
  void Replace(std::string_view text) {
    WriteStoreText(fd_.get(), text, place_.path);
    if (old_) {
      KeepModeAndOwner(*old_);
    } else {
      SetMode(kNewStoreMode);  // whatever the umask took away
    }
    if (const int error = hart::ErrnoOf(::fsync(fd_.get()))) {
      FailIo(error, "cannot flush the new registration store beside", place_.path);
    }
    if (old_) {
      ReplaceTheStoreRead();
    } else {
      PutAtTheFreeName();
    }
    FlushFolder();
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
  // folder held open, and names it in temp_.
  hart::UniqueFd Make() {
    std::random_device random;
    std::uniform_int_distribution<std::size_t> letter(0, kTailLetters.size() - 1);
    constexpr int kTries = 100;
    for (int i = 0;; ++i) {
      std::string name = NewStorePrefix(place_.name);
      for (std::size_t k = 0; k < kNewStoreTail; ++k) name += kTailLetters[letter(random)];
      hart::UniqueFd fd = hart::Opened(::openat(place_.folder.get(), name.c_str(),
                                                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewStoreMode));
      if (fd) {
        temp_.name = std::move(name);
        return fd;
      }
      if (fd.error() != EEXIST || i + 1 == kTries) {
        FailIo(fd.error(), "cannot create a new registration store beside", place_.path);
      }
    }
  }

  // Where the change found no store: the new store takes the name only
  // where it is still free (RENAME_NOREPLACE; on a filesystem without it, a
  // hard link, which takes no name that is taken either, and the new
  // store's own name goes with the object).
  void PutAtTheFreeName() {
    const int folder = place_.folder.get();
    const char* name = place_.name.c_str();
    int error = hart::ErrnoOf(::renameat2(folder, temp_.name.c_str(), folder, name, RENAME_NOREPLACE));
    if (error == EINVAL || error == ENOSYS) {
      error = hart::ErrnoOf(::linkat(folder, temp_.name.c_str(), folder, name, 0));
      if (error == 0) return;
    }
    if (error == EEXIST) {
      Fail(SystemError(EEXIST), "a file appeared at the registration store's name " + place_.path.string() +
                                    " while the change was made; it is left as it is, and nothing is written");
    }
    if (error != 0) FailIo(error, "cannot create the registration store", place_.path);
    temp_.name.clear();
  }

  // Where the change read a store: the new store replaces it where the name
  // still holds that file, looked at right before the rename.
  void ReplaceTheStoreRead() {
    const int folder = place_.folder.get();
    struct stat now {};
    const int error = hart::ErrnoOf(::fstatat(folder, place_.name.c_str(), &now, AT_SYMLINK_NOFOLLOW));
    if (error != 0 && error != ENOENT) FailIo(error, "cannot look at the registration store", place_.path);
    if (error == ENOENT || now.st_dev != old_->st_dev || now.st_ino != old_->st_ino) {
      Fail(SystemError(error == ENOENT ? ENOENT : EEXIST),
           "the registration store " + place_.path.string() +
               " was replaced or removed while the change was made; what stands at its name is left as it is, "
               "and nothing is written");
    }
    if (const int failed = hart::ErrnoOf(::renameat(folder, temp_.name.c_str(), folder, place_.name.c_str()))) {
      FailIo(failed, "cannot replace the registration store", place_.path);
    }
    temp_.name.clear();
  }

  // Flushes the store's folder, so that the rename lasts through a power
  // cut, or its filesystem where the folder cannot be read (through the
  // store now). The store holds the change already where this fails, and
  // the line says so.
  void FlushFolder() const {
    if (const int error = registration::FlushFolder(place_.folder, fd_.get())) {
      Fail(SystemError(error), "the registration store " + place_.path.string() + " holds the change, but its folder " +
                                   FolderOf(place_.path).string() +
                                   " cannot be flushed, so that a power cut may undo it: " + std::strerror(error));
    }
  }

  void SetMode(mode_t mode) {
    if (const int error = hart::ErrnoOf(::fchmod(fd_.get(), mode))) {
      FailIo(error, "cannot set the mode of", temp_.path());
    }
  }

  void KeepModeAndOwner(const struct stat& old) {
    const int fd = fd_.get();
    SetMode(old.st_mode & 07777);
    struct stat made {};
    if (const int error = hart::ErrnoOf(::fstat(fd, &made))) FailIo(error, "cannot read", temp_.path());
    if (made.st_uid == old.st_uid && made.st_gid == old.st_gid) return;
    if (const int error = hart::ErrnoOf(::fchown(fd, old.st_uid, old.st_gid))) {
      Fail(SystemError(error), "cannot give the new registration store the owner and group of " + place_.path.string() +
                                   " (user " + std::to_string(old.st_uid) + ", group " + std::to_string(old.st_gid) +
                                   "): " + std::strerror(error));
    }
    // The owner's change may clear the set-id bits; the mode is set again.
    SetMode(old.st_mode & 07777);
  }

  const Place& place_;
  const std::optional<struct stat>& old_;
  Removed temp_;
  hart::UniqueFd fd_;
};

}  // namespace

std::optional<OpenedStore> OpenStore(const Place& place) {
  const fs::path& path = place.path;
  hart::UniqueFd fd = OpenForReading(place);
  if (const int error = fd.error()) {
    if (error == ENOENT) return std::nullopt;
    if (error == ELOOP) {
      Fail(SystemError(ELOOP), "the registration store " + path.string() +
                                   " became a symbolic link while it was looked at; nothing is written");
    }
    // A socket is one that cannot be opened (ENXIO): no regular file either.
    struct stat st {};
    if (::fstatat(place.folder.get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode) &&
        !S_ISLNK(st.st_mode)) {
      NoRegularFile("the registration store", path);
    }
    FailIo(error, "cannot open the registration store", path);
  }
  OpenedStore store{std::move(fd)};
  if (const int error = hart::ErrnoOf(::fstat(store.fd.get(), &store.status))) {
    FailIo(error, "cannot read the registration store", path);
  }
  if (!S_ISREG(store.status.st_mode)) NoRegularFile("the registration store", path);
  return store;
}

std::string ReadStore(const OpenedStore& store, const fs::path& path) {
  std::string text;
  const hart::BoundedRead read = hart::ReadBounded(store.fd.get(), kMaxStoreSize, text);
  if (read.end == hart::BoundedRead::End::kTooLarge) {
    Fail(kMalformed, "the registration store " + path.string() + " is larger than " + hart::SizeText(kMaxStoreSize));
  }
  if (read.end == hart::BoundedRead::End::kFailed) FailIo(read.error, "cannot read the registration store", path);
  return text;
}

void RemoveStaleNewStores(const Place& place) {
  const std::string prefix = NewStorePrefix(place.name);
  hart::UniqueFd listed = hart::Opened(::openat(place.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listed) return;
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(listed.get()), &::closedir);
  if (dir == nullptr) return;
  listed.release();  // the folder's stream owns it now
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name.size() != prefix.size() + kNewStoreTail || !name.starts_with(prefix)) continue;
    const std::string_view tail = name.substr(prefix.size());
    if (tail.find_first_not_of(kTailLetters) == std::string_view::npos) stale.emplace_back(name);
  }
  for (const std::string& name : stale) {
    struct stat st {};
    if (::fstatat(place.folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == ::geteuid()) {
      ::unlinkat(place.folder.get(), name.c_str(), 0);
    }
  }
}

void RefuseReadOnly(const fs::path& path, const std::optional<struct stat>& status) {
  if (!status || (status->st_mode & S_IWUSR) != 0) return;
  Fail(kReadOnly, "the registration store " + path.string() + " is read-only (mode " + ModeText(status->st_mode) +
                      "): give its owner write permission to change it");
}

void RefuseTooLarge(const fs::path& path, std::string_view text) {
  if (text.size() <= kMaxStoreSize) return;
  Fail(kTooLarge, "the change would take the registration store " + path.string() + " to " +
                      std::to_string(text.size()) + " bytes, past the " + hart::SizeText(kMaxStoreSize) +
                      " that can be read back; it is left as it was");
}

void ReplaceFile(const Place& place, const std::optional<struct stat>& old, std::string_view text) {
  RefuseTooLarge(place.path, text);
  NewStore(place, old).Replace(text);
}

}  // namespace m4q::registration
