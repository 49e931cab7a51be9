// The host a fault sweep or a fuzz target starts from: a delivered
// transmitter (as ddhost sets it up) with every item computed once.
#pragma once

#include "host/journal.h"
#include "host/memory/memory_host.h"
#include "tests/support/test_host.h"
#include "tools/cli/delivered.h"

namespace m4q::testing {

// Every variable without a value, then the values of a delivered
// transmitter: the values that a run or a request starts from, whatever the
// one before it set. Not journaled. The error of SetDelivered where it fails.
inline hart::Status ResetToDelivered(hart::MemoryHost& host) {
  hart::JournalPause pause;
  for (const auto& item : host.items()->items()) {
    if (const auto variable = hart::TryAs<hart::HartVariable>(item)) variable->set_value({});
  }
  return ddhost::SetDelivered(host);
}

// The values of a delivered transmitter, then every item computed once,
// none of it journaled: the host a fault sweep or a fuzz target starts from.
inline hart::Status DeliveredAndComputed(hart::MemoryHost& host) {
  hart::JournalPause pause;
  if (hart::Status delivered = ddhost::SetDelivered(host); !delivered.ok()) return delivered;
  return ComputeEveryItemOnce(host);
}

}  // namespace m4q::testing
