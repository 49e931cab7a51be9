// The host's tagged value, after the automation VARIANT: it keeps the kind
// it was given (a 16-bit integer stays a 16-bit integer) and compares
// numbers by value across kinds.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/ref.h"

namespace hart {

// A reference to an integer array that lives elsewhere (VT_BYREF|VT_ARRAY).
using IntArray = std::shared_ptr<std::vector<std::int32_t>>;

// A new integer array holding the elements, made by the host library: the
// count that keeps it alive and the code that releases it stay with the host,
// so an array that a component hands over outlives the component. A
// component makes every array it hands to the host here.
HART_API IntArray NewIntArray(std::vector<std::int32_t> elements);

enum class VariantKind {
  Empty,     // VT_EMPTY
  I2,        // VT_I2, 16-bit signed integer
  I4,        // VT_I4, 32-bit signed integer
  UI1,       // VT_UI1, byte
  R4,        // VT_R4, single
  R8,        // VT_R8, double
  Bool,      // VT_BOOL, -1 true, 0 false
  Bstr,      // VT_BSTR, text
  IntArray,  // VT_BYREF|VT_ARRAY|VT_I4
  Object,    // VT_DISPATCH
};

class Variant {
 public:
  Variant() = default;
  static Variant I2(std::int16_t v) { return Variant(v); }
  static Variant I4(std::int32_t v) { return Variant(v); }
  static Variant UI1(std::uint8_t v) { return Variant(v); }
  static Variant R4(float v) { return Variant(v); }
  static Variant R8(double v) { return Variant(v); }
  static Variant Bool(bool v) { return Variant(Boolean{v}); }
  static Variant Text(std::string_view v) { return Variant(std::string(v)); }
  static Variant Array(IntArray v) { return Variant(std::move(v)); }
  static Variant Object(Ref<HostObject> v) { return Variant(std::move(v)); }

  VariantKind kind() const noexcept { return static_cast<VariantKind>(v_.index()); }
  bool is_empty() const noexcept { return kind() == VariantKind::Empty; }
  bool is_number() const noexcept;

  // The value as a number, for every numeric kind (Bool gives -1 or 0).
  std::optional<double> number() const noexcept;
  // The value as a whole number, when it is one that fits in 32 bits.
  std::optional<std::int32_t> integer() const noexcept;
  // The text of a Bstr, nothing for any other kind.
  std::optional<std::string_view> text() const noexcept;
  const IntArray* array() const noexcept { return std::get_if<IntArray>(&v_); }
  const Ref<HostObject>* object() const noexcept { return std::get_if<Ref<HostObject>>(&v_); }

  // Numbers compare by value across kinds, texts by content; Empty equals
  // only Empty; arrays and objects by identity.
  friend bool operator==(const Variant& a, const Variant& b) noexcept;

  // "I2:1", "R8:0.01", "BSTR:\"mA\"", "Empty" ...
  std::string describe() const;
  static std::string_view kind_name(VariantKind kind) noexcept;

 private:
  struct Boolean {
    bool value;
  };
  template <class T>
  explicit Variant(T v) : v_(std::move(v)) {}

  std::variant<std::monostate, std::int16_t, std::int32_t, std::uint8_t, float, double, Boolean, std::string, IntArray,
               Ref<HostObject>>
      v_;
};

}  // namespace hart
