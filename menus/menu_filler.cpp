#include "menus/menu_filler.h"

#include "base/member_resolver.h"
#include "base/messages.h"

namespace m4q::menus {

namespace {

// The trailing blank belongs to the text.
constexpr std::string_view kNotShowable = "reference must evaluate to variables, menus, edit displays, or methods ";

constexpr std::int16_t kPrimaryVariable = 1;

constexpr std::int32_t KindOf(Refers refers) {
  switch (refers) {
    case Refers::Variable: return hart::HartItemKind::Variable;
    case Refers::Menu: return hart::HartItemKind::Menu;
    case Refers::Method: return hart::HartItemKind::Method;
    case Refers::PrimaryVariableMember: break;
  }
  return -1;
}

// A member of the primary variable, as the device checks it: a missing
// dynamic_variables fails the request at once; a missing element is
// reported twice, once for the element and once more with the member it has
// none of: the device does it so. The target must be something a menu can
// show: a variable, a menu, an edit display or a method.
constexpr ResolvePolicy kPrimaryVariableMember{
    .handle = Handle::ThroughItem,
    .missing_container = MissingContainer::FailsAtOnce,
    .missing_container_text = "no array dynamic_variables to resolve the menu entries from",
    .missing_element_reports = 2,
    .accepted = {hart::HartItemKind::Variable, hart::HartItemKind::Menu, hart::HartItemKind::EditDisplay,
                 hart::HartItemKind::Method},
    .wrong_kind = kNotShowable,
};
static_assert(CheckPolicy(kPrimaryVariableMember));

}  // namespace

Ref<hart::HartMenu> FillMenu(const MenuTable& table, const KernelRef& Kernel, const ModelRef& ComponentModel,
                             Ref<hart::HartMenu>& Obj) {
  Obj->Label(table.label);
  {
    const Ref<hart::HartMenuItemList> list = hart::New<hart::HartMenuItemList>();
    Obj->Items(list);
  }
  for (const MenuEntry& row : table.entries) {
    const Ref<hart::HartMenuItem> entry = hart::New<hart::HartMenuItem>();
    Ref<hart::HartItemRef> ref = hart::New<hart::HartItemRef>();
    if (row.refers == Refers::PrimaryVariableMember) {
      // The entry's new reference names the array for the lookup.
      const MemberPath path{
          .container = names::dynamic_variables, .index = {.number = kPrimaryVariable}, .member = row.name};
      ref = ResolveReference(Kernel, ComponentModel, path, kPrimaryVariableMember,
                             At({kDeviceSourceFile, row.line, row.column}), std::move(ref));
    } else {
      ref->Init(BStr(row.name), KindOf(row.refers));
    }
    entry->Reference(ref);
    if (row.qualifiers & kDisplayValue) entry->Qualifier(hart::HartMenuItemQualifier::DisplayValue, true);
    if (row.qualifiers & kReadOnly) entry->Qualifier(hart::HartMenuItemQualifier::ReadOnly, true);
    const Ref<hart::HartMenuItemList> list = Obj->Items();
    list->Add(entry, 0, 0);
  }
  return Obj;
}

}  // namespace m4q::menus
