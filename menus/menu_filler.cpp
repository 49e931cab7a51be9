#include "menus/menu_filler.h"

#include "base/messages.h"

namespace m4q::menus {

namespace {

// The trailing blank belongs to the text.
constexpr std::string_view kNotShowable = "reference must evaluate to variables, menus, edit displays, or methods ";

constexpr std::string_view kDynamicVariables = "dynamic_variables";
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

// Whether a menu can show an item of that kind.
constexpr bool Showable(std::int32_t kind) {
  return kind == hart::HartItemKind::Variable || kind == hart::HartItemKind::Menu ||
         kind == hart::HartItemKind::EditDisplay || kind == hart::HartItemKind::Method;
}

// The reference of the item that member `entry.name` of the primary
// variable's collection refers to, or Nothing after reporting why. `ref` is
// the entry's new reference; it names the array for the lookup.
Ref<hart::HartItemRef> ResolvePrimaryVariableMember(const MenuEntry& entry, Ref<hart::HartItemRef> ref,
                                                    KernelRef& Kernel, ModelRef& ComponentModel) {
  const SourcePosition at{kDeviceSourceFile, entry.line, entry.column};
  ref->Init(BStr(kDynamicVariables), hart::HartItemKind::Array);
  const Ref<hart::HartArray> found = Kernel->GetArray(ref);
  if (!found) throw hart::HostError(hart::E_POINTER, "no array dynamic_variables to resolve the menu entries from");
  const Ref<hart::HartItem> item = found->AsItem();
  const Ref<hart::HartArray> array = item->AsArray();
  Ref<hart::HartItem> target = Kernel->GetArrayElement(array, Variant::I2(kPrimaryVariable));
  if (!target) {
    ReportAt(ComponentModel, at, kReferenceIsNothing);
  } else {
    const Ref<hart::HartCollection> collection = target->AsCollection();
    target = Kernel->GetCollectionMember(collection, Variant::Text(entry.name));
  }
  if (!target) {
    ReportAt(ComponentModel, at, kReferenceIsNothing);
    return nullptr;
  }
  ref = target->ItemRef();
  const std::int32_t kind = ref->Kind();
  if (!Showable(kind)) {
    ReportAt(ComponentModel, at, kNotShowable);
    return nullptr;
  }
  return ref;
}

}  // namespace

Ref<hart::HartMenu> FillMenu(const MenuTable& table, KernelRef& Kernel, ModelRef& ComponentModel,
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
      ref = ResolvePrimaryVariableMember(row, std::move(ref), Kernel, ComponentModel);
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
