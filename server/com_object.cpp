/*
 * Holds both unload counters as function-local statics, each zero before its first use.
 */
#include "server/com_object.h"

namespace m4q::com {

std::atomic<long>& LiveObjects() {
  static std::atomic<long> count{0};
  return count;
}

std::atomic<long>& ServerLocks() {
  static std::atomic<long> count{0};
  return count;
}

}  // namespace m4q::com
