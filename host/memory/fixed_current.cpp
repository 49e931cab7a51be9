#include "host/memory/fixed_current.h"

#include "host/journal.h"
#include "host/memory/memory_host.h"
#include "host/memory/scripted_context.h"
#include "host/text.h"

namespace hart {

namespace {

// The host's own work, apart from the run: unjournaled, its objects
// numbered apart, the messages of the requests it makes kept away from the
// component model's sink.
class HostWork {
 public:
  explicit HostWork(MemoryHost& host) : host_(host), sink_(host.model()->sink()) {
    host_.model()->set_sink(MakeHostObject<HartErrorSink>());
  }
  ~HostWork() { host_.model()->set_sink(sink_); }
  HostWork(const HostWork&) = delete;
  HostWork& operator=(const HostWork&) = delete;

 private:
  JournalPause pause_;
  SerialsAside aside_;
  MemoryHost& host_;
  Ref<HartErrorSink> sink_;
};

// The registered command, as the description makes it now, into a new
// object of its own; Nothing where it cannot be made.
Ref<HartCommand> Made(MemoryHost& host, const Ref<HartItemRef>& ref) {
  auto command = MakeHostObject<HartCommand>();
  command->ItemRef(ref);
  if (!host.Compute(command->AsItem()).ok()) return {};
  return command;
}

// The item name of the registered command of that number; "" where none is.
std::string CommandName(MemoryHost& host, std::int32_t number) {
  for (const auto& item : host.items()->items()) {
    const Ref<HartItemRef>& ref = item->item_ref();
    if (!ref || ref->kind() != HartItemKind::Command) continue;
    if (const auto command = Made(host, ref); command && command->number() == number) return std::string(ref->name());
  }
  return {};
}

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

void FixedCurrentWatch::Exchanged(MemoryHost& host, std::int32_t number, const ScriptReply& reply) {
  if (number != kFixCurrentCommand) return;
  std::optional<Variant> current;
  {
    const HostWork work(host);
    if (!command_name_) command_name_ = CommandName(host, kFixCurrentCommand);
    if (!command_name_->empty()) {
      const auto ref = MakeHostObject<HartItemRef>();
      ref->Init(BStr(*command_name_), HartItemKind::Command);
      current = RequestValue(host, Made(host, ref));
    }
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
  std::string shown;
  if (n) shown = current->kind() == VariantKind::R4 ? ShortestNumber(static_cast<float>(*n)) : ShortestNumber(*n);
  output_ = {true, shown, false};
  left_ = false;
}

}  // namespace hart
