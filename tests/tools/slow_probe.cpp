// Linked into ddhost_slow with --wrap=unshare: the throwaway process that
// looks for the trial's namespaces (tools/io/namespace_probe.h) waits a
// second before it tries them, well within its bound, as it may on a busy
// machine, so that a test finds the trial's start slow.
#include <sched.h>
#include <unistd.h>

extern "C" {

int __real_unshare(int flags);

int __wrap_unshare(int flags) {
  ::usleep(1'000'000);
  return __real_unshare(flags);
}

}  // extern "C"
