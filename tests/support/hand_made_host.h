// A host made by hand for the requests of a test: variables, collections
// and arrays placed into the in-memory host as the test needs them, the
// device's measurement collections and mapping arrays, and a journal of the
// calls the component makes. The kernel hands the placed items out as they
// stand, without having the description compute them.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/journal.h"
#include "host/memory_host.h"
#include "server/dd_data_model.h"

namespace m4q::testing {

class HandMadeHost {
 public:
  struct Member {
    std::string name;
    std::string target;
    std::int32_t kind = hart::HartItemKind::Variable;
  };
  // An array element referring to the item of that name and kind.
  struct Element {
    std::int16_t index;
    std::string_view target;
    std::int32_t kind = hart::HartItemKind::Collection;
  };

  HandMadeHost() : description_(DDDataModel::Create()), scope_(journal_) {}

  hart::MemoryHost& host() { return host_; }
  const hart::ComPtr<hart::IDDDataModel>& description() const { return description_; }
  hart::Journal& journal() { return journal_; }
  const std::vector<std::string>& messages() const { return host_.messages(); }
  KernelRef kernel() const { return host_.kernel(); }
  ModelRef model() const { return host_.model(); }

  // The whole device description registered, its items computed on demand,
  // with the variable codes of a transmitter as delivered.
  void RegisterDescription() {
    hart::JournalPause pause;
    host_.Attach(description_);
    const hart::Status status = host_.RegisterAll();
    ASSERT_TRUE(status.ok()) << status.text;
    const std::pair<std::string_view, std::int16_t> codes[] = {
        {"primary_variable_code", 2}, {"secondary_variable_code", 1}, {"tertiary_variable_code", 250},
        {"fourth_variable_code", 250}};
    for (const auto& [name, value] : codes) ASSERT_TRUE(host_.SetValue(name, Variant::I2(value))) << name;
  }

  template <class T>
  Ref<T> Place(std::string_view name, std::int32_t kind) {
    hart::JournalPause pause;
    auto item = hart::MakeHostObject<T>();
    auto ref = hart::MakeHostObject<hart::HartItemRef>();
    ref->Init(BStr(name), kind);
    item->ItemRef(ref);
    host_.Place(item);
    return item;
  }
  Ref<hart::HartVariable> Variable(std::string_view name, Variant value = {}) {
    auto v = Place<hart::HartVariable>(name, hart::HartItemKind::Variable);
    v->set_value(std::move(value));
    return v;
  }
  // A collection and, for members that name a variable not yet there, the
  // variable.
  void Collection(std::string_view name, const std::vector<Member>& members) {
    auto collection = Place<hart::HartCollection>(name, hart::HartItemKind::Collection);
    hart::JournalPause pause;
    auto list = hart::MakeHostObject<hart::HartMemberList>();
    for (const Member& m : members) {
      auto member = hart::MakeHostObject<hart::HartMember>();
      member->Name(m.name);
      member->Reference(NewRef(m.target, m.kind));
      list->Add(member);
      if (m.kind == hart::HartItemKind::Variable && !host_.Find(m.target, m.kind)) Variable(m.target);
    }
    collection->Members(list);
  }
  void Array(std::string_view name, const std::vector<Element>& elements) {
    auto array = Place<hart::HartArray>(name, hart::HartItemKind::Array);
    hart::JournalPause pause;
    auto list = hart::MakeHostObject<hart::HartArrayElementList>();
    for (const Element& e : elements) {
      auto element = hart::MakeHostObject<hart::HartArrayElement>();
      element->Index(e.index);
      element->Reference(NewRef(e.target, e.kind));
      list->Add(element, 0, 0);
    }
    array->Elements(list);
  }

  // The transmitter's three measurement collections and transmitter_variables
  // (1 terminal temperature, 2 sensor 1, 250 not used), as the device has them.
  void Measurements() {
    const auto measurement = [](std::string_view prefix) {
      auto p = std::string(prefix);
      return std::vector<Member>{
          {"DIGITAL_UNITS", p + "_digital_units"},
          {"DIGITAL_VALUE", p + "_digital_value"},
          {"RANGE_UNITS", p + "_digital_units"},
          {"UPPER_RANGE_VALUE", p + "_upper_range_value"},
          {"LOWER_RANGE_VALUE", p + "_lower_range_value"},
          {"PERCENT_RANGE", "input_percent_range"},
          {"SENSOR_UNITS", p + "_digital_units"},
          {"UPPER_SENSOR_LIMIT", p + "_upper_sensor_limit"},
          {"LOWER_SENSOR_LIMIT", p + "_lower_sensor_limit"},
          {"MINIMUM_SPAN", p + "_minimum_span"},
          {"DAMPING_VALUE", p + "_damping_value"},
          {"SENSOR_SERIAL_NUMBER", p + "_serial_number"},
          {"ANALOG_VALUE", "ma_analog_output_1_value"},
          {"ALARM_CODE", "ma_analog_output_1_alarm_select"},
          {"TRANSFER_FUNCTION", "transfer_function_code"},
      };
    };
    Collection("sensor1_measurement", measurement("sensor1"));
    Collection("ambient_temperature", measurement("electronics_temperature"));
    Collection("not_used_measurement", {{"DIGITAL_UNITS", "not_used_measurement_digital_units"},
                                        {"DIGITAL_VALUE", "not_used_measurement_digital_value"}});
    Array("transmitter_variables",
          {{1, "ambient_temperature"}, {2, "sensor1_measurement"}, {250, "not_used_measurement"}});
  }
  // dynamic_variables with elements 1 to 4 for the four variable codes; a
  // code of no measurement leaves its element out.
  void Mapping(std::int16_t pv, std::int16_t sv, std::int16_t tv, std::int16_t qv) {
    static const std::map<std::int16_t, std::string_view> kByCode{
        {1, "ambient_temperature"}, {2, "sensor1_measurement"}, {250, "not_used_measurement"}};
    std::vector<Element> elements;
    const std::int16_t codes[] = {pv, sv, tv, qv};
    for (std::int16_t k = 1; k <= 4; ++k) {
      const auto it = kByCode.find(codes[k - 1]);
      if (it != kByCode.end()) elements.push_back({k, it->second});
    }
    Array("dynamic_variables", elements);
  }

  // Journal and messages from here on hold only what the next request does.
  void Forget() {
    journal_.Clear();
    host_.model()->sink()->clear();
  }

 protected:
  static Ref<hart::HartItemRef> NewRef(std::string_view name, std::int32_t kind) {
    auto ref = hart::MakeHostObject<hart::HartItemRef>();
    ref->Init(BStr(name), kind);
    return ref;
  }

 private:
  hart::MemoryHost host_;
  hart::ComPtr<hart::IDDDataModel> description_;
  hart::Journal journal_;
  hart::JournalScope scope_;
};

}  // namespace m4q::testing
