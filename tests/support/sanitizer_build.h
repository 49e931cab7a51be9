#pragma once

// Whether this build has AddressSanitizer (GCC's macro or Clang's feature
// test): its runtime needs /proc to find the stack, its allocator must come
// first in the process, and its library is several times the size of a plain
// build's.
namespace m4q::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

}  // namespace m4q::testing
