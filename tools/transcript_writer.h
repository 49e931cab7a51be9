// The JSON of a method run: each builtin call as a step of the transcript,
// and the whole run written as text while it goes on.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/memory/scripted_context.h"
#include "tools/describe.h"

namespace ddhost {

// Takes the text of a run's JSON, piece by piece, in order.
using RunWriter = std::function<void(std::string_view)>;

// One builtin call: Method, Builtin, Arguments, and what of Shown, Options,
// Answer, Command, Reply, Result and AbortsTheRun it has.
Json DescribeStep(const hart::TranscriptStep& step);

// The transcript of a run: each builtin call in order.
Json DescribeTranscript(const std::vector<hart::TranscriptStep>& steps);

// Writes the JSON of a run, {"Method", "Language", "Transcript", "Messages",
// "Outcome"}, to the writer as dump(2) writes the whole document: the
// opening at once, each step of the transcript as it is given, and the
// rest at the end. Nothing is kept: a run holds only the step being
// written. The writer must outlive this object.
class TranscriptWriter {
 public:
  TranscriptWriter(const RunWriter& writer, const std::string& method, const std::string& language);

  void Step(const hart::TranscriptStep& step);
  void End(const Json& messages, const Json& outcome);

 private:
  static std::string Nested(const Json& value, std::size_t depth);

  const RunWriter& writer_;
  std::size_t steps_ = 0;
};

}  // namespace ddhost
