// The libFuzzer entry point of one target, chosen at build time.
#include "tests/fuzz/fuzz_host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  m4q::fuzz::M4Q_FUZZ_TARGET(std::span<const std::uint8_t>(data, size));
  return 0;
}
