#include "server/store_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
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

std::string NewStorePrefix(const std::string& name) { return "." + name + std::string(kNewStoreMark); }

// A new store beside the store, with the store's mode and owner (a new
// store is readable by its owner only); removed again unless it replaced the
// store, also when making it fails half way.
class NewStore {
 public:
  NewStore(const Place& place, const std::optional<struct stat>& old) : place_(place), temp_(place) {
    fd_ = Make();  // in the body: the name that it fills in is there, whatever the members' order
    if (old) KeepModeAndOwner(*old);
  }

  // Writes the text, flushes it, and puts the new store in the place of the
  // old one in one step.
  void Replace(std::string_view text) {
    WriteStoreText(fd_.get(), text, place_.path);
    if (const int error = hart::ErrnoOf(::fsync(fd_.get()))) {
      FailIo(error, "cannot flush the new registration store beside", place_.path);
    }
    const int folder = place_.folder.get();
    if (const int error = hart::ErrnoOf(::renameat(folder, temp_.name.c_str(), folder, place_.name.c_str()))) {
      FailIo(error, "cannot replace the registration store", place_.path);
    }
    temp_.name.clear();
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
      hart::UniqueFd fd = hart::Opened(
          ::openat(place_.folder.get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
      if (fd) {
        temp_.name = std::move(name);
        return fd;
      }
      if (fd.error() != EEXIST || i + 1 == kTries) {
        FailIo(fd.error(), "cannot create a new registration store beside", place_.path);
      }
    }
  }

  // Flushes the store's folder, so that the rename lasts through a power
  // cut: the same folder, opened anew for reading through the descriptor
  // that the walk holds (O_PATH, which fsync does not take).
  void FlushFolder() const {
    const hart::UniqueFd folder = hart::Opened(::openat(place_.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int error = folder.error();
    if (error == 0) error = hart::ErrnoOf(::fsync(folder.get()));
    if (error != 0) FailIo(error, "cannot flush the folder", FolderOf(place_.path));
  }

  void KeepModeAndOwner(const struct stat& old) {
    const int fd = fd_.get();
    if (const int error = hart::ErrnoOf(::fchmod(fd, old.st_mode & 07777))) {
      FailIo(error, "cannot set the mode of", temp_.path());
    }
    struct stat made {};
    if (const int error = hart::ErrnoOf(::fstat(fd, &made))) FailIo(error, "cannot read", temp_.path());
    if (made.st_uid == old.st_uid && made.st_gid == old.st_gid) return;
    if (const int error = hart::ErrnoOf(::fchown(fd, old.st_uid, old.st_gid))) {
      Fail(SystemError(error), "cannot give the new registration store the owner and group of " + place_.path.string() +
                                   " (user " + std::to_string(old.st_uid) + ", group " + std::to_string(old.st_gid) +
                                   "): " + std::strerror(error));
    }
    // The owner's change may clear the set-id bits; the mode is set again.
    if (const int error = hart::ErrnoOf(::fchmod(fd, old.st_mode & 07777))) {
      FailIo(error, "cannot set the mode of", temp_.path());
    }
  }

  const Place& place_;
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

void ReplaceFile(const Place& place, const std::optional<struct stat>& old, std::string_view text) {
  if (text.size() > kMaxStoreSize) {
    Fail(kTooLarge, "the change would take the registration store " + place.path.string() + " to " +
                        std::to_string(text.size()) + " bytes, past the " + hart::SizeText(kMaxStoreSize) +
                        " that can be read back; it is left as it was");
  }
  NewStore(place, old).Replace(text);
}

}  // namespace m4q::registration
