// The processes that a test starts take fixed addresses, as under
// setarch -R, for the life of the object, so that the count of a ddhost
// run's allocations is the same from run to run and each N names the same
// allocation: the trial load, as `info`, asks for ServerPath, which reads
// the process's map up to the library's line, and where the addresses are
// random, the lines before it, and what reading them allocates, differ.
#pragma once

#include <sys/personality.h>

namespace m4q::testing {

class FixedAddresses {
 public:
  FixedAddresses() noexcept : was_(::personality(0xffffffff)) {
    ::personality(static_cast<unsigned long>(was_) | ADDR_NO_RANDOMIZE);
  }
  FixedAddresses(const FixedAddresses&) = delete;
  FixedAddresses& operator=(const FixedAddresses&) = delete;
  ~FixedAddresses() { ::personality(static_cast<unsigned long>(was_)); }

 private:
  int was_;
};

}  // namespace m4q::testing
