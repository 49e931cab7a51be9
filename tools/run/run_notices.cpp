/*
 * Words the lines that report a failed run, in two ways that differ in what they may use. The
 * notices about abort methods and the body's error are built as ordinary strings, so they allocate
 * and may throw. The line about a possibly fixed output must also work after memory ran out or
 * inside a fault's handler, so it is chosen as views of existing text and written through a
 * FixedLine. There, control passes from the flushing entry point to the plain writer, which asks
 * for the parts and appends them in order.
 */
#include "tools/run/run_notices.h"

#include <string.h>
#include <unistd.h>

#include <charconv>
#include <iostream>

#include "tools/io/writer.h"
#include "tools/json/hex_code.h"

namespace ddhost {

namespace {

using Reason = hart::OutputFix::Reason;
using Unread = hart::OutputFix::Unread;

// Why the current that command 40's request carried is not known.
std::string_view RequestUnread(Unread unread) noexcept {
  switch (unread) {
    case Unread::NoCommand: return "no command 40 is registered";
    case Unread::CommandNotMade: return "the description cannot make command 40";
    case Unread::Unresolved: return "its request names no variable that resolves";
    case Unread::NoNumber: return "the variable that its request names holds no number";
    case Unread::NotASingle: return "the variable that its request names holds a number that no single holds";
    case Unread::NoMemory: return "memory ran out while the host read it";
    case Unread::None: break;
  }
  // Reached for None, and for a value outside the enumeration. The switch has no default, so a
  // compiler can warn when a new cause lacks its wording.
  return "it was not read";
}

// The parts of the line after the method's name, in order (the empty ones
// say nothing). They point into `fix`, `command` (where the reply to that
// command is named) and constant texts: making them takes no memory. Told
// after the fault `fault` (else 0), a current that memory left unread may
// have been cut short by the fault instead (a stack that ran out), and the
// line says so.
using Parts = std::array<std::string_view, 10>;
Parts OutputMayBeFixedParts(const hart::OutputFix& fix, std::array<char, 12>& command, int fault) noexcept {
  constexpr std::string_view told = " ended, and the output may still be fixed";
  constexpr std::string_view none_after = ", and no command 40 that leaves fixed-current mode was confirmed after it";
  const std::string_view current = fix.current();
  switch (fix.reason) {
    case Reason::LeaveUnconfirmed:
      return {told, ": the device did not confirm the command 40 that leaves fixed-current mode"};
    case Reason::StatusBit: {
      // to_chars neither allocates nor adds a terminator, so the view must end at written.ptr:
      // command 3 gives a view of one character.
      const auto written = std::to_chars(command.data(), command.data() + command.size(), fix.status_command);
      return {told,
              ": the device's status said so (bit 0x08: analog output 1 and its digital representation are in fixed "
              "mode) in its reply to command ",
              std::string_view(command.data(), written.ptr), none_after};
    }
    case Reason::ReplyCurrent:
      if (current.empty()) {
        return {told,
                ": the device accepted the command 40 that leaves fixed-current mode, but its reply gave the "
                "output's current as ",
                fix.unread == Unread::NoNumber ? "a value that is no number" : "a number that no single holds",
                none_after};
      }
      return {told,
              " at ",
              current,
              " mA",
              ": the device accepted the command 40 that leaves fixed-current mode, but its reply gave the output's "
              "current as that",
              none_after};
    default: break;
  }
  // `how` and `acted` are the two halves of the sentence around the current.
  const std::string_view how = fix.reason == Reason::NoAnswer    ? ": the device did not answer command 40 with "
                               : fix.reason == Reason::CommError ? ": the device's reply to command 40 with "
                                                                 : ": the device accepted command 40 with ";
  const std::string_view acted = fix.reason == Reason::Accepted ? ", and none"
                                 : fix.reason == Reason::CommError
                                     ? " had a communication error, so it may have acted on it, and accepted none"
                                     : ", so it may have acted on it, and accepted none";
  // Must precede the general case below, which would blame memory alone. `fault` has to be a
  // signal with an abbreviation, since a view cannot be built from a null pointer.
  if (current.empty() && fault != 0 && fix.unread == Unread::NoMemory) {
    return {told,
            how,
            "a current that is not known (memory ran out, or SIG",
            ::sigabbrev_np(fault),
            " came, while the host read it)",
            acted,
            " known to leave fixed-current mode after it"};
  }
  if (current.empty()) {
    return {told,
            how,
            "a current that is not known (",
            RequestUnread(fix.unread),
            ")",
            acted,
            " known to leave fixed-current mode after it"};
  }
  // With NoAnswer and a current of "4" this reads: ended, and the output may still be fixed at 4
  // mA: the device did not answer command 40 with that current, so it may have acted on it, and
  // accepted none that leaves fixed-current mode after it.
  return {told, " at ", current, " mA", how, "that current", acted, " that leaves fixed-current mode after it"};
}

}  // namespace

std::string HostAbortNotice(const std::string& method, const hart::Status& body, const HostAbort& done) {
  std::string told = method + (body.code == hart::E_OUTOFMEMORY ? " ran out of memory" : " ended with an error") +
                     "; as on Abort, the host ran its pending abort methods";
  // `error` is read unchecked, so it must be set whenever `not_run` is. The methods that did run
  // are not listed in this case.
  if (done.not_run) return told + ", but " + *done.not_run + " could not run (" + done.error->text + ")";
  std::string names;
  for (const std::string& name : done.ran) names += (names.empty() ? "" : ", ") + name;
  return told + ": " + names;
}

std::string BodyErrorNotice(const std::string& method, const hart::Status& body) {
  return method + " ended with an error, with no abort method pending: " + body.text + " (" + HexCode(body.code) + ")";
}

void TellOutputMayBeFixed(std::string_view method, const hart::OutputFix& fix) noexcept {
  // FixedLine does not go through the stream, so text still held there has to go out first to keep
  // the order. The flush stays out of the function below because a signal handler may not use
  // streams.
  std::cerr.flush();
  WriteOutputMayBeFixed(method, fix);
}

void WriteOutputMayBeFixed(std::string_view method, const hart::OutputFix& fix, int fault) noexcept {
  FixedLine line(fault != 0 ? Patience::kBounded : Patience::kUntilSignal);
  line << "ddhost: ";
  line.Escaped(method);
  // Declared here because a part may point into it until the loop has appended them all.
  std::array<char, 12> command{};
  for (const std::string_view part : OutputMayBeFixedParts(fix, command, fault)) line << part;
  line.Write();
}

}  // namespace ddhost
