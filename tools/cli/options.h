// What ddhost's command line gives: the options read, the command and its
// names. The command line (tools/cli/command_line.h) makes them; the session
// and the commands work on them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/com.h"
#include "tools/cli/set_value.h"

namespace ddhost {

struct Command;  // tools/cli/command_line.h

struct Options {
  std::optional<std::filesystem::path> library;
  std::optional<hart::Guid> class_id;
  std::vector<Setting> settings;
  std::optional<std::string> script;
  std::string language;
  const Command* command = nullptr;
  std::vector<std::string> names;
  bool help = false;
};

}  // namespace ddhost
