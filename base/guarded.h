// The boundary between the component and its host: whatever error a piece
// of work raises becomes the failure result of the host's call, and nothing
// escapes, not even an error raised while the failure is being described.
#pragma once

#include <exception>
#include <new>
#include <string>

#include "host/error.h"

namespace m4q {

// A failure result with its text; with the code alone when there is no room
// left for the text.
inline hart::Status Failure(hart::HResult code, const char* text) noexcept {
  hart::Status status;
  status.code = code;
  try {
    status.text = text;
  } catch (...) {
  }
  return status;
}

// The failure result of the error being handled: a HostError keeps its code
// and text, out of memory is E_OUTOFMEMORY, any other standard error
// E_FAIL with its text, anything else E_UNEXPECTED. Call only inside a
// handler.
inline hart::Status CurrentFailure() noexcept {
  try {
    throw;
  } catch (const hart::HostError& e) {
    return Failure(e.code(), e.what());
  } catch (const std::bad_alloc&) {
    return Failure(hart::E_OUTOFMEMORY, "out of memory");
  } catch (const std::exception& e) {
    return Failure(hart::E_FAIL, e.what());
  } catch (...) {
    return Failure(hart::E_UNEXPECTED, "unexpected failure");
  }
}

// Runs `work` and turns whatever error it raises into the failure result of
// the host's call.
template <class Work>
hart::Status Guarded(Work&& work) noexcept {
  try {
    work();
    return {};
  } catch (...) {
    return CurrentFailure();
  }
}

}  // namespace m4q
