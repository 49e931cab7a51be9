// A method run as ddhost runs it: ddhost::RunMethod with its JSON written
// as the run goes on, into a text that the test then reads as JSON.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/standard_error_of.h"
#include "tools/json/json_text.h"
#include "tools/run/run_method.h"

namespace m4q::testing {

// A JSON tree written through JsonText element by element, as the run
// writes its values: arrays and objects opened and closed, scalars given
// one by one. TreeText: its text at `depth` levels in the document.
inline void WriteTree(const ddhost::Json& value, ddhost::JsonText& out) {
  if (!value.is_structured()) {
    out.Scalar(value);
    return;
  }
  out.Open(value.is_object() ? '{' : '[');
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (value.is_object()) out.Key(it.key());
    WriteTree(*it, out);
  }
  out.Close();
}

inline std::string TreeText(const ddhost::Json& value, std::size_t depth = 0) {
  ddhost::JsonText out(depth);
  WriteTree(value, out);
  return out.text();
}

struct WrittenRun {
  ddhost::MethodRun run;
  std::string text;       // what the run wrote, a line break after the JSON
  std::string told;       // what it told on standard error
  ddhost::Json document;  // the text read as JSON; null where the run cut it short

  // The lines told, each without "ddhost: " before it.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = told.find('\n', at)) != std::string::npos; at = end + 1) {
      const std::string line = told.substr(at, end - at);
      lines.push_back(line.starts_with("ddhost: ") ? line.substr(8) : line);
    }
    return lines;
  }
};

// Runs the method on the host as ddhost runs it, in English, and reads what
// it wrote and told.
// A document written whole must be JSON, and the very text that dump(2)
// gives of it.
inline WrittenRun RunWritten(hart::MemoryHost& host, hart::IDDDataModel& description, const std::string& method,
                             hart::Script script, const hart::ScriptedRun::Asker& asker = {}) {
  WrittenRun out;
  const ddhost::TextSink writer = [&out](std::string_view text) { out.text += text; };
  out.told = StandardErrorOf([&] {
    out.run = ddhost::RunMethod(host, description, method, std::move(script), "en", {writer, {}}, asker);
  });
  if (out.run.unwritten) return out;
  if (!out.text.ends_with("\n")) {
    ADD_FAILURE() << "the written run does not end with a line break";
    return out;
  }
  out.text.pop_back();
  out.document = ddhost::Json::parse(out.text, nullptr, false);
  if (out.document.is_discarded()) {
    ADD_FAILURE() << "the written run is no JSON:\n" << out.text;
    out.document = nullptr;
  } else {
    EXPECT_EQ(out.document.dump(2, ' ', false, ddhost::Json::error_handler_t::replace), out.text)
        << "the written run is not the text that dump(2) gives of it";
  }
  return out;
}

}  // namespace m4q::testing
