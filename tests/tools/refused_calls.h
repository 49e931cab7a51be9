// System calls refused by a filter (seccomp) in the process that sets it and
// those that it starts, as on an older kernel or in a sandbox that forbids
// them: pidfd_open (ENOSYS, as before Linux 5.3), signalfd (ENOSYS), and
// new PID namespaces
// (unshare and clone with CLONE_NEWPID, EPERM, as a user without user
// namespaces meets them; clone3, whose flags no filter can read, ENOSYS),
// mount (EPERM, as in a container that masks /proc), close_range
// (ENOSYS, as before Linux 5.9), capget and capset (EPERM, as under a
// strict profile: systemd's SystemCallFilter=~@privileged), and socketpair
// (EAFNOSUPPORT, as under systemd's RestrictAddressFamilies=none).
#pragma once

#include <errno.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <string>
#include <vector>

#include "tests/support/test_environment.h"

namespace m4q::testing {

// The code of a test's process where no filter may be set.
inline constexpr int kNoFilter = 77;

struct RefusedCalls {
  bool pidfds = false;
  bool signalfds = false;
  bool namespaces = false;
  bool mounts = false;
  bool close_ranges = false;
  bool capgets = false;
  bool capsets = false;
  bool sockets = false;
};

// Sets the filter; false where none may be set, or it does not refuse.
inline bool RefuseSystemCalls(RefusedCalls refused) {
  std::vector<sock_filter> filter{BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
  if (refused.pidfds) {
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_pidfd_open, 0, 1));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS));
  }
  if (refused.signalfds) {
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_signalfd4, 0, 1));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS));
  }
  if (refused.namespaces) {
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone3, 0, 1));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS));
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_unshare, 1, 0));
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone, 0, 3));
    filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])));
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_NEWPID, 0, 1));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM));
  }
  if (refused.mounts) {
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_mount, 0, 1));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM));
  }
  if (refused.close_ranges) {
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_close_range, 0, 1));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS));
  }
  if (refused.capgets) {
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_capget, 0, 1));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM));
  }
  if (refused.capsets) {
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_capset, 0, 1));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM));
  }
  if (refused.sockets) {
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_socketpair, 0, 1));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAFNOSUPPORT));
  }
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
    return false;
  }
  if (refused.pidfds && !(::syscall(SYS_pidfd_open, ::getpid(), 0) < 0 && errno == ENOSYS)) return false;
  // No path: unfiltered, the call fails with ENOENT, and changes nothing.
  if (refused.mounts && !(::mount(nullptr, "", nullptr, 0, nullptr) != 0 && errno == EPERM)) return false;
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct sets[_LINUX_CAPABILITY_U32S_3]{};
  if (refused.capgets && !(::syscall(SYS_capget, &header, sets) != 0 && errno == EPERM)) return false;
  // A version that the kernel does not know: unfiltered, the call fails with
  // EINVAL, and changes nothing.
  __user_cap_header_struct unknown{0, 0};
  if (refused.capsets && !(::syscall(SYS_capset, &unknown, sets) != 0 && errno == EPERM)) return false;
  int pair[2];
  if (refused.sockets && !(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0 && errno == EAFNOSUPPORT)) return false;
  return !refused.namespaces || (::unshare(CLONE_NEWPID) != 0 && errno == EPERM);
}

// Whether a process of this user may make a PID namespace: as root, or
// with a user namespace of its own.
inline bool PidNamespacesAllowed() {
  return InChild([] { return ::unshare(CLONE_NEWPID) == 0 || ::unshare(CLONE_NEWUSER | CLONE_NEWPID) == 0 ? 0 : 1; }) ==
         0;
}

// The name of a row of a table, made of its words: each character but a
// letter or a digit an underscore.
inline std::string RowNameOf(std::string words) {
  for (char& c : words) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return words;
}

// The name of a row that has a PID namespace (true), or none (refused).
inline std::string NamespaceRowName(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "in_a_namespace" : "without_one";
}

}  // namespace m4q::testing
