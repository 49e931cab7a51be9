// A registration store's text that names the component's two classes, in
// the library at a given path.
#pragma once

#include <filesystem>
#include <string>

#include "server/class_ids.h"

namespace m4q::testing {

inline std::string StoreNaming(const std::filesystem::path& library) {
  return "[" + class_ids::kKernelInformation.ToString() +
         "]\nClass=KernelInformation\nInprocServer=" + library.string() + "\n\n[" + class_ids::kDDDataModel.ToString() +
         "]\nClass=DDDataModel\nInprocServer=" + library.string() + "\n";
}

}  // namespace m4q::testing
