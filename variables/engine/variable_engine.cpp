/*
 * Turns one constant VariableRow into host calls on a HartVariable. FillVariable takes the step
 * order from StepsOf and runs through it, and a step whose attribute the row lacks makes no call.
 * The Entries step hands over to SetEntries, which builds an index type, runs the row's own step,
 * or calls AddEntry and AddBit. Order matters: resets come before the flags they would clear, a
 * float's new type object before the steps that configure it, and the numeric defaults before the
 * row's own formats and limits. The state built up lives in the host's objects, reached through
 * Obj.
 */
#include "variables/engine/variable_engine.h"

#include <algorithm>

#include "base/item_refs.h"
#include "base/reset_helpers.h"

namespace m4q::variables {

namespace {

using hart::HartVariable;
using hart::HartVariableType;

// The universal order: handling and class flags before the type.
constexpr StepList kUniversal{
    Step::Help,     Step::Label,        Step::Handling,        Step::ClassFlags,    Step::TypeObject,
    Step::TypeCode, Step::Size,         Step::NumericDefaults, Step::DisplayFormat, Step::EditFormat,
    Step::Limits,   Step::ConstantUnit, Step::Entries,         Step::EditActions,
};
// The device order: class flags and handling after the type.
constexpr StepList kDevice{
    Step::Help,          Step::Label,       Step::TypeObject, Step::TypeCode,     Step::Size,    Step::NumericDefaults,
    Step::DisplayFormat, Step::EditFormat,  Step::Limits,     Step::ConstantUnit, Step::Entries, Step::ClassFlags,
    Step::Handling,      Step::EditActions,
};

// Moves `step` to stand right after `after` (or first when `after` is none).
void Move(StepList& list, Step step, std::optional<Step> after) {
  // The step must be in the list, because from + 1 would otherwise pass the end. Both base orders
  // hold each of the fourteen steps once, so the search finds it.
  const auto from = std::find(list.begin(), list.end(), step);
  std::rotate(from, from + 1, list.end());  // the step now stands last
  // The search stops before the last place, where the moved step now waits. If `after` is the last
  // of the others, `to` is that same place and the next rotate changes nothing. `after` must
  // differ from `step`.
  const auto to = after ? std::find(list.begin(), list.end() - 1, *after) + 1 : list.begin();
  std::rotate(to, list.end() - 1, list.end());  // from last into its place
}

}  // namespace

StepList StepsOf(Order order, Departure departure) {
  StepList list = order == Order::Universal ? kUniversal : kDevice;
  switch (departure) {
    case Departure::None: break;
    case Departure::LabelFirst: Move(list, Step::Label, std::nullopt); break;
    // Last among the format and limit steps, not in the whole list: the universal order then runs
    // DisplayFormat, Limits, EditFormat, ConstantUnit.
    case Departure::EditFormatLast: Move(list, Step::EditFormat, Step::Limits); break;
    // EditActions ends both base orders, so moving the class flags behind it puts them at the very
    // end.
    case Departure::ClassFlagsLast: Move(list, Step::ClassFlags, Step::EditActions); break;
    case Departure::UnitFirst: Move(list, Step::ConstantUnit, Step::Label); break;
    // In the device order Entries is directly followed by ClassFlags, so this gives Entries,
    // Handling, ClassFlags, EditActions.
    case Departure::HandlingFirst: Move(list, Step::Handling, Step::Entries); break;
    case Departure::UnitAfterClassFlags: Move(list, Step::ConstantUnit, Step::ClassFlags); break;
  }
  return list;
}

// The number is kept as a double, which holds each 16-bit and 32-bit integer exactly, so
// I4(16777215) comes back unchanged. FillVariable asks present() first and so does not reach the
// empty Variant of Kind::None.
hart::Variant Limit::ToVariant() const {
  switch (kind) {
    case Kind::I2: return hart::Variant::I2(static_cast<std::int16_t>(value));
    case Kind::I4: return hart::Variant::I4(static_cast<std::int32_t>(value));
    case Kind::R8: return hart::Variant::R8(value);
    case Kind::None: break;
  }
  return {};
}

namespace {

Ref<HartVariableType> Type(const Ref<HartVariable>& Obj) { return Obj->VarType(); }

// The description of a code table's entry, read through Kernel with a new
// reference; a table or entry the host does not have fails on the way.
std::string CopiedDescription(const KernelRef& Kernel, ItemName<kinds::Var> table, std::int32_t value) {
  const Ref<hart::HartItemRef> ref = NewItemRef(table);
  const Ref<HartVariable> found = Kernel->GetVariable(ref);
  const Ref<hart::HartItem> item = found->AsItem();
  const Ref<HartVariable> variable = item->AsVariable();
  const Ref<HartVariableType> type = variable->VarType();
  // The lookup goes by value, also for a bit: mask 4 reads the table's entry 4, not its third
  // entry. The text is returned as a string of its own and outlives the references taken here.
  const Ref<hart::HartEnumValue> entry = type->EnumValue(value);
  return entry->Description();
}

// Description and help of a new entry or bit: its own texts, or the
// description copied from its code table's entry of `value` and the empty help.
template <class Entry, class Row>
void SetTexts(const Ref<Entry>& entry, const Row& row, std::int32_t value, const KernelRef& Kernel) {
  if (row.copied_from.empty()) {
    entry->Description(row.description);
    entry->Help(row.help);
    return;
  }
  const std::string description = CopiedDescription(Kernel, row.copied_from, value);
  entry->Description(description);
  entry->Help("");
}

// CheckRow allows formats and limits for the same two types. Keep both in step, or a row could
// pass the check and set limits without the defaults that come before them.
bool IsNumericDefaultsType(std::int32_t type_code) {
  return type_code == hart::HartTypeCode::TypeFloat || type_code == hart::HartTypeCode::TypeUnsigned;
}

void SetHandling(const VariableRow& row, const KernelRef& Kernel, const ModelRef& ComponentModel,
                 Ref<HartVariable>& Obj) {
  ResetHandlingFlags(Kernel, ComponentModel, Obj);
  for (const std::int8_t index : row.handling) Obj->Handling(index, true);
}

void SetClassFlags(const VariableRow& row, const KernelRef& Kernel, const ModelRef& ComponentModel,
                   const Ref<HartVariable>& Obj) {
  {
    // The block drops this reference after the reset, before the loop fetches the set again for
    // each flag.
    Ref<hart::HartClassFlags> flags = Obj->Class();
    ResetClassFlags(Kernel, ComponentModel, flags);
  }
  for (const std::int8_t index : row.class_flags) {
    const Ref<hart::HartClassFlags> flags = Obj->Class();
    flags->Flag(index, true);
  }
}

// Runs before the format and limit steps, so a row's own format replaces "%G" and the bound for
// index 0 is set before MinValue(0) and MaxValue(0). A row with edit format "8u" ends with "%G"
// for display and "8u" for editing.
void SetNumericDefaults(const Ref<HartVariable>& Obj) {
  Type(Obj)->ScalingFactor(hart::Variant::I2(1));
  Type(Obj)->DisplayFormat("%G");
  Type(Obj)->EditFormat("%G");
  Type(Obj)->MinMaxUpperBound(0);
}

// The index type: the array through Kernel, a new index list, and one
// 16-bit index per element of the array, in the array's order.
void SetIndexType(ItemName<kinds::Array> array_name, const KernelRef& Kernel, const Ref<HartVariable>& Obj) {
  {
    const Ref<hart::HartItemRef> ref = NewItemRef(array_name);
    const Ref<hart::HartArray> found = Kernel->GetArray(ref);
    const Ref<hart::HartItem> item = found->AsItem();
    const Ref<hart::HartArray> array = item->AsArray();
    Type(Obj)->IndexedArray(array);
  }
  {
    const Ref<hart::HartIndexList> list = hart::New<hart::HartIndexList>();
    Type(Obj)->IndexList(list);
  }
  const Ref<hart::HartArray> array = Type(Obj)->IndexedArray();
  const Ref<hart::HartArrayElementList> elements = array->Elements();
  const std::int32_t count = elements->Count();
  // Items count from 1, so the last is `count` itself; an empty array leaves the new index list
  // empty. What is added is the element's own index, not its position `at`.
  for (std::int32_t at = 1; at <= count; ++at) {
    const Ref<hart::HartArrayElement> element = elements->Item(at);
    const Ref<hart::HartIndexList> list = Type(Obj)->IndexList();
    const std::int16_t index = element->Index();
    list->Add(hart::Variant::I2(index));
  }
}

void SetEntries(const VariableRow& row, const KernelRef& Kernel, const ModelRef& ComponentModel,
                Ref<HartVariable>& Obj) {
  switch (row.type_code) {
    case hart::HartTypeCode::TypeEnumerated:
      if (row.upper_bound) Type(Obj)->EnumUpperBound(*row.upper_bound);
      break;
    case hart::HartTypeCode::TypeBitEnumerated:
      if (row.upper_bound) Type(Obj)->BitEnumUpperBound(*row.upper_bound);
      break;
    // Returns at once, since the valid values come from the array; CheckRow refuses a bound,
    // entries, bits or an own step on an index row.
    case hart::HartTypeCode::TypeIndex: SetIndexType(row.indexed_array, Kernel, Obj); return;
    default: break;
  }
  if (row.entries_step != nullptr) {
    row.entries_step(Kernel, ComponentModel, Obj);
    return;
  }
  // In a row that passes CheckRow at most one of these loops has work: an enumeration has no bits
  // and a bit enumeration no entries.
  for (const EnumEntry& entry : row.entries) AddEntry(entry, Kernel, Obj);
  for (const BitEntry& bit : row.bits) AddBit(bit, Kernel, Obj);
}

void SetEditAction(ItemName<kinds::Method> method, const Ref<HartVariable>& Obj) {
  const Ref<hart::HartReferenceList> list = hart::New<hart::HartReferenceList>();
  const Ref<hart::HartItemRef> ref = NewItemRef(method);
  list->Add(ref, 1, 0);
  Obj->EditActions(list);
}

bool HasEntries(const VariableRow& row) {
  return row.upper_bound || !row.entries.empty() || !row.bits.empty() || row.entries_step != nullptr ||
         row.type_code == hart::HartTypeCode::TypeIndex;
}

}  // namespace

// The entry is completed before it is stored on the type, so a failed copy of its description
// leaves no half-filled entry behind. Entries added earlier stay.
void AddEntry(const EnumEntry& row, const KernelRef& Kernel, Ref<HartVariable>& Obj) {
  const Ref<hart::HartEnumValue> entry = hart::New<hart::HartEnumValue>();
  entry->Value(row.value);
  SetTexts(entry, row, row.value, Kernel);
  Type(Obj)->EnumValue(row.value, entry);
}

void AddBit(const BitEntry& row, const KernelRef& Kernel, Ref<HartVariable>& Obj) {
  const Ref<hart::HartBitEnumValue> bit = hart::New<hart::HartBitEnumValue>();
  bit->Value(row.mask);
  SetTexts(bit, row, row.mask, Kernel);
  bit->Action(nullptr);
  bit->Class(nullptr);
  // The flag, not the length of the list, tells the two kinds of bit apart: a status bit with no
  // class set still gets a status-classes object, which its output class needs.
  if (!row.has_status_classes) {
    bit->StatusClasses(nullptr);
  } else {
    {
      const Ref<hart::HartStatusClasses> classes = hart::New<hart::HartStatusClasses>();
      bit->StatusClasses(classes);
    }
    {
      const Ref<hart::HartStatusClasses> classes = bit->StatusClasses();
      const Ref<hart::HartOutputClassList> list = hart::New<hart::HartOutputClassList>();
      classes->OutputClasses(list);
    }
    for (const std::int8_t index : row.status_classes) {
      const Ref<hart::HartStatusClasses> classes = bit->StatusClasses();
      classes->Flag(index, true);
    }
    // Without an output class the list made above stays on the bit, empty.
    if (row.output) {
      const Ref<hart::HartOutputClass> output = hart::New<hart::HartOutputClass>();
      output->Kind(row.output->kind);
      output->Flag(hart::HartOutputClassFlag::OutputManual, row.output->manual);
      output->Flag(hart::HartOutputClassFlag::OutputBad, row.output->bad);
      const Ref<hart::HartStatusClasses> classes = bit->StatusClasses();
      const Ref<hart::HartOutputClassList> list = classes->OutputClasses();
      list->Add(output);
    }
  }
  Type(Obj)->BitEnumValue(row.mask, bit);
}

bool MatchesCode(const hart::Variant& value, std::int16_t code) {
  using K = hart::VariantKind;
  switch (value.kind()) {
    case K::I2:
    case K::I4:
    case K::UI1:
    case K::R4:
    case K::R8: return *value.number() == static_cast<double>(code);
    default: return false;
  }
}

void AddSelectedEntry(std::span<const Candidate> candidates, ItemName<kinds::Var> variable, const KernelRef& Kernel,
                      Ref<HartVariable>& Obj) {
  // Also keeps size() - 1 below from wrapping around on an empty list. A single candidate is added
  // without reading the variable, and the last candidate's `test` is never looked at.
  if (candidates.empty()) return;
  for (const Candidate& candidate : candidates.first(candidates.size() - 1)) {
    if (MatchesCode(CurrentValue(Kernel, variable), candidate.test)) {
      AddEntry(candidate.entry, Kernel, Obj);
      return;
    }
  }
  AddEntry(candidates.back().entry, Kernel, Obj);
}

Ref<HartVariable> FillVariable(const VariableRow& row, const KernelRef& Kernel, const ModelRef& ComponentModel,
                               Ref<HartVariable>& Obj) {
  const bool float_type = row.type_code == hart::HartTypeCode::TypeFloat;
  for (const Step step : StepsOf(row.order, row.departure)) {
    switch (step) {
      case Step::Help: Obj->Help(row.help); break;
      case Step::Label:
        if (row.label) Obj->Label(*row.label);
        break;
      case Step::Handling:
        if (!row.handling.empty()) SetHandling(row, Kernel, ComponentModel, Obj);
        break;
      case Step::ClassFlags: SetClassFlags(row, Kernel, ComponentModel, Obj); break;
      // Replaces the whole type object, so it must precede each step that goes through Type(Obj);
      // settings made earlier would stay on the old object.
      case Step::TypeObject:
        if (float_type) {
          const Ref<HartVariableType> type = hart::New<HartVariableType>();
          Obj->VarType(type);
        }
        break;
      case Step::TypeCode: Type(Obj)->TypeCode(row.type_code); break;
      case Step::Size:
        if (row.size) Type(Obj)->Size(*row.size);
        break;
      case Step::NumericDefaults:
        if (IsNumericDefaultsType(row.type_code)) SetNumericDefaults(Obj);
        break;
      case Step::DisplayFormat:
        if (row.display_format) Type(Obj)->DisplayFormat(*row.display_format);
        break;
      case Step::EditFormat:
        if (row.edit_format) Type(Obj)->EditFormat(*row.edit_format);
        break;
      case Step::Limits:
        // Each limit stands alone: a row with only a maximum makes only the MaxValue call.
        if (row.min.present()) Type(Obj)->MinValue(0, row.min.ToVariant());
        if (row.max.present()) Type(Obj)->MaxValue(0, row.max.ToVariant());
        break;
      case Step::ConstantUnit:
        if (row.constant_unit) Obj->ConstantUnit(*row.constant_unit);
        break;
      case Step::Entries:
        if (HasEntries(row)) SetEntries(row, Kernel, ComponentModel, Obj);
        break;
      case Step::EditActions:
        if (row.edit_action) SetEditAction(*row.edit_action, Obj);
        break;
    }
  }
  return Obj;
}

}  // namespace m4q::variables
