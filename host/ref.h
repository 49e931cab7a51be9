// Counted references to host objects.
//
// Host objects are shared between the host and the component and live as
// long as someone holds a reference. A Ref<T> is a counted reference; an
// empty Ref is the automation "Nothing". Calling through an empty Ref raises
// HostError (E_POINTER) instead of dereferencing null.
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/error.h"

// What the host library hands out to components, whatever the visibility
// that a component is built with.
#define HART_API __attribute__((visibility("default")))

namespace hart {

// Base of every object of the host component library.
class HostObject {
 public:
  HostObject();
  HostObject(const HostObject&) = delete;
  HostObject& operator=(const HostObject&) = delete;
  virtual ~HostObject() = default;

  static constexpr std::string_view kClassName = "object";
  virtual std::string_view class_name() const = 0;
  // A serial number unique within the process; shown in the call journal.
  std::uint64_t serial() const noexcept { return serial_; }
  // "HartVariable#12"
  std::string id() const;

 private:
  std::uint64_t serial_;
};

// While one lives on this thread, the host objects made are numbered apart
// from the others (from 2^63 up): work of the host's own, such as checking a
// value against its variable's type before a run, leaves every object made
// after it numbered as it would have been without that work.
class SerialsAside {
 public:
  SerialsAside();
  ~SerialsAside();
  SerialsAside(const SerialsAside&) = delete;
  SerialsAside& operator=(const SerialsAside&) = delete;
};

[[noreturn]] void ThrowEmptyReference(std::string_view class_name);

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT(google-explicit-constructor): Nothing
  explicit Ref(std::shared_ptr<T> p) : p_(std::move(p)) {}
  template <class U>
  requires std::convertible_to<U*, T*> Ref(const Ref<U>& other)
      : p_(other.shared()) {}  // NOLINT(google-explicit-constructor)
  template <class U>
  requires std::convertible_to<U*, T*> Ref(Ref<U>&& other)
  noexcept : p_(std::move(other.p_)) {}  // NOLINT(google-explicit-constructor)

  T* operator->() const {
    if (!p_) ThrowEmptyReference(T::kClassName);
    return p_.get();
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const noexcept { return static_cast<bool>(p_); }
  T* get() const noexcept { return p_.get(); }
  const std::shared_ptr<T>& shared() const noexcept { return p_; }
  void reset() noexcept { p_.reset(); }

  // Identity: two references are equal when they name the same object,
  // whichever of its classes or interfaces each is taken as. The owning
  // object decides, not the address of the part that each one points to.
  template <class U>
  bool operator==(const Ref<U>& other) const noexcept {
    return !p_.owner_before(other.shared()) && !other.shared().owner_before(p_);
  }
  bool operator==(std::nullptr_t) const noexcept { return !p_; }

 private:
  template <class U>
  friend class Ref;

  std::shared_ptr<T> p_;
};

// Takes an object as another of its interfaces. An empty reference fails
// with E_POINTER, an object that does not offer the interface with
// E_NOINTERFACE.
template <class To, class From>
Ref<To> QueryInterface(const Ref<From>& from) {
  if (!from) ThrowEmptyReference(From::kClassName);
  auto to = std::dynamic_pointer_cast<To>(from.shared());
  if (!to) {
    throw HostError(E_NOINTERFACE, std::string(from->class_name()) + " does not offer " + std::string(To::kClassName));
  }
  return Ref<To>(std::move(to));
}

// The object as another of its classes, or Nothing.
template <class To, class From>
Ref<To> TryAs(const Ref<From>& from) {
  return Ref<To>(std::dynamic_pointer_cast<To>(from.shared()));
}

// Makes a host object without recording a call: for the host's own use.
template <class T, class... Args>
Ref<T> MakeHostObject(Args&&... args) {
  return Ref<T>(std::make_shared<T>(std::forward<Args>(args)...));
}

}  // namespace hart
