// The current values of a transmitter as delivered: the primary variable is
// sensor 1, the secondary the terminal temperature, the tertiary and fourth
// not used; sensor 1 is a PT100 (a=385) resistance thermometer. ddhost sets
// them after registration, and so do the tests and benchmarks that want the
// host as a user first sees it.
#pragma once

#include <cstdint>
#include <string>

#include "base/item_names.h"
#include "host/error.h"
#include "host/memory/memory_host.h"

namespace ddhost {

struct Delivered {
  m4q::ItemName<m4q::kinds::Var> variable;
  std::uint8_t value;
};

inline constexpr Delivered kAsDelivered[] = {
    {m4q::names::primary_variable_code, 2},         {m4q::names::secondary_variable_code, 1},
    {m4q::names::tertiary_variable_code, 250},      {m4q::names::fourth_variable_code, 250},
    {m4q::names::transmitter_variable_code, 2},     {m4q::names::transmitter_variable_code_1, 2},
    {m4q::names::transmitter_variable_code_2, 1},   {m4q::names::transmitter_variable_code_3, 250},
    {m4q::names::transmitter_variable_code_4, 250}, {m4q::names::sensor_1_type, 1},
};

// Sets the values of a delivered transmitter in the host's registered
// variables. A description that registers none of these variables is not
// this transmitter's (a stand-in component): none is set, and that is no
// error. One that registers some of them but not all cannot be set up as
// delivered: those registered are set, and the error names the first one
// missing.
[[nodiscard]] inline hart::Status SetDelivered(hart::MemoryHost& host) {
  const Delivered* absent = nullptr;
  bool any = false;
  for (const Delivered& d : kAsDelivered) {
    if (host.SetValue(d.variable, hart::Variant::UI1(d.value))) {
      any = true;
    } else if (!absent) {
      absent = &d;
    }
  }
  if (!absent || !any) return {};
  return {hart::E_FAIL, "no variable " + std::string(absent->variable.text()) + " is registered"};
}

}  // namespace ddhost
