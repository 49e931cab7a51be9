// Journal lines with object serial numbers renumbered in order of first
// appearance ("HartVariable#1", "HartItemRef#2" ...), so that a test can
// compare the exact sequence of host calls whatever objects were made before.
#pragma once

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "host/journal.h"

namespace m4q::testing {

// An object's serial follows its class name directly; a "#" in a text
// ("Command #39") is no serial.
inline const std::regex& SerialPattern() {
  static const std::regex serial(R"(([A-Za-z_]\w*)#(\d+))");
  return serial;
}

// The text with every object's serial number left out ("HartByteArray#12"
// becomes "HartByteArray").
inline std::string WithoutSerials(const std::string& text) { return std::regex_replace(text, SerialPattern(), "$1"); }

inline std::vector<std::string> NormalizedLines(const std::vector<hart::HostCall>& calls) {
  const std::regex& serial = SerialPattern();
  std::map<std::string, int> numbers;
  std::vector<std::string> out;
  for (const auto& call : calls) {
    const std::string text = call.text();
    std::string line;
    auto begin = std::sregex_iterator(text.begin(), text.end(), serial);
    std::size_t last = 0;
    for (auto it = begin; it != std::sregex_iterator(); ++it) {
      const auto [pos, inserted] = numbers.emplace((*it)[2].str(), static_cast<int>(numbers.size()) + 1);
      const auto number_at = static_cast<std::size_t>(it->position(2));
      line += text.substr(last, number_at - last) + std::to_string(pos->second);
      last = static_cast<std::size_t>(it->position() + it->length());
    }
    out.push_back(line + text.substr(last));
  }
  return out;
}

inline std::vector<std::string> NormalizedLines(const hart::Journal& journal) {
  return NormalizedLines(journal.calls());
}

}  // namespace m4q::testing
