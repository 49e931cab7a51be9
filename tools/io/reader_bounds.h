// How long ddhost's outputs wait for a reader that takes none of what they
// wrote, and how often such a wait looks whether it took some: the bounds
// that the writer (tools/io/writer.h) and the wait for a terminal's reader
// at the end (tools/io/terminal_drain.h) share.
#pragma once

#include <chrono>

namespace ddhost {

// Once a run signal came, how long a write waits for a reader that takes
// none of the output before the rest of the output is dropped; and how long
// the end waits for the reader of a terminal's slave side that takes none.
inline constexpr std::chrono::seconds kStalledReader{2};
// How often a bounded wait looks whether the reader took some.
inline constexpr std::chrono::milliseconds kProgressLook{100};

}  // namespace ddhost
