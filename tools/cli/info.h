// What ddhost info writes: the component's kernel information, as the
// component gives it, and the resources that its library file carries.
#pragma once

#include "tools/json/describe.h"
#include "tools/library/library.h"
#include "tools/library/store_lookup.h"

namespace ddhost {

// The kernel information of the component's class, member by member (the
// icons described, the twelve standard menu entries by number), then the
// string table and version block that the library file carries, as nested
// objects. A member that fails raises the failure (Check).
Json InfoJson(const Library& library, const Component& component);

}  // namespace ddhost
