// The device's menus. Their list, M4Q_MENUS, is in base/item_names.h.
#pragma once

#include "base/routines.h"

namespace m4q {
M4Q_MENUS(M4Q_DECLARE_MENU_ATTRS)
}  // namespace m4q
