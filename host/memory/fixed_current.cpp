#include "host/memory/fixed_current.h"

#include <new>

#include "host/memory/command_lookup.h"
#include "host/memory/memory_host.h"
#include "host/memory/scripted_context.h"
#include "host/text.h"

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

}  // namespace

void FixedCurrentWatch::Exchanged(MemoryHost& host, CommandLookup& commands, std::int32_t number,
                                  const ScriptReply& reply) {
  if (number != kFixCurrentCommand) return;
  std::optional<Variant> current;
  try {
    current = RequestValue(host, commands.Made(host, kFixCurrentCommand));
  } catch (const std::bad_alloc&) {
    // no memory left to read the current: it is not known
  }
  const bool accepted = !reply.no_device && reply.response_code == 0;
  const std::optional<double> n = current ? current->number() : std::nullopt;
  if (n && *n == 0) {
    if (accepted && reply.comm_status == 0) {
      output_ = {};
      left_ = true;
    } else if (!left_ && !output_.may_be_fixed) {
      output_ = {true, {}, true};
    }
    return;
  }
  if (!accepted) return;  // the output is as it was
  output_ = {true, {}, false};  // kept before the current is written out, which takes memory
  left_ = false;
  if (n) output_.current = current->kind() == VariantKind::R4 ? ShortestNumber(static_cast<float>(*n)) : ShortestNumber(*n);
}

}  // namespace hart
