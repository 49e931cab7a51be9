// A host whose items are each computed once, with what they read first, and
// from then on handed out by the kernel as they stand: requests on it cost
// only their own work, not the host computing other items on demand.
#pragma once

#include <cstdint>

#include "host/journal.h"
#include "host/memory_host.h"
#include "tools/delivered.h"

namespace m4q::testing {

// Arrays, collections and relations first, then variables, commands, menus
// and methods, each kind in registration order.
inline constexpr std::int32_t kReadOrder[] = {hart::HartItemKind::Array,   hart::HartItemKind::Collection,
                                              hart::HartItemKind::UnitRelation, hart::HartItemKind::Variable,
                                              hart::HartItemKind::Command, hart::HartItemKind::Menu,
                                              hart::HartItemKind::Method};

// Stops the kernel from computing items on demand and computes every
// registered item once in read order; the first failure, else success.
inline hart::Status ComputeEveryItemOnce(hart::MemoryHost& host) {
  host.kernel()->set_refresher(nullptr);
  hart::Status first;
  for (const std::int32_t kind : kReadOrder) {
    for (const auto& item : host.items()->items()) {
      if (item->item_ref()->kind() != kind) continue;
      const hart::Status status = host.Compute(item);
      if (!status.ok() && first.ok()) first = status;
    }
  }
  return first;
}

// Every variable without a value, then the values of a delivered
// transmitter: the values that a run or a request starts from, whatever the
// one before it set. Not journaled.
inline void ResetToDelivered(hart::MemoryHost& host) {
  hart::JournalPause pause;
  for (const auto& item : host.items()->items()) {
    if (const auto variable = hart::TryAs<hart::HartVariable>(item)) variable->set_value({});
  }
  ddhost::SetDelivered(host);
}

// The values of a delivered transmitter, then every item computed once,
// none of it journaled: the host as a sweep or a benchmark starts from.
inline hart::Status DeliveredAndComputed(hart::MemoryHost& host) {
  hart::JournalPause pause;
  ddhost::SetDelivered(host);
  return ComputeEveryItemOnce(host);
}

}  // namespace m4q::testing
