// What ddhost's output must be however a run ends: its JSON whole, or the
// start of it that the rest could still make whole (never "\"Transcript\":
// [,"), and where it is cut short, the whole line on standard error that
// says why.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "tests/tools/ddhost_process.h"

namespace m4q::testing {

// Whether the text is a JSON document, or the start of one: what a parser
// reads before it finds an error at the end of the input, not before.
inline bool WholeOrStartOfJson(const std::string& text) {
  struct Reader : nlohmann::json_sax<nlohmann::json> {
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t at, const std::string&, const nlohmann::detail::exception&) override {
      error_at = at;
      return false;
    }
    std::size_t error_at = 0;  // counted from 1: past the text where the input ended first
  } reader;
  return nlohmann::json::sax_parse(text, &reader) || reader.error_at > text.size();
}

// The output of a run that ended with exit code 1: whole JSON or the start
// of it; where it is not whole, a line says that memory cut it short, or
// why it could not be written; the line that memory cut it short is whole.
inline void ExpectWholeOrToldCutShort(const Outcome& o) {
  constexpr std::string_view kCutShort = "the JSON of the run is cut short";
  constexpr std::string_view kCutShortLine = "ddhost: out of memory: the JSON of the run is cut short\n";
  EXPECT_TRUE(WholeOrStartOfJson(o.out)) << "the output is no JSON, nor the start of it:\n" << o.out.substr(0, 400);
  const bool told_cut_short = ("\n" + o.err).find("\n" + std::string(kCutShortLine)) != std::string::npos;
  if (o.err.find(kCutShort) != std::string::npos) {
    EXPECT_TRUE(told_cut_short) << "the line that the JSON is cut short is not whole:\n" << o.err;
  }
  if (!o.out.empty() && !nlohmann::json::accept(o.out)) {
    EXPECT_TRUE(told_cut_short || o.err.find("ddhost: cannot write the output: ") != std::string::npos)
        << "the JSON is cut short, and no line says so:\n"
        << o.err;
  }
}

}  // namespace m4q::testing
