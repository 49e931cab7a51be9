// A method run as ddhost runs it: ddhost::RunMethod with its JSON written
// as the run goes on, into a text that the test then reads as JSON.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "tools/run/run_method.h"

namespace m4q::testing {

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
