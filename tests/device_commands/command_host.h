// A test host for the commands: every item registered, and in place of the
// description's own arrays and collections hand-made ones that the test can
// change: the three measurement collections, `transmitter_variables` with
// elements 1, 2 and 250, `dynamic_variables` whose element 1 stands for the
// collection that the test maps to the primary variable, and
// `sensor_1_variables`. A command is asked for as the host asks for it.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/test_host.h"

namespace m4q::testing {

namespace HartItemKind = hart::HartItemKind;

// A member name and the item it refers to (a variable unless a kind is given).
struct MemberSpec {
  std::string_view name;
  std::string_view target;
  std::int32_t kind = HartItemKind::Variable;
};

// An element index and the collection it refers to.
struct ElementSpec {
  std::int16_t index;
  std::string_view collection;
};

inline const std::vector<MemberSpec>& Sensor1Measurement() {
  static const std::vector<MemberSpec> members{
      {"DIGITAL_UNITS", "sensor1_digital_units"},
      {"DIGITAL_VALUE", "sensor1_digital_value"},
      {"RANGE_UNITS", "sensor1_digital_units"},
      {"UPPER_RANGE_VALUE", "sensor1_upper_range_value"},
      {"LOWER_RANGE_VALUE", "sensor1_lower_range_value"},
      {"PERCENT_RANGE", "input_percent_range"},
      {"SENSOR_UNITS", "sensor1_digital_units"},
      {"UPPER_SENSOR_LIMIT", "sensor1_upper_sensor_limit"},
      {"LOWER_SENSOR_LIMIT", "sensor1_lower_sensor_limit"},
      {"MINIMUM_SPAN", "sensor1_minimum_span"},
      {"DAMPING_VALUE", "sensor1_damping_value"},
      {"SENSOR_SERIAL_NUMBER", "sensor1_serial_number"},
      {"ANALOG_VALUE", "ma_analog_output_1_value"},
      {"ALARM_CODE", "ma_analog_output_1_alarm_select"},
      {"TRANSFER_FUNCTION", "transfer_function_code"},
  };
  return members;
}

inline const std::vector<MemberSpec>& AmbientTemperature() {
  static const std::vector<MemberSpec> members{
      {"DIGITAL_UNITS", "electronics_temperature_digital_units"},
      {"DIGITAL_VALUE", "electronics_temperature_digital_value"},
      {"RANGE_UNITS", "electronics_temperature_digital_units"},
      {"UPPER_RANGE_VALUE", "electronics_temperature_upper_range_value"},
      {"LOWER_RANGE_VALUE", "electronics_temperature_lower_range_value"},
      {"PERCENT_RANGE", "input_percent_range"},
      {"SENSOR_UNITS", "electronics_temperature_digital_units"},
      {"UPPER_SENSOR_LIMIT", "electronics_temperature_upper_sensor_limit"},
      {"LOWER_SENSOR_LIMIT", "electronics_temperature_lower_sensor_limit"},
      {"MINIMUM_SPAN", "electronics_temperature_minimum_span"},
      {"DAMPING_VALUE", "electronics_temperature_damping_value"},
      {"SENSOR_SERIAL_NUMBER", "electronics_temperature_serial_number"},
      {"ANALOG_VALUE", "ma_analog_output_1_value"},
      {"ALARM_CODE", "ma_analog_output_1_alarm_select"},
      {"TRANSFER_FUNCTION", "transfer_function_code"},
  };
  return members;
}

inline const std::vector<MemberSpec>& NotUsedMeasurement() {
  static const std::vector<MemberSpec> members{
      {"DIGITAL_UNITS", "not_used_measurement_digital_units"},
      {"DIGITAL_VALUE", "not_used_measurement_digital_value"},
  };
  return members;
}

inline const std::vector<MemberSpec>& Sensor1Variables() {
  static const std::vector<MemberSpec> members{
      {"SENSOR_TYPE", "sensor_1_type"},
      {"SENSOR_CONN", "sensor_1_connection"},
      {"TWO_WIRE_OFFSET", "sensor_1_two_wire_offset"},
  };
  return members;
}

class CommandHost {
 public:
  // Registers every item and places the hand-made arrays and collections:
  // the primary variable mapped to sensor 1, the four slot codes 2, 1, 250,
  // 1 and `transmitter_variable_code` 2.
  void SetUp() {
    test_host_.RegisterAll();
    PlaceCollection("sensor1_measurement", Sensor1Measurement());
    PlaceCollection("ambient_temperature", AmbientTemperature());
    PlaceCollection("not_used_measurement", NotUsedMeasurement());
    PlaceCollection("sensor_1_variables", Sensor1Variables());
    PlaceArray("transmitter_variables",
               {{1, "ambient_temperature"}, {2, "sensor1_measurement"}, {250, "not_used_measurement"}});
    MapPrimaryVariable("sensor1_measurement");
    SetCode("transmitter_variable_code_1", 2);
    SetCode("transmitter_variable_code_2", 1);
    SetCode("transmitter_variable_code_3", 250);
    SetCode("transmitter_variable_code_4", 1);
    SetCode("transmitter_variable_code", 2);
    test_host_.journal().Clear();
  }

