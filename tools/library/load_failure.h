// How ddhost tells that a component library cannot be loaded: the one start
// of every such line, "cannot load the component library PATH".
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ddhost {

// "cannot load the component library PATH", PATH as the user gave it.
std::string CannotLoad(const std::filesystem::path& library);

// Fails (a HostError, E_FAIL) with "cannot load the component library PATH:
// WHY".
[[noreturn]] void FailToLoad(const std::filesystem::path& library, std::string_view why);

}  // namespace ddhost
