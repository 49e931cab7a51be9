/*
 * Streams a run's JSON document in order while its messages, which may arrive between steps, wait
 * aside. Each step goes straight to the writer; messages gather in held_, and Spill moves them to
 * the temporary file. End closes the transcript, then copies the file, the held rest and the
 * outcome, so steps and messages have to come before it. The first failure of the file sets
 * failed_, after which steps and messages are dropped and End throws.
 */
#include "tools/transcript_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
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

std::string TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

int MakeTemporaryFile(const std::string& folder, bool unnamed) noexcept {
  if (unnamed) {
    // Any failure here, not just a missing O_TMPFILE, leads to the named attempt, so the errno a
    // caller sees is the later one's.
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
  }
  // A filesystem without O_TMPFILE: a file with a name, for a moment.
  static constexpr std::string_view kName = "/ddhost-messages-XXXXXX";
  std::array<char, PATH_MAX> path;
  // The comparison keeps a byte for the terminator: with a PATH_MAX of 4096 and the 23 characters
  // of kName, a folder of 4072 passes and one of 4073 is refused.
  if (folder.size() + kName.size() >= path.size()) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(path.data(), folder.data(), folder.size());
  std::memcpy(path.data() + folder.size(), kName.data(), kName.size());
  path[folder.size() + kName.size()] = '\0';
  const int fd = ::mkostemp(path.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) return -1;
  // The open descriptor keeps the file alive without its name; closing it frees the space.
  if (::unlink(path.data()) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

TranscriptWriter::TranscriptWriter(const RunWriter& writer, const std::string& method, const std::string& language,
                                   ReadAt read_at)
    : writer_(writer), read_at_(read_at), folder_(TemporaryFolder()) {
  writer_("{\n  \"Method\": " + Nested(Json(method), 1) + ",\n  \"Language\": " + Nested(Json(language), 1) +
          ",\n  \"Transcript\": [");
}

TranscriptWriter::~TranscriptWriter() {
  if (spool_ >= 0) ::close(spool_);
}

void TranscriptWriter::Step(const hart::TranscriptStep& step) {
  if (failed_ != Failed::kNot) return;
  writer_((steps_ == 0 ? "\n    " : ",\n    ") + Nested(DescribeStep(step), 2));
  ++steps_;
}

void TranscriptWriter::Message(std::string_view message) {
  if (failed_ != Failed::kNot) return;
  // An element of the list, as dump(2) writes it at depth 2 (a JSON text
  // holds no line break).
  held_ += (messages_ == 0 ? "\n    " : ",\n    ") + Json(std::string(message)).dump(2, ' ', false, Json::error_handler_t::replace);
  ++messages_;
  // Tested after the append, so held_ can pass the block by one message: 65,500 bytes and 100 more
  // make 65,600, and all of them are written out.
  if (held_.size() >= kBlock) Spill();
}

void TranscriptWriter::Spill() noexcept {
  if (spool_ < 0) {
    spool_ = MakeTemporaryFile(folder_);
    if (spool_ < 0) return FailSpool(Failed::kMake, errno);
  }
  std::string_view rest = held_;
  if (const int error = WriteAll(spool_, rest)) return FailSpool(Failed::kWrite, error);
  // Counted before the clear, which sets the size to zero; End reads back exactly this many bytes.
  spilled_ += held_.size();
  held_.clear();
}

// The error is passed in because close may change errno. Setting spool_ to -1 keeps the destructor
// from closing the descriptor twice.
void TranscriptWriter::FailSpool(Failed what, int error) noexcept {
  failed_ = what;
  error_ = error;
  std::string().swap(held_);  // what is held is given up, and its memory
  if (spool_ >= 0) ::close(spool_);
  spool_ = -1;
}

std::optional<hart::HostError> TranscriptWriter::failure() const {
  // Indexed by Failed, so the words must stay in the order of its enumerators.
  static constexpr std::string_view kVerb[] = {"", "made", "written", "read back"};
  if (failed_ == Failed::kNot) return std::nullopt;
  return hart::HostError(hart::E_FAIL, "cannot write the output: the temporary file for the run's messages in " +
                                           folder_ + " cannot be " + std::string(kVerb[static_cast<int>(failed_)]) +
                                           ": " + (error_ != 0 ? std::strerror(error_) : "it is cut short"));
}

void TranscriptWriter::End(const Json& outcome) {
  if (failed_ != Failed::kNot) throw *failure();
  // An empty list closes on its own line as "[]", the way dump writes it.
  writer_(std::string(steps_ == 0 ? "]" : "\n  ]") + ",\n  \"Messages\": [");
  if (messages_ > 0) {
    std::array<char, 16384> block;  // on the stack: the read-back takes no new block of memory
    // With 70,000 bytes spilled, full reads take four blocks of 16,384 and a last one of 4,464; a
    // short read only advances `at` by less.
    for (std::size_t at = 0; at < spilled_;) {
      const ssize_t n = read_at_(spool_, block.data(), std::min(block.size(), spilled_ - at), static_cast<off_t>(at));
      if (n < 0 && errno == EINTR) continue;
      // Zero bytes before spilled_ is reached means the file is shorter than what was written;
      // error 0 stands for that.
      if (n <= 0) {
        FailSpool(Failed::kRead, n < 0 ? errno : 0);
        throw *failure();
      }
      writer_(std::string_view(block.data(), static_cast<std::size_t>(n)));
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
  // The replace handler puts U+FFFD for bytes that are no UTF-8, where the default one would
  // throw.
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
