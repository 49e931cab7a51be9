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

// What the first data item of the command's first request carries: its
// constant, or the current value of the variable it names; nothing where
// there is none.
std::optional<Variant> RequestValue(MemoryHost& host, const Ref<HartCommand>& command) {
  if (!command || !command->transactions() || command->transactions()->elements().empty()) return std::nullopt;
  const Ref<HartTransaction>& transaction = command->transactions()->elements().front();
  if (!transaction || !transaction->request() || transaction->request()->elements().empty()) return std::nullopt;
  const Ref<HartDataItem>& item = transaction->request()->elements().front();
  if (!item) return std::nullopt;
  if (item->data_kind() == HartDataKind::Constant) return item->value();
  if (!item->reference()) return std::nullopt;  // the reference did not resolve
  const auto variable = TryAs<HartVariable>(host.Find(item->reference()->name(), HartItemKind::Variable));
  if (!variable) return std::nullopt;
  return variable->value();
}

// The current that command 40's request carries, as the single it is sent
// as; nothing where it cannot be known.
std::optional<float> RequestCurrent(MemoryHost& host, CommandLookup& commands) {
  std::optional<Variant> value;
  try {
    value = RequestValue(host, commands.Made(host, kFixCurrentCommand));
  } catch (const std::bad_alloc&) {
    return std::nullopt;  // no memory left to read the current
  }
  const std::optional<double> n = value ? value->number() : std::nullopt;
  if (!n || !FitsSingle(*n)) return std::nullopt;
  return static_cast<float>(*n);
}

}  // namespace

void FixedCurrentWatch::MayBeFixed(OutputFix::Reason reason, std::int32_t status_command) {
  output_ = {};
  output_.reason = reason;
  output_.status_command = status_command;
  left_ = false;
}

void FixedCurrentWatch::Exchanged(MemoryHost& host, CommandLookup& commands, std::int32_t number,
                                  const ScriptReply& reply) {
  using Reason = OutputFix::Reason;
  const bool answered = !reply.no_device;
  const bool clean = answered && reply.comm_status == 0;
  const bool says_fixed = answered && (reply.device_status & kOutputFixedStatus) != 0;
  if (number == kFixCurrentCommand) {
    const std::optional<float> current = RequestCurrent(host, commands);
    if (current && *current == 0) {
      if (clean && reply.response_code == 0 && !says_fixed) {
        output_ = {};
        left_ = true;
      } else if (says_fixed) {
        // The device answered the leave, and says that its output is still fixed.
        MayBeFixed(Reason::StatusBit, number);
      } else if (!left_ && !output_.may_be_fixed()) {
        MayBeFixed(Reason::LeaveUnconfirmed);
      }
      return;
    }
    if (!clean || reply.response_code == 0) {  // the device may have acted on it
      MayBeFixed(!answered ? Reason::NoAnswer : clean ? Reason::Accepted : Reason::CommError);
      if (current) {
        char* const begin = output_.current_text.data();
        const auto written = std::to_chars(begin, begin + output_.current_text.size(), *current);
        if (written.ec == std::errc()) output_.current_size = static_cast<std::uint8_t>(written.ptr - begin);
      }
      return;
    }
  }
  if (says_fixed && (!output_.may_be_fixed() || output_.reason == Reason::LeaveUnconfirmed)) {
    MayBeFixed(Reason::StatusBit, number);
  }
}

}  // namespace hart
