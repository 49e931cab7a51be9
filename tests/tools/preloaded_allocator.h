// The setting that preloads the tests' allocator (fail_nth_alloc.cpp) into
// the built ddhost.
#pragma once

#include <filesystem>
#include <string>

namespace m4q::testing {

#ifdef M4Q_FAIL_NTH_ALLOC
// LD_PRELOAD with the allocator; where its path holds a space or a colon,
// which the system loader takes for the end of a path, a link to it in
// `folder` (a test's own) stands in its place.
inline std::string PreloadedAllocator(const std::filesystem::path& folder) {
  std::filesystem::path allocator = M4Q_FAIL_NTH_ALLOC;
  if (allocator.string().find_first_of(" :") != std::string::npos) {
    const std::filesystem::path link = folder / "libfail_nth_alloc.so";
    if (!std::filesystem::is_symlink(link)) std::filesystem::create_symlink(allocator, link);
    allocator = link;
  }
  return "LD_PRELOAD=" + allocator.string();
}
#endif

}  // namespace m4q::testing
