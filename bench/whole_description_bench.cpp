// The whole description as a host meets it: every item registered and
// requested once; and the cost of one request, kind by kind.
#include <benchmark/benchmark.h>

#include "host/memory_host.h"
#include "server/dd_data_model.h"
#include "tests/support/fresh_object.h"
#include "tools/delivered.h"

namespace {

// Registers every item into a new host, sets the values of a delivered
// transmitter and makes one request for each item, in registration order,
// with the transactions, entries, elements and members that the requests
// create. Returns the number of items.
std::size_t WholeDescription(const hart::ComPtr<hart::IDDDataModel>& description, benchmark::State& state) {
  hart::MemoryHost host;
  host.Attach(description);
  if (const hart::Status status = host.RegisterAll(); !status.ok()) state.SkipWithError(status.text.c_str());
  ddhost::SetDelivered(host);
  const auto& items = host.items()->items();
  for (const auto& item : items) {
    const hart::Status status = host.Compute(item);
    if (!status.ok()) state.SkipWithError(status.text.c_str());
  }
  return items.size();
}

void BM_WholeDescription(benchmark::State& state) {
  const auto description = m4q::DDDataModel::Create();
  std::size_t items = 0;
  for (auto _ : state) items = WholeDescription(description, state);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * items));
}
BENCHMARK(BM_WholeDescription)->Unit(benchmark::kMicrosecond);

const char* const kKindNames[] = {"variables", "commands", "menus", "edit displays", "methods", "", "unit relations",
                                  "", "arrays", "collections"};

// One request for every item of a kind, each on a fresh object of a
// registered host; items per second is requests per second.
void BM_RequestsOfKind(benchmark::State& state) {
  const auto kind = static_cast<std::int32_t>(state.range(0));
  hart::MemoryHost host;
  host.Attach(m4q::DDDataModel::Create());
  if (const hart::Status status = host.RegisterAll(); !status.ok()) state.SkipWithError(status.text.c_str());
  ddhost::SetDelivered(host);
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
