#include "host/memory/command_lookup.h"

#include <new>

#include "host/memory/memory_host.h"

namespace hart {

namespace {

// The registered command as the description makes it now, into a new
// object; Nothing where it cannot be made. Memory that runs out is no
// command that cannot be made: it fails the lookup (std::bad_alloc).
Ref<HartCommand> MadeNow(MemoryHost& host, const Ref<HartItem>& item) {
  auto command = MakeHostObject<HartCommand>();
  command->ItemRef(item->item_ref());
  const Status status = host.Compute(command->AsItem());
  if (status.code == E_OUTOFMEMORY) throw std::bad_alloc();
  if (!status.ok()) return {};
  return command;
}

}  // namespace

Ref<HartItem> CommandLookup::Registered(MemoryHost& host, std::int32_t number) {
  if (!by_number_) {
    const HostWork work(host);
    std::map<std::int32_t, Ref<HartItem>> found;
    for (const auto& item : host.items()->items()) {
      if (!item->item_ref() || item->item_ref()->kind() != HartItemKind::Command) continue;
      Ref<HartCommand> command = MadeNow(host, item);
      if (!command) command = TryAs<HartCommand>(item);                           // read as it stands
      if (command && command->number()) found.emplace(*command->number(), item);  // the first of a number stays
    }
    by_number_ = std::move(found);
  }
  const auto at = by_number_->find(number);
  return at == by_number_->end() ? Ref<HartItem>() : at->second;
}

Ref<HartCommand> CommandLookup::Made(MemoryHost& host, std::int32_t number) {
  const Ref<HartItem> item = Registered(host, number);
  if (!item) return {};
  const HostWork work(host);
  return MadeNow(host, item);
}

}  // namespace hart
