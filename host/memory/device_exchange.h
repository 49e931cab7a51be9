// The device's side of a scripted run: which of the script's replies
// answers a command, whether the status actions that a method set make that
// reply abort the run, and the status bytes that the reply writes.
//
// A command sent by number takes the script's next reply for that number
// (the last one repeats; without replies it answers response code 0). A
// response code other than 0 aborts when its action is Abort (a single-code
// preset made after the all-codes one overrides it), a set device or
// communication status bit aborts when its action is Abort, and a device
// that does not answer when the no-device action is Abort; before any
// preset nothing aborts.
#pragma once

#include <cstdint>
#include <map>

#include "host/hart_objects.h"
#include "host/memory/script.h"

namespace hart {

// This host's mark, in status bytes 0 and 2, of a command that no device
// answered. A device that does not answer sends no status bytes at all;
// this host tells a body so by writing kNoReply into bytes 0 and 2 and 0
// into byte 1. That is this host's own mark, not bytes a device sends (from
// a device, a first status byte with bit 7 set says that it heard a
// corrupted request, with the error flags in bits 6 to 0); it is kept
// because 0x80 can never read as response code 0, so a body that tests
// byte 0 for 0 never takes silence for success.
inline constexpr std::uint8_t kNoReply = 0x80;

// The replies that the device has given so far, per command number.
class DeviceReplies {
 public:
  explicit DeviceReplies(const Script& script) : script_(script) {}
  // The reply to the command of that number, the next in turn.
  const ScriptReply& Next(std::int32_t number);

 private:
  const Script& script_;
  std::map<std::int32_t, std::size_t> next_;
};

// The status actions of one method's context. Each setter raises
// HostError E_INVALIDARG for an action that is neither Ignore (0) nor
// Abort (1), and changes nothing then.
class StatusActions {
 public:
  void SetComm(std::uint8_t mask, std::int32_t action);
  void SetDevice(std::uint8_t mask, std::int32_t action);
  void SetAllCodes(std::int32_t action);
  void SetCode(std::uint8_t code, std::int32_t action);
  void SetNoDevice(std::int32_t action);

  // Whether the reply aborts the run.
  bool Abort(const ScriptReply& reply) const;

 private:
  std::map<std::uint8_t, std::int32_t> codes_;  // response code -> action
  std::uint8_t comm_abort_ = 0;                 // bits whose action is Abort
  std::uint8_t device_abort_ = 0;
  bool no_device_abort_ = false;
};

// The reply's three status bytes into the array (made where there is none;
// the bytes after the third kept): response code, device status,
// communication status; for a device that does not answer, kNoReply, 0,
// kNoReply.
void WriteStatus(Ref<HartByteArray>& array, const ScriptReply& reply);

// The reply's additional status bytes into the array (made where there is
// none), each other byte of it 0; all 0 where the device does not answer.
void WriteMoreStatus(Ref<HartByteArray>& array, const ScriptReply& reply);

}  // namespace hart
