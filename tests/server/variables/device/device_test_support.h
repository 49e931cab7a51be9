// What the tests of the transmitter's items share: ways to read texts and
// journals briefly.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "base/routines.h"
#include "host/journal.h"
#include "tests/support/journal_text.h"
#include "tests/support/test_host.h"
#include "tests/support/texts.h"

namespace m4q::testing {

// Journal lines, renumbered, with every quoted text longer than 24
// characters cut to its first 24 and "..": the order and kinds of the calls
// stand out, the texts are checked elsewhere in full.
inline std::vector<std::string> BriefLines(const hart::Journal& journal) {
  static const std::regex quoted(R"re("((?:[^"\\]|\\.){24})(?:[^"\\]|\\.)+")re");
  std::vector<std::string> out;
  for (const std::string& line : NormalizedLines(journal)) out.push_back(std::regex_replace(line, quoted, "\"$1..\""));
  return out;
}

}  // namespace m4q::testing
