// Host strings.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace hart {

// A host string that tells the null string (no string at all) from the empty
// one, as an automation BSTR does. Read as text, a null string is empty.
class BStr {
 public:
  BStr() = default;                                          // the null string
  BStr(std::string_view text) : text_(std::string(text)) {}  // NOLINT(google-explicit-constructor)
  // A null pointer is the null string.
  BStr(const char* text) {  // NOLINT(google-explicit-constructor)
    if (text != nullptr) text_ = std::string(text);
  }
  static BStr Null() { return {}; }

  bool is_null() const noexcept { return !text_; }
  std::string_view view() const noexcept { return text_ ? std::string_view(*text_) : std::string_view(); }
  std::size_t size() const noexcept { return view().size(); }

  // Equal when both are null, or both hold the same characters.
  friend bool operator==(const BStr& a, const BStr& b) noexcept { return a.text_ == b.text_; }

 private:
  std::optional<std::string> text_;
};

// The shortest text that reads back as the same number ("0.1", "4.0000001",
// "1e+20"), for logs and messages: two numbers that differ never read
// alike. A single is written as a single, so 0.1f is "0.1".
std::string ShortestNumber(double value);
std::string ShortestNumber(float value);

// The text in double quotes, with quotes, backslashes and control
// characters escaped; for logs and messages.
std::string Quote(std::string_view text);

}  // namespace hart
