// Writes the seeds of fuzz_method into the folder given: one input per path
// of tests/support/method_paths.h, named "METHOD-PATH". fuzz_corpus_test
// checks that the corpus holds them as this writes them.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "server/item_lists.h"
#include "tests/fuzz/method_input.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_method_seeds FOLDER\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  for (const auto& path : m4q::testing::AllMethodPaths(m4q::kMethods)) {
    const auto bytes = m4q::fuzz::EncodeMethodInput(path);
    std::ofstream out(folder / m4q::fuzz::SeedName(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::cerr << "make_method_seeds: cannot write " << (folder / m4q::fuzz::SeedName(path)) << '\n';
      return 1;
    }
  }
  return 0;
}
