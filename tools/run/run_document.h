// The JSON of a method run: each builtin call as a step of the transcript,
// and the whole run written as text while it goes on.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "host/com.h"
#include "host/fd.h"
#include "host/memory/scripted_context.h"
#include "tools/io/writer.h"
#include "tools/json/describe.h"
#include "tools/json/json_text.h"

namespace ddhost {

// Takes the text of a run's JSON, piece by piece, in order.
using TextSink = std::function<void(std::string_view)>;

// The messages of a run written out into their temporary file could not be
// read back: `error` says why, 0 where the file was cut short.
struct ReadBackFailure {
  int error = 0;

  // "cannot write the output: the temporary file for the run's messages in
  // FOLDER cannot be read back: " and why.
  std::string Line() const;
};

// Writes the JSON of a run, {"Method", "Language", "Transcript", "Messages",
// "Outcome"}, to the writer as dump(2) writes the whole document: the
// opening at once, each step of the transcript as it is given (a builtin
// call: Method, Builtin, Arguments, and what of Shown, Options, Answer,
// Command, Reply, Result and AbortsTheRun it has, written as text, JsonText,
// so that no JSON tree is destroyed on a run's path), and the
// rest at the end. Nothing is kept in memory but a block (kBlock): the
// messages, which the document holds after the transcript, are given as the
// run sends them and held; once they pass a block, they are written out
// into a temporary file (tools/io/temporary_file.h, in TemporaryFolder(), made
// then), which End copies into the document through a buffer of its own on
// the stack. A run whose messages fit the block makes no file. What a long
// run holds, measured: bench/README.md.
// The writer must outlive this object.
//
// Where that file cannot be made (the folder is missing, no folder, not
// writable) or takes no more (a full disk, the file-size limit), the
// messages not written out are held in memory from then on, and the
// document is the same: no output is lost for want of a temporary file.
// Memory that then runs out is memory that runs out in the run (below).
// Only messages written out that cannot be read back are lost: from then on
// nothing more is written, failure() tells what failed with the file, and
// the document stops where its messages begin.
//
// A step or a message whose text cannot be made (memory ran out) is not
// counted, so that the document stays whole when it is given again.
class RunDocumentWriter {
 public:
  RunDocumentWriter(const TextSink& writer, const std::string& method, const std::string& language);
  RunDocumentWriter(const RunDocumentWriter&) = delete;
  RunDocumentWriter& operator=(const RunDocumentWriter&) = delete;

  void Step(const hart::TranscriptStep& step);
  // One message that the run sent to the error sink, in order.
  void Message(std::string_view message);
  // Writes the messages and the outcome, whose text (JsonText) is made at
  // depth 1; nothing more where the messages written out cannot be read
  // back.
  void End(std::string_view outcome);

  // Why the messages written out could not be read back, once End found it.
  const std::optional<ReadBackFailure>& failure() const noexcept { return failure_; }

 private:
  // Writes what is held into the temporary file, made at the first call;
  // where it cannot be made or written, keeps it held, and all that comes.
  void Spill() noexcept;

  const TextSink& writer_;
  const std::string folder_;  // where the temporary file is made
  std::size_t steps_ = 0;
  std::size_t messages_ = 0;
  hart::UniqueFd spool_;     // the messages' text written out so far, or none yet
  std::size_t spilled_ = 0;  // the bytes written into it
  bool in_memory_ = false;   // the file cannot be had or takes no more: the rest is held
  std::string held_;         // the messages' text after those
  std::optional<ReadBackFailure> failure_;
};

}  // namespace ddhost
