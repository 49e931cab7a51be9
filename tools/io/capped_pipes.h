// This process's ends of a child's pipes, read as the child writes: of each,
// at most kKeptOfEachPipe bytes are kept, however much comes, in room taken
// before the child starts, so that keeping them takes no memory that could
// run out while a child is left to wait for.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "host/fd.h"

namespace ddhost {

// The pipes of a supervised child (tools/io/supervised_child.h): one for its
// report to this process, its standard output and its standard error.
enum ChildPipe : std::size_t { kReportPipe, kOutPipe, kErrPipe, kChildPipes };

// How much of each pipe is kept.
inline constexpr std::size_t kKeptOfEachPipe = 4096;

class CappedPipes {
 public:
  // Takes the read ends over; they do not block, so that a process that the
  // child starts may take what poll found there before this one reads it.
  explicit CappedPipes(std::array<hart::UniqueFd, kChildPipes> ends);

  // Waits for at most `ms` for something to read on a pipe, or for one of
  // `also` to be ready (-1: nothing), and reads what can be read then,
  // keeping it up to the cap. Whether anything was read. A pipe at its end
  // is closed, and waited on no more.
  static constexpr std::size_t kAlsoWaited = 3;
  bool WaitAndRead(int ms, std::array<int, kAlsoWaited> also = {-1, -1, -1}) noexcept;

  // What was kept of the pipe.
  const std::string& text(ChildPipe pipe) const noexcept { return texts_[pipe]; }

 private:
  std::array<hart::UniqueFd, kChildPipes> ends_;
  std::array<std::string, kChildPipes> texts_;
};

}  // namespace ddhost
