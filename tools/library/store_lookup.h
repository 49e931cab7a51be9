// --clsid: the library of a class, as the registration store names it.
#pragma once

#include <filesystem>
#include <optional>

#include "host/com.h"
#include "server/class_ids.h"
#include "tools/io/regular_file.h"

namespace ddhost {

// The library and the identities of its two classes; for a library that
// the registration store names, its file as the look-up opened and checked
// it, which is what loads (none: the library is opened by its path).
struct Component {
  std::filesystem::path library;
  hart::Guid kernel_information = m4q::class_ids::kKernelInformation;
  hart::Guid data_model = m4q::class_ids::kDDDataModel;
  std::optional<RegularFile> file = std::nullopt;
};

// Finds the library of a class through the registration store, and the
// identities of the two classes that the store records for that library,
// and opens the library. Reads only a store, and opens only a library, that
// a look-up trusts (server/store_walk.h). Fails with a HostError that says
// why: the store cannot be read or is not trusted, the class's registration
// names no library, the library lacks one of the classes, or it cannot be
// opened or is not trusted. A class that is not in the store is bad input,
// an InputError.
Component FromStore(const hart::Guid& class_id);

}  // namespace ddhost
