// Result codes and the one error type of the host component library.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace hart {

// 32-bit result codes in the COM manner: negative values are failures.
using HResult = std::int32_t;

inline constexpr HResult S_OK = 0;
inline constexpr HResult S_FALSE = 1;
inline constexpr HResult E_NOTIMPL = static_cast<HResult>(0x80004001u);
inline constexpr HResult E_NOINTERFACE = static_cast<HResult>(0x80004002u);
inline constexpr HResult E_POINTER = static_cast<HResult>(0x80004003u);
inline constexpr HResult E_FAIL = static_cast<HResult>(0x80004005u);
inline constexpr HResult E_UNEXPECTED = static_cast<HResult>(0x8000FFFFu);
inline constexpr HResult E_OUTOFMEMORY = static_cast<HResult>(0x8007000Eu);
inline constexpr HResult E_INVALIDARG = static_cast<HResult>(0x80070057u);
inline constexpr HResult CLASS_E_NOAGGREGATION = static_cast<HResult>(0x80040110u);
inline constexpr HResult CLASS_E_CLASSNOTAVAILABLE = static_cast<HResult>(0x80040111u);
inline constexpr HResult SELFREG_E_CLASS = static_cast<HResult>(0x80040201u);

constexpr bool Succeeded(HResult hr) { return hr >= 0; }
constexpr bool Failed(HResult hr) { return hr < 0; }

// Raised by every host operation that fails, including a call on an empty
// object reference. The component never catches it inside a routine; the
// boundary of a host interface turns it into a Status.
class HostError : public std::runtime_error {
 public:
  HostError(HResult code, const std::string& text) : std::runtime_error(text), code_(code) {}
  HResult code() const noexcept { return code_; }

 private:
  HResult code_;
};

// What a member of a host-facing interface reports: a result code and, on
// failure, the error's text.
struct Status {
  HResult code = S_OK;
  std::string text;

  bool ok() const noexcept { return Succeeded(code); }
  static Status Ok() { return {}; }
};

}  // namespace hart
