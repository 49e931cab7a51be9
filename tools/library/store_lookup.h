// --clsid: the library of a class, as the registration store names it.
#pragma once

#include <filesystem>

#include "host/com.h"
#include "server/class_ids.h"

namespace ddhost {

// The library and the identities of its two classes.
struct Component {
  std::filesystem::path library;
  hart::Guid kernel_information = m4q::class_ids::kKernelInformation;
  hart::Guid data_model = m4q::class_ids::kDDDataModel;
};

// Finds the library of a class through the registration store, and the
// identities of the two classes that the store records for that library.
// Fails with a HostError that says why: the store cannot be read, the
// class's registration names no library, or the library lacks one of the
// classes. A class that is not in the store is bad input, an InputError.
Component FromStore(const hart::Guid& class_id);

}  // namespace ddhost
