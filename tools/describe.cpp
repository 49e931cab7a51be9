/*
 * Turns the host's item objects into JSON. DescribeItem starts from the item's name and kind, then
 * lets the describer of each class it matches add keys to the same object; these use the shared
 * helpers for codes, flags, references and values. References are written as name and kind only
 * and never followed, so items that refer to each other cannot cause endless recursion. In general
 * a missing key means that the property was not set, while an empty array means a list that is
 * present but has no elements.
 */
#include "tools/describe.h"

#include <array>
#include <charconv>
#include <string_view>
#include <utility>

namespace ddhost {

namespace {

using hart::Ref;

// A code value and its name in the host.
struct Name {
  std::int32_t code;
  std::string_view name;
};

// A code without a name in the table is returned as the number itself, so nothing is lost: with
// kKinds, 6 gives "UnitRelation" and 5 gives 5. Readers of the JSON must therefore accept a string
// or a number.
template <std::size_t N>
Json CodeName(const std::array<Name, N>& names, std::int32_t code) {
  for (const Name& n : names) {
    if (n.code == code) return n.name;
  }
  return code;
}

// The names of the flags that are set, in index order.
template <std::size_t N, class IsSet>
Json FlagNames(const std::array<Name, N>& names, IsSet is_set) {
  Json out = Json::array();
  // Only the indexes in the table are asked for, so a flag set at an index that the table leaves
  // out does not show, unlike an unnamed code in CodeName.
  for (const Name& n : names) {
    if (is_set(n.code)) out.push_back(n.name);
  }
  return out;
}

// The codes have gaps, so each entry carries its own code and the position in the array means
// nothing; 5 and 7 have no name here.
constexpr std::array<Name, 8> kKinds{{{0, "Variable"},
                                      {1, "Command"},
                                      {2, "Menu"},
                                      {3, "EditDisplay"},
                                      {4, "Method"},
                                      {6, "UnitRelation"},
                                      {8, "Array"},
                                      {9, "Collection"}}};
constexpr std::array<Name, 7> kTypeCodes{{{0, "TypeFloat"},
                                          {3, "TypeUnsigned"},
                                          {4, "TypeEnumerated"},
                                          {5, "TypeBitEnumerated"},
                                          {6, "TypeIndex"},
                                          {8, "TypePackedAscii"},
                                          {11, "TypeDate"}}};
// The numbers in the flag tables are indexes handed to the object's flag call, not bit masks: 4
// asks for flag 4, not for the bit of value 4.
constexpr std::array<Name, 13> kClassFlags{{{0, "Class0"},
                                            {1, "Class1"},
                                            {2, "Class2"},
                                            {3, "Class3"},
                                            {4, "ClassAnalogOutput"},
                                            {5, "Class5"},
                                            {6, "Class6"},
                                            {7, "ClassHart"},
                                            {8, "ClassDevice"},
                                            {9, "ClassDynamic"},
                                            {10, "ClassDiagnostic"},
                                            {11, "Class11"},
                                            {12, "ClassLocal"}}};
constexpr std::array<Name, 2> kHandlingFlags{{{0, "HandlingWrite"}, {1, "HandlingRead"}}};
// Indexes 1 and 14 are left out, so they are never asked for.
constexpr std::array<Name, 14> kStatusClassFlags{{{0, "StatusHardware"},
                                                  {2, "StatusProcess"},
                                                  {3, "StatusMode"},
                                                  {4, "StatusData"},
                                                  {5, "StatusMisc"},
                                                  {6, "StatusEvent"},
                                                  {7, "StatusState"},
                                                  {8, "StatusSelfCorrecting"},
                                                  {9, "StatusCorrectable"},
                                                  {10, "StatusUncorrectable"},
                                                  {11, "StatusSummary"},
                                                  {12, "StatusDetail"},
                                                  {13, "StatusMore"},
                                                  {15, "StatusIgnoreInTemporaryMaster"}}};
constexpr std::array<Name, 4> kOutputKinds{{{0, "OutputKindDynamic"},
                                            {1, "OutputKindTransmitter"},
                                            {2, "OutputKindAnalogOutput"},
                                            {3, "OutputKindAll"}}};
constexpr std::array<Name, 2> kOutputFlags{{{0, "OutputManual"}, {1, "OutputBad"}}};
constexpr std::array<Name, 3> kOperations{{{0, "Read"}, {1, "Write"}, {2, "Command"}}};
constexpr std::array<Name, 2> kDataKinds{{{0, "Constant"}, {1, "Reference"}}};
constexpr std::array<Name, 6> kResponseCodeTypes{{{0, "Success"},
                                                  {1, "DataEntryWarning"},
                                                  {2, "MiscWarning"},
                                                  {3, "DataEntryError"},
                                                  {4, "ModeError"},
                                                  {6, "MiscError"}}};
constexpr std::array<Name, 2> kQualifiers{{{0, "DisplayValue"}, {1, "ReadOnly"}}};

// Sets the key only when the optional property was set.
template <class T>
void Optional(Json& out, std::string_view key, const std::optional<T>& value) {
  // An unset property leaves no key at all, which keeps it apart from one set to zero or to an
  // empty text.
  if (value) out[std::string(key)] = *value;
}

// The item that an object reference names, by its item reference; its
// object name when it is no registered item.
Json ItemOf(const Ref<hart::HartItem>& item) {
  // Three results are possible: null for no item, an object with name and kind for an item that
  // has a reference, and a plain string for one that has only its id.
  if (!item) return nullptr;
  return item->item_ref() ? DescribeReference(item->item_ref()) : Json(item->id());
}

// Order and duplicates are kept, and a null reference stays in its place as null, so positions
// match the host's list.
Json References(const std::vector<Ref<hart::HartItemRef>>& refs) {
  Json out = Json::array();
  for (const auto& ref : refs) out.push_back(DescribeReference(ref));
  return out;
}

// The map gives ascending indexes, and the index is written beside each value because the indexes
// may have gaps: limits set at 1 and 3 give two entries that still say 1 and 3.
Json Limits(const std::map<std::int32_t, hart::Variant>& limits) {
  Json out = Json::array();
  for (const auto& [index, value] : limits) out.push_back({{"Index", index}, {"Value", DescribeValue(value)}});
  return out;
}

Json DescribeStatusClasses(const Ref<hart::HartStatusClasses>& classes) {
  if (!classes) return nullptr;
  Json out = FlagNames(kStatusClassFlags, [&](std::int32_t i) { return classes->flag(i); });
  Json described{{"Flags", std::move(out)}};
  // The key appears only where the list exists. A list without elements still gives
  // "OutputClasses" as an empty array.
  if (const auto& list = classes->output_classes()) {
    Json outputs = Json::array();
    for (const auto& output : list->elements()) {
      outputs.push_back({{"Kind", CodeName(kOutputKinds, output->kind())},
                         {"Flags", FlagNames(kOutputFlags, [&](std::int32_t i) { return output->flag(i); })}});
    }
    described["OutputClasses"] = std::move(outputs);
  }
  return described;
}

// The type must not be null; DescribeVariable checks that before it calls. Apart from the
// properties tested here nothing is written, so a type with none of them set gives an empty
// object.
Json DescribeType(const Ref<hart::HartVariableType>& type) {
  const auto& s = type->state();
  Json out = Json::object();
  if (s.type_code) out["TypeCode"] = CodeName(kTypeCodes, *s.type_code);
  Optional(out, "Size", s.size);
  if (s.scaling_factor) out["ScalingFactor"] = DescribeValue(*s.scaling_factor);
  Optional(out, "DisplayFormat", s.display_format);
  Optional(out, "EditFormat", s.edit_format);
  // The upper bound is reported as it was set and not compared with the limits below, so the two
  // can differ in the output.
  Optional(out, "MinMaxUpperBound", s.min_max_upper_bound);
  if (!s.min_values.empty()) out["MinValues"] = Limits(s.min_values);
  if (!s.max_values.empty()) out["MaxValues"] = Limits(s.max_values);
  Optional(out, "EnumUpperBound", s.enum_upper_bound);
  if (!s.enum_values.empty()) {
    Json entries = Json::array();
    for (const auto& [code, entry] : s.enum_values) {  // ascending code
      // A code can be in the map with no entry object behind it; such a code is passed over, and
      // the array can then be shorter than the map, or even empty.
      if (!entry) continue;
      entries.push_back({{"Value", entry->value()}, {"Description", entry->description()}, {"Help", entry->help()}});
    }
    out["EnumValues"] = std::move(entries);
  }
  Optional(out, "BitEnumUpperBound", s.bit_enum_upper_bound);
  if (!s.bit_enum_values.empty()) {
    Json entries = Json::array();
    for (const auto& [mask, entry] : s.bit_enum_values) {
      if (!entry) continue;
      Json e{{"Value", entry->value()}, {"Description", entry->description()}, {"Help", entry->help()}};
      // Class flags, status classes and the action are optional for each bit, so entries of the
      // same array can have different keys.
      if (const auto& flags = entry->class_flags()) {
        e["Class"] = FlagNames(kClassFlags, [&](std::int32_t i) { return flags->flag(i); });
      }
      if (entry->status_classes()) e["StatusClasses"] = DescribeStatusClasses(entry->status_classes());
      if (entry->action()) e["Action"] = DescribeReference(entry->action());
      entries.push_back(std::move(e));
    }
    out["BitEnumValues"] = std::move(entries);
  }
  // The array is given by name and kind, not by its contents. Its elements are described only when
  // the array itself is passed to DescribeItem.
  if (s.indexed_array) out["IndexedArray"] = ItemOf(s.indexed_array);
  if (s.index_list) {
    Json list = Json::array();
    for (const auto& value : s.index_list->elements()) list.push_back(DescribeValue(value));
    out["IndexList"] = std::move(list);
  }
  return out;
}

void DescribeVariable(const hart::HartVariable& v, Json& out) {
  Optional(out, "Label", v.label());
  Optional(out, "Help", v.help());
  if (v.class_flags()) out["Class"] = FlagNames(kClassFlags, [&](std::int32_t i) { return v.class_flags()->flag(i); });
  // Handling is written for every variable, even with neither flag set, when it is an empty array;
  // the other keys depend on the property being there.
  out["Handling"] = FlagNames(kHandlingFlags, [&](std::int32_t i) { return v.handling(i); });
  if (v.var_type()) out["VarType"] = DescribeType(v.var_type());
  Optional(out, "ConstantUnit", v.constant_unit());
  if (v.edit_actions()) out["EditActions"] = References(v.edit_actions()->elements());
  // A variable that has no value yet gets no "Value" key, where DescribeValue alone would have
  // given null.
  if (!v.value().is_empty()) out["Value"] = DescribeValue(v.value());
}

// The list must not be null; DescribeCommand tests the request and the reply before each call.
// Items keep the order of the list.
Json DescribeDataItems(const Ref<hart::HartDataItemList>& list) {
  Json out = Json::array();
  for (const auto& item : list->elements()) {
    Json d = Json::object();
    if (item->data_kind()) d["DataKind"] = CodeName(kDataKinds, *item->data_kind());
    if (item->value()) d["Value"] = DescribeValue(*item->value());
    // Whether a reference was set is asked apart from the reference itself: one set to null shows
    // as "Reference": null, and one never set leaves no key.
    if (item->reference_set()) d["Reference"] = DescribeReference(item->reference());
    Optional(d, "Mask", item->mask());
    d["IsIndex"] = item->is_index();
    d["IsInfo"] = item->is_info();
    out.push_back(std::move(d));
  }
  return out;
}

void DescribeCommand(const hart::HartCommand& c, Json& out) {
  Optional(out, "Number", c.number());
  if (c.operation()) out["Operation"] = CodeName(kOperations, *c.operation());
  if (c.transactions()) {
    Json transactions = Json::array();
    for (const auto& t : c.transactions()->elements()) {
      Json d{{"Number", t->number()}};
      // A transaction without a request or reply object lacks that key, while one with an empty
      // list shows an empty array.
      if (t->request()) d["Request"] = DescribeDataItems(t->request());
      if (t->reply()) d["Reply"] = DescribeDataItems(t->reply());
      transactions.push_back(std::move(d));
    }
    out["Transactions"] = std::move(transactions);
  }
  if (c.response_codes()) {
    Json codes = Json::array();
    for (const auto& r : c.response_codes()->elements()) {
      // The code stays a number and only its type is named. A type of 5 is not in the table and
      // would be written as 5.
      codes.push_back({{"Code", r->code()},
                       {"CodeType", CodeName(kResponseCodeTypes, r->code_type())},
                       {"Description", r->description()},
                       {"Help", r->help()}});
    }
    out["ResponseCodes"] = std::move(codes);
  }
}

void DescribeMenu(const hart::HartMenu& m, Json& out) {
  Optional(out, "Label", m.label());
  if (m.items()) {
    Json items = Json::array();
    for (const auto& entry : m.items()->elements()) {
      // Entries stay in menu order. The qualifier is an array because both flags can be set on one
      // entry, and it is empty when neither is.
      items.push_back({{"Reference", DescribeReference(entry->reference())},
                       {"Qualifier", FlagNames(kQualifiers, [&](std::int32_t i) { return entry->qualifier(i); })}});
    }
    out["Items"] = std::move(items);
  }
}

void DescribeArray(const hart::HartArray& a, Json& out) {
  Optional(out, "Label", a.label());
  Optional(out, "Help", a.help());
  if (a.elements()) {
    Json elements = Json::array();
    for (const auto& e : a.elements()->elements()) {
      // The index is the element's own, which need not be its position in this array, so readers
      // should look elements up by "Index".
      elements.push_back({{"Index", e->index()},
                          {"Description", e->description()},
                          {"Help", e->help()},
                          {"Reference", DescribeReference(e->reference())}});
    }
    out["Elements"] = std::move(elements);
  }
}

void DescribeCollection(const hart::HartCollection& c, Json& out) {
  Optional(out, "Label", c.label());
  Optional(out, "Help", c.help());
  if (c.members()) {
    Json members = Json::array();
    for (const auto& m : c.members()->elements()) {
      // Members are written as an array and not as an object keyed by name, so their order is kept
      // and a repeated name would not overwrite an earlier member.
      members.push_back({{"Name", m->name()},
                         {"Description", m->description()},
                         {"Help", m->help()},
                         {"Reference", DescribeReference(m->reference())}});
    }
    out["Members"] = std::move(members);
  }
}

// A relation adds only these two keys; the variables themselves are named, not described, and
// dependents keep the order of their list.
void DescribeRelation(const hart::HartRelation& r, Json& out) {
  if (r.unit_variable()) out["UnitVariable"] = DescribeReference(r.unit_variable());
  if (r.dependents()) out["Dependents"] = References(r.dependents()->elements());
}

}  // namespace

Json KindName(std::int32_t kind) { return CodeName(kKinds, kind); }

// Null in gives null out. The lists above rely on this to keep empty places, and DescribeItem
// tests for it.
Json DescribeReference(const Ref<hart::HartItemRef>& ref) {
  if (!ref) return nullptr;
  return {{"Name", std::string(ref->name())}, {"Kind", KindName(ref->kind())}};
}

Json DescribeValue(const hart::Variant& value) {
  using K = hart::VariantKind;
  switch (value.kind()) {
    case K::Empty: return nullptr;
    case K::I2:
    case K::I4:
    // The integer kinds share one accessor, which must hold a value for each of them as it is
    // dereferenced unchecked. The width is lost: a UI1 of 5 and an I4 of 5 both show as 5.
    case K::UI1: return *value.integer();
    case K::R4: {
      // The shortest text that reads back as the same single, so that 0.01
      // shows as 0.01 and not as the double nearest to the single.
      const auto single = static_cast<float>(*value.number());
      char text[32];
      // The single nearest to 0.01 is about 0.0099999998 as a double. to_chars writes it as
      // "0.01", and reading that back as a double gives the value to show. The text has no
      // terminating zero, so written.ptr marks its end.
      const auto written = std::to_chars(text, text + sizeof text, single);
      double shown = 0;
      std::from_chars(text, written.ptr, shown);
      return shown;
    }
    // The double is passed on as it is. JSON has no infinity or NaN, and the library writes either
    // one as null.
    case K::R8: return *value.number();
    // Any nonzero number counts as true, so a true stored as 1 and one stored as -1 look the same.
    case K::Bool: return *value.number() != 0;
    case K::Bstr: return std::string(*value.text());
    case K::IntArray: {
      Json out = Json::array();
      // Both the pointer and what it points to may be null; either way the result is an empty
      // array, not null.
      if (const auto* array = value.array(); array && *array) {
        for (const std::int32_t v : **array) out.push_back(v);
      }
      return out;
    }
    case K::Object: {
      const auto* object = value.object();
      // Only the object's id is given, since describing the object here could lead back to the
      // item that holds the value.
      return object && *object ? Json((*object)->id()) : Json(nullptr);
    }
  }
  // A kind without a case above ends here as null. With no default in the switch, a compiler can
  // warn when a new kind is added.
  return nullptr;
}

// The item must not be null. A class that the item does not have gives a null from TryAs and adds
// nothing, so a new item class needs a line here, or it shows its name and kind only.
Json DescribeItem(const Ref<hart::HartItem>& item) {
  Json out = DescribeReference(item->item_ref());
  // An item without a reference has no name or kind to show. It starts from an empty object, so
  // that it comes out as {} and not null even when no describer adds a key.
  if (out.is_null()) out = Json::object();
  if (const auto v = hart::TryAs<hart::HartVariable>(item)) DescribeVariable(*v, out);
  if (const auto c = hart::TryAs<hart::HartCommand>(item)) DescribeCommand(*c, out);
  if (const auto m = hart::TryAs<hart::HartMenu>(item)) DescribeMenu(*m, out);
  // A method has only its label and help to add, so it has no describer of its own; its body is
  // not part of the output.
  if (const auto m = hart::TryAs<hart::HartMethod>(item)) {
    Optional(out, "Label", m->label());
    Optional(out, "Help", m->help());
  }
  if (const auto a = hart::TryAs<hart::HartArray>(item)) DescribeArray(*a, out);
  if (const auto c = hart::TryAs<hart::HartCollection>(item)) DescribeCollection(*c, out);
  if (const auto r = hart::TryAs<hart::HartRelation>(item)) DescribeRelation(*r, out);
  return out;
}

}  // namespace ddhost
