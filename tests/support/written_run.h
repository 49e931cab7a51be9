// A method run as ddhost runs it: ddhost::RunMethod with its JSON written
// as the run goes on, into a text that the test then reads as JSON.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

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
  std::string text;       // what the run wrote
  ddhost::Json document;  // the text read as JSON; null where the run cut it short
};

// Runs the method on the host as ddhost runs it and reads what it wrote.
// A document written whole must be JSON, and the very text that dump(2)
// gives of it.
inline WrittenRun RunWritten(hart::MemoryHost& host, hart::IDDDataModel& description, const std::string& method,
                             hart::Script script, const hart::ScriptedRun::Asker& asker = {}) {
  WrittenRun out;
  const ddhost::TextSink writer = [&out](std::string_view text) { out.text += text; };
  out.run = ddhost::RunMethod(host, description, method, std::move(script), writer, asker);
  if (out.run.unwritten) return out;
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
