// The wait at ddhost's end until the reader of a pseudo-terminal's slave
// side has taken what ddhost wrote to its master side: where ddhost holds
// the master side's last descriptor (the parent closed its own after
// starting it, as one closes a pipe's write end), closing it hangs the
// slave side up and drops what its reader has not read yet.
// - The slave side is opened for reading from the master side, with no path
//   looked up (ioctl TIOCGPTPEER, Linux 4.13); where it cannot be (an older
//   kernel, a slave side locked, no master side), nothing is waited for.
// - The wait goes on while the reader takes some within kStalledReader
//   (tools/io/reader_bounds.h).
// - A terminal in canonical mode tells only whole lines as queued: a last
//   line with no line break is not waited for (ddhost's outputs end with one).
// Nothing here takes memory; each is safe in a signal handler.
#pragma once

#include "host/fd.h"

namespace ddhost {

// The slave side of the pseudo-terminal whose master side `fd` is open on,
// opened for reading (O_NOCTTY), or none.
hart::UniqueFd SlaveSide(int fd) noexcept;

// Waits until the reader of the slave side has taken all that is queued
// for it: true, or false once it took none of it for kStalledReader.
bool WaitUntilTaken(int slave) noexcept;

}  // namespace ddhost
