// How ddhost tells that the system loader refused a component library: the
// loader's reason (dlerror's text) in one line of bounded length, naming the
// path given rather than the link that the copy was loaded through, and,
// where the library finds its neighbours through $ORIGIN, which the copy
// cannot give, what to do instead.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "tools/library/elf_file.h"

namespace ddhost {

// How many bytes of its own text (all but the path put in place of the
// link) a loader's reason keeps. The reason names files, and symbols, that
// the library chose (a needed library's name comes from its dynamic
// section): far more than any real name, far less than a library may hold.
inline constexpr std::size_t kLoaderReasonKept = 1024;

// The first line of `text`, what the system loader said of the file loaded
// through `link`, with the file's own `path` in place of the link, its own
// text cut after kLoaderReasonKept bytes (not inside a UTF-8 character),
// with "..." after.
std::string LoaderReason(std::string_view text, std::string_view link, const std::filesystem::path& path);

// Fails with a HostError (E_FAIL): "cannot load the component library PATH:
// " and the reason (LoaderReason) why the system loader refused `file`,
// loaded through `link`; where the file's dynamic section uses $ORIGIN, with
// "; ddhost loads a copy of the library, which has no folder, so its
// $ORIGIN (RUNPATH) finds nothing beside it: give the folder by its path in
// the RUNPATH, or LD_LIBRARY_PATH" after it (RPATH or NEEDED for the entry
// that uses it; the latter without LD_LIBRARY_PATH, which a name with a
// folder does not use).
[[noreturn]] void FailRefusedByLoader(const ElfFile& file, std::string_view reason, std::string_view link);

}  // namespace ddhost
