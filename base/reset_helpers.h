// The two helpers that every variable routine calls before it sets its own
// class flags and handling.
#pragma once

#include "base/routines.h"

namespace m4q {

// Clears class flags 0 to 12, in this order.
void ResetClassFlags(KernelRef Kernel, ModelRef ComponentModel, Ref<hart::HartClassFlags>& Flags);
// Clears the write and then the read handling flag of the variable.
void ResetHandlingFlags(KernelRef Kernel, ModelRef ComponentModel, Ref<hart::HartVariable>& Var);

}  // namespace m4q
