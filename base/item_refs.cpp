#include "base/item_refs.h"

namespace m4q {

Ref<hart::HartItemRef> NewItemRef(std::string_view name, std::int32_t kind) {
  Ref<hart::HartItemRef> ref = hart::New<hart::HartItemRef>();
  ref->Init(BStr(name), kind);
  return ref;
}

hart::Variant CurrentValue(const KernelRef& Kernel, ItemName<kinds::Var> variable) {
  const Ref<hart::HartItemRef> ref = NewItemRef(variable, hart::HartItemKind::Variable);
  const Ref<hart::HartVariable> found = Kernel->GetVariable(ref);
  return found->Value();
}

}  // namespace m4q
