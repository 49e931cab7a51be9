#include "host/quantity_text.h"

namespace hart {

namespace {

std::string Counted(long long count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string SizeText(std::size_t bytes) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  if (bytes != 0 && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return Counted(static_cast<long long>(bytes), "byte", "bytes");
}

std::string DurationText(std::chrono::milliseconds time) {
  const auto count = time.count();
  if (count % 1000 != 0) return Counted(count, "millisecond", "milliseconds");
  return Counted(count / 1000, "second", "seconds");
}

}  // namespace hart
