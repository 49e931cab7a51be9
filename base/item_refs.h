// References to items, made the one way every filler makes them: a new
// HartItemRef from the host, then Init with the item's name and kind.
#pragma once

#include "base/item_names.h"
#include "base/routines.h"

namespace m4q {

// A new reference to the item of that name, with the kind its name has.
Ref<hart::HartItemRef> NewItemRef(AnyItemName item);

// The current value of a variable, read through Kernel with a new
// reference. A variable the host does not have fails here.
hart::Variant CurrentValue(const KernelRef& Kernel, ItemName<kinds::Var> variable);

}  // namespace m4q
