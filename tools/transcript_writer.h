// The JSON of a method run: each builtin call as a step of the transcript,
// and the whole run written as text while it goes on.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "host/com.h"
#include "host/memory/scripted_context.h"
#include "tools/describe.h"

namespace ddhost {

// Takes the text of a run's JSON, piece by piece, in order.
using RunWriter = std::function<void(std::string_view)>;

// One builtin call: Method, Builtin, Arguments, and what of Shown, Options,
// Answer, Command, Reply, Result and AbortsTheRun it has.
Json DescribeStep(const hart::TranscriptStep& step);

// The folder of temporary files: TMPDIR where it is set and not empty, else
// /tmp.
std::string TemporaryFolder();

// Makes a temporary file in the folder that has no name, open for reading
// and writing, closed on exec, that only its owner may read or write:
// opened with O_TMPFILE where the folder's filesystem has it (`unnamed`),
// else made with mkostemp and removed at once. Its descriptor, or -1 with
// errno set. Takes no memory.
int MakeTemporaryFile(const std::string& folder, bool unnamed = true) noexcept;

// Writes the JSON of a run, {"Method", "Language", "Transcript", "Messages",
// "Outcome"}, to the writer as dump(2) writes the whole document: the
// opening at once, each step of the transcript as it is given, and the
// rest at the end. Nothing is kept in memory but a block: the messages,
// which the document holds after the transcript, are given as the run sends
// them and held; once they pass a block, they are written out into a
// temporary file (MakeTemporaryFile in TemporaryFolder(), made then), which
// End copies into the document through a buffer of its own on the stack.
// The writer must outlive this object.
//
// Where that file cannot be made, written or read back, the output fails as
// when standard output cannot be written: from then on nothing more is
// written or held, and End fails with the reason ("cannot write the output:
// " and what failed with the file, in which folder, and why).
//
// A step or a message whose text cannot be made (memory ran out) is not
// counted, so that the document stays whole when it is given again.
class TranscriptWriter {
 public:
  // Reads the temporary file back, as pread does.
  using ReadAt = ssize_t (*)(int fd, void* buffer, std::size_t size, off_t offset);

  TranscriptWriter(const RunWriter& writer, const std::string& method, const std::string& language,
                   ReadAt read_at = ::pread);
  ~TranscriptWriter();
  TranscriptWriter(const TranscriptWriter&) = delete;
  TranscriptWriter& operator=(const TranscriptWriter&) = delete;

  void Step(const hart::TranscriptStep& step);
  // One message that the run sent to the error sink, in order.
  void Message(std::string_view message);
  // Writes the messages and the outcome. A HostError where the temporary
  // file failed, now or before (nothing more is then written).
  void End(const Json& outcome);

  // Why the temporary file failed, once it has.
  std::optional<hart::HostError> failure() const;

  // The bytes of the messages' text held in memory: less than kBlock, once
  // written out.
  std::size_t held() const noexcept { return held_.size(); }

  static constexpr std::size_t kBlock = std::size_t{1} << 16;

 private:
  enum class Failed { kNot, kMake, kWrite, kRead };

  static std::string Nested(const Json& value, std::size_t depth);
  // Writes what is held into the temporary file, made at the first call.
  void Spill() noexcept;
  void FailSpool(Failed what, int error) noexcept;

  const RunWriter& writer_;
  const ReadAt read_at_;
  const std::string folder_;  // where the temporary file is made
  std::size_t steps_ = 0;
  std::size_t messages_ = 0;
  int spool_ = -1;            // the messages' text written out so far, or none yet
  std::size_t spilled_ = 0;   // the bytes written into it
  std::string held_;          // the messages' text after those
  Failed failed_ = Failed::kNot;
  int error_ = 0;             // the system's reason, or 0: the file was cut short
};

}  // namespace ddhost
