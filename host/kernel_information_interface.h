// IKernelInformation: the host's interface to who a device is. The host calls
// its members by their place in the interface; the order below must not
// change.
//
// Every member reports a Status and hands its answer over through its last
// parameter, which it sets only on success. Strings are BStr, so a null
// answer stays distinct from an empty one.
#pragma once

#include <cstdint>

#include "host/com.h"
#include "host/picture.h"
#include "host/text.h"

namespace hart {

class IKernelInformation : public IUnknown {
 public:
  static constexpr Guid kIid{0x5B0E7A20, 0x3C4D, 0x4E6F, {0x9A, 0x10, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F, 0x00}};

  virtual Status ManufacturerIcon(Ref<Picture>& result) = 0;
  virtual Status ManufacturerName(BStr& result) = 0;
  virtual Status DeviceIcon(Ref<Picture>& result) = 0;
  virtual Status DeviceName(BStr& result) = 0;
  virtual Status DeviceDescription(BStr& result) = 0;
  virtual Status ExternalHelpFile(BStr& result) = 0;
  virtual Status StdMenuEntry(std::int32_t MenuId, BStr& result) = 0;
  virtual Status ExtMenuEntry(std::int32_t Index, BStr& result) = 0;
  virtual Status GetExtMenuDescription(std::int32_t Index, std::int32_t& ApplicationID, BStr& Name,
                                       BStr& Description) = 0;
  virtual Status ServerPath(BStr& result) = 0;
  virtual Status ServerName(BStr& result) = 0;
  virtual Status GetLocalVersion(BStr& result) = 0;

 protected:
  ~IKernelInformation() = default;
};

}  // namespace hart
