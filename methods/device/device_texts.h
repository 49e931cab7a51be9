// Prompts that several device methods show.
#pragma once

#include <string_view>

namespace m4q::device_texts {

// Shown before a method changes the device's output.
inline constexpr std::string_view kOpeningWarning =
    "   -WARNING-   \r\nPressing 'OK' will \r\nchange device output. \r\nPut loop in manual.";

// Shown when a method that changed the output ends, and by auto_loop_msg.
inline constexpr std::string_view kLoopReturnNotice =
    "\r\n   -WARNING-   \r\n\r\nReturn control loop \r\nto automatic control.";

}  // namespace m4q::device_texts
