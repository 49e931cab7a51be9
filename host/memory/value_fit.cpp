/*
 * Judges whether a variable can hold a value that enters from outside, and in which form it is
 * kept. The judgement rests on the variable's type, read from the variable as the host's kernel
 * computes it, and TypeRefuses applies the rule for that type. ValueCheck keeps each type it has
 * read, or the reason the variable could not be computed, so further values for the same name skip
 * that work. Refusals travel as optional texts: no text means that the value fits.
 */
#include "host/memory/value_fit.h"

#include <algorithm>
#include <cmath>

#include "host/excerpt.h"
#include "host/journal.h"
#include "host/memory/memory_host.h"
#include "host/text.h"

namespace hart {

namespace {

// The size an integer type takes where it gives none, and the largest size
// whose whole numbers a double still tells apart well enough to bound.
constexpr std::int16_t kDefaultIntegerSize = 1;
constexpr std::int16_t kLargestIntegerSize = 8;

}  // namespace

std::optional<std::string> TypeRefuses(const HartVariableType& type, const Variant& value) {
  const auto& state = type.state();
  if (!state.type_code || value.is_empty()) return std::nullopt;
  const std::optional<double> number = value.number();
  switch (*state.type_code) {
    case HartTypeCode::TypeFloat:
      if (number && FitsSingle(*number)) return std::nullopt;
      return std::string(kSingleRange);
    case HartTypeCode::TypeUnsigned:
    case HartTypeCode::TypeEnumerated:
    case HartTypeCode::TypeBitEnumerated:
    case HartTypeCode::TypeIndex: {
      // A missing, zero or negative size counts as one byte, and a size above 8 as 8. Size 2 gives
      // 2^16 - 1, so 65535 fits and 65536 is refused.
      const std::int16_t size =
          state.size && *state.size > 0 ? std::min(*state.size, kLargestIntegerSize) : kDefaultIntegerSize;
      const double largest = std::ldexp(1.0, 8 * size) - 1;
      // Comparing with the truncated number turns away fractions (2.5 against 2) and NaN, which
      // equals nothing; infinity fails the upper bound.
      if (number && *number == std::trunc(*number) && *number >= 0 && *number <= largest) return std::nullopt;
      return "a whole number from 0 to " + ShortestNumber(largest);
    }
    default: return std::nullopt;
  }
}

Variant HeldValue(MemoryHost& host, std::string_view variable, Variant value) {
  const std::optional<double> number = value.number();
  // These tests need no type, so they come before the costly step of computing the variable.
  if (!number || value.kind() == VariantKind::R4 || !FitsSingle(*number)) return value;
  const SerialsAside aside;
  const Ref<HartVariableType> type = VariableType(host, variable);
  if (!type || type->state().type_code != HartTypeCode::TypeFloat) return value;
  return Variant::R4(static_cast<float>(*number));
}

Ref<HartVariableType> VariableType(MemoryHost& host, std::string_view variable) {
  // A name without a variable ends here, before the kernel is asked to compute it.
  if (!TryAs<HartVariable>(host.Find(variable, HartItemKind::Variable))) return {};
  const Ref<HartVariable> computed = ComputedVariable(host, variable);
  return computed ? computed->var_type() : Ref<HartVariableType>();
}

Ref<HartVariable> ComputedVariable(MemoryHost& host, std::string_view variable) {
  JournalPause pause;
  const auto ref = MakeHostObject<HartItemRef>();
  ref->Init(BStr(variable), HartItemKind::Variable);
  return host.kernel()->GetVariable(ref);
}

bool HoldsOnlyNumbers(MemoryHost& host, std::string_view variable) {
  SerialsAside aside;
  ValueCheck check(host);
  const Ref<HartVariableType> type = check.Type(variable).type;
  return type && TypeRefuses(*type, Variant::Text("")).has_value();
}

std::optional<std::string> VariableRefuses(MemoryHost& host, std::string_view variable, const Variant& value) {
  return ValueCheck(host).Refuses(variable, value);
}

// Sets no serials aside itself, so a caller must hold a SerialsAside, as Refuses does. The
// reference returned stays good while the map grows, since unordered_map does not move its
// elements.
const ValueCheck::Checked& ValueCheck::Type(std::string_view variable) {
  const auto known = types_.find(std::string(variable));
  if (known != types_.end()) return known->second;
  Checked checked;
  try {
    checked.type = VariableType(host_, variable);
  } catch (const HostError& e) {
    checked.uncomputable = NameExcerpt(variable) + " cannot be computed by the description: " + e.what();
  }
  return types_.emplace(std::string(variable), std::move(checked)).first->second;
}

std::optional<std::string> ValueCheck::Refuses(std::string_view variable, const Variant& value) {
  SerialsAside aside;
  const Checked& checked = Type(variable);
  // Must come before the test for a missing type: an uncomputable variable has no type either, and
  // would otherwise accept every value.
  if (checked.uncomputable) return checked.uncomputable;
  if (!checked.type) return std::nullopt;
  const auto holds = TypeRefuses(*checked.type, value);
  if (!holds) return std::nullopt;
  return NameExcerpt(variable) + " cannot hold " + RefusedValueText(value) + ": it holds " + *holds;
}

std::string RefusedValueText(const Variant& value) {
  if (const auto text = value.text()) return Excerpt(*text);
  if (const auto number = value.number()) return ShortestNumber(*number);
  return value.describe();
}

}  // namespace hart
