// The whole description as a host meets it: every item registered and
// requested once; the same host calls replayed without the component, and
// what the replay itself costs; and the cost of one request, kind by kind.
#include <benchmark/benchmark.h>

#include <optional>

#include "bench/host_replay.h"
#include "bench/rounds.h"
#include "host/memory/memory_host.h"
#include "host/memory/scripted_context.h"
#include "server/dd_data_model.h"
#include "tests/support/fresh_object.h"
#include "tests/support/method_paths.h"

namespace {

using bench::DescribeOnce;
using bench::ReplayOnce;
using bench::WholeDescription;

void BM_WholeDescription(benchmark::State& state) {
  const auto description = m4q::DDDataModel::Create();
  std::size_t items = 0;
  std::string error;
  for (auto _ : state) items = DescribeOnce(description, error);
  if (!error.empty()) state.SkipWithError(error.c_str());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * items));
}
BENCHMARK(BM_WholeDescription)->Unit(benchmark::kMicrosecond);

// The checked replay (bench::CheckedReplay); empty, and the benchmark
// skipped, where a step fails.
std::optional<bench::HostReplay> CheckedReplay(benchmark::State& state, std::size_t& items) {
  try {
    return bench::CheckedReplay(items);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return std::nullopt;
  }
}

void ReplayCounters(benchmark::State& state, const bench::HostReplay& replay, std::size_t calls, std::size_t items) {
  state.counters["host_calls"] = static_cast<double>(calls);
  state.counters["replay_bytes"] = static_cast<double>(replay.bytes());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * items));
}

// The recorded calls replayed into a new host each round, on slots bound
// once: the host's own share of BM_WholeDescription.
void BM_HostReplay(benchmark::State& state) {
  std::size_t items = 0;
  const auto replay = CheckedReplay(state, items);
  if (!replay) return;
  bench::HostReplay::Slots slots;
  replay->Bind(slots);
  std::size_t calls = 0;
  try {
    for (auto _ : state) calls = ReplayOnce(*replay, slots);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
  ReplayCounters(state, *replay, calls, items);
}
BENCHMARK(BM_HostReplay)->Unit(benchmark::kMicrosecond);

// The replay's own share of BM_HostReplay: the same walk over the recorded
// calls with empty operations, over the objects of one finished replay that
// held them all.
void BM_ReplayHarness(benchmark::State& state) {
  std::size_t items = 0;
  const auto replay = CheckedReplay(state, items);
  if (!replay) return;
  hart::MemoryHost host;
  bench::HostReplay::Slots slots;
  std::size_t calls = 0;
  try {
    replay->Bind(slots);
    replay->PlayHolding(host, slots);
    for (auto _ : state) calls = replay->Pass(slots);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
  ReplayCounters(state, *replay, calls, items);
}
BENCHMARK(BM_ReplayHarness)->Unit(benchmark::kMicrosecond);

const char* const kKindNames[] = {"variables", "commands",       "menus", "edit displays", "methods",
                                  "",          "unit relations", "",      "arrays",        "collections"};

// One request for every item of a kind, each on a fresh object of a
// registered host; items per second is requests per second.
void BM_RequestsOfKind(benchmark::State& state) {
  const auto kind = static_cast<std::int32_t>(state.range(0));
  hart::MemoryHost host;
  std::string error;
  WholeDescription(m4q::DDDataModel::Create(), host, error);
  if (!error.empty()) state.SkipWithError(error.c_str());
  std::vector<hart::Ref<hart::HartItem>> items;
  for (const auto& item : host.items()->items()) {
    if (item->item_ref()->kind() == kind) items.push_back(item);
  }
  for (auto _ : state) {
    for (const auto& item : items) benchmark::DoNotOptimize(host.Compute(m4q::testing::FreshObject(item)));
    host.model()->sink()->clear();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * items.size()));
  state.SetLabel(kKindNames[kind]);
}
BENCHMARK(BM_RequestsOfKind)
    ->Arg(hart::HartItemKind::Variable)
    ->Arg(hart::HartItemKind::Command)
    ->Arg(hart::HartItemKind::Menu)
    ->Arg(hart::HartItemKind::Method)
    ->Arg(hart::HartItemKind::UnitRelation)
    ->Arg(hart::HartItemKind::Array)
    ->Arg(hart::HartItemKind::Collection)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// One run of a method under a scripted context: the first option taken at
// every choice, every other prompt confirmed, every command answered with
// success, on a host whose items are computed.
void BM_MethodRun(benchmark::State& state, const char* method) {
  hart::MemoryHost host;
  const auto description = m4q::DDDataModel::Create();
  std::string error;
  WholeDescription(description, host, error);
  if (!error.empty()) state.SkipWithError(error.c_str());
  std::size_t steps = 0;
  for (auto _ : state) {
    hart::ScriptedRun run(host, hart::Script());
    // The first option at every selection, every other prompt confirmed,
    // for 40 prompts; then the run is aborted.
    run.set_asker(m4q::testing::FittingAnswers(std::vector(40, m4q::testing::Intent::Pick(0))));
    const hart::Status status = run.Execute(*description.get(), method);
    if (!status.ok()) state.SkipWithError(status.text.c_str());
    steps = run.transcript().size();
    host.model()->sink()->clear();
  }
  state.counters["builtins"] = static_cast<double>(steps);
}
BENCHMARK_CAPTURE(BM_MethodRun, self_test, "self_test")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MethodRun, dac_trim, "dac_trim")->Unit(benchmark::kMicrosecond);

}  // namespace
