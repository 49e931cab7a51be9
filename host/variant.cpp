/*
 * Reads, compares and describes the host's tagged value. number() brings every numeric kind, Bool
 * included, to a double; integer() narrows that result, and equality tries it first, before
 * looking at kinds. The remaining kinds are compared or written through their own accessors, whose
 * results may be dereferenced only once the kind is known.
 */
#include "host/variant.h"

#include <cmath>
#include <limits>

#include "host/text.h"

namespace hart {

bool Variant::is_number() const noexcept { return number().has_value(); }

std::optional<double> Variant::number() const noexcept {
  // kind() is the index of the alternative held, so VariantKind must list its kinds in the order
  // of v_'s alternatives; otherwise std::get would throw inside a noexcept function and end the
  // process.
  switch (kind()) {
    case VariantKind::I2: return std::get<std::int16_t>(v_);
    case VariantKind::I4: return std::get<std::int32_t>(v_);
    case VariantKind::UI1: return std::get<std::uint8_t>(v_);
    case VariantKind::R4: return std::get<float>(v_);
    case VariantKind::R8: return std::get<double>(v_);
    case VariantKind::Bool: return std::get<Boolean>(v_).value ? -1.0 : 0.0;
    default: return std::nullopt;
  }
}

std::optional<std::int32_t> Variant::integer() const noexcept {
  const auto n = number();
  if (!n || !std::isfinite(*n) || std::trunc(*n) != *n) return std::nullopt;
  // Tested before the cast, because converting a double outside the target's range is undefined:
  // 2147483648.0 gives nothing, 2147483647.0 passes.
  if (*n < std::numeric_limits<std::int32_t>::min() || *n > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(*n);
}

std::optional<std::string_view> Variant::text() const noexcept {
  if (const auto* s = std::get_if<std::string>(&v_)) return std::string_view(*s);
  return std::nullopt;
}

bool operator==(const Variant& a, const Variant& b) noexcept {
  const auto na = a.number();
  const auto nb = b.number();
  // I2 1 equals R8 1.0 and Bool true equals I4 -1, but a number never equals a text. R4 0.1
  // differs from R8 0.1, as widening keeps the single's rounding, and a NaN is unequal even to
  // itself.
  if (na || nb) return na && nb && *na == *nb;
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case VariantKind::Empty: return true;
    case VariantKind::Bstr: return *a.text() == *b.text();
    // Compares the shared pointers, so two arrays with the same elements are still different.
    case VariantKind::IntArray: return *a.array() == *b.array();
    case VariantKind::Object: return *a.object() == *b.object();
    default: return false;
  }
}

std::string_view Variant::kind_name(VariantKind kind) noexcept {
  switch (kind) {
    case VariantKind::Empty: return "Empty";
    case VariantKind::I2: return "I2";
    case VariantKind::I4: return "I4";
    case VariantKind::UI1: return "UI1";
    case VariantKind::R4: return "R4";
    case VariantKind::R8: return "R8";
    case VariantKind::Bool: return "Bool";
    case VariantKind::Bstr: return "BSTR";
    case VariantKind::IntArray: return "Array";
    case VariantKind::Object: return "Object";
  }
  return "?";
}

std::string Variant::describe() const {
  std::string out(kind_name(kind()));
  switch (kind()) {
    case VariantKind::Empty: return out;
    case VariantKind::Bstr: return out + ":" + Quote(*text());
    case VariantKind::Bool: return out + (std::get<Boolean>(v_).value ? ":True" : ":False");
    case VariantKind::IntArray: {
      out += ":[";
      const auto& values = **array();
      for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ',';
        out += std::to_string(values[i]);
      }
      return out + "]";
    }
    case VariantKind::Object: return out + ":" + (*object() ? (*object())->id() : std::string("Nothing"));
    case VariantKind::R4: return out + ":" + ShortestNumber(std::get<float>(v_));
    case VariantKind::R8: return out + ":" + ShortestNumber(std::get<double>(v_));
    // Only I2, I4 and UI1 come here, and they all fit in 32 bits, so integer() has a value.
    default: return out + ":" + std::to_string(*integer());
  }
}

}  // namespace hart
