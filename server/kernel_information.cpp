#include "server/kernel_information.h"

#include <array>
#include <optional>
#include <string_view>

#include "base/item_names.h"
#include "server/dd_data_model.h"
#include "server/module_file.h"
#include "server/resources.h"

namespace m4q {

namespace {

using hart::BStr;
using hart::Status;

constexpr std::string_view kManufacturerName = "PARLOW";
constexpr std::string_view kDeviceName = "M4Q V01.01";
constexpr std::string_view kDeviceDescription = "Temperature()";
constexpr std::string_view kServerName = "KVXWQZH997A0101.dll";
constexpr std::string_view kLocalVersion = " 1.4.181.1";

// The menus the host opens for its standard entry points 1 to 12; an empty
// name for an entry point without a menu. Any other entry point has no string
// at all. Entries 4 to 6 name menus that the device does not register, so
// they are texts and not item names.
constexpr std::array<std::string_view, 12> kStdMenus{
    names::upload_variables,
    names::upload_variables,
    names::root_menu,
    "__KVX__process_variables",
    "__KVX__process_variables",
    "__KVX__status_display",
    "",
    "",
    "",
    "",
    "",
    "",
};

// A new copy of a constant text, as every constant property hands out.
Status Constant(std::string_view text, BStr& result) {
  return Guarded([&] { result = BStr(text); });
}

Status LoadIcon(int id, hart::Ref<hart::Picture>& result) {
  hart::Ref<hart::Picture> picture;
  Status status = Guarded([&] { picture = hart::Picture::FromIcon(resources::IconGroup(id)); });
  if (status.ok()) result = std::move(picture);
  return status;
}

}  // namespace

Status KernelInformation::ManufacturerIcon(hart::Ref<hart::Picture>& result) {
  return LoadIcon(resources::kManufacturerIcon, result);
}
Status KernelInformation::ManufacturerName(BStr& result) { return Constant(kManufacturerName, result); }
Status KernelInformation::DeviceIcon(hart::Ref<hart::Picture>& result) {
  return LoadIcon(resources::kDeviceIcon, result);
}
Status KernelInformation::DeviceName(BStr& result) { return Constant(kDeviceName, result); }
Status KernelInformation::DeviceDescription(BStr& result) { return Constant(kDeviceDescription, result); }
Status KernelInformation::ExternalHelpFile(BStr& result) { return Constant("", result); }

Status KernelInformation::StdMenuEntry(std::int32_t MenuId, BStr& result) {
  if (MenuId < 1 || MenuId > static_cast<std::int32_t>(kStdMenus.size())) {
    result = BStr::Null();
    return {};
  }
  return Constant(kStdMenus[static_cast<std::size_t>(MenuId - 1)], result);
}

Status KernelInformation::ExtMenuEntry(std::int32_t, BStr& result) {
  result = BStr::Null();
  return {};
}

Status KernelInformation::GetExtMenuDescription(std::int32_t, std::int32_t&, BStr&, BStr&) { return {}; }

Status KernelInformation::ServerPath(BStr& result) {
  std::optional<BStr> folder;
  Status status = Guarded([&] { folder = BStr(ModuleFile().parent_path().string()); });
  if (status.ok()) result = std::move(*folder);
  return status;
}

Status KernelInformation::ServerName(BStr& result) { return Constant(kServerName, result); }
Status KernelInformation::GetLocalVersion(BStr& result) { return Constant(kLocalVersion, result); }

}  // namespace m4q
