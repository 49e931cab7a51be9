// A process that holds an inheritable capability outside its bounding set,
// as `capsh --inh=cap_net_raw --drop=cap_net_raw` makes one, and another
// inside it: a process that starts without the first (in a user namespace
// of its own) cannot take it, nor can one that drops it from its bounding
// set first; it can take the second. Made by the test itself, so that the
// bounding set lacks a capability on any host.
#pragma once

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace m4q::testing {

// Holds inheritable the first two capabilities that this process holds in
// its permitted and bounding sets, and drops the first from the bounding
// set, all of which a change of user (setuid) leaves as it is; false where
// this process holds fewer, or may not drop one (it lacks CAP_SETPCAP).
inline bool HoldAnInheritableOutsideTheBoundingSet() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct sets[_LINUX_CAPABILITY_U32S_3]{};
  if (::syscall(SYS_capget, &header, sets) != 0) return false;
  int held[2] = {-1, -1};
  for (int capability = 0, found = 0; capability <= CAP_LAST_CAP && found < 2; ++capability) {
    __user_cap_data_struct& set = sets[CAP_TO_INDEX(capability)];
    if ((set.permitted & CAP_TO_MASK(capability)) == 0 || ::prctl(PR_CAPBSET_READ, capability, 0, 0, 0) != 1) {
      continue;
    }
    set.inheritable |= CAP_TO_MASK(capability);
    held[found++] = capability;
  }
  return held[1] >= 0 && ::syscall(SYS_capset, &header, sets) == 0 && ::prctl(PR_CAPBSET_DROP, held[0], 0, 0, 0) == 0;
}

}  // namespace m4q::testing
