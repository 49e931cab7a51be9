// Compiled on its own, five times, by the tests of this folder: as it
// stands it must compile; with M4Q_MISSPELT, M4Q_WRONG_KIND,
// M4Q_MISSPELT_MEMBER or M4Q_MEMBER_OF_ANOTHER_COLLECTION defined it must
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

// Where a description names a member of the collection that an element of
// dynamic_variables holds.
constexpr std::string_view PrimaryVariableMember(MemberName<element_members::dynamic_variables> member) {
  return member;
}

#if defined(M4Q_MISSPELT_MEMBER)
constexpr std::string_view kMember = PrimaryVariableMember(members::measurement::ANALOG_VALEU);
#elif defined(M4Q_MEMBER_OF_ANOTHER_COLLECTION)
constexpr std::string_view kMember = PrimaryVariableMember(members::sensor_1_variables::SENSOR_TYPE);
#else
constexpr std::string_view kMember = PrimaryVariableMember(members::measurement::ANALOG_VALUE);
#endif
static_assert(!kMember.empty());

}  // namespace m4q
