// Job control of a trial (tools/io/supervised_child.h), as the supervisor
// passes it on to the library's process group (tools/io/trial_group.h), as
// a shell passes it to a job. A stop of job control that would stop the
// supervisor (SIGTSTP, SIGTTIN, SIGTTOU: sent to it or its group, or sent by
// the terminal to the library's group and told by the relay) stops the
// library's group first, then the supervisor by the same signal, so that
// its shell sees it stopped as it would see it stopped without a trial;
// once the supervisor is continued, it continues the group, and gives it
// the terminal first where the supervisor has it in front again. The time
// between the two, as the supervisor measures it (JobStops), is not the
// trial's: its wall time is that much longer, however long. Nothing that
// the library does stretches it. At its end, where the group that it gave
// the terminal to has ended and still has it, the supervisor takes it back.
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstddef>

#include "host/fd.h"
#include "tools/io/job_stops.h"
#include "tools/io/trial_group.h"

namespace ddhost {

class TrialJobControl {
 public:
  // Opens the controlling terminal, where this process has one, and the
  // doorbell; a doorbell that cannot be made is none (no command is then
  // waited for).
  TrialJobControl() noexcept;
  TrialJobControl(const TrialJobControl&) = delete;
  TrialJobControl& operator=(const TrialJobControl&) = delete;
  ~TrialJobControl();

  // What the first process is handed.
  TrialGroupLink link() const noexcept;
  // The descriptors that are the supervisor's alone: the doorbell's read
  // end.
  int doorbell() const noexcept { return doorbell_.get(); }
  // The write end, which the supervisor closes once the first process has
  // it.
  void CloseDoorbellWriteEnd() noexcept { ring_.reset(); }

  // Reads the doorbell; a signal that the terminal sent the library's
  // group, in the order they came, or 0 where none has come.
  int TakeRelayed() noexcept;

  // Passes the stop `signal` on, as told above, through `first` (the first
  // process's number): returns once this process has been continued, or at
  // once where the system discards the stop (an orphaned process group).
  void PassOnStop(int signal, pid_t first) noexcept;

  // How long the trial was stopped with this process.
  JobStops::Clock::duration StoppedFor() const noexcept { return stops_.Total(JobStops::Clock::now()); }

 private:
  // Sends the command and waits, within kReportLimit, for its
  // acknowledgement.
  void Command(GroupCommand command, pid_t first) noexcept;
  // Reads what came on the doorbell, within `ms`.
  void Read(int ms) noexcept;

  hart::UniqueFd terminal_;
  hart::UniqueFd doorbell_;
  hart::UniqueFd ring_;
  bool in_front_;
  bool given_;  // the terminal was given to the library's group
  JobStops stops_;
  unsigned sent_ = 0;
  unsigned done_ = 0;
  std::array<unsigned char, 16> relayed_{};
  std::size_t relayed_count_ = 0;
};

}  // namespace ddhost
