// Reading a script of each shape at sizes up to the largest read, 1 MiB:
// the time grows with the text (the tests count its allocations,
// tests/tools/script_size_test.cpp).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "tests/support/script_shapes.h"
#include "tools/run/script.h"

namespace {

void ReadScript(benchmark::State& state, const m4q::testing::ScriptShape& shape) {
  const std::string text = shape.script(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    try {
      benchmark::DoNotOptimize(ddhost::ParseScript(text));
    } catch (const ddhost::RunRefused&) {
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  state.SetComplexityN(static_cast<std::int64_t>(text.size()));
}

const bool kRegistered = [] {
  for (const auto& shape : m4q::testing::kScriptShapes) {
    benchmark::RegisterBenchmark((std::string("BM_ReadScript/") + shape.name).c_str(), ReadScript, shape)
        ->RangeMultiplier(4)
        ->Range(1 << 16, 1 << 20)
        ->Complexity(benchmark::oN);
  }
  return true;
}();

}  // namespace
