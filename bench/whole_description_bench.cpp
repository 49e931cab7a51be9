// The whole description as a host meets it: every item registered and
// requested once; the same host calls replayed without the component, and
// what the replay itself costs; and the cost of one request, kind by kind.
#include <benchmark/benchmark.h>

#include <optional>

#include "bench/host_replay.h"
#include "host/scripted_context.h"
#include "host/memory_host.h"
#include "server/dd_data_model.h"
#include "tests/support/test_host.h"
#include "tests/support/fresh_object.h"
#include "tests/support/journal_text.h"
#include "tests/support/method_paths.h"
#include "tools/delivered.h"

namespace {

// Registers every item into the host, sets the values of a delivered
// transmitter and makes one request for each item, with the transactions,
// entries, elements and members that the requests create; items are
// requested with what they read first, each once. Returns the
// number of items; an error text where a step failed.
std::size_t WholeDescription(const hart::ComPtr<hart::IDDDataModel>& description, hart::MemoryHost& host,
                             std::string& error) {
  host.Attach(description);
  if (const hart::Status status = host.RegisterAll(); !status.ok()) error = status.text;
  ddhost::SetDelivered(host);
  if (const hart::Status status = m4q::testing::ComputeEveryItemOnce(host); !status.ok()) error = status.text;
  return host.items()->items().size();
}

// One round of BM_WholeDescription and one of BM_HostReplay, each on a new
// host; kept out of line so that an instruction count (valgrind
// --tool=callgrind --toggle-collect=...) can name them.
[[gnu::noinline]] std::size_t DescribeOnce(const hart::ComPtr<hart::IDDDataModel>& description,
                                           std::string& error) {
  hart::MemoryHost host;
  return WholeDescription(description, host, error);
}
[[gnu::noinline]] std::size_t ReplayOnce(const bench::HostReplay& replay, bench::HostReplay::Slots& slots) {
  hart::MemoryHost host;
  return replay.Run(host, slots);
}

void BM_WholeDescription(benchmark::State& state) {
  const auto description = m4q::DDDataModel::Create();
  std::size_t items = 0;
  std::string error;
  for (auto _ : state) items = DescribeOnce(description, error);
  if (!error.empty()) state.SkipWithError(error.c_str());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * items));
}
BENCHMARK(BM_WholeDescription)->Unit(benchmark::kMicrosecond);

// The host calls of one whole description, recorded once, compiled, and
// replayed once into a new host to check that the replay makes exactly the
// recorded calls. Empty (and the benchmark skipped) where a step fails.
std::optional<bench::HostReplay> CheckedReplay(benchmark::State& state, std::size_t& items) {
  std::string error;
  hart::Journal journal;
  {
    hart::MemoryHost host;
    hart::JournalScope scope(journal);
    items = WholeDescription(m4q::DDDataModel::Create(), host, error);
  }
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return std::nullopt;
  }
  try {
    bench::HostReplay replay(journal.calls());
    hart::Journal again;
    hart::MemoryHost host;
    hart::JournalScope scope(again);
    bench::HostReplay::Slots slots;
    replay.Run(host, slots);
    if (m4q::testing::NormalizedLines(again) != m4q::testing::NormalizedLines(journal)) {
      state.SkipWithError("the replay makes other host calls than the recording");
      return std::nullopt;
    }
    return replay;
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return std::nullopt;
  }
}

void ReplayCounters(benchmark::State& state, const bench::HostReplay& replay, std::size_t calls,
                    std::size_t items) {
  state.counters["host_calls"] = static_cast<double>(calls);
  state.counters["replay_bytes"] = static_cast<double>(replay.bytes());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * items));
}

// The recorded calls replayed into a new host with the delivered values each
// time: the host's own share of BM_WholeDescription.
void BM_HostReplay(benchmark::State& state) {
  std::size_t items = 0;
  const auto replay = CheckedReplay(state, items);
  if (!replay) return;
  bench::HostReplay::Slots slots;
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
    replay->Bind(host, slots);
    replay->PlayHolding(slots);
    for (auto _ : state) calls = replay->Pass(slots);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
  ReplayCounters(state, *replay, calls, items);
}
BENCHMARK(BM_ReplayHarness)->Unit(benchmark::kMicrosecond);

const char* const kKindNames[] = {"variables", "commands", "menus", "edit displays", "methods", "", "unit relations",
                                  "", "arrays", "collections"};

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
  hart::Ref<hart::HartItem> obj = host.Find(method, hart::HartItemKind::Method);
  std::size_t steps = 0;
  for (auto _ : state) {
    hart::ScriptedRun run(host, hart::Script());
    // The first option at every selection, every other prompt confirmed,
    // for 40 prompts; then the run is aborted.
    run.set_asker(m4q::testing::FittingAnswers(std::vector(40, m4q::testing::Intent::Pick(0))));
    hart::BStr name(method);
    hart::VariantBool in_abort = hart::VARIANT_FALSE;
    const hart::Status status = description->ExecuteMethodBody(host.kernel(), host.model(), name, obj, in_abort);
    if (!status.ok()) state.SkipWithError(status.text.c_str());
    steps = run.transcript().size();
    host.model()->sink()->clear();
  }
  state.counters["builtins"] = static_cast<double>(steps);
}
BENCHMARK_CAPTURE(BM_MethodRun, self_test, "self_test")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MethodRun, dac_trim, "dac_trim")->Unit(benchmark::kMicrosecond);

}  // namespace
