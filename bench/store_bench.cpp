// Reading a registration store of each shape, with a growing count of keys
// or sections up to just under the size limit: the time grows with the
// store (the tests count its allocations, tests/server/store_size_test.cpp).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "server/registration_store.h"
#include "tests/support/store_shapes.h"

namespace {

namespace fs = std::filesystem;

void ReadStore(benchmark::State& state, const m4q::testing::StoreShape& shape) {
  std::string folder = (fs::temp_directory_path() / "m4q-bench-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) {
    state.SkipWithError("cannot create a temporary folder");
    return;
  }
  const fs::path store = fs::path(folder) / "registrations.txt";
  const std::string text = shape.text(static_cast<std::size_t>(state.range(0)));
  std::ofstream(store, std::ios::binary) << text;
  for (auto _ : state) {
    std::vector<m4q::registration::ClassRecord> records;
    const hart::Status status = m4q::registration::ReadAll(store, records);
    if (!status.ok()) state.SkipWithError(status.text.c_str());
    benchmark::DoNotOptimize(records.data());
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  state.SetComplexityN(state.range(0));
}

const bool kRegistered = [] {
  for (const auto& shape : m4q::testing::kStoreShapes) {
    const auto largest = static_cast<std::int64_t>(shape.largest);
    benchmark::RegisterBenchmark((std::string("BM_ReadStore/") + shape.name).c_str(), ReadStore, shape)
        ->Arg(largest / 16)
        ->Arg(largest / 4)
        ->Arg(largest)
        ->Complexity(benchmark::oN);
  }
  return true;
}();

}  // namespace
