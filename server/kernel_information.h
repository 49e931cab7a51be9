// KernelInformation: who the device is. Every answer comes from constants,
// from the component's resources or from the folder the component was loaded
// from; the class keeps nothing between calls and calls nothing of the host.
#pragma once

#include "host/kernel_information.h"
#include "server/com_object.h"

namespace m4q {

class KernelInformation final : public com::Object<KernelInformation, hart::IKernelInformation> {
 public:
  // The class and its default interface.
  static constexpr hart::Guid kClassId{0x6C2D9F42, 0x8A1B, 0x4C3E, {0xB5, 0x7D, 0x1E, 0x2F, 0x30, 0x41, 0x52, 0x63}};
  static constexpr hart::Guid kDefaultInterfaceIid{
      0x6C2D9F43, 0x8A1B, 0x4C3E, {0xB5, 0x7D, 0x1E, 0x2F, 0x30, 0x41, 0x52, 0x63}};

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
