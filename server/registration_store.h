// The registration store: a plain text file in which in-process components
// record their classes (Register, Unregister), and in which a host looks a
// class up by its identity (Find, ReadAll).
//
//   # comments and blank lines are kept as they stand
//   [{6C2D9F42-8A1B-4C3E-B57D-1E2F30415263}]
//   Class=KernelInformation
//   InprocServer=/opt/hart/KVXWQZH997A0101.so
//
// One section a class, headed by its identity, then one key=value line a
// value. Its units: the text, read as untrusted and written anew only where
// a change asks (store_text.h); the walk of its path and whom it trusts
// (store_walk.h); its lock, which a change holds (store_lock.h); and its
// file, replaced in one step by a new store made beside it (store_file.h).
#pragma once

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/com.h"

namespace m4q::registration {

inline constexpr const char* kStoreVariable = "M4Q_REGISTRATION_STORE";

// Failure results of the store, besides E_INVALIDARG for a value that cannot
// be stored, E_FAIL for a store that is no regular file or a loop of
// symbolic links, and SystemError for a system call that fails: a malformed
// store, a class it does not hold, a read-only store, and a change that would
// take it past its size.
inline constexpr hart::HResult kMalformed = static_cast<hart::HResult>(0x8007000Du);      // invalid data
inline constexpr hart::HResult kNotRegistered = static_cast<hart::HResult>(0x80040154u);  // class not registered
inline constexpr hart::HResult kReadOnly = static_cast<hart::HResult>(0x80070005u);       // access denied
inline constexpr hart::HResult kTooLarge = static_cast<hart::HResult>(0x800700DFu);       // file too large

// The result of a system call on the store's files that failed with the
// error number `error` (errno): the number travels in the code, so that a
// host that has only a component's result code can still tell why, a full
// filesystem (ENOSPC) from any other failure. A failure code of a facility
// of our own (the customer bit set), not one of the system's own codes.
inline constexpr std::uint32_t kSystemErrorBase = 0xA0E00000u;
constexpr hart::HResult SystemError(int error) {
  return static_cast<hart::HResult>(kSystemErrorBase | (static_cast<std::uint32_t>(error) & 0xFFFFu));
}
// The error number that a result code of SystemError carries, else none.
constexpr std::optional<int> SystemErrorOf(hart::HResult code) {
  const auto bits = static_cast<std::uint32_t>(code);
  if ((bits & 0xFFFF0000u) != kSystemErrorBase) return std::nullopt;
  return static_cast<int>(bits & 0xFFFFu);
}

// How long a change waits for the lock that another change holds, and the
// result of a change that waited for it in vain.
inline constexpr std::chrono::seconds kLockWait{5};
inline constexpr hart::HResult kLocked = SystemError(EWOULDBLOCK);

// The most a store may hold, so that it can always be read back.
inline constexpr std::size_t kMaxStoreSize = 4 << 20;

// The keys that a component records for each class.
namespace key {
inline constexpr std::string_view kClass = "Class";
inline constexpr std::string_view kProgId = "ProgID";
inline constexpr std::string_view kServer = "InprocServer";
inline constexpr std::string_view kThreadingModel = "ThreadingModel";
inline constexpr std::string_view kTypeLibrary = "TypeLib";
inline constexpr std::string_view kTypeLibraryVersion = "TypeLibVersion";
inline constexpr std::string_view kDefaultInterface = "DefaultInterface";
}  // namespace key

// The section of one class.
struct ClassRecord {
  hart::Guid class_id;
  std::vector<std::pair<std::string, std::string>> values;

  // The value under the key, or none.
  std::optional<std::string_view> Value(std::string_view key) const;
};

// The store's path: M4Q_REGISTRATION_STORE where it is set, else
// m4q/registrations.txt in the user's configuration folder
// ($XDG_CONFIG_HOME where it is an absolute path, else ~/.config).
hart::Status StorePath(std::filesystem::path& path);

// Writes the classes' sections, each in place of the section of the same
// class where there is one (the comments among its values stay where they
// are), else at the end followed by a blank line; every other byte stays,
// and new lines end as the store's first line does. A store with no line
// break at its end is left with none. A missing store is created, and its
// folder with it; a change that fails leaves none of the folders that it
// made (server/store_walk.h).
hart::Status Register(const std::filesystem::path& store, std::span<const ClassRecord> classes);

// Removes the sections of the classes with the blank lines right after them;
// the comments among their values and every other byte stay, and a store
// with no line break at its end is left with none. Classes that have no
// section, or a store that does not exist, are no failure: a store that
// lists none of them is left as it is, and no lock is taken for it (nothing
// is made, as on a read-only filesystem).
hart::Status Unregister(const std::filesystem::path& store, std::span<const hart::Guid> classes);

// What a change that waited for the store's lock in vain tells.
std::string LockedText(const std::filesystem::path& store);

// The store's file after a change: its path with no link left on it; none
// where there is no store file.
hart::Status StoreFile(const std::filesystem::path& store, std::optional<std::filesystem::path>& file);

// Every class in the store, in file order; none when the store does not
// exist. Reads only a store that a look-up trusts (server/store_walk.h),
// else fails with SystemError(EACCES) and why.
hart::Status ReadAll(const std::filesystem::path& store, std::vector<ClassRecord>& classes);

// The section of one class, as ReadAll reads it; kNotRegistered when it has
// none.
hart::Status Find(const std::filesystem::path& store, const hart::Guid& class_id, ClassRecord& record);

}  // namespace m4q::registration
