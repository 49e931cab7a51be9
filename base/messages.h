// Messages about run-time references that do not resolve. Each names the
// place in the device description's source that made the reference:
// "FILE:LLLL,CCC: text", the line right-aligned in four characters and the
// column in three.
#pragma once

#include <string>
#include <string_view>

#include "base/routines.h"

namespace m4q {

// A place in the description's source. File names keep their separators as
// they stand in the source ("00\\02\\0501\\UNIV5").
struct SourcePosition {
  std::string_view file;
  int line = 0;
  int column = 0;
};

// The device's own source file, where the references to the dynamic
// variables and their members stand; its parts are separated by two
// backslash characters.
inline constexpr std::string_view kDeviceSourceFile =
    R"(..\\..\\Divisions\\stallard_measurement\\temperature\\hart\\M4Q\\0101\\src\\M4Q_51x)";

// The message of a reference that resolves to no item, alike wherever the
// description makes one.
inline constexpr std::string_view kReferenceIsNothing = "reference evaluates to Nothing";

// "FILE:LLLL,CCC: text". A line or column wider than its field is written in
// full.
std::string PositionedMessage(const SourcePosition& at, std::string_view text);

// Fetches the component model's message sink (anew for every message, as the
// host may hand out another one each time) and reports the message there.
void ReportAt(const ModelRef& ComponentModel, const SourcePosition& at, std::string_view text);

}  // namespace m4q
