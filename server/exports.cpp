// The library's four exports. Each hands over at once to the server's own
// routine with the component's registration data.
#include "server/exports.h"

#include <string>
#include <string_view>
#include <vector>

#include "host/error_info.h"
#include "server/class_factory.h"
#include "server/module_file.h"
#include "server/registration_store.h"

namespace m4q {
namespace {

namespace reg = registration;

// Builds one record per entry of kClasses. The ProgId joins project and class name, as in
// KVXWQZH997A0101.KernelInformation; the server path and the type library values are the same in
// both records.
std::vector<reg::ClassRecord> Records(const std::string& server) {
  std::vector<reg::ClassRecord> records;
  for (const ClassInfo& info : kClasses) {
    records.push_back({info.class_id,
                       {
                           {std::string(reg::key::kClass), std::string(info.name)},
                           {std::string(reg::key::kProgId), std::string(kProjectName) + "." + std::string(info.name)},
                           {std::string(reg::key::kServer), server},
                           {std::string(reg::key::kThreadingModel), std::string(kThreadingModel)},
                           {std::string(reg::key::kTypeLibrary), kTypeLibraryId.ToString()},
                           {std::string(reg::key::kTypeLibraryVersion), std::string(kTypeLibraryVersion)},
                           {std::string(reg::key::kDefaultInterface), info.default_interface.ToString()},
                       }});
  }
  return records;
}

// Runs a change of the registration store, and gives its failure's line to
// the component runtime's error object (host/error_info.h) with its code.
template <class Work>
hart::HResult WithStore(Work&& work) noexcept {
  // The function is noexcept, so an exception that got past these handlers would end the process;
  // each is turned into a result code instead.
  try {
    std::filesystem::path store;
    hart::Status status = reg::StorePath(store);
    // The work runs only once the store's path is known; otherwise the failure to find the path is
    // what gets reported.
    if (status.ok()) status = work(store);
    // Set on success too, with an empty text in place of a failure's line.
    hart::SetErrorInfo(status.ok() ? std::string_view() : status.text);
    return status.code;
  } catch (const hart::HostError& e) {
    hart::SetErrorInfo(e.what());
    return e.code();
  } catch (const std::bad_alloc&) {
    hart::SetErrorInfo({});
    return hart::E_OUTOFMEMORY;
  } catch (...) {
    hart::SetErrorInfo({});
    return hart::E_FAIL;
  }
}

}  // namespace
}  // namespace m4q

extern "C" {

hart::HResult DllGetClassObject(const hart::Guid& class_id, const hart::Guid& iid, void** object) {
  return m4q::GetClassObject(class_id, iid, object);
}

hart::HResult DllRegisterServer() {
  return m4q::WithStore([](const std::filesystem::path& store) {
    // The module path is found inside the work, so its HostError reaches the handlers in
    // WithStore, and before Register is called, so that failure records nothing.
    return m4q::registration::Register(store, m4q::Records(m4q::RecordableModuleFile().string()));
  });
}

hart::HResult DllUnregisterServer() {
  return m4q::WithStore([](const std::filesystem::path& store) {
    std::vector<hart::Guid> ids;
    // Class ids alone identify what to remove, so this step asks for no module path and still
    // works when the library file has been moved.
    for (const m4q::ClassInfo& info : m4q::kClasses) ids.push_back(info.class_id);
    return m4q::registration::Unregister(store, ids);
  });
}

hart::HResult DllCanUnloadNow() { return m4q::CanUnloadNow(); }

}  // extern "C"
