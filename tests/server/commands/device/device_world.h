// The host world of the device-command tests: the device's measurement
// collections and arrays made by hand, the primary variable on sensor 1, the
// four slot codes of command 33 at 2, 1, 250 and 1,
// `transmitter_variable_code` at 2, and `sensor_1_variables`.
#pragma once

#include "tests/server/commands/command_world.h"

namespace m4q::testing {

inline const std::vector<CommandWorld::Member>& Sensor1Variables() {
  static const std::vector<CommandWorld::Member> members{
      {"SENSOR_TYPE", "sensor_1_type"},
      {"SENSOR_CONN", "sensor_1_connection"},
      {"TWO_WIRE_OFFSET", "sensor_1_two_wire_offset"},
  };
  return members;
}

inline void DeviceWorld(CommandWorld& world) {
  world.PlaceMeasurements();
  world.PlaceMapping(2, 1, 250, 250);
  world.PlaceCollection("sensor_1_variables", Sensor1Variables());
  world.PlaceVariable("transmitter_variable_code_1", Variant::I2(2));
  world.PlaceVariable("transmitter_variable_code_2", Variant::I2(1));
  world.PlaceVariable("transmitter_variable_code_3", Variant::I2(250));
  world.PlaceVariable("transmitter_variable_code_4", Variant::I2(1));
  world.PlaceVariable("transmitter_variable_code", Variant::I2(2));
  world.Forget();
}

}  // namespace m4q::testing
