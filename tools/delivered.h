// The current values of a transmitter as delivered: the primary variable is
// sensor 1, the secondary the terminal temperature, the tertiary and fourth
// not used; sensor 1 is a PT100 (a=385) resistance thermometer. ddhost sets
// them after registration, and so do the tests and benchmarks that want the
// host as a user first sees it.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/memory/memory_host.h"

namespace ddhost {

struct Delivered {
  std::string_view variable;
  std::uint8_t value;
};

inline constexpr Delivered kAsDelivered[] = {
    {"primary_variable_code", 2},         {"secondary_variable_code", 1},
    {"tertiary_variable_code", 250},      {"fourth_variable_code", 250},
    {"transmitter_variable_code", 2},     {"transmitter_variable_code_1", 2},
    {"transmitter_variable_code_2", 1},   {"transmitter_variable_code_3", 250},
    {"transmitter_variable_code_4", 250}, {"sensor_1_type", 1},
};

// Sets the values of a delivered transmitter in the host's registered
// variables.
inline void SetDelivered(hart::MemoryHost& host) {
  for (const Delivered& d : kAsDelivered) host.SetValue(d.variable, hart::Variant::UI1(d.value));
}

}  // namespace ddhost
