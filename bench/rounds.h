// The rounds that the whole-description benchmarks time, shared with
// m4q_rounds, which runs a given number of them so that their instructions
// can be counted. Each round function is kept out of line so that a count
// (valgrind --tool=callgrind --toggle-collect=...) can name it.
#pragma once

#include <cstddef>
#include <string>

#include "bench/host_replay.h"
#include "host/com.h"
#include "host/dd_data_model_interface.h"
#include "host/memory/memory_host.h"

namespace bench {

// Registers every item into the host, sets the values of a delivered
// transmitter and makes one request for each item, with the transactions,
// entries, elements and members that the requests create; items are
// requested with what they read first, each once. Returns the number of
// items; an error text where a step failed.
std::size_t WholeDescription(const hart::ComPtr<hart::IDDDataModel>& description, hart::MemoryHost& host,
                             std::string& error);

// One round of BM_WholeDescription: WholeDescription on a new host.
std::size_t DescribeOnce(const hart::ComPtr<hart::IDDDataModel>& description, std::string& error);

// One round of BM_HostReplay: the recorded calls made into a new host, on
// slots bound once, then the delivered values set in it.
std::size_t ReplayOnce(const HostReplay& replay, HostReplay::Slots& slots);

// The host calls of one whole description, recorded once and compiled; the
// compiled replay then runs twice on the same slots, as the timed rounds use
// them, and must make exactly the recorded calls each time. Sets items to
// the number of items; raises std::runtime_error with the reason where a
// step fails.
HostReplay CheckedReplay(std::size_t& items);

}  // namespace bench
