// What a test sees of other processes through /proc: the children of a
// process, a process's state, and whether it has ended.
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

// Whether the process has ended: it is gone, or a zombie (or dead, 'X')
// that no one has reaped yet. Every other state is one of a process that
// still runs: one that has just started (or is still in exec) may be
// running ('R') or waiting for the disk ('D') as well as sleeping ('S').
inline bool ProcessEnded(pid_t pid) {
  const std::optional<char> state = ProcessState(pid);
  return !state || *state == 'Z' || *state == 'X';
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
