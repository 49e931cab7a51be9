/*
 * Puts a variable's class flags and handling to false through the host objects' setters, so that
 * earlier settings do not carry over.
 */
#include "base/reset_helpers.h"

namespace m4q {

void ResetClassFlags(KernelRef, ModelRef, Ref<hart::HartClassFlags>& Flags) {
  for (std::int32_t index = 0; index < hart::HartClassIndex::Count; ++index) Flags->Flag(index, false);
}

void ResetHandlingFlags(KernelRef, ModelRef, Ref<hart::HartVariable>& Var) {
  Var->Handling(hart::HartHandlingIndex::HandlingWrite, false);
  Var->Handling(hart::HartHandlingIndex::HandlingRead, false);
}

}  // namespace m4q