  TestHost& test_host() { return test_host_; }
  hart::MemoryHost& host() { return test_host_.host(); }
  hart::Journal& journal() { return test_host_.journal(); }
  const std::vector<std::string>& messages() const { return test_host_.messages(); }

  // Element 1 of `dynamic_variables` refers to the collection; an empty
  // name leaves the array without elements.
  void MapPrimaryVariable(std::string_view collection) {
    if (collection.empty()) {
      PlaceArray("dynamic_variables", {});
    } else {
      PlaceArray("dynamic_variables", {{1, collection}});
    }
  }

  void SetCode(std::string_view variable, std::int16_t value) {
    ASSERT_TRUE(host().SetValue(variable, hart::Variant::I2(value))) << variable;
  }

  static Ref<hart::HartItemRef> ItemRef(std::string_view name, std::int32_t kind) {
    auto ref = hart::MakeHostObject<hart::HartItemRef>();
    ref->Init(BStr(name), kind);
    return ref;
  }

  void PlaceCollection(std::string_view name, const std::vector<MemberSpec>& members) {
    hart::JournalPause pause;
    auto collection = hart::MakeHostObject<hart::HartCollection>();
    collection->ItemRef(ItemRef(name, HartItemKind::Collection));
    auto list = hart::MakeHostObject<hart::HartMemberList>();
    for (const MemberSpec& m : members) {
      auto member = hart::MakeHostObject<hart::HartMember>();
      member->Name(m.name);
      member->Reference(ItemRef(m.target, m.kind));
      list->Add(member);
    }
    collection->Members(list);
    host().Place(collection);
  }

  void PlaceArray(std::string_view name, std::initializer_list<ElementSpec> elements) {
    hart::JournalPause pause;
    auto array = hart::MakeHostObject<hart::HartArray>();
    array->ItemRef(ItemRef(name, HartItemKind::Array));
    auto list = hart::MakeHostObject<hart::HartArrayElementList>();
    for (const ElementSpec& e : elements) {
      auto element = hart::MakeHostObject<hart::HartArrayElement>();
      element->Index(e.index);
      element->Reference(ItemRef(e.collection, HartItemKind::Collection));
      list->Add(element, 0, 0);
    }
    array->Elements(list);
    host().Place(array);
  }

  // The registered command of that name, asked for its attributes once; the
  // request's status goes to `status`.
  Ref<hart::HartCommand> Request(std::string_view name, hart::Status* status = nullptr) {
    Ref<hart::HartCommand> obj = test_host_.Item<hart::HartCommand>(name, HartItemKind::Command);
    EXPECT_TRUE(obj) << name;
    BStr n(name);
    Ref<hart::HartCommand> result;
    const hart::Status s = test_host_.dd().ComputeCmdAttrs(host().kernel(), host().model(), n, obj, result);
    if (status) {
      *status = s;
    } else {
      EXPECT_TRUE(s.ok()) << name << ": " << s.text;
    }
    return obj;
  }

 private:
  TestHost test_host_;
};

}  // namespace m4q::testing
