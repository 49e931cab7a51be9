// A host for requests of the universal variables: every item registered, a
// hand-made transmitter_variables array in place of the device's own, and a
// variable object as an earlier request may have left it.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/journal_text.h"
#include "tests/support/test_host.h"

namespace m4q::testing {

// An array named `name` whose elements carry these indices, in this order.
inline Ref<hart::HartArray> MakeArray(std::string_view name, std::initializer_list<std::int16_t> indices) {
  hart::JournalPause pause;
  auto array = MakeItem<hart::HartArray>(name, hart::HartItemKind::Array);
  auto elements = hart::MakeHostObject<hart::HartArrayElementList>();
  for (const std::int16_t index : indices) {
    auto element = hart::MakeHostObject<hart::HartArrayElement>();
    element->Index(index);
    elements->Add(element, 0, 0);
  }
  array->Elements(elements);
  return array;
}

// An enumerated variable named `name` holding exactly these entries.
using Entries = std::vector<std::pair<std::int32_t, std::string_view>>;
inline Ref<hart::HartVariable> MakeCodeTable(std::string_view name, const Entries& entries) {
  hart::JournalPause pause;
  auto table = MakeItem<hart::HartVariable>(name, hart::HartItemKind::Variable);
  for (const auto& [value, description] : entries) {
    auto entry = hart::MakeHostObject<hart::HartEnumValue>();
    entry->Value(value);
    entry->Description(description);
    entry->Help("help of the table's own entry");
    table->VarType()->EnumValue(value, entry);
  }
  return table;
}

// A variable as an earlier request may have left it: every class flag and
// both handling flags set, a label and a help.
inline Ref<hart::HartVariable> UsedVariable() {
  hart::JournalPause pause;
  auto var = hart::MakeHostObject<hart::HartVariable>();
  for (std::int32_t index = 0; index < hart::HartClassIndex::Count; ++index) var->Class()->Flag(index, true);
  var->Handling(hart::HartHandlingIndex::HandlingWrite, true);
  var->Handling(hart::HartHandlingIndex::HandlingRead, true);
  var->Label("earlier label");
  var->Help("earlier help");
  return var;
}

class UniversalRequest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.RegisterAll();
    host_.host().Place(MakeArray("transmitter_variables", {2, 250, 1}));
  }

  // One request for the variable, on var_; the journal holds every call made
  // since the set-up.
  hart::Status Request(std::string_view name) { return host_.ComputeVar(name, var_); }
  std::vector<std::string> JournalLines() { return NormalizedLines(host_.journal()); }
  const hart::HartVariableType::Snapshot& type() const { return var_->var_type()->state(); }
  // The indices of the puts of `member` with the value True, in order.
  std::vector<std::int32_t> SetInOrder(std::string_view target_class, std::string_view member) {
    std::vector<std::int32_t> out;
    for (const auto& call : host_.journal().calls()) {
      if (call.kind == hart::CallKind::Put && call.member == member && call.target.starts_with(target_class) &&
          call.args.back() == "True") {
        out.push_back(std::stoi(call.args.front()));
      }
    }
    return out;
  }

  TestHost host_;
  Ref<hart::HartVariable> var_ = UsedVariable();
};

}  // namespace m4q::testing
