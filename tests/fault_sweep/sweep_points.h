// Which host calls a sweep makes fail. Each call of a clean request or run
// is keyed by what it is (its object's class, its member and its kind) and
// by the place in the code that makes it (the return addresses on the stack
// when the host records it). A request or run of up to kEveryCallUpTo calls
// has each of its calls fail in turn; a longer one has each of its first
// kEveryCallUpTo calls fail, then every later call whose key no earlier
// failing call had, and always the last one. So a long request made of
// repeated rows fails every position of every row, and every call that some
// other place in the code makes, at least once.
//
// Also what both sweeps do around that: the clean run that keys the calls,
// and the checks after each failing call.
#pragma once

#include <execinfo.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/error.h"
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

// The clean request or run: what it gave back, its host calls and the calls
// that the sweep makes fail.
struct CleanRun {
  hart::Status status;
  std::vector<hart::HostCall> calls;
  std::vector<std::size_t> points;
};

// Makes the request (a callable giving back a hart::Status) once, with no call
// failing, and keys its calls.
template <class Request>
CleanRun KeyCleanRun(hart::Journal& journal, Request&& request) {
  CleanRun clean;
  journal.Clear();
  {
    const CallKeys keys(journal);
    clean.status = request();
    clean.points = SweepPoints(keys.keys());
  }
  clean.calls = journal.calls();
  return clean;
}

// After the k-th call failed: the request (`what`: "request", "run") stopped
// at that call, which is the one the clean run made k-th, and gave back the
// host's error. Call under ASSERT_NO_FATAL_FAILURE.
inline void CheckStoppedAtFailure(const char* what, const CleanRun& clean, std::size_t k,
                                  const std::vector<hart::HostCall>& journal, const hart::Status& status) {
  ASSERT_EQ(journal.size(), k) << "the " << what << " went on after the failing call";
  ASSERT_TRUE(journal.back().failed);
  ASSERT_EQ(journal.back().member, clean.calls[k - 1].member)
      << "the " << what << " took another way than the clean one";
  EXPECT_EQ(status.code, hart::E_FAIL);
  EXPECT_NE(status.text.find(journal.back().text()), std::string::npos) << status.text;
}

// The trace of one failing call: "host call 3 of 17 fails".
inline std::string FailingCall(std::size_t k, const CleanRun& clean) {
  return "host call " + std::to_string(k) + " of " + std::to_string(clean.calls.size()) + " fails";
}

}  // namespace m4q::testing
