// References to items, made the one way every filler makes them: a new
// HartItemRef from the host, then Init with the item's name and kind.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/item_names.h"
#include "base/routines.h"

namespace m4q {

// A new reference to the item of that name and kind.
Ref<hart::HartItemRef> NewItemRef(std::string_view name, std::int32_t kind);

// The current value of a variable, read through Kernel with a new
// reference. A variable the host does not have fails here.
hart::Variant CurrentValue(const KernelRef& Kernel, ItemName<kinds::Var> variable);

}  // namespace m4q
