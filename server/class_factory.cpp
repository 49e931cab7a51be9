/*
 * Turns a class id into a counted factory, and a factory into instances. GetClassObject looks the
 * id up in kClasses and makes a ClassFactory that refers to the entry found; CreateInstance then
 * calls that entry's create function, an instantiation of CreateAs. Factories and instances both
 * raise LiveObjects while they exist, and LockServer moves ServerLocks, so CanUnloadNow needs only
 * these two counters.
 */
#include "server/class_factory.h"

#include <new>

#include "server/com_object.h"
#include "server/dd_data_model.h"
#include "server/kernel_information.h"

namespace m4q {

namespace {

template <class T>
hart::HResult CreateAs(const hart::Guid& iid, void** object) {
  // The temporary pointer holds the first reference and QueryInterface adds the caller's: the
  // count goes 1, 2, then back to 1. For an unsupported iid it goes from 1 to 0, which deletes the
  // new object.
  return T::Create()->QueryInterface(iid, object);
}

// Makes a new instance of its class for every request.
class ClassFactory final : public com::Object<ClassFactory, hart::IClassFactory> {
 public:
  static constexpr hart::Guid kDefaultInterfaceIid = hart::IClassFactory::kIid;

  explicit ClassFactory(const ClassInfo& info) : info_(info) {}

  hart::HResult CreateInstance(hart::IUnknown* outer, const hart::Guid& iid, void** object) override {
    if (object == nullptr) return hart::E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return hart::CLASS_E_NOAGGREGATION;
    try {
      return info_.create(iid, object);
    } catch (const std::bad_alloc&) {
      return hart::E_OUTOFMEMORY;
    }
  }

  hart::HResult LockServer(bool lock) override {
    if (lock) {
      ++com::ServerLocks();
      return hart::S_OK;
    }
    // An unlock without a lock is refused rather than counted below zero.
    long held = com::ServerLocks().load();
    // A failed exchange reloads held, so the test against zero is repeated with the current count.
    while (held > 0) {
      if (com::ServerLocks().compare_exchange_weak(held, held - 1)) return hart::S_OK;
    }
    return hart::E_UNEXPECTED;
  }

 private:
  // Refers into kClasses, whose static storage outlives the call that made the factory.
  const ClassInfo& info_;
};

}  // namespace

const std::array<ClassInfo, 2> kClasses{{
    {class_ids::kKernelInformationName, KernelInformation::kClassId, KernelInformation::kDefaultInterfaceIid,
     &CreateAs<KernelInformation>},
    {class_ids::kDDDataModelName, DDDataModel::kClassId, DDDataModel::kDefaultInterfaceIid, &CreateAs<DDDataModel>},
}};

const ClassInfo* FindClass(const hart::Guid& class_id) {
  for (const ClassInfo& info : kClasses) {
    if (info.class_id == class_id) return &info;
  }
  return nullptr;
}

hart::HResult GetClassObject(const hart::Guid& class_id, const hart::Guid& iid, void** object) noexcept {
  if (object == nullptr) return hart::E_POINTER;
  *object = nullptr;
  const ClassInfo* info = FindClass(class_id);
  if (info == nullptr) return hart::CLASS_E_CLASSNOTAVAILABLE;
  try {
    return ClassFactory::Create(*info)->QueryInterface(iid, object);
  } catch (const std::bad_alloc&) {
    return hart::E_OUTOFMEMORY;
  }
}

hart::HResult CanUnloadNow() noexcept {
  return com::LiveObjects() == 0 && com::ServerLocks() == 0 ? hart::S_OK : hart::S_FALSE;
}

}  // namespace m4q
