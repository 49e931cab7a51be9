// Reading fuzz inputs and writing them: plain values and host values from
// bytes, and the bytes of a value for seeds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/variant.h"

namespace m4q::fuzz {

// Reads the input front to back; past its end every read gives zeros.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}
  bool done() const { return at_ >= data_.size(); }
  std::uint8_t byte() { return done() ? 0 : data_[at_++]; }
  template <class T>
  T value() {
    std::uint8_t bytes[sizeof(T)] = {};
    for (auto& b : bytes) b = byte();
    T v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
  }
  std::string text() {
    const std::size_t n = byte();
    std::string s;
    for (std::size_t i = 0; i < n && !done(); ++i) s.push_back(static_cast<char>(byte()));
    return s;
  }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t at_ = 0;
};

// The bytes that Reader reads back.
class Writer {
 public:
  void byte(std::uint8_t b) { bytes_.push_back(b); }
  template <class T>
  void value(T v) {
    std::uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof v);
    bytes_.insert(bytes_.end(), std::begin(bytes), std::end(bytes));
  }
  void text(std::string_view s) {
    if (s.size() > 255) throw std::invalid_argument("a text of a fuzz input holds at most 255 bytes");
    byte(static_cast<std::uint8_t>(s.size()));
    bytes_.insert(bytes_.end(), s.begin(), s.end());
  }
  std::vector<std::uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// A value of any Variant kind that a variable can hold: a kind byte, then its bytes.
inline hart::Variant AnyValue(Reader& in) {
  switch (in.byte() % 10) {
    case 0: return {};
    case 1: return hart::Variant::I2(in.value<std::int16_t>());
    case 2: return hart::Variant::I4(in.value<std::int32_t>());
    case 3: return hart::Variant::UI1(in.byte());
    case 4: return hart::Variant::R4(in.value<float>());
    case 5: return hart::Variant::R8(in.value<double>());
    case 6: return hart::Variant::Bool(in.byte() & 1);
    case 7: return hart::Variant::Text(in.text());
    case 8: {
      auto array = std::make_shared<std::vector<std::int32_t>>(in.byte() % 8);
      for (auto& v : *array) v = in.value<std::int32_t>();
      return hart::Variant::Array(std::move(array));
    }
    default: return hart::Variant::I2(static_cast<std::int16_t>(in.byte()));  // a plausible code
  }
}

// The bytes that AnyValue reads back as the value.
inline void WriteValue(Writer& out, const hart::Variant& v) {
  using K = hart::VariantKind;
  switch (v.kind()) {
    case K::Empty: out.byte(0); return;
    case K::I2:
      out.byte(1);
      out.value(static_cast<std::int16_t>(*v.integer()));
      return;
    case K::I4:
      out.byte(2);
      out.value(*v.integer());
      return;
    case K::UI1:
      out.byte(3);
      out.byte(static_cast<std::uint8_t>(*v.integer()));
      return;
    case K::R4:
      out.byte(4);
      out.value(static_cast<float>(*v.number()));
      return;
    case K::R8:
      out.byte(5);
      out.value(*v.number());
      return;
    case K::Bstr:
      out.byte(7);
      out.text(*v.text());
      return;
    default: throw std::invalid_argument("no fuzz input bytes for the value " + v.describe());
  }
}

}  // namespace m4q::fuzz
