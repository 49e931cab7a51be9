#include "host/memory/fixed_current.h"

#include <charconv>
#include <new>
#include <optional>

#include "host/memory/command_lookup.h"
#include "host/memory/memory_host.h"
#include "host/memory/scripted_context.h"
#include "host/single_fit.h"

namespace hart {

namespace {

using Unread = OutputFix::Unread;

// A current as command 40 carries it, or why it is not known.
struct Current {
  float value = 0;
  Unread unread = Unread::None;
  bool known() const noexcept { return unread == Unread::None; }
  bool zero() const noexcept { return known() && value == 0; }
};

// A value as a single holds it.
Current AsSingle(const Variant& value) {
  const std::optional<double> n = value.number();
  if (!n) return {0, Unread::NoNumber};
  if (!FitsSingle(*n)) return {0, Unread::NotASingle};
  return {static_cast<float>(*n), Unread::None};
}

// What command 40 as the description makes it now tells: the current its
// request carries (the first data item of its first request: its constant,
// or the current value of the variable it names), and the variable it
// names, which its reply gives back.
struct Request {
  Current current;
  std::string variable;  // empty where the request names none
};

Request ReadRequest(MemoryHost& host, CommandLookup& commands) {
  if (!commands.Registered(host, kFixCurrentCommand)) return {{0, Unread::NoCommand}, {}};
  const Ref<HartCommand> command = commands.Made(host, kFixCurrentCommand);
  if (!command) return {{0, Unread::CommandNotMade}, {}};
  if (!command->transactions() || command->transactions()->elements().empty()) return {{0, Unread::Unresolved}, {}};
  const Ref<HartTransaction>& transaction = command->transactions()->elements().front();
  if (!transaction || !transaction->request() || transaction->request()->elements().empty()) {
    return {{0, Unread::Unresolved}, {}};
  }
  const Ref<HartDataItem>& item = transaction->request()->elements().front();
  if (!item) return {{0, Unread::Unresolved}, {}};
  if (item->data_kind() == HartDataKind::Constant) {
    return {item->value() ? AsSingle(*item->value()) : Current{0, Unread::NoNumber}, {}};
  }
  if (!item->reference()) return {{0, Unread::Unresolved}, {}};  // the reference did not resolve
  std::string name(item->reference()->name());
  const auto variable = TryAs<HartVariable>(host.Find(name, HartItemKind::Variable));
  if (!variable) return {{0, Unread::Unresolved}, {}};
  Request request{AsSingle(variable->value()), {}};
  // The reply gives the current back where one of its items names that variable.
  if (transaction->reply()) {
    for (const Ref<HartDataItem>& back : transaction->reply()->elements()) {
      if (back && back->data_kind() != HartDataKind::Constant && back->reference() &&
          back->reference()->name() == name) {
        request.variable = std::move(name);
        break;
      }
    }
  }
  return request;
}

// The current that the reply gives, where it sets the variable named; the
// last value counts, as the host sets them in order.
std::optional<Current> ReplyCurrent(const ScriptReply& reply, std::string_view variable) {
  std::optional<Current> current;
  if (variable.empty()) return current;
  for (const auto& [name, value] : reply.values) {
    if (name == variable) current = AsSingle(value);
  }
  return current;
}

// The device's status in the reply says that its output is fixed.
bool SaysFixed(const ScriptReply& reply) noexcept {
  return !reply.no_device && (reply.device_status & kOutputFixedStatus) != 0;
}

// Writes the current into the record: as the transcript shows a single, or why it is not known.
void Record(OutputFix& output, const Current& current) noexcept {
  output.unread = current.unread;
  if (!current.known()) return;
  char* const begin = output.current_text.data();
  const auto written = std::to_chars(begin, begin + output.current_text.size(), current.value);
  if (written.ec == std::errc()) output.current_size = static_cast<std::uint8_t>(written.ptr - begin);
}

}  // namespace

void FixedCurrentWatch::MayBeFixed(OutputFix::Reason reason, std::int32_t status_command) noexcept {
  output_ = {};
  output_.reason = reason;
  output_.status_command = status_command;
}

// What a command 40 tells; false where only the device's status bit can
// tell anything (a fix that the device refused).
bool FixedCurrentWatch::FixCurrent(MemoryHost& host, CommandLookup& commands, const ScriptReply& reply) {
  using Reason = OutputFix::Reason;
  const bool answered = !reply.no_device;
  const bool clean = answered && reply.comm_status == 0;
  const bool accepted = clean && reply.response_code == 0;
  const bool says_fixed = SaysFixed(reply);
  const bool may_act = !clean || reply.response_code == 0;  // the device may have acted on it
  const Reason acted = !answered ? Reason::NoAnswer : clean ? Reason::Accepted : Reason::CommError;
  // Before the request is read, which takes memory: what the reply tells
  // with a current that cannot be read, which is what stays where memory
  // runs out.
  const OutputFix before = output_;
  if (may_act) {
    MayBeFixed(acted);
    output_.unread = Unread::NoMemory;
  } else if (says_fixed && (!before.may_be_fixed() || before.reason == Reason::LeaveUnconfirmed)) {
    MayBeFixed(Reason::StatusBit, kFixCurrentCommand);  // as for a fix refused, which a current not read counts as
  }
  Request request;
  try {
    request = ReadRequest(host, commands);
  } catch (const std::bad_alloc&) {
    return true;  // no memory left to read the current: as recorded
  }
  output_ = before;
  if (!request.current.zero()) {
    if (!may_act) return false;
    MayBeFixed(acted);
    Record(output_, request.current);
    return true;
  }
  const std::optional<Current> back = accepted ? ReplyCurrent(reply, request.variable) : std::nullopt;
  if (says_fixed) {
    // The device answered the leave, and says that its output is still fixed.
    MayBeFixed(Reason::StatusBit, kFixCurrentCommand);
  } else if (accepted && back && !back->zero()) {
    // The device accepted the leave, and its reply gives the current it holds.
    MayBeFixed(Reason::ReplyCurrent);
    Record(output_, *back);
  } else if (accepted) {
    output_ = {};
    left_ = true;
  } else if (!left_ && !output_.may_be_fixed()) {
    MayBeFixed(Reason::LeaveUnconfirmed);
  }
  return true;
}

void FixedCurrentWatch::Exchanged(MemoryHost& host, CommandLookup& commands, std::int32_t number,
                                  const ScriptReply& reply) {
  using Reason = OutputFix::Reason;
  if (number == kFixCurrentCommand && FixCurrent(host, commands, reply)) return;
  if (SaysFixed(reply) && (!output_.may_be_fixed() || output_.reason == Reason::LeaveUnconfirmed)) {
    MayBeFixed(Reason::StatusBit, number);
  }
}

}  // namespace hart
