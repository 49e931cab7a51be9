#include "tools/cli/store_report.h"

#include <optional>
#include <string>
#include <string_view>

#include "host/error_info.h"
#include "server/class_ids.h"
#include "server/registration_store.h"
#include "server/store_failure.h"
#include "server/store_walk.h"
#include "tools/io/failure.h"
#include "tools/json/hex_code.h"

namespace ddhost {
namespace {

namespace fs = std::filesystem;
namespace reg = m4q::registration;

// Where a --clsid look-up would not trust the library that the store now
// records for the component, tells so in one line, with the look-up's own
// reason: the look-up's check, run on the path recorded. A store that the
// look-up cannot read, and what else it meets on the library's path, it
// tells itself.
void TellUntrustedLibrary(const fs::path& store) {
  reg::ClassRecord record;
  if (!reg::Find(store, m4q::class_ids::kKernelInformation, record).ok()) return;
  const std::optional<std::string_view> server = record.Value(reg::key::kServer);
  if (!server || server->empty()) return;
  try {
    reg::OpenTrustedLibrary(*server);
  } catch (const reg::Distrust& e) {
    Tell("the component library " + std::string(*server) + " will not be trusted by --clsid: " + e.why());
  } catch (const hart::HostError&) {
  }
}

}  // namespace

Json Registration(const Library& library, bool add) {
  fs::path store;
  hart::Status status = reg::StorePath(store);
  if (!status.ok()) throw hart::HostError(status.code, status.text);
  static_cast<void>(hart::TakeErrorInfo());  // one that an earlier call left
  const hart::HResult hr = add ? library.RegisterServer() : library.UnregisterServer();
  if (hart::Failed(hr)) {
    std::string text = std::string(add ? "DllRegisterServer" : "DllUnregisterServer") + " failed (" + HexCode(hr) + ")";
    // The component's own line, as its check made it, is the reason.
    if (const std::string told = hart::TakeErrorInfo(); !told.empty()) text += ": " + told;
    throw hart::HostError(hr, text);
  }
  if (add) TellUntrustedLibrary(store);
  // The file that the change wrote, as the store's path now leads to it.
  std::optional<fs::path> file;
  const Json written = reg::StoreFile(store, file).ok() && file ? Json(file->string()) : Json(nullptr);
  return {{add ? "Registered" : "Unregistered", library.path().string()},
          {"Store", store.string()},
          {"StoreFile", written}};
}

}  // namespace ddhost
