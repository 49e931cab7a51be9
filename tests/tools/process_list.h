// What a test sees of other processes through /proc: the children of a
// process, and a process's state.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/test_environment.h"

namespace m4q::testing {

// The state of the process ('S', 'Z' ...), or none when there is none.
inline std::optional<char> ProcessState(pid_t pid) {
  const std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos || name_end + 2 >= stat.size()) return std::nullopt;
  return stat[name_end + 2];
}

// The processes whose parent is `parent`, zombies too, in order, as its
// threads list them: a look through all of /proc meets processes that end
// before their files are read.
inline std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> children;
  std::error_code gone;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(parent) + "/task", gone)) {
    std::ifstream listed(task.path() / "children");  // a thread that has ended lists none
    for (pid_t pid = 0; listed >> pid;) children.push_back(pid);
  }
  std::sort(children.begin(), children.end());
  return children;
}

}  // namespace m4q::testing
