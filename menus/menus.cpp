// Items whose attributes are still to be built hand their objects back
// unchanged.
#include "menus/menus.h"

namespace m4q {
M4Q_MENUS(M4Q_UNBUILT_MENU_ATTRS)
}  // namespace m4q
