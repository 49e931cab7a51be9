#include "tools/io/body_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "host/fd.h"

namespace ddhost {

namespace {

// Closes the descriptors listed in /proc/self/fd from `first` to `last`.
int CloseListed(unsigned first, unsigned last) noexcept {
  const hart::UniqueFd listing = hart::Opened(::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listing) return errno;
  alignas(dirent64) char entries[1024];
  ssize_t size = 0;
  while ((size = ::getdents64(listing.get(), entries, sizeof entries)) > 0) {
    for (ssize_t at = 0; at < size;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
      at += entry->d_reclen;
      unsigned fd = 0;
      const char* digit = entry->d_name;
      for (; *digit >= '0' && *digit <= '9' && fd <= INT_MAX / 10; ++digit) fd = fd * 10 + (*digit - '0');
      if (digit == entry->d_name || *digit != '\0') continue;
      if (fd >= first && fd <= last && static_cast<int>(fd) != listing.get()) ::close(static_cast<int>(fd));
    }
  }
  return size < 0 ? errno : 0;
}

// Closes the descriptors from `first` to `last`: by close_range, or, where
// the kernel has none or a filter refuses it, one by one.
int CloseRange(unsigned first, unsigned last) noexcept {
  return ::syscall(SYS_close_range, first, last, 0U) == 0 ? 0 : CloseListed(first, last);
}

using CapabilitySets = __user_cap_data_struct[_LINUX_CAPABILITY_U32S_3];

std::uint64_t Joined(const CapabilitySets& sets, __u32 __user_cap_data_struct::*set) noexcept {
  return static_cast<std::uint64_t>(sets[1].*set) << 32 | sets[0].*set;
}

void Split(std::uint64_t bits, CapabilitySets& sets, __u32 __user_cap_data_struct::*set) noexcept {
  sets[0].*set = static_cast<__u32>(bits);
  sets[1].*set = static_cast<__u32>(bits >> 32);
}

// The three sets that this process, holding `now`, is to take for the
// supervisor's `allowed`, once its bounding set holds no more than the
// supervisor's: none where either's could not be read; else the
// supervisor's, its inheritable set within what the kernel lets this
// process take, its own inheritable set and the bounding set that is left.
Capabilities Taken(const Capabilities& now, const Capabilities& allowed) noexcept {
  if (!now.sets_read || !allowed.sets_read) return {.sets_read = true};
  return {.effective = allowed.effective,
          .permitted = allowed.permitted,
          .inheritable = allowed.inheritable & (now.inheritable | (now.bounding & allowed.bounding)),
          .sets_read = true};
}

}  // namespace

int HoldNoMoreThan(const Capabilities& allowed) noexcept {
  const Capabilities now = CapabilitiesOfThisProcess();
  const std::uint64_t dropped = now.bounding & ~allowed.bounding;
  for (int capability = 0; capability < 64; ++capability) {
    if ((dropped >> capability & 1U) != 0 && ::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0) return errno;
  }
  if (::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0 && errno != EINVAL) return errno;
  const Capabilities taken = Taken(now, allowed);
  if (now.sets_read && now.effective == taken.effective && now.permitted == taken.permitted &&
      now.inheritable == taken.inheritable) {
    return 0;
  }
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  CapabilitySets sets{};
  Split(taken.effective, sets, &__user_cap_data_struct::effective);
  Split(taken.permitted, sets, &__user_cap_data_struct::permitted);
  Split(taken.inheritable, sets, &__user_cap_data_struct::inheritable);
  return ::syscall(SYS_capset, &header, sets) == 0 ? 0 : errno;
}

int CloseAllBut(std::span<const int> handed) noexcept {
  unsigned from = 3;
  for (;;) {
    // The lowest handed descriptor from `from` up, or none (UINT_MAX).
    unsigned next = UINT_MAX;
    for (const int fd : handed) {
      if (fd >= 0 && static_cast<unsigned>(fd) >= from && static_cast<unsigned>(fd) < next) next = fd;
    }
    if (next > from) {
      if (const int error = CloseRange(from, next == UINT_MAX ? UINT_MAX : next - 1)) return error;
    }
    if (next == UINT_MAX) return 0;
    from = next + 1;
  }
}

Capabilities CapabilitiesOfThisProcess() noexcept {
  Capabilities capabilities;
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  CapabilitySets sets{};
  if (::syscall(SYS_capget, &header, sets) == 0) {
    capabilities.effective = Joined(sets, &__user_cap_data_struct::effective);
    capabilities.permitted = Joined(sets, &__user_cap_data_struct::permitted);
    capabilities.inheritable = Joined(sets, &__user_cap_data_struct::inheritable);
    capabilities.sets_read = true;
  }
  // Up to the last that the kernel knows, past which the read fails.
  for (int capability = 0; capability < 64; ++capability) {
    const int held = ::prctl(PR_CAPBSET_READ, capability, 0, 0, 0);
    if (held < 0) break;
    if (held == 1) capabilities.bounding |= std::uint64_t{1} << capability;
  }
  return capabilities;
}

int HoldOnly(const BodyHoldings& holdings, bool own_user_namespace) noexcept {
  hart::UniqueFd nothing = hart::Opened(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (!nothing) return errno;
  // Where standard input was closed, /dev/null took its number.
  if (nothing.get() == STDIN_FILENO) {
    nothing.release();
    ::fcntl(STDIN_FILENO, F_SETFD, 0);
  } else if (::dup2(nothing.get(), STDIN_FILENO) < 0) {
    return errno;
  }
  if (const int error = CloseAllBut(holdings.handed)) return error;
  return own_user_namespace ? HoldNoMoreThan(holdings.capabilities) : 0;
}

}  // namespace ddhost
