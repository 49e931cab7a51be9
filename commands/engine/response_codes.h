// The response codes that every command which has them carries alike: the
// same code, type and text.
#pragma once

#include "commands/engine/command_engine.h"
#include "commands/engine/response_texts.h"

namespace m4q::commands::codes {

namespace rc = ::hart::HartResponseCodeType;

inline constexpr ResponseCode kSuccess{0, rc::Success, texts::kNoSpecificError};
inline constexpr ResponseCode kTooFewDataBytes{5, rc::MiscError, texts::kTooFewDataBytes};
inline constexpr ResponseCode kFieldDeviceError{6, rc::MiscError, texts::kFieldDeviceError};
inline constexpr ResponseCode kInWriteProtectMode{7, rc::ModeError, texts::kInWriteProtectMode};
inline constexpr ResponseCode kAccessRestricted{16, rc::ModeError, texts::kAccessRestricted};

}  // namespace m4q::commands::codes
