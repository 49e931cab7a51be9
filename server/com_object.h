// The counted base of the component's creatable classes: query-interface,
// add-ref and release, and the counts of live objects and server locks that
// tell whether the library may be unloaded.
#pragma once

#include <atomic>
#include <memory>
#include <utility>

#include "host/com.h"

namespace m4q::com {

// Live objects of the component (instances and class factories).
std::atomic<long>& LiveObjects();
// Locks that hosts hold on the class factories.
std::atomic<long>& ServerLocks();

// Implements IUnknown for a class with one host interface. The object also
// answers to the identity of its own default interface, which has no members
// of its own. It starts with one reference, which Create hands out.
template <class Derived, class Interface>
class Object : public Interface {
 public:
  Object() { ++LiveObjects(); }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() { --LiveObjects(); }

  template <class... Args>
  static hart::ComPtr<Interface> Create(Args&&... args) {
    return hart::ComPtr<Interface>::Adopt(std::make_unique<Derived>(std::forward<Args>(args)...).release());
  }

  hart::HResult QueryInterface(const hart::Guid& iid, void** object) override {
    if (object == nullptr) return hart::E_POINTER;
    if (iid == hart::IUnknown::kIid || iid == Interface::kIid || iid == Derived::kDefaultInterfaceIid) {
      *object = static_cast<Interface*>(this);
      this->AddRef();
      return hart::S_OK;
    }
    *object = nullptr;
    return hart::E_NOINTERFACE;
  }
  std::uint32_t AddRef() override { return ++references_; }
  std::uint32_t Release() override {
    const std::uint32_t left = --references_;
    if (left == 0) std::unique_ptr<Object>{this};  // the last reference owns the object
    return left;
  }

 private:
  std::atomic<std::uint32_t> references_{1};
};

}  // namespace m4q::com
