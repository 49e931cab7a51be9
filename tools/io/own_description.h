// A description of its own of the file that a descriptor is open on, which
// does not block: the writer (tools/io/writer.h) and the terminal's reader
// (tools/run/terminal_input.h) read and write through one, so that no read
// or write of theirs waits where a run signal could not end it, and the
// description that the parent shares keeps its flags. It is opened anew
// through /proc/self/fd/N, only on a pipe, a FIFO or a terminal's own
// device, and checked to be the very object the descriptor is open on.
#pragma once

#include "host/fd.h"

namespace ddhost {

// The description of its own, opened with `access` (O_RDONLY or O_WRONLY)
// and O_NONBLOCK, or none where it cannot be had as the header says.
// Takes no memory; safe in a signal handler.
hart::UniqueFd OwnDescription(int fd, int access) noexcept;

// The link that names the file that a descriptor is open on,
// /proc/self/fd/N, made without memory.
class DescriptorLink {
 public:
  explicit DescriptorLink(int fd) noexcept;
  const char* c_str() const noexcept { return text_; }

 private:
  char text_[32];
};

}  // namespace ddhost
