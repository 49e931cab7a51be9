/*
 * Pairs an item's text with its kind in a new reference, through which variable values are looked
 * up afresh.
 */
#include "base/item_refs.h"

namespace m4q {

Ref<hart::HartItemRef> NewItemRef(AnyItemName item) {
  Ref<hart::HartItemRef> ref = hart::New<hart::HartItemRef>();
  ref->Init(BStr(item.text()), item.kind());
  return ref;
}

hart::Variant CurrentValue(const KernelRef& Kernel, ItemName<kinds::Var> variable) {
  // The typed name converts implicitly to AnyItemName, which supplies the Variable kind.
  const Ref<hart::HartItemRef> ref = NewItemRef(variable);
  const Ref<hart::HartVariable> found = Kernel->GetVariable(ref);
  return found->Value();
}

}  // namespace m4q
