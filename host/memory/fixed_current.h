// What the in-memory host knows of the device's analog output, from the
// commands 40 (Enter/Exit Fixed Current Mode) that it sent and the device
// accepted. The host is the party that talks to the device, so it keeps
// this itself, whatever the method bodies do or fail to do:
//
// - Command 40's request carries the current to fix the output at; 0 asks
//   the device to leave fixed-current mode. Where the device accepted the
//   command, the host reads the current as the request carried it, before
//   the reply sets any value: it has the description make command 40 as it
//   stands now and takes the value of its request's data item, the current
//   value of the variable that the item names (or the constant that it
//   holds).
// - A command 40 that the device answers with response code 0 and a current
//   other than 0 leaves the output possibly fixed. A current that cannot be
//   known (the item's reference does not resolve, as with the primary
//   variable not used, its variable holds no number, no command 40 is
//   registered, or the host has no memory left to read it) counts as one
//   other than 0: only a current known to be 0 leaves fixed-current mode.
// - A command 40 with current 0 that the device answers with response code 0
//   and no communication error takes the output out of fixed-current mode.
// - A command 40 with current 0 that the device refuses, does not answer, or
//   answers with a communication error asked to leave fixed-current mode
//   and was not shown to: unless an earlier one of the run left it, the
//   output may still be fixed (a current that the host does not know), as
//   when a clean-up gives up on a device that keeps refusing.
// - Any other command 40 that the device refuses or does not answer changes
//   nothing: the output is as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/variant.h"

namespace hart {

class CommandLookup;
class MemoryHost;
struct ScriptReply;

// HART command 40, Enter/Exit Fixed Current Mode.
inline constexpr std::int32_t kFixCurrentCommand = 40;

// The device's analog output as the accepted commands 40 left it.
struct OutputFix {
  bool may_be_fixed = false;
  // The current it was fixed at last, as the transcript shows numbers;
  // empty where it cannot be known.
  std::string current;
  // Why it may be fixed: a command 40 that leaves fixed-current mode went
  // unconfirmed, with no current accepted in the run before it.
  bool leave_unconfirmed = false;
};

// Follows the commands 40 of one run.
class FixedCurrentWatch {
 public:
  // Command `number` went out to the device and `reply` came back, whose
  // values the host has not set yet. The request is read only where it
  // matters: for a command 40, which `commands` finds.
  void Exchanged(MemoryHost& host, CommandLookup& commands, std::int32_t number, const ScriptReply& reply);

  const OutputFix& output() const noexcept { return output_; }

 private:
  OutputFix output_;
  bool left_ = false;  // a command 40 of the run took the output out of fixed-current mode, and none fixed it since
};

}  // namespace hart
