// KernelInformation: who the device is. Every answer comes from constants,
// from the component's resources or from the folder the component was loaded
// from; the class keeps nothing between calls and calls nothing of the host.
#pragma once

#include "host/kernel_information_interface.h"
#include "server/class_ids.h"
#include "server/com_object.h"

namespace m4q {

class KernelInformation final : public com::Object<KernelInformation, hart::IKernelInformation> {
 public:
  // The class and its default interface.
  static constexpr hart::Guid kClassId = class_ids::kKernelInformation;
  static constexpr hart::Guid kDefaultInterfaceIid = class_ids::kKernelInformationInterface;

  hart::Status ManufacturerIcon(hart::Ref<hart::Picture>& result) override;
  hart::Status ManufacturerName(hart::BStr& result) override;
  hart::Status DeviceIcon(hart::Ref<hart::Picture>& result) override;
  hart::Status DeviceName(hart::BStr& result) override;
  hart::Status DeviceDescription(hart::BStr& result) override;
  hart::Status ExternalHelpFile(hart::BStr& result) override;
  hart::Status StdMenuEntry(std::int32_t MenuId, hart::BStr& result) override;
  hart::Status ExtMenuEntry(std::int32_t Index, hart::BStr& result) override;
  hart::Status GetExtMenuDescription(std::int32_t Index, std::int32_t& ApplicationID, hart::BStr& Name,
                                     hart::BStr& Description) override;
  hart::Status ServerPath(hart::BStr& result) override;
  hart::Status ServerName(hart::BStr& result) override;
  hart::Status GetLocalVersion(hart::BStr& result) override;
};

}  // namespace m4q
