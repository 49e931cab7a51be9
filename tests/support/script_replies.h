// What a scripted device answers: replies to the commands of a method run.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "host/memory/scripted_context.h"

namespace m4q::testing {

// A reply of that response code, with these additional status bytes for
// command 48.
inline hart::ScriptReply Reply(std::uint8_t response_code, std::vector<std::uint8_t> more_status = {}) {
  hart::ScriptReply reply;
  reply.response_code = response_code;
  reply.more_status = std::move(more_status);
  return reply;
}

// A reply of that response code with a communication error: the device
// heard a corrupted request.
inline hart::ScriptReply CommError(std::uint8_t response_code) {
  hart::ScriptReply reply = Reply(response_code);
  reply.comm_status = 0x40;
  return reply;
}

// The reply of a device that does not answer.
inline hart::ScriptReply NoDevice() {
  hart::ScriptReply reply;
  reply.no_device = true;
  return reply;
}

// Replies to one command in turn, each given by its response code.
inline std::vector<hart::ScriptReply> Replies(std::initializer_list<std::uint8_t> codes) {
  std::vector<hart::ScriptReply> replies;
  for (const std::uint8_t code : codes) replies.push_back(Reply(code));
  return replies;
}

}  // namespace m4q::testing
