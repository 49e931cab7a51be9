// A process that holds an inheritable capability outside its bounding set,
// as `capsh --inh=cap_net_raw --drop=cap_net_raw` makes one: a process that
// starts without it (in a user namespace of its own) cannot take it, nor
// can one that drops it from its bounding set first. Made by the test
// itself, so that the bounding set lacks a capability on any host.
#pragma once

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace m4q::testing {

// Holds CAP_NET_RAW inheritable and drops it from the bounding set, which
// a change of user (setuid) leaves both as they are; false where this
// process cannot (it does not hold CAP_NET_RAW, nor CAP_SETPCAP).
inline bool HoldAnInheritableOutsideTheBoundingSet() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct sets[_LINUX_CAPABILITY_U32S_3]{};
  if (::syscall(SYS_capget, &header, sets) != 0) return false;
  sets[CAP_TO_INDEX(CAP_NET_RAW)].inheritable |= CAP_TO_MASK(CAP_NET_RAW);
  return ::syscall(SYS_capset, &header, sets) == 0 && ::prctl(PR_CAPBSET_DROP, CAP_NET_RAW, 0, 0, 0) == 0;
}

}  // namespace m4q::testing
