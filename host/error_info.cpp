#include "host/error_info.h"

#include <new>
#include <utility>

namespace hart {

namespace {

// A host may call components on more than one thread; each call's line
// stays with the thread that made it.
thread_local std::string description;

}  // namespace

void SetErrorInfo(std::string_view text) noexcept {
  try {
    description = text;
  } catch (const std::bad_alloc&) {
    description.clear();
  }
}

std::string TakeErrorInfo() { return std::exchange(description, {}); }

}  // namespace hart
