// The component's two creatable classes, their type library, and the class
// factory that the library hands out for each.
#pragma once

#include <array>
#include <string_view>

#include "host/com.h"
#include "server/class_ids.h"

namespace m4q {

// The type library that describes both classes.
inline constexpr std::string_view kProjectName = "KVXWQZH997A0101";
inline constexpr hart::Guid kTypeLibraryId = class_ids::kTypeLibrary;
inline constexpr std::string_view kTypeLibraryVersion = "1.0";
inline constexpr std::string_view kThreadingModel = "Apartment";

struct ClassInfo {
  std::string_view name;
  hart::Guid class_id;
  hart::Guid default_interface;
  // Makes a new instance and hands out its interface `iid`.
  hart::HResult (*create)(const hart::Guid& iid, void** object);
};

// KernelInformation, then DDDataModel.
extern const std::array<ClassInfo, 2> kClasses;

// The class of that identity, or none.
const ClassInfo* FindClass(const hart::Guid& class_id);

// Hands out interface `iid` of a new class factory for the class; fails with
// CLASS_E_CLASSNOTAVAILABLE for an identity that names neither class.
hart::HResult GetClassObject(const hart::Guid& class_id, const hart::Guid& iid, void** object) noexcept;

// S_OK when no object of the component lives and no host holds a lock on a
// class factory, else S_FALSE.
hart::HResult CanUnloadNow() noexcept;

}  // namespace m4q
