// Which host calls a sweep makes fail. Each call of a clean request or run
// is keyed by what it is (its object's class, its member and its kind) and
// by the place in the code that makes it (the return addresses on the stack
// when the host records it). A request or run of up to kEveryCallUpTo calls
// has each of its calls fail in turn; a longer one has each of its first
// kEveryCallUpTo calls fail, then every later call whose key no earlier
// failing call had, and always the last one. So a long request made of
// repeated rows fails every position of every row, and every call that some
// other place in the code makes, at least once.
#pragma once

#include <execinfo.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/journal.h"

namespace m4q::testing {

inline constexpr std::size_t kEveryCallUpTo = 300;

// Records the key of every call that the journal records from now until it
// ends (through a failure rule that never fires).
class CallKeys {
 public:
  explicit CallKeys(hart::Journal& journal) : journal_(journal) {
    journal_.FailWhen([this](const hart::HostCall& call) {
      keys_.push_back(Key(call));
      return false;
    });
  }
  ~CallKeys() { journal_.FailWhen(nullptr); }
  CallKeys(const CallKeys&) = delete;
  CallKeys& operator=(const CallKeys&) = delete;

  const std::vector<std::uint64_t>& keys() const { return keys_; }

 private:
  static std::uint64_t Key(const hart::HostCall& call) {
    constexpr int kDepth = 64;
    void* frames[kDepth];
    const int depth = backtrace(frames, kDepth);
    const std::string_view target = call.target;
    std::uint64_t key = std::hash<std::string>{}(std::string(target.substr(0, target.find('#'))) + "." + call.member +
                                                 "/" + std::to_string(static_cast<int>(call.kind)));
    for (int i = 0; i < depth; ++i) {
      key = (key ^ reinterpret_cast<std::uintptr_t>(frames[i])) * 0x100000001b3ULL;
    }
    return key;
  }

  hart::Journal& journal_;
  std::vector<std::uint64_t> keys_;
};

// The calls (1 = the first) that a sweep makes fail, given the key of each
// call of the clean request.
inline std::vector<std::size_t> SweepPoints(const std::vector<std::uint64_t>& keys) {
  std::vector<std::size_t> points;
  std::set<std::uint64_t> failed;
  for (std::size_t k = 1; k <= keys.size(); ++k) {
    if (k <= kEveryCallUpTo || failed.insert(keys[k - 1]).second || k == keys.size()) {
      if (k <= kEveryCallUpTo) failed.insert(keys[k - 1]);
      points.push_back(k);
    }
  }
  return points;
}

}  // namespace m4q::testing
