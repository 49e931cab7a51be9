/*
 * Words sizes and durations for messages, using the larger unit only when it divides the value
 * exactly. DurationText copies its text out of a temporary DurationWords, so both share one
 * wording.
 */
#include "host/quantity_text.h"

#include <charconv>

namespace hart {

namespace {

std::string Counted(long long count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string SizeText(std::size_t bytes) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  // Zero divides evenly too, so it is excluded to read "0 bytes".
  if (bytes != 0 && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return Counted(static_cast<long long>(bytes), "byte", "bytes");
}

std::string DurationText(std::chrono::milliseconds time) { return std::string(DurationWords(time).view()); }

DurationWords::DurationWords(std::chrono::milliseconds time) noexcept {
  const bool whole = time.count() % 1000 == 0;
  const long long count = whole ? time.count() / 1000 : time.count();
  const std::string_view unit =
      whole ? (count == 1 ? " second" : " seconds") : (count == 1 ? " millisecond" : " milliseconds");
  // The longest 64-bit count takes 20 characters with its sign and the longest unit 13, so 40 hold
  // both.
  char* const end = std::to_chars(text_, text_ + 20, count).ptr;
  size_ = static_cast<std::size_t>(end - text_) + unit.copy(end, sizeof text_ - static_cast<std::size_t>(end - text_));
}

}  // namespace hart
