#include "tools/json/describe.h"

#include <array>
#include <charconv>
#include <string_view>
#include <utility>

namespace ddhost {

namespace {

using hart::Ref;

// A code value and its name in the host.
using Name = hart::CodeName;

template <std::size_t N>
Json CodeName(const std::array<Name, N>& names, std::int32_t code) {
  if (const auto name = hart::NameOf(names, code)) return *name;
  return code;
}

// The names of the flags that are set, in index order.
template <std::size_t N, class IsSet>
Json FlagNames(const std::array<Name, N>& names, IsSet is_set) {
  Json out = Json::array();
  for (const Name& n : names) {
    if (is_set(n.code)) out.push_back(n.name);
  }
  return out;
}

// The value sets of the host, each with the names it gives (host/hart_types.h).
constexpr auto kKinds = std::to_array(hart::HartItemKind::kNames);
constexpr auto kTypeCodes = std::to_array(hart::HartTypeCode::kNames);
constexpr auto kClassFlags = std::to_array(hart::HartClassIndex::kNames);
constexpr auto kHandlingFlags = std::to_array(hart::HartHandlingIndex::kNames);
constexpr auto kStatusClassFlags = std::to_array(hart::HartStatusClassIndex::kNames);
constexpr auto kOutputKinds = std::to_array(hart::HartOutputKind::kNames);
constexpr auto kOutputFlags = std::to_array(hart::HartOutputClassFlag::kNames);
constexpr auto kOperations = std::to_array(hart::HartOperation::kNames);
constexpr auto kDataKinds = std::to_array(hart::HartDataKind::kNames);
constexpr auto kResponseCodeTypes = std::to_array(hart::HartResponseCodeType::kNames);
constexpr auto kQualifiers = std::to_array(hart::HartMenuItemQualifier::kNames);

// Sets the key only when the optional property was set.
template <class T>
void Optional(Json& out, std::string_view key, const std::optional<T>& value) {
  if (value) out[std::string(key)] = *value;
}

// The list under the key, one element as `describe` gives it, in the order
// the host holds them; nothing when the host object has no list.
template <class ListRef, class Describe>
void List(Json& out, std::string_view key, const ListRef& list, Describe describe) {
  if (!list) return;
  Json elements = Json::array();
  for (const auto& element : list->elements()) elements.push_back(describe(element));
  out[std::string(key)] = std::move(elements);
}

template <class Item>
void LabelAndHelp(const Item& item, Json& out) {
  Optional(out, "Label", item.label());
  Optional(out, "Help", item.help());
}

// The item that an object reference names, by its item reference; its
// object name when it is no registered item.
Json ItemOf(const Ref<hart::HartItem>& item) {
  if (!item) return nullptr;
  return item->item_ref() ? DescribeReference(item->item_ref()) : Json(item->id());
}

// A value that the component handed over, with the Variant kind it gave.
Json TypedValue(const hart::Variant& value) {
  return {{"Kind", std::string(hart::Variant::kind_name(value.kind()))}, {"Value", DescribeValue(value)}};
}

Json Limits(const std::map<std::int32_t, hart::Variant>& limits) {
  Json out = Json::array();
  for (const auto& [index, value] : limits) out.push_back({{"Index", index}, {"Value", TypedValue(value)}});
  return out;
}

// The flags of an index set, by name: those set True under "Flags", those
// set False under "ClearedFlags" (only when there are any); a flag that was
// never set shows in neither.
template <std::size_t N, class FlagOf>
void SetFlags(Json& out, const std::array<Name, N>& names, FlagOf flag_of) {
  out["Flags"] = FlagNames(names, [&](std::int32_t i) { return flag_of(i) == true; });
  Json cleared = FlagNames(names, [&](std::int32_t i) { return flag_of(i) == false; });
  if (!cleared.empty()) out["ClearedFlags"] = std::move(cleared);
}

Json DescribeStatusClasses(const Ref<hart::HartStatusClasses>& classes) {
  if (!classes) return nullptr;
  Json described = Json::object();
  SetFlags(described, kStatusClassFlags, [&](std::int32_t i) { return classes->flag(i); });
  List(described, "OutputClasses", classes->output_classes(), [](const auto& output) {
    Json d = Json::object();
    if (output->kind()) d["Kind"] = CodeName(kOutputKinds, *output->kind());
    SetFlags(d, kOutputFlags, [&](std::int32_t i) { return output->flag(i); });
    return d;
  });
  return described;
}

// Value, description and help of an entry, each only where it was set.
template <class Entry>
Json EntryTexts(const Entry& entry) {
  Json e = Json::object();
  Optional(e, "Value", entry.value());
  Optional(e, "Description", entry.description());
  Optional(e, "Help", entry.help());
  return e;
}

Json DescribeType(const Ref<hart::HartVariableType>& type) {
  const auto& s = type->state();
  Json out = Json::object();
  if (s.type_code) out["TypeCode"] = CodeName(kTypeCodes, *s.type_code);
  Optional(out, "Size", s.size);
  if (s.scaling_factor) out["ScalingFactor"] = TypedValue(*s.scaling_factor);
  Optional(out, "DisplayFormat", s.display_format);
  Optional(out, "EditFormat", s.edit_format);
  Optional(out, "MinMaxUpperBound", s.min_max_upper_bound);
  if (!s.min_values.empty()) out["MinValues"] = Limits(s.min_values);
  if (!s.max_values.empty()) out["MaxValues"] = Limits(s.max_values);
  Optional(out, "EnumUpperBound", s.enum_upper_bound);
  if (!s.enum_values.empty()) {
    Json entries = Json::array();
    for (const auto& [code, entry] : s.enum_values) {  // ascending code
      if (entry) entries.push_back(EntryTexts(*entry));
    }
    out["EnumValues"] = std::move(entries);
  }
  Optional(out, "BitEnumUpperBound", s.bit_enum_upper_bound);
  if (!s.bit_enum_values.empty()) {
    Json entries = Json::array();
    for (const auto& [mask, entry] : s.bit_enum_values) {
      if (!entry) continue;
      Json e = EntryTexts(*entry);
      // An object property set to Nothing shows as null; one never set is left out.
      if (const auto& action = entry->action()) e["Action"] = DescribeReference(*action);
      if (const auto& flags = entry->class_flags()) {
        e["Class"] = *flags ? FlagNames(kClassFlags, [&](std::int32_t i) { return (*flags)->flag(i); }) : Json(nullptr);
      }
      if (const auto& classes = entry->status_classes()) e["StatusClasses"] = DescribeStatusClasses(*classes);
      entries.push_back(std::move(e));
    }
    out["BitEnumValues"] = std::move(entries);
  }
  if (s.indexed_array) out["IndexedArray"] = ItemOf(s.indexed_array);
  List(out, "IndexList", s.index_list, TypedValue);
  return out;
}

void DescribeVariable(const hart::HartVariable& v, Json& out) {
  Optional(out, "Label", v.label());
  Optional(out, "Help", v.help());
  if (v.class_flags()) out["Class"] = FlagNames(kClassFlags, [&](std::int32_t i) { return v.class_flags()->flag(i); });
  out["Handling"] = FlagNames(kHandlingFlags, [&](std::int32_t i) { return v.handling(i); });
  if (v.var_type()) out["VarType"] = DescribeType(v.var_type());
  Optional(out, "ConstantUnit", v.constant_unit());
  List(out, "EditActions", v.edit_actions(), DescribeReference);
  if (!v.value().is_empty()) out["Value"] = DescribeValue(v.value());
}

Json DescribeDataItem(const Ref<hart::HartDataItem>& item) {
  Json d = Json::object();
  if (item->data_kind()) d["DataKind"] = CodeName(kDataKinds, *item->data_kind());
  if (item->value()) d["Value"] = DescribeValue(*item->value());
  if (item->reference_set()) d["Reference"] = DescribeReference(item->reference());
  Optional(d, "Mask", item->mask());
  Optional(d, "IsInfo", item->is_info());
  Optional(d, "IsIndex", item->is_index());
  return d;
}

void DescribeCommand(const hart::HartCommand& c, Json& out) {
  Optional(out, "Number", c.number());
  if (c.operation()) out["Operation"] = CodeName(kOperations, *c.operation());
  List(out, "Transactions", c.transactions(), [](const auto& t) {
    Json d = Json::object();
    Optional(d, "Number", t->number());
    List(d, "Request", t->request(), DescribeDataItem);
    List(d, "Reply", t->reply(), DescribeDataItem);
    return d;
  });
  List(out, "ResponseCodes", c.response_codes(), [](const auto& r) {
    Json d = Json::object();
    Optional(d, "Code", r->code());
    if (r->code_type()) d["CodeType"] = CodeName(kResponseCodeTypes, *r->code_type());
    Optional(d, "Description", r->description());
    Optional(d, "Help", r->help());
    return d;
  });
}

void DescribeMenu(const hart::HartMenu& m, Json& out) {
  Optional(out, "Label", m.label());
  // An entry shows only what was set: its reference (null when set to
  // Nothing), the qualifiers switched on under "Qualifier" and any switched
  // off under "ClearedQualifier"; a qualifier never set shows in neither.
  List(out, "Items", m.items(), [](const auto& entry) {
    Json d = Json::object();
    if (entry->reference_set()) d["Reference"] = DescribeReference(entry->reference());
    Json on = FlagNames(kQualifiers, [&](std::int32_t i) { return entry->qualifier(i) == true; });
    Json off = FlagNames(kQualifiers, [&](std::int32_t i) { return entry->qualifier(i) == false; });
    if (!on.empty()) d["Qualifier"] = std::move(on);
    if (!off.empty()) d["ClearedQualifier"] = std::move(off);
    return d;
  });
}

// A reference property: absent when never set, null when set to Nothing.
void OptionalReference(Json& out, const std::optional<Ref<hart::HartItemRef>>& ref) {
  if (ref) out["Reference"] = DescribeReference(*ref);
}

void DescribeArray(const hart::HartArray& a, Json& out) {
  LabelAndHelp(a, out);
  List(out, "Elements", a.elements(), [](const auto& e) {
    Json d = Json::object();
    Optional(d, "Index", e->index());
    Optional(d, "Description", e->description());
    Optional(d, "Help", e->help());
    OptionalReference(d, e->reference());
    return d;
  });
}

void DescribeCollection(const hart::HartCollection& c, Json& out) {
  LabelAndHelp(c, out);
  List(out, "Members", c.members(), [](const auto& m) {
    Json d = Json::object();
    Optional(d, "Name", m->name());
    Optional(d, "Description", m->description());
    Optional(d, "Help", m->help());
    OptionalReference(d, m->reference());
    return d;
  });
}

void DescribeRelation(const hart::HartRelation& r, Json& out) {
  if (r.unit_variable()) out["UnitVariable"] = DescribeReference(r.unit_variable());
  List(out, "Dependents", r.dependents(), DescribeReference);
}

Json KindName(std::int32_t kind) { return CodeName(kKinds, kind); }

}  // namespace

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
    case K::UI1: return *value.integer();
    case K::R4: {
      // The shortest text that reads back as the same single, so that 0.01
      // shows as 0.01 and not as the double nearest to the single.
      const auto single = static_cast<float>(*value.number());
      char text[32];
      const auto written = std::to_chars(text, text + sizeof text, single);
      double shown = 0;
      std::from_chars(text, written.ptr, shown);
      return shown;
    }
    case K::R8: return *value.number();
    case K::Bool: return *value.number() != 0;
    case K::Bstr: return std::string(*value.text());
    case K::IntArray: {
      Json out = Json::array();
      if (const auto* array = value.array(); array && *array) {
        for (const std::int32_t v : **array) out.push_back(v);
      }
      return out;
    }
    case K::Object: {
      const auto* object = value.object();
      return object && *object ? Json((*object)->id()) : Json(nullptr);
    }
  }
  return nullptr;
}

Json DescribeItem(const Ref<hart::HartItem>& item) {
  Json out = DescribeReference(item->item_ref());
  if (out.is_null()) out = Json::object();
  if (const auto v = hart::TryAs<hart::HartVariable>(item)) DescribeVariable(*v, out);
  if (const auto c = hart::TryAs<hart::HartCommand>(item)) DescribeCommand(*c, out);
  if (const auto m = hart::TryAs<hart::HartMenu>(item)) DescribeMenu(*m, out);
  if (const auto m = hart::TryAs<hart::HartMethod>(item)) LabelAndHelp(*m, out);
  if (const auto a = hart::TryAs<hart::HartArray>(item)) DescribeArray(*a, out);
  if (const auto c = hart::TryAs<hart::HartCollection>(item)) DescribeCollection(*c, out);
  if (const auto r = hart::TryAs<hart::HartRelation>(item)) DescribeRelation(*r, out);
  return out;
}

}  // namespace ddhost
