#include "tools/transcript_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tools/output.h"

namespace ddhost {

namespace {

Json ReplyJson(const hart::ScriptReply& reply) {
  Json out{{"ResponseCode", reply.response_code}, {"DeviceStatus", reply.device_status}};
  if (reply.comm_status != 0) out["CommStatus"] = reply.comm_status;
  if (reply.no_device) out["NoDevice"] = true;
  if (!reply.more_status.empty()) out["MoreStatus"] = reply.more_status;
  if (!reply.values.empty()) {
    Json values = Json::object();
    for (const auto& [name, value] : reply.values) values[name] = DescribeValue(value);
    out["Values"] = std::move(values);
  }
  return out;
}

}  // namespace

Json DescribeStep(const hart::TranscriptStep& step) {
  Json s{{"Method", step.method}, {"Builtin", step.builtin}, {"Arguments", step.arguments}};
  if (step.shown) s["Shown"] = *step.shown;
  if (!step.options.empty()) s["Options"] = step.options;
  if (step.answer) s["Answer"] = *step.answer;
  if (step.command) s["Command"] = *step.command;
  if (step.reply) s["Reply"] = ReplyJson(*step.reply);
  if (step.result) s["Result"] = *step.result;
  if (step.aborted_run) s["AbortsTheRun"] = true;
  return s;
}

Json DescribeTranscript(const std::vector<hart::TranscriptStep>& steps) {
  Json out = Json::array();
  for (const auto& step : steps) out.push_back(DescribeStep(step));
  return out;
}

TranscriptWriter::TranscriptWriter(const RunWriter& writer, const std::string& method, const std::string& language)
    : writer_(writer), spool_(std::tmpfile()) {
  writer_("{\n  \"Method\": " + Nested(Json(method), 1) + ",\n  \"Language\": " + Nested(Json(language), 1) +
          ",\n  \"Transcript\": [");
}

TranscriptWriter::~TranscriptWriter() {
  if (spool_) std::fclose(spool_);
}

void TranscriptWriter::Step(const hart::TranscriptStep& step) {
  writer_((steps_ == 0 ? "\n    " : ",\n    ") + Nested(DescribeStep(step), 2));
  ++steps_;
}

void TranscriptWriter::Message(std::string_view message) {
  // An element of the list, as dump(2) writes it at depth 2 (a JSON text
  // holds no line break).
  held_ += (messages_ == 0 ? "\n    " : ",\n    ") + Json(std::string(message)).dump(2, ' ', false, Json::error_handler_t::replace);
  ++messages_;
  if (held_.size() >= kBlock) Spill();
}

void TranscriptWriter::Spill() {
  if (!spool_ || !spilling_) return;
  std::string_view rest = held_;
  if (WriteAll(fileno(spool_), rest) != 0) spilling_ = false;  // kept in memory from here on
  const std::size_t written = held_.size() - rest.size();
  spilled_ += written;
  held_.erase(0, written);
}

void TranscriptWriter::End(const Json& outcome) {
  writer_(std::string(steps_ == 0 ? "]" : "\n  ]") + ",\n  \"Messages\": [");
  if (messages_ > 0) {
    std::string block(spilled_ == 0 ? 0 : kBlock, '\0');
    for (std::size_t at = 0; at < spilled_;) {
      const ssize_t n = ::pread(fileno(spool_), block.data(), std::min(block.size(), spilled_ - at), static_cast<off_t>(at));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        throw hart::HostError(hart::E_FAIL, std::string("cannot read back the run's messages from their temporary file: ") +
                                                 (n < 0 ? std::strerror(errno) : "it is cut short"));
      }
      writer_(std::string_view(block).substr(0, static_cast<std::size_t>(n)));
      at += static_cast<std::size_t>(n);
    }
    writer_(held_);
    writer_("\n  ");
  }
  writer_("],\n  \"Outcome\": " + Nested(outcome, 1) + "\n}");
}

// The value as dump(2) writes it at that depth: each line after the first
// indented by two spaces a level (no line break lies inside a JSON text).
std::string TranscriptWriter::Nested(const Json& value, std::size_t depth) {
  const std::string text = value.dump(2, ' ', false, Json::error_handler_t::replace);
  const std::string indent(2 * depth, ' ');
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (const char c : text) {
    out += c;
    if (c == '\n') out += indent;
  }
  return out;
}

}  // namespace ddhost
