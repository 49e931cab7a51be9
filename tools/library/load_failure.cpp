/*
 * Builds the message for a library that cannot be loaded: CannotLoad names it, FailToLoad appends
 * the reason.
 */
#include "tools/library/load_failure.h"

#include "tools/io/failure.h"

namespace ddhost {

std::string CannotLoad(const std::filesystem::path& library) {
  return "cannot load the component library " + library.string();
}

void FailToLoad(const std::filesystem::path& library, std::string_view why) {
  Fail(CannotLoad(library) + ": " + std::string(why));
}

}  // namespace ddhost
