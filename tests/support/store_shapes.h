// Registration stores of each shape that makes a reader's work grow, with a
// given count of keys or sections: the tests count what reading one takes at
// two sizes, the benchmarks time it. At the largest count given here, each
// lies just under the size that the store may have (4 MiB).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace m4q::testing {

struct StoreShape {
  const char* name;  // a word, for a benchmark's name
  const char* what;
  std::string (*text)(std::size_t count);
  std::size_t largest;  // the count of the largest store
};

inline constexpr StoreShape kStoreShapes[] = {
    {"keys", "one section, many keys",
     [](std::size_t count) {
       std::string text = "[{AAAAAAAA-0000-0000-0000-000000000001}]\n";
       for (std::size_t i = 0; i < count; ++i) text += "k" + std::to_string(i) + "=\n";
       return text;
     },
     400000},
    {"sections", "many sections",
     [](std::size_t count) {
       std::string text;
       char header[64];
       for (std::size_t i = 0; i < count; ++i) {
         std::snprintf(header, sizeof header, "[{%08zX-0000-0000-0000-000000000001}]\n", i);
         text += header;
       }
       return text;
     },
     95000},
};

}  // namespace m4q::testing
