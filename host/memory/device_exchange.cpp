/*
 * Turns one scripted reply into what a method run sees of its device. DeviceReplies::Next picks
 * the reply for a command number and moves that number's cursor on, StatusActions::Abort weighs a
 * reply against the presets that the setters stored, and WriteStatus and WriteMoreStatus lay its
 * bytes into host arrays. The order of the presets matters, since SetAllCodes discards the
 * single-code entries made before it.
 */
#include "host/memory/device_exchange.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "host/host_interfaces.h"

namespace hart {

namespace {

const ScriptReply kSilentReply{};  // a command without replies answers code 0

void CheckAction(std::int32_t action) {
  if (action != HartStatusAction::Ignore && action != HartStatusAction::Abort) {
    throw HostError(E_INVALIDARG, "status action " + std::to_string(action) + " is neither Ignore (0) nor Abort (1)");
  }
}

void SetBits(std::uint8_t& bits, std::uint8_t mask, bool on) {
  bits = static_cast<std::uint8_t>(on ? (bits | mask) : (bits & ~mask));
}

}  // namespace

const ScriptReply& DeviceReplies::Next(std::int32_t number) {
  const auto found = script_.replies.find(number);
  if (found == script_.replies.end() || found->second.empty()) return kSilentReply;
  // A number asked for the first time gets cursor 0. The index stops at the last reply: with two
  // replies, successive calls read 0, 1, 1. The test for an empty list above keeps size() - 1 from
  // wrapping round.
  std::size_t& next = next_[number];
  const ScriptReply& reply = found->second[std::min(next, found->second.size() - 1)];
  ++next;
  return reply;
}

void StatusActions::SetComm(std::uint8_t mask, std::int32_t action) {
  CheckAction(action);
  SetBits(comm_abort_, mask, action == HartStatusAction::Abort);
}

void StatusActions::SetDevice(std::uint8_t mask, std::int32_t action) {
  CheckAction(action);
  SetBits(device_abort_, mask, action == HartStatusAction::Abort);
}

void StatusActions::SetAllCodes(std::int32_t action) {
  CheckAction(action);
  codes_.clear();
  // An int counter, since a std::uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int code = 1; code <= 255; ++code) codes_[static_cast<std::uint8_t>(code)] = action;
}

void StatusActions::SetCode(std::uint8_t code, std::int32_t action) {
  CheckAction(action);
  codes_[code] = action;
}

void StatusActions::SetNoDevice(std::int32_t action) {
  CheckAction(action);
  no_device_abort_ = action == HartStatusAction::Abort;
}

bool StatusActions::Abort(const ScriptReply& reply) const {
  if (reply.no_device) return no_device_abort_;
  if (reply.comm_status & comm_abort_) return true;
  if (reply.device_status & device_abort_) return true;
  // Settled before the map is read, so an entry stored for code 0 has no effect.
  if (reply.response_code == 0) return false;
  const auto found = codes_.find(reply.response_code);
  return found != codes_.end() && found->second == HartStatusAction::Abort;
}

void WriteStatus(Ref<HartByteArray>& array, const ScriptReply& reply) {
  if (!array) array = MakeHostObject<HartByteArray>();  // the host fills in an array of its own
  const std::array<std::uint8_t, 3> status =
      reply.no_device ? std::array<std::uint8_t, 3>{kNoReply, 0, kNoReply}
                      : std::array<std::uint8_t, 3>{reply.response_code, reply.device_status, reply.comm_status};
  std::vector<std::uint8_t> bytes = array->bytes();
  if (bytes.size() < status.size()) bytes.resize(status.size(), 0);
  std::copy(status.begin(), status.end(), bytes.begin());
  array->set_bytes(std::move(bytes));
}

void WriteMoreStatus(Ref<HartByteArray>& array, const ScriptReply& reply) {
  if (!array) array = MakeHostObject<HartByteArray>();
  const std::vector<std::uint8_t> none;
  // Both choices are const lvalues of one type, so the reference binds without a copy; none must
  // be declared first to outlive it.
  const std::vector<std::uint8_t>& additional = reply.no_device ? none : reply.more_status;
  std::vector<std::uint8_t> bytes = array->bytes();
  if (bytes.size() < additional.size()) bytes.resize(additional.size(), 0);
  // Clears what an earlier reply left: an array of 5 bytes given 2 additional ones ends as those 2
  // and three zeros.
  std::fill(bytes.begin(), bytes.end(), std::uint8_t{0});
  std::copy(additional.begin(), additional.end(), bytes.begin());
  array->set_bytes(std::move(bytes));
}

}  // namespace hart
