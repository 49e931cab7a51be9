// Scripts of each shape that makes a reader's work grow, at a given size: the
// tests count what reading one takes at two sizes, the benchmarks time it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace m4q::testing {

// `head`, then as many items as fit within `size` with `tail` (items joined
// by commas; `item` gives the i-th), then `tail`.
template <class Item>
std::string RepeatedScript(std::size_t size, std::string_view head, std::string_view tail, Item item) {
  std::string text(head);
  for (std::size_t i = 0; text.size() + tail.size() + 64 < size; ++i) text += (i == 0 ? "" : ",") + item(i);
  return text.append(tail);
}

struct ScriptShape {
  const char* name;  // a word, for a benchmark's name
  const char* what;
  std::string (*script)(std::size_t size);  // of about that size, never more
};

inline std::string NumberedValue(std::size_t i) { return "\"v" + std::to_string(i) + "\":1"; }

inline constexpr ScriptShape kScriptShapes[] = {
    {"values", "many values",
     [](std::size_t size) { return RepeatedScript(size, R"({"values": {)", "}}", NumberedValue); }},
    {"replies", "many replies",
     [](std::size_t size) {
       return RepeatedScript(size, R"({"replies": {"48": [)", "]}}", [](std::size_t) { return std::string("{}"); });
     }},
    {"reply_values", "many values in a reply",
     [](std::size_t size) {
       return RepeatedScript(size, R"({"replies": {"48": [{"Values": {)", "}}]}}", NumberedValue);
     }},
    {"answers", "many answers",
     [](std::size_t size) {
       return RepeatedScript(size, R"({"answers": [)", "]}", [](std::size_t) { return std::string("null"); });
     }},
    {"nesting", "nesting to the limit, many times",
     [](std::size_t size) {
       return RepeatedScript(size, R"({"answers": [)", "]}",
                             [](std::size_t) { return std::string(14, '[') + std::string(14, ']'); });
     }},
    {"twice", "a key given twice at the end",
     [](std::size_t size) { return RepeatedScript(size, R"({"values": {)", R"(,"v0":1}})", NumberedValue); }},
};

}  // namespace m4q::testing
