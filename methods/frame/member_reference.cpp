// Run-time references from method bodies to a member of the collection that
// an array element refers to.
#include "base/member_resolver.h"
#include "methods/frame/method_frame.h"

namespace m4q {

namespace {

// A method body's reference, as the device checks it: the array is taken as
// GetArray gives it; a missing array or element makes the name "!Nothing!"
// without a report, the device does it so. An element that is no collection
// is reported at the array's column; a missing member, and a member that is
// no variable (with "Variable" capitalised, as the method texts have it), at
// the member's column.
constexpr ResolvePolicy kBodyReference{
    .handle = Handle::AsFound,
    .missing_container = MissingContainer::IsNothing,
    .missing_element_reports = 0,
    .not_collection = "reference must evaluate to collections",
    .accepted = {hart::HartItemKind::Variable},
    .wrong_kind = "reference must evaluate to Variable",
};
static_assert(CheckPolicy(kBodyReference));

}  // namespace

std::string ResolveMemberVariableName(const KernelRef& Kernel, const ModelRef& ComponentModel,
                                      const MemberReference& reference) {
  const Ref<hart::HartItemRef> member = ResolveReference(
      Kernel, ComponentModel,
      {.container = reference.array, .index = {.number = reference.index}, .member = reference.member}, kBodyReference,
      {.element = {reference.file, reference.line, reference.array_column},
       .member = {reference.file, reference.line, reference.member_column}});
  if (!member) return std::string(kNothing);
  return std::string(member->Name().view());
}

}  // namespace m4q
