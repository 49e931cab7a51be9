// The JSON of a method run: each builtin call as a step of the transcript,
// and the whole run written as text while it goes on.
#pragma once

#include <cstddef>
#include <cstdio>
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
// rest at the end. Nothing is kept in memory but a block: the messages,
// which the document holds after the transcript, are given as the run sends
// them and written out as they are given into an unlinked temporary file,
// which End copies into the document (where no temporary file can be made
// or written, they are kept in memory). The writer must outlive this
// object.
//
// A step or a message whose text cannot be made (memory ran out) is not
// counted, so that the document stays whole when it is given again.
class TranscriptWriter {
 public:
  TranscriptWriter(const RunWriter& writer, const std::string& method, const std::string& language);
  ~TranscriptWriter();
  TranscriptWriter(const TranscriptWriter&) = delete;
  TranscriptWriter& operator=(const TranscriptWriter&) = delete;

  void Step(const hart::TranscriptStep& step);
  // One message that the run sent to the error sink, in order.
  void Message(std::string_view message);
  // Writes the messages and the outcome. A HostError where the messages
  // cannot be read back from their temporary file.
  void End(const Json& outcome);

  // The bytes of the messages' text held in memory: less than kBlock, once
  // written out, where the temporary file can be written.
  std::size_t held() const noexcept { return held_.size(); }

  static constexpr std::size_t kBlock = std::size_t{1} << 16;

 private:
  static std::string Nested(const Json& value, std::size_t depth);
  // Writes what is held into the temporary file; where it cannot, keeps it
  // (and all that follows) in memory.
  void Spill();

  const RunWriter& writer_;
  std::size_t steps_ = 0;
  std::size_t messages_ = 0;
  std::FILE* spool_;          // the messages' text written out so far, or none
  bool spilling_ = true;      // the text still goes there: no write to it has failed
  std::size_t spilled_ = 0;   // the bytes written into it
  std::string held_;          // the messages' text after those
};

}  // namespace ddhost
