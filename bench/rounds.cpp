/*
 * Runs the whole description against an in-memory host, either through the component or by
 * replaying its recorded host calls. CheckedReplay records one component run in a journal,
 * compiles it and compares two replays with it; ReplayOnce then needs slots that Bind has readied
 * for that same replay. WholeDescription reports a failed step as text, while the replay functions
 * throw.
 */
#include "bench/rounds.h"

#include <stdexcept>
#include <vector>

#include "host/journal.h"
#include "server/dd_data_model.h"
#include "tests/support/journal_text.h"
#include "tests/support/test_host.h"
#include "tools/cli/delivered.h"

namespace bench {

std::size_t WholeDescription(const hart::ComPtr<hart::IDDDataModel>& description, hart::MemoryHost& host,
                             std::string& error) {
  host.Attach(description);
  // A failed step doesn't stop the ones after it, and a later failure replaces the earlier text.
  // Success leaves error untouched, so callers start with it empty and test it afterwards.
  if (const hart::Status status = host.RegisterAll(); !status.ok()) error = status.text;
  if (const hart::Status status = ddhost::SetDelivered(host); !status.ok()) error = status.text;
  if (const hart::Status status = m4q::testing::ComputeEveryItemOnce(host); !status.ok()) error = status.text;
  return host.items()->items().size();
}

[[gnu::noinline]] std::size_t DescribeOnce(const hart::ComPtr<hart::IDDDataModel>& description, std::string& error) {
  hart::MemoryHost host;
  return WholeDescription(description, host, error);
}

// WholeDescription sets the delivered values between registration and the
// requests; here they come last, which changes no call: no recorded call
// reads a value (the replay has no member that does).
[[gnu::noinline]] std::size_t ReplayOnce(const HostReplay& replay, HostReplay::Slots& slots) {
  hart::MemoryHost host;
  const std::size_t calls = replay.Play(host, slots);
  if (const hart::Status status = ddhost::SetDelivered(host); !status.ok()) throw std::runtime_error(status.text);
  return calls;
}

HostReplay CheckedReplay(std::size_t& items) {
  std::string error;
  hart::Journal journal;
  {
    hart::MemoryHost host;
    hart::JournalScope scope(journal);
    items = WholeDescription(m4q::DDDataModel::Create(), host, error);
  }
  // Checked before compiling, so that a recording cut short by a failed step never becomes the
  // reference for the replays.
  if (!error.empty()) throw std::runtime_error(error);
  HostReplay replay(journal.calls());
  const std::vector<std::string> recorded = m4q::testing::NormalizedLines(journal);
  HostReplay::Slots slots;
  replay.Bind(slots);
  for (int round = 0; round < 2; ++round) {
    hart::Journal again;
    {
      hart::JournalScope scope(again);
      ReplayOnce(replay, slots);
    }
    if (m4q::testing::NormalizedLines(again) != recorded) {
      throw std::runtime_error("the replay makes other host calls than the recording");
    }
  }
  return replay;
}

}  // namespace bench
