// What ddhost wrote to a pseudo-terminal's master side is read before
// ddhost ends. When the last descriptor of a master side closes, the kernel
// hangs its slave side up and drops what the slave side's reader has not
// read yet; ddhost holds that last descriptor where the parent closed its
// own after starting it, as one closes a pipe's write end. So at its end
// (tools/io/writer.h: WaitForTerminalReaders) ddhost waits until that
// reader has taken all that is queued for it:
// - The slave side is opened for reading from the master side, with no
//   path looked up (ioctl TIOCGPTPEER, Linux 4.13), and what is queued
//   there told by FIONREAD, once a look for input (poll) has moved into
//   that queue what the kernel still held of the last writes.
// - The queue is taken as read once it was empty at both ends of a look of
//   kProgressLook in which no read of it ended: a reader that has just
//   emptied it lets the kernel move in what it still holds only at the end
//   of its read, where that had no room before.
// - The wait goes on while the reader takes some within kStalledReader
//   (tools/io/writer.h): a read of the slave side is seen as it happens
//   (inotify's IN_ACCESS on its file, through the descriptor), so that the
//   wait ends with the reader's last read; where no watch can be had, a
//   look every kProgressLook sees only the queue shrink, which it does not
//   while the kernel still holds more to move into it.
// - Where the slave side cannot be opened so (a kernel before 4.13, a
//   slave side locked, no pseudo-terminal's master side), nothing is waited
//   for: what its reader has not taken when ddhost ends is lost where ddhost
//   held the master side's last descriptor.
// A terminal in canonical mode tells only whole lines as queued: a last
// line without its line break is not waited for (ddhost's outputs end with
// one). Nothing here takes memory; each is safe in a signal handler.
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
