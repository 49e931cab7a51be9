// Compiled on its own, three times, by the tests of this folder: as it
// stands it must compile; with M4Q_MISSPELT or M4Q_WRONG_KIND defined it must
// not, and the compiler's message must name the mistake.
#include "base/item_names.h"

namespace m4q {

// Where a description names the method of an edit action.
constexpr std::string_view EditAction(ItemName<kinds::Method> method) { return method; }

#if defined(M4Q_MISSPELT)
constexpr std::string_view kAction = EditAction(names::give_unit_notise);
#elif defined(M4Q_WRONG_KIND)
constexpr std::string_view kAction = EditAction(names::sensor_1_type);
#else
constexpr std::string_view kAction = EditAction(names::give_unit_notice);
#endif
static_assert(!kAction.empty());

}  // namespace m4q
