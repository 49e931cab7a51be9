// The host's own share of a run: the host calls that the component made,
// recorded once in the call journal, compiled into typed operations, and
// replayed against a new in-memory host without the component. Each object
// the recording made is made again, each object the host handed out is taken
// from the host again, and every call gets the same arguments.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "host/journal.h"
#include "host/memory_host.h"

namespace bench {

class HostReplay {
 public:
  // Compiles the calls; a call that cannot be replayed raises
  // std::invalid_argument naming it.
  explicit HostReplay(const std::vector<hart::HostCall>& calls);

  // Replays every call against the host (which must be as the recording's
  // was before its first call) and returns how many calls it made.
  std::size_t Run(hart::MemoryHost& host) const;

  using Slots = std::vector<hart::Ref<hart::HostObject>>;
  using Operation = std::function<void(Slots&)>;

 private:
  struct Root {
    std::size_t slot;
    std::string class_name;
    int order;  // the n-th root of its class
  };

  std::vector<std::string> ids_;
  std::vector<Root> roots_;
  std::vector<Operation> operations_;
};

}  // namespace bench
