// What the in-memory host knows of the device's analog output, from the
// commands it sent and the replies it got. The host is the party that talks
// to the device, so it keeps this itself, whatever the method bodies do or
// fail to do. This is the rule, and its one home: the user's guide
// (tools/README.md) says it in short, and every other place points here.
//
// - The current: command 40's request carries the current to fix the output
//   at, as a 4-byte float; 0 asks the device to leave fixed-current mode.
//   The host reads it as the request carries it, before the reply sets any
//   value: it has the description make command 40 as it stands now and takes
//   its request's data item (the current value of the variable that the item
//   names, or the constant that it holds) as a single holds it, so 1e-50 is
//   0. A current that cannot be known counts as one other than 0, and the
//   host knows why (OutputFix::Unread): no command 40 is registered, the
//   description cannot make it, the item's reference does not resolve (as
//   with the primary variable not used), its variable holds no number or one
//   that no single holds, or the host has no memory left to read it.
// - Fixed by command 40: one with a current other than 0 that the device
//   accepts (response code 0), does not answer, or answers with a
//   communication error leaves the output possibly fixed at that current:
//   silence or a garbled reply does not show that the device did not act on
//   it. One that the device refuses (another response code, without a
//   communication error) changes nothing.
// - Fixed by the device's word: a reply of any command, with any response
//   code, whose device status has bit 0x08 set ("Analog output 1 and its
//   digital representation are in fixed mode") leaves the output possibly
//   fixed. So does an accepted command 40 whose reply gives the analog
//   output's current (its reply's data item names the variable that the
//   request names, and the reply sets it) as one other than 0, or one that
//   no single holds: the output is possibly fixed at that current. A reply
//   without the bit changes nothing: only a leave clears what the host
//   knows.
// - Left: a command 40 with current 0 that the device accepts (response code
//   0) with no communication error, without bit 0x08, and whose reply gives
//   the current as 0 or not at all, takes the output out of fixed-current
//   mode. Nothing else does.
// - A leave not confirmed: a command 40 with current 0 that the device
//   refuses, does not answer, or answers with a communication error asked to
//   leave and was not shown to: unless a command 40 of the run had left (or
//   the output is already possibly fixed for another reason), the output
//   may still be fixed, at a current that the host does not know, as when a
//   clean-up gives up on a device that keeps refusing. (The output is free
//   again only by a leave, so a leave of the run counts for as long as the
//   output stays free: it needs no reset when the output is fixed again.)
//
// The watch records what a reply tells before it takes any memory, so that
// memory that runs out while the host reads the current, or copies the
// reply afterwards, loses nothing: the device was sent the command.
//
// A run that ends with the output possibly fixed is told so, with the
// reason (OutputFix::reason): the current and how the device answered the
// command 40 that fixed it (or why the current is not known), the device's
// status bit, the current that the reply to a leave gave, or the leave not
// confirmed.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace hart {

class CommandLookup;
class MemoryHost;
struct ScriptReply;

// HART command 40, Enter/Exit Fixed Current Mode.
inline constexpr std::int32_t kFixCurrentCommand = 40;

// The device status bit that says that the analog output is fixed.
inline constexpr std::uint8_t kOutputFixedStatus = 0x08;

// The device's analog output as the run left it, kept in place (no memory
// of its own), so that it can be told where memory has run out.
struct OutputFix {
  enum class Reason : std::uint8_t {
    None,              // the output is free
    Accepted,          // a command 40 fixed it, and the device accepted it
    NoAnswer,          // a command 40 fixed it, and the device did not answer
    CommError,         // a command 40 fixed it, answered with a communication error
    StatusBit,         // the device's status said so
    LeaveUnconfirmed,  // a command 40 that leaves went unconfirmed, none confirmed before
    ReplyCurrent,      // a command 40 that leaves was accepted, and its reply gave a current other than 0
  };
  // Why the current is not known, where it is not.
  enum class Unread : std::uint8_t {
    None,            // it is known, or nothing carried one
    NoCommand,       // no command 40 is registered
    CommandNotMade,  // the description cannot make command 40
    Unresolved,      // the request names no variable that resolves
    NoNumber,        // the value holds no number
    NotASingle,      // the value holds a number that no single holds
    NoMemory,        // memory ran out while the host read it
  };
  Reason reason = Reason::None;
  bool may_be_fixed() const noexcept { return reason != Reason::None; }
  // StatusBit: the command whose reply had the bit set.
  std::int32_t status_command = 0;
  // Fixed by command 40: the current it carried; ReplyCurrent: the current
  // that the reply gave; as the transcript shows a single; empty where it
  // cannot be known, and `unread` tells why.
  std::string_view current() const noexcept { return {current_text.data(), current_size}; }

  std::array<char, 24> current_text{};
  std::uint8_t current_size = 0;
  Unread unread = Unread::None;
};

// Follows the output through the commands of one run.
class FixedCurrentWatch {
 public:
  // Command `number` went out to the device and `reply` came back, whose
  // values the host has not set yet. The request is read only where it
  // matters: for a command 40, which `commands` finds; what the reply tells
  // is recorded before that, and memory that runs out while the request is
  // read is a current not known (Unread::NoMemory), not a failure.
  void Exchanged(MemoryHost& host, CommandLookup& commands, std::int32_t number, const ScriptReply& reply);

  const OutputFix& output() const noexcept { return output_; }

 private:
  // The output may be fixed, for that reason; nothing known of it before counts.
  void MayBeFixed(OutputFix::Reason reason, std::int32_t status_command = 0) noexcept;
  // What a command 40 and its reply tell; false where only the status bit
  // can tell anything (a fix that the device refused).
  bool FixCurrent(MemoryHost& host, CommandLookup& commands, const ScriptReply& reply);

  OutputFix output_;
  bool left_ = false;  // a command 40 of the run took the output out of fixed-current mode
};

}  // namespace hart
