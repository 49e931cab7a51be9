/*
 * Writes a run's JSON as text while the run goes on. Steps go straight to the sink, while messages
 * gather in held_ and move in blocks to a temporary file, since the document holds them after the
 * transcript. End must be called last: it closes the transcript, copies the file's bytes, then
 * held_, and adds the outcome.
 */
#include "tools/run/run_document.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "host/full_read.h"
#include "tools/io/temporary_file.h"

namespace ddhost {

namespace {

// A value as DescribeValue gives it; an array of numbers element by
// element, so that no array is built.
void WriteValue(const hart::Variant& value, JsonText& out) {
  if (value.kind() != hart::VariantKind::IntArray) {
    out.Scalar(DescribeValue(value));
    return;
  }
  out.Open('[');
  // Both the pointer and what it points to are tested; where either is empty, the value is written
  // as an empty list.
  if (const auto* array = value.array(); array && *array) {
    for (const std::int32_t v : **array) out.Scalar(v);
  }
  out.Close();
}

void WriteReply(const hart::ScriptReply& reply, JsonText& out) {
  out.Open('{').Key("ResponseCode").Scalar(reply.response_code).Key("DeviceStatus").Scalar(reply.device_status);
  // The two codes above are written even when 0; from here on, a field at its default is left out.
  if (reply.comm_status != 0) out.Key("CommStatus").Scalar(reply.comm_status);
  if (reply.no_device) out.Key("NoDevice").Scalar(true);
  if (!reply.more_status.empty()) {
    out.Key("MoreStatus").Open('[');
    for (const std::uint8_t byte : reply.more_status) out.Scalar(byte);
    out.Close();
  }
  if (!reply.values.empty()) {
    out.Key("Values").Open('{');
    for (const auto& [name, value] : reply.values) WriteValue(value, out.Key(name));
    out.Close();
  }
  out.Close();
}

// One builtin call, as the run's document holds it (RunDocumentWriter).
void DescribeStep(const hart::TranscriptStep& step, JsonText& out) {
  out.Open('{').Key("Method").String(step.method).Key("Builtin").String(step.builtin);
  out.Key("Arguments").Strings(step.arguments);
  if (step.shown) out.Key("Shown").String(*step.shown);
  if (!step.options.empty()) out.Key("Options").Strings(step.options);
  if (step.answer) out.Key("Answer").String(*step.answer);
  if (step.command) out.Key("Command").Scalar(*step.command);
  if (step.reply) WriteReply(*step.reply, out.Key("Reply"));
  if (step.result) out.Key("Result").String(*step.result);
  if (step.aborted_run) out.Key("AbortsTheRun").Scalar(true);
  out.Close();
}

}  // namespace

std::string ReadBackFailure::Line() const {
  return "cannot write the output: the temporary file for the run's messages in " + TemporaryFolder() +
         " cannot be read back: " + (error != 0 ? std::strerror(error) : "it is cut short");
}

RunDocumentWriter::RunDocumentWriter(const TextSink& writer, const std::string& method, const std::string& language)
    : writer_(writer), folder_(TemporaryFolder()) {
  JsonText opening;
  opening.Open('{').Key("Method").String(method).Key("Language").String(language).Key("Transcript");
  writer_(opening.text() + "[");
}

void RunDocumentWriter::Step(const hart::TranscriptStep& step) {
  if (failure_) return;
  JsonText text(2);
  DescribeStep(step, text);
  // The separator brings the line break and the four spaces of depth 2; the first step has no
  // comma before it.
  writer_((steps_ == 0 ? "\n    " : ",\n    ") + text.text());
  ++steps_;
}

void RunDocumentWriter::Message(std::string_view message) {
  if (failure_) return;
  // An element of the list, as dump(2) writes it at depth 2 (a JSON text
  // holds no line break).
  held_ += (messages_ == 0 ? "\n    " : ",\n    ") + JsonText().String(message).text();
  ++messages_;
  // After a failed write no other is tried: it would land behind the partial bytes, and the file's
  // first spilled_ bytes must be the messages' text without a gap.
  if (held_.size() >= kBlock && !in_memory_) Spill();
}

void RunDocumentWriter::Spill() noexcept {
  if (!spool_) spool_ = MakeTemporaryFile(folder_);
  // What a failed write took stays in the file past spilled_, and is never
  // read back.
  if (!spool_ || WriteAll(spool_.get(), held_)) {
    // held_ stays whole, the block that failed included, so that End can write it after the
    // spilled bytes.
    in_memory_ = true;
    return;
  }
  spilled_ += held_.size();
  held_.clear();
}

void RunDocumentWriter::End(std::string_view outcome) {
  if (failure_) return;
  writer_(std::string(steps_ == 0 ? "]" : "\n  ]") + ",\n  \"Messages\": [");
  if (messages_ > 0) {
    std::array<char, 16384> block;  // on the stack: the read-back takes no new block of memory
    for (std::size_t at = 0; at < spilled_;) {
      // With spilled_ at 40000, full reads take 16384, 16384 and 7232 bytes; a short read goes on
      // from where it stopped.
      const hart::Transfer read =
          hart::ReadFullAt(spool_.get(), block.data(), std::min(block.size(), spilled_ - at), static_cast<off_t>(at));
      if (read.done > 0) writer_(std::string_view(block.data(), read.done));
      // No bytes and no error means that the file ends before spilled_; without this test the loop
      // would not end.
      if (read.error != 0 || read.done == 0) {
        failure_ = ReadBackFailure{read.error};
        return;
      }
      at += read.done;
    }
    writer_(held_);
    writer_("\n  ");
  }
  writer_("],\n  \"Outcome\": " + std::string(outcome) + "\n}");
}

}  // namespace ddhost
