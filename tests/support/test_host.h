// The test host: the in-memory host with the device description attached and
// a journal of every host call. A test fills it one of two ways, or both:
// - the whole description registered, the kernel computing items on demand
//   through the description (RegisterAll);
// - items placed by hand as the test needs them (Place...), which the kernel
//   hands out as they stand, without the description computing them.
// For sweeps, fuzzing and benchmarks there is also the host whose items are
// each computed once and from then on handed out as they stand
// (ComputeEveryItemOnce; delivered_host.h starts it from a delivered
// transmitter).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/journal.h"
#include "host/memory/memory_host.h"
#include "server/dd_data_model.h"
#include "tests/support/host_items.h"

namespace m4q::testing {

// The device's own source file, as messages about its references name it.
inline constexpr std::string_view kDeviceSource =
    R"(..\\..\\Divisions\\stallard_measurement\\temperature\\hart\\M4Q\\0101\\src\\M4Q_51x)";

class TestHost {
 public:
  // A collection member referring to the item of that name and kind.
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

  TestHost() : description_(DDDataModel::Create()), scope_(journal_) {}

  hart::IDDDataModel& dd() { return *description_.get(); }
  const hart::ComPtr<hart::IDDDataModel>& description() const { return description_; }
  hart::MemoryHost& host() { return host_; }
  hart::Journal& journal() { return journal_; }
  const Ref<hart::MemoryKernel>& kernel() const { return host_.kernel(); }
  const Ref<hart::MemoryComponentModel>& model() const { return host_.model(); }
  const std::vector<std::string>& messages() const { return host_.messages(); }

  // Registers every item (unjournaled) and lets the kernel compute items on
  // demand through the description.
  void RegisterAll() {
    hart::JournalPause pause;
    host_.Attach(description_);
    const hart::Status status = host_.RegisterAll();
    ASSERT_TRUE(status.ok()) << status.text;
  }
  // The four variable codes (primary_variable_code ...), unjournaled.
  void SetVariableCodes(std::int16_t pv, std::int16_t sv, std::int16_t tv, std::int16_t qv) {
    hart::JournalPause pause;
    const std::pair<std::string_view, std::int16_t> codes[] = {{"primary_variable_code", pv},
                                                               {"secondary_variable_code", sv},
                                                               {"tertiary_variable_code", tv},
                                                               {"fourth_variable_code", qv}};
    for (const auto& [name, value] : codes) ASSERT_TRUE(host_.SetValue(name, Variant::I2(value))) << name;
  }

  // The item of that name and kind the host holds, if it is a T.
  template <class T>
  Ref<T> Item(std::string_view name, std::int32_t kind) const {
    return hart::TryAs<T>(host_.Find(name, kind));
  }
  Ref<hart::HartVariable> Variable(std::string_view name) const {
    return Item<hart::HartVariable>(name, hart::HartItemKind::Variable);
  }

  // One attribute request for a variable, as the host makes it.
  hart::Status ComputeVar(std::string_view name, Ref<hart::HartVariable>& obj) {
    BStr n(name);
    Ref<hart::HartVariable> result;
    return dd().ComputeVarAttrs(host_.kernel(), host_.model(), n, obj, result);
  }

