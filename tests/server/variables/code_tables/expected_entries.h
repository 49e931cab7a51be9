// The entry texts of the code tables as the device's documentation quotes
// them, one line each in expected_entries.tsv: table, code, field
// ("description" or "help"), how much of the text is quoted ("whole", or
// "english": its English section, with the markers of the sections that
// follow it, in order), and the text.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/texts.h"

namespace m4q::testing {

struct QuotedText {
  std::string table;
  std::int32_t code = 0;
  std::string field;
  bool whole = true;
  std::string sections;  // "fr de kt", ...: the markers after the English section
  std::string text;
};

inline std::vector<QuotedText> ReadQuotedTexts() {
  std::ifstream in(M4Q_EXPECTED_ENTRIES);
  EXPECT_TRUE(in) << M4Q_EXPECTED_ENTRIES;
  std::vector<QuotedText> texts;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line.front() == '#') continue;
    std::istringstream fields(line);
    QuotedText t;
    std::string code, match;
    std::getline(fields, t.table, '\t');
    std::getline(fields, code, '\t');
    std::getline(fields, t.field, '\t');
    std::getline(fields, match, '\t');
    std::getline(fields, t.sections, '\t');
    std::getline(fields, t.text);
    EXPECT_TRUE(match == "whole" || match == "english") << line;
    t.code = std::stoi(code);
    t.whole = match == "whole";
    texts.push_back(std::move(t));
  }
  return texts;
}

// The codes of one table in the order in which the quotes list them.
inline std::vector<std::int32_t> QuotedCodes(const std::vector<QuotedText>& texts, const std::string& table) {
  std::vector<std::int32_t> codes;
  for (const QuotedText& t : texts) {
    if (t.table == table && t.field == "description") codes.push_back(t.code);
  }
  return codes;
}

}  // namespace m4q::testing
