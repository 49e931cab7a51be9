#include "host/error_info.h"

#include <mutex>
#include <new>
#include <utility>

namespace hart {

namespace {

// A host may call components on more than one thread.
struct ErrorInfo {
  std::mutex lock;
  std::string description;
};

ErrorInfo& TheErrorInfo() {
  static ErrorInfo info;
  return info;
}

}  // namespace

void SetErrorInfo(std::string_view description) noexcept {
  ErrorInfo& info = TheErrorInfo();
  const std::lock_guard<std::mutex> hold(info.lock);
  try {
    info.description = description;
  } catch (const std::bad_alloc&) {
    info.description.clear();
  }
}

std::string TakeErrorInfo() {
  ErrorInfo& info = TheErrorInfo();
  const std::lock_guard<std::mutex> hold(info.lock);
  return std::exchange(info.description, {});
}

}  // namespace hart
