// How the registration store's units fail: a HostError with the store's
// result code (registration_store.h) and a line that says why.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "host/error.h"
#include "server/registration_store.h"

namespace m4q::registration {

[[noreturn]] inline void Fail(hart::HResult code, const std::string& text) { throw hart::HostError(code, text); }

// A file or folder that a look-up does not trust (server/store_walk.h):
// SystemError(EACCES) with the line "WHAT PATH is not trusted: WHY", and
// the reason alone, for a host that tells it in a line of its own.
class Distrust : public hart::HostError {
 public:
  Distrust(std::string_view what, const std::filesystem::path& path, std::string why)
      : HostError(SystemError(EACCES), std::string(what) + " " + path.string() + " is not trusted: " + why),
        why_(std::move(why)) {}
  const std::string& why() const noexcept { return why_; }

 private:
  std::string why_;
};

// Fails with the reason of `error`, an errno value that the caller took
// right after the failing call, before anything else could change it; the
// result code carries it too.
[[noreturn]] inline void FailIo(int error, std::string_view what, const std::filesystem::path& path) {
  Fail(SystemError(error), std::string(what) + " " + path.string() + ": " + std::strerror(error));
}

// The permission bits of a file as its owner reads them: "0644", "1777".
inline std::string ModeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// A user as a line names one: "user 65534".
inline std::string UserText(uid_t uid) { return "user " + std::to_string(uid); }

}  // namespace m4q::registration
