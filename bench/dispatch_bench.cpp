// Name dispatch in the variable chain: the first name, the last name and a
// name outside the chain must cost alike.
#include <benchmark/benchmark.h>

#include "server/dispatch.h"
#include "server/item_lists.h"
#include "server/name_index.h"

namespace {

const hart::BStr kNames[] = {"unique_device_type_code", "mount_length", "no_such_variable"};

void BM_LookupVariable(benchmark::State& state) {
  const hart::BStr& name = kNames[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(m4q::Lookup<m4q::kVariables>(name));
  state.SetLabel(std::string(name.view()));
}
BENCHMARK(BM_LookupVariable)->DenseRange(0, 2);

// A whole request for a name outside the chain: no routine runs.
void BM_DispatchUnknownVariable(benchmark::State& state) {
  hart::BStr name = kNames[2];
  m4q::Ref<hart::HartVariable> obj = hart::MakeHostObject<hart::HartVariable>();
  for (auto _ : state) benchmark::DoNotOptimize(m4q::DispatchVarAttrs(nullptr, nullptr, name, obj));
}
BENCHMARK(BM_DispatchUnknownVariable);

}  // namespace
