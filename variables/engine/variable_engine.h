// The variable engine: every variable of the device is one constant row, and
// one filler makes the host calls of its standard steps in its order.
//
// A row names the variable's attributes; the filler turns them into host
// calls, fetching the type object (HartVariable.VarType) anew before every
// type step and the class-flag set (HartVariable.Class) anew before every
// class flag, so that no host object is held from one step to the next.
// What depends on run-time values (copied entries, index lists, a selected
// entry) is read through Kernel on every request; nothing is cached.
//
// A failing host call raises hart::HostError, which ends the request; what
// was set before stays set in the host's objects, and every object the
// filler made is released on the way out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

#include "base/routines.h"
#include "host/hart_types.h"

namespace m4q::variables {

// --- steps and orders --------------------------------------------------------

// The standard steps, each a run of host calls. A step whose attribute the
// row does not have is left out; the others keep their places.
enum class Step : std::uint8_t {
  Help,             // HartVariable.Help
  Label,            // HartVariable.Label
  Handling,         // ResetHandlingFlags, then each handling flag True
  ClassFlags,       // Class, ResetClassFlags, then Class and each class flag True
  TypeObject,       // a new HartVariableType as HartVariable.VarType (TypeFloat)
  TypeCode,         // HartVariableType.TypeCode
  Size,             // HartVariableType.Size
  NumericDefaults,  // ScalingFactor I2 1, DisplayFormat "%G", EditFormat "%G", MinMaxUpperBound 0
  DisplayFormat,    // the row's own display format
  EditFormat,       // the row's own edit format
  Limits,           // MinValue(0), then MaxValue(0)
  ConstantUnit,     // HartVariable.ConstantUnit
  Entries,          // upper bound, then the entries, the bits or the index type
  EditActions,      // a new list with the one method reference
};

// The two orders: universal for the variables of the universal command
// sets, device for the transmitter's own.
enum class Order : std::uint8_t { Universal, Device };

// Where a variable's routine departs from its order.
enum class Departure : std::uint8_t {
  None,
  LabelFirst,           // label before help
  EditFormatLast,       // own edit format after the limits
  ClassFlagsLast,       // class flags after the index type (and after everything else)
  UnitFirst,            // constant unit right after the label, before the type object
  HandlingFirst,        // handling before class flags (device order)
  UnitAfterClassFlags,  // constant unit between class flags and handling (device order)
};

// Every step, in running order, of an order with a departure.
using StepList = std::array<Step, 14>;
StepList StepsOf(Order order, Departure departure);

// --- row parts -----------------------------------------------------------------

// A short list of code values (class flags, handling flags, status classes),
// kept in the order given.
struct Codes {
  std::array<std::int8_t, 6> values{};
  std::uint8_t count = 0;
  constexpr Codes() = default;
  constexpr Codes(std::initializer_list<std::int32_t> list) {
    if (list.size() > values.size()) throw "Codes: too many values";
    for (const std::int32_t v : list) values[count++] = static_cast<std::int8_t>(v);
  }
  constexpr bool empty() const { return count == 0; }
  constexpr const std::int8_t* begin() const { return values.data(); }
  constexpr const std::int8_t* end() const { return values.data() + count; }
};

// A limit as the host receives it: the Variant kind is part of the
// description (a 16-bit 0 is not a double 0).
struct Limit {
  enum class Kind : std::uint8_t { None, I2, I4, R8 };
  Kind kind = Kind::None;
  double value = 0;
  constexpr bool present() const { return kind != Kind::None; }
  hart::Variant ToVariant() const;
};
constexpr Limit I2(std::int16_t v) { return {Limit::Kind::I2, static_cast<double>(v)}; }
constexpr Limit I4(std::int32_t v) { return {Limit::Kind::I4, static_cast<double>(v)}; }
constexpr Limit R8(double v) { return {Limit::Kind::R8, v}; }

// One enumeration entry. A constant entry carries its texts; a copied entry
// (copied_from set) takes its description, on every request, from the entry
// of the same value of that code-table variable, and has the empty help.
struct EnumEntry {
  std::int32_t value = 0;
  std::string_view description;
  std::string_view help;
  ItemName<kinds::Var> copied_from;
};
constexpr EnumEntry Constant(std::int32_t value, std::string_view description, std::string_view help = "") {
  return {value, description, help, {}};
}
constexpr EnumEntry Copied(std::int32_t value, ItemName<kinds::Var> code_table) { return {value, {}, {}, code_table}; }

// The output class of a status bit.
struct OutputClass {
  std::int32_t kind = 0;
  bool manual = false;
  bool bad = true;
};

// One bit of a bit enumeration. A status bit has status classes (possibly
// none set, possibly with an output class); a plain bit sets StatusClasses
// to Nothing. Either may take its description from a code table, as a
// copied entry does.
struct BitEntry {
  std::int32_t mask = 0;
  std::string_view description = {};
  std::string_view help = {};
  ItemName<kinds::Var> copied_from = {};
  bool has_status_classes = false;
  Codes status_classes = {};  // ascending, the order in which they are set
  std::optional<OutputClass> output = {};
};
constexpr BitEntry StatusBit(std::int32_t mask, std::string_view description, std::string_view help,
                             Codes status_classes, std::optional<OutputClass> output = std::nullopt) {
  return {.mask = mask,
          .description = description,
          .help = help,
          .has_status_classes = true,
          .status_classes = status_classes,
          .output = output};
}
constexpr BitEntry PlainBit(std::int32_t mask, std::string_view description) {
  return {.mask = mask, .description = description};
}
constexpr BitEntry CopiedBit(std::int32_t mask, ItemName<kinds::Var> code_table) {
  return {.mask = mask, .copied_from = code_table};
}

// A step written by hand for what no row can say; it makes its host calls
// where the Entries step stands, after the upper bound.
using EntriesStep = void (*)(const KernelRef& Kernel, const ModelRef& ComponentModel, Ref<hart::HartVariable>& Obj);

// --- the row -------------------------------------------------------------------

// One variable. Fields stand in declaration order, so rows can be written
// with designated initializers; a field left out is an attribute the
// variable does not have. Every field has a default (as in BitEntry), so the
// compiler takes a left-out field as meant and does not warn of it.
//
// - order, departure: the order of its steps (StepsOf).
// - help: the multilingual help; every variable has one.
// - label: none for the variables without a label.
// - type_code: HartTypeCode. TypeFloat gets a new type object on every
//   request; TypeFloat and TypeUnsigned get the numeric defaults. Every
//   other variable configures the type object the host gave it.
// - size: none for TypeFloat.
// - display_format, edit_format: own formats, without a percent sign.
// - min, max: the limits at index 0, with their Variant kinds.
// - constant_unit: the unit text.
// - upper_bound: EnumUpperBound (TypeEnumerated) or BitEnumUpperBound
//   (TypeBitEnumerated), set once before the first entry.
// - entries: TypeEnumerated entries, in the order they are added.
// - bits: TypeBitEnumerated bits, in the order they are added.
// - entries_step: a hand-written step that adds the entries (a selected
//   entry); runs after the upper bound, in place of `entries`.
// - indexed_array: TypeIndex, the array whose element indices are the valid
//   values, read through Kernel on every request.
// - class_flags: set True in this order after ResetClassFlags; at least one.
// - handling: set True in this order after ResetHandlingFlags; empty means
//   no handling step (neither helper nor flag is called).
// - edit_action: the method that the one edit action names.
struct VariableRow {
  Order order = Order::Universal;
  Departure departure = Departure::None;
  std::string_view help = {};
  std::optional<std::string_view> label = {};
  std::int32_t type_code = 0;
  std::optional<std::int16_t> size = {};
  std::optional<std::string_view> display_format = {};
  std::optional<std::string_view> edit_format = {};
  Limit min = {};
  Limit max = {};
  std::optional<std::string_view> constant_unit = {};
  std::optional<std::int32_t> upper_bound = {};
  std::span<const EnumEntry> entries = {};
  std::span<const BitEntry> bits = {};
  EntriesStep entries_step = nullptr;
  ItemName<kinds::Array> indexed_array = {};
  Codes class_flags = {};
  Codes handling = {};
  std::optional<ItemName<kinds::Method>> edit_action = {};
};

// Whether a row can be filled as it stands. A row that cannot throws the
// reason: where it is checked at compile time (static_assert(CheckRow(row)))
// it fails to compile with the reason in the message.
constexpr bool CheckRow(const VariableRow& row) {
  using namespace hart::HartTypeCode;
  const auto has_percent = [](std::optional<std::string_view> format) {
    return format && format->find('%') != std::string_view::npos;
  };
  if (row.help.empty()) throw "variable row: no help";
  if (row.class_flags.empty()) throw "variable row: no class flag";
  if ((row.type_code == TypeFloat) == row.size.has_value())
    throw "variable row: a size on a float, or none on another type";
  const bool numeric = row.type_code == TypeFloat || row.type_code == TypeUnsigned;
  if (!numeric && (row.display_format || row.edit_format || row.min.present() || row.max.present())) {
    throw "variable row: formats or limits on a type without numeric defaults";
  }
  if (has_percent(row.display_format) || has_percent(row.edit_format)) throw "variable row: an own format with '%'";
  std::int32_t largest = -1;
  for (const EnumEntry& entry : row.entries) largest = entry.value > largest ? entry.value : largest;
  for (const BitEntry& bit : row.bits) {
    if (bit.mask <= 0 || (bit.mask & (bit.mask - 1)) != 0) throw "variable row: a bit mask that is not one bit";
    largest = bit.mask > largest ? bit.mask : largest;
  }
  switch (row.type_code) {
    case TypeEnumerated:
      if (!row.upper_bound || !row.bits.empty()) throw "variable row: an enumeration needs its bound and no bits";
      if (row.entries_step == nullptr && largest != *row.upper_bound)
        throw "variable row: bound is not the largest value";
      break;
    case TypeBitEnumerated:
      if (!row.upper_bound || !row.entries.empty())
        throw "variable row: a bit enumeration needs its bound and no entries";
      if (row.entries_step == nullptr && largest != *row.upper_bound)
        throw "variable row: bound is not the largest mask";
      break;
    case TypeIndex:
      if (row.indexed_array.empty()) throw "variable row: an index type without its array";
      [[fallthrough]];
    default:
      if (row.upper_bound || largest >= 0 || row.entries_step != nullptr)
        throw "variable row: entries on a type without";
  }
  if (row.type_code != TypeIndex && !row.indexed_array.empty())
    throw "variable row: an array on a type that is no index";
  switch (row.departure) {
    case Departure::UnitFirst:
    case Departure::UnitAfterClassFlags:
      if (!row.constant_unit) throw "variable row: the departure moves a unit the row does not have";
      break;
    case Departure::EditFormatLast:
      if (!row.edit_format) throw "variable row: the departure moves an edit format the row does not have";
      break;
    case Departure::HandlingFirst:
      if (row.handling.empty()) throw "variable row: the departure moves a handling the row does not have";
      break;
    default: break;
  }
  switch (row.departure) {
    case Departure::UnitFirst:
    case Departure::UnitAfterClassFlags:
    case Departure::HandlingFirst:
      if (row.order != Order::Device) throw "variable row: a departure from the device order on another order";
      break;
    case Departure::LabelFirst:
      if (!row.label) throw "variable row: the departure moves a label the row does not have";
      break;
    default: break;
  }
  return true;
}

// Fills the variable as its row says and returns it, the same object.
Ref<hart::HartVariable> FillVariable(const VariableRow& row, const KernelRef& Kernel, const ModelRef& ComponentModel,
                                     Ref<hart::HartVariable>& Obj);

// --- pieces for hand-written steps --------------------------------------------

// Adds one entry, constant or copied, and stores it under its value on the
// variable's type object.
void AddEntry(const EnumEntry& entry, const KernelRef& Kernel, Ref<hart::HartVariable>& Obj);

// Builds one bit and stores it under its mask.
void AddBit(const BitEntry& bit, const KernelRef& Kernel, Ref<hart::HartVariable>& Obj);

// Whether a current value equals a code: numbers compare by value whatever
// their kind (16-bit, 32-bit, byte, single, double); an empty value, a text,
// a truth value or an object matches no code.
bool MatchesCode(const hart::Variant& value, std::int16_t code);

// One candidate of a selected entry: its entry and the code that selects it.
struct Candidate {
  EnumEntry entry;
  std::int16_t test = 0;
};

// Adds exactly one entry, chosen by the current value of `variable`: each
// candidate but the last is tested in order, with a fresh read of the value
// for each; the first that matches is added, else the last candidate.
void AddSelectedEntry(std::span<const Candidate> candidates, ItemName<kinds::Var> variable, const KernelRef& Kernel,
                      Ref<hart::HartVariable>& Obj);

}  // namespace m4q::variables