  // An item of that name placed into the host, in place of one registered
  // under the name.
  template <class T>
  Ref<T> Place(std::string_view name, std::int32_t kind) {
    auto item = MakeItem<T>(name, kind);
    hart::JournalPause pause;
    host_.Place(item);
    return item;
  }
  Ref<hart::HartVariable> PlaceVariable(std::string_view name, Variant value = {}) {
    auto v = Place<hart::HartVariable>(name, hart::HartItemKind::Variable);
    v->set_value(std::move(value));
    return v;
  }
  // A collection and, for members that name a variable not yet there, the
  // variable.
  void PlaceCollection(std::string_view name, const std::vector<Member>& members) {
    auto collection = Place<hart::HartCollection>(name, hart::HartItemKind::Collection);
    hart::JournalPause pause;
    auto list = hart::MakeHostObject<hart::HartMemberList>();
    for (const Member& m : members) {
      auto member = hart::MakeHostObject<hart::HartMember>();
      member->Name(m.name);
      member->Reference(ItemRefTo(m.target, m.kind));
      list->Add(member);
      if (m.kind == hart::HartItemKind::Variable && !host_.Find(m.target, m.kind)) PlaceVariable(m.target);
    }
    collection->Members(list);
  }
  void PlaceArray(std::string_view name, const std::vector<Element>& elements) {
    auto array = Place<hart::HartArray>(name, hart::HartItemKind::Array);
    hart::JournalPause pause;
    auto list = hart::MakeHostObject<hart::HartArrayElementList>();
    for (const Element& e : elements) {
      auto element = hart::MakeHostObject<hart::HartArrayElement>();
      element->Index(e.index);
      element->Reference(ItemRefTo(e.target, e.kind));
      list->Add(element, 0, 0);
    }
    array->Elements(list);
  }

  // A collection as the description makes it, placed in place of one
  // registered under its name, and the variables its members name that are
  // not yet there.
  void PlaceDescribed(ItemName<kinds::Collection> name) {
    auto collection = Place<hart::HartCollection>(name, hart::HartItemKind::Collection);
    hart::JournalPause pause;
    BStr n(name);
    Ref<hart::HartCollection> result;
    const hart::Status status = dd().ComputeCollectionAttrs(host_.kernel(), host_.model(), n, collection, result);
    ASSERT_TRUE(status.ok()) << status.text;
    for (const auto& member : collection->members()->elements()) {
      const std::string_view target = (*member->reference())->name();
      if (!host_.Find(target, hart::HartItemKind::Variable)) PlaceVariable(target);
    }
  }

  // The transmitter's three measurement collections and transmitter_variables
  // (1 terminal temperature, 2 sensor 1, 250 not used), as the device has them.
  void PlaceMeasurements() {
    PlaceDescribed(names::sensor1_measurement);
    PlaceDescribed(names::ambient_temperature);
    PlaceDescribed(names::not_used_measurement);
    PlaceArray("transmitter_variables",
               {{1, "ambient_temperature"}, {2, "sensor1_measurement"}, {250, "not_used_measurement"}});
  }
  // dynamic_variables with elements 1 to 4 for the four variable codes; a
  // code of no measurement leaves its element out.
  void PlaceMapping(std::int16_t pv, std::int16_t sv, std::int16_t tv, std::int16_t qv) {
    static const std::map<std::int16_t, std::string_view> kByCode{
        {1, "ambient_temperature"}, {2, "sensor1_measurement"}, {250, "not_used_measurement"}};
    std::vector<Element> elements;
    const std::int16_t codes[] = {pv, sv, tv, qv};
    for (std::int16_t k = 1; k <= 4; ++k) {
      const auto it = kByCode.find(codes[k - 1]);
      if (it != kByCode.end()) elements.push_back({k, it->second});
    }
    PlaceArray("dynamic_variables", elements);
  }

  // Journal and messages from here on hold only what the next request does.
  void Forget() {
    journal_.Clear();
    host_.model()->sink()->clear();
  }

 private:
  hart::MemoryHost host_;
  hart::ComPtr<hart::IDDDataModel> description_;
  hart::Journal journal_;
  hart::JournalScope scope_;
};

// Arrays, collections and relations first, then variables, commands, menus
// and methods, each kind in registration order.
inline constexpr std::int32_t kReadOrder[] = {hart::HartItemKind::Array,        hart::HartItemKind::Collection,
                                              hart::HartItemKind::UnitRelation, hart::HartItemKind::Variable,
                                              hart::HartItemKind::Command,      hart::HartItemKind::Menu,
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

}  // namespace m4q::testing
