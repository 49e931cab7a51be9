// What the fuzz targets share: a host with every item registered and the
// values of a delivered transmitter set, made once per process, and a way to
// make one request of any kind on a fresh object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "host/journal.h"
#include "host/memory/memory_host.h"

namespace m4q::fuzz {

// The registered host; its items are as registration left them, the values
// as delivered.
hart::MemoryHost& Host();
hart::IDDDataModel& Description();

// For the length of one input: the host holds the values of a delivered
// transmitter and an empty message sink when the input starts, and again when
// it ends, so that an input frees what it made (libFuzzer looks for a leak,
// at great cost, after every input that did not).
class CleanHost {
 public:
  CleanHost() { Restore(); }
  ~CleanHost() { Restore(); }
  CleanHost(const CleanHost&) = delete;
  CleanHost& operator=(const CleanHost&) = delete;

 private:
  static void Restore();
};

// Makes every Compute request of the data model under this name, each on a
// fresh object, and runs the method body of that name. Returns how many
// requests failed.
int RequestEverything(std::string_view name);

// The fuzz targets. Each takes any bytes and must neither crash, hang, leak
// nor trip a sanitizer.
void FuzzNames(std::span<const std::uint8_t> data);
void FuzzValues(std::span<const std::uint8_t> data);
void FuzzMethod(std::span<const std::uint8_t> data);

}  // namespace m4q::fuzz
