/*
 * Goes from a class identity to an opened library: reads the store's records, takes the server
 * path from the class's own record, then searches the same records for the two classes registered
 * under that path. The library is opened last, so an incomplete registration fails before its file
 * is touched.
 */
#include "tools/library/store_lookup.h"

#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/registration_store.h"
#include "server/store_walk.h"
#include "tools/io/failure.h"
#include "tools/library/load_failure.h"

namespace ddhost {

namespace fs = std::filesystem;
namespace reg = m4q::registration;

Component FromStore(const hart::Guid& class_id) {
  fs::path store;
  hart::Status status = reg::StorePath(store);
  std::vector<reg::ClassRecord> records;
  if (status.ok()) status = reg::ReadAll(store, records);
  if (!status.ok()) throw hart::HostError(status.code, status.text);
  const reg::ClassRecord* given = nullptr;
  for (const auto& record : records) {
    // The loop runs on after a match, so of several records with this identity the last one
    // counts.
    if (record.class_id == class_id) given = &record;
  }
  if (!given) throw InputError("class " + class_id.ToString() + " is not registered in " + store.string());
  const auto server = given->Value(reg::key::kServer);
  if (!server || server->empty()) Fail("the registration of class " + class_id.ToString() + " names no library");
  auto role = [&](std::string_view name) {
    for (const auto& record : records) {
      // Servers are compared as recorded values, so two spellings of one path do not match; the
      // first match is returned.
      if (record.Value(reg::key::kServer) == server && record.Value(reg::key::kClass) == name) return record.class_id;
    }
    Fail("the registration store " + store.string() + " has no class " + std::string(name) + " in " +
         std::string(*server));
  };
  const fs::path library(*server);
  Component component{library, role(m4q::class_ids::kKernelInformationName), role(m4q::class_ids::kDDDataModelName)};
  hart::UniqueFd file = reg::OpenTrustedLibrary(library);
  if (!file) FailToLoad(library, std::strerror(file.error()));
  try {
    // The descriptor moves into the component, so the file opened above is the one handed on.
    component.file.emplace(std::move(file));
  } catch (const FileError& e) {
    FailToLoad(library, e.what());
  }
  return component;
}

}  // namespace ddhost
