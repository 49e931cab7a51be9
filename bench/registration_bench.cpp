// Registration of every item into an in-memory host.
#include <benchmark/benchmark.h>

#include "host/memory/memory_host.h"
#include "server/dd_data_model.h"
#include "server/item_lists.h"

namespace {

void BM_RegisterAllItems(benchmark::State& state) {
  // One description serves all iterations, while the host is made anew in each, so every round
  // registers into an empty host and the timing includes building and destroying that host as well
  // as Attach.
  const auto description = m4q::DDDataModel::Create();
  for (auto _ : state) {
    hart::MemoryHost host;
    host.Attach(description);
    const hart::Status status = host.RegisterAll();
    if (!status.ok()) state.SkipWithError(status.text.c_str());
    benchmark::DoNotOptimize(host.items()->items().size());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(m4q::kItemCount));
}
BENCHMARK(BM_RegisterAllItems);

}  // namespace
