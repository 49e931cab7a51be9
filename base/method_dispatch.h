// The method dispatcher, as method bodies see it. A body runs its pending
// abort methods by name through the dispatcher that the server builds from
// its method list; this is the one call that an item makes back into the
// server, declared here so that the items depend on nothing above them.
#pragma once

#include "base/routines.h"

namespace m4q {

// Runs the body of the method of that exact name; a name it does not know
// runs nothing. Defined by the server.
void DispatchMethodBody(KernelRef Kernel, ModelRef ComponentModel, BStr& Name, Ref<hart::HartItem>& Obj,
                        hart::VariantBool& InAbort);

}  // namespace m4q
