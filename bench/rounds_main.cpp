// m4q_rounds: runs one of the rounds of the whole-description benchmarks a
// given number of times, after the same preparation, so that the
// instructions of a round can be counted without a benchmark library
// choosing how many rounds to run:
//
//   m4q_rounds describe|replay|harness ROUNDS
//
// describe: DescribeOnce; replay: ReplayOnce, after the replay's check;
// harness: HostReplay::Pass, after the check and one PlayHolding. Two counts
// with different ROUNDS differ by exactly those rounds (bench/README.md).
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "bench/rounds.h"
#include "server/dd_data_model.h"

namespace {

int Usage() {
  std::fputs("usage: m4q_rounds describe|replay|harness ROUNDS\n", stderr);
  return 2;
}

int Fail(const std::string& why) {
  std::fprintf(stderr, "m4q_rounds: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Usage();
  const std::string_view kind = argv[1];
  const std::string_view count = argv[2];
  std::size_t rounds = 0;
  const auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), rounds);
  if (ec != std::errc() || end != count.data() + count.size()) return Usage();
  try {
    if (kind == "describe") {
      const auto description = m4q::DDDataModel::Create();
      std::string error;
      for (std::size_t i = 0; i < rounds; ++i) bench::DescribeOnce(description, error);
      if (!error.empty()) return Fail(error);
    } else if (kind == "replay") {
      std::size_t items = 0;
      const bench::HostReplay replay = bench::CheckedReplay(items);
      bench::HostReplay::Slots slots;
      replay.Bind(slots);
      for (std::size_t i = 0; i < rounds; ++i) bench::ReplayOnce(replay, slots);
    } else if (kind == "harness") {
      std::size_t items = 0;
      const bench::HostReplay replay = bench::CheckedReplay(items);
      const hart::MemoryHost host;
      bench::HostReplay::Slots slots;
      replay.Bind(slots);
      replay.PlayHolding(host, slots);
      for (std::size_t i = 0; i < rounds; ++i) replay.Pass(slots);
    } else {
      return Usage();
    }
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
  return 0;
}
