#include "server/dispatch.h"

#include "server/item_lists.h"

namespace m4q {

Ref<hart::HartVariable> DispatchVarAttrs(KernelRef Kernel, ModelRef ComponentModel, BStr& Name,
                                         Ref<hart::HartVariable>& Obj) {
  return DispatchAttrs<kVariables>(Kernel, ComponentModel, Name, Obj);
}

Ref<hart::HartCommand> DispatchCmdAttrs(KernelRef Kernel, ModelRef ComponentModel, BStr& Name,
                                        Ref<hart::HartCommand>& Obj) {
  return DispatchAttrs<kCommands>(Kernel, ComponentModel, Name, Obj);
}

Ref<hart::HartMenu> DispatchMenuAttrs(KernelRef Kernel, ModelRef ComponentModel, BStr& Name,
                                      Ref<hart::HartMenu>& Obj) {
  return DispatchAttrs<kMenus>(Kernel, ComponentModel, Name, Obj);
}

Ref<hart::HartEditDisplay> DispatchEditDisplayAttrs(KernelRef, ModelRef, BStr&, Ref<hart::HartEditDisplay>& Obj) {
  return Obj;  // the device has no edit displays
}

Ref<hart::HartMethod> DispatchMethodAttrs(KernelRef Kernel, ModelRef ComponentModel, BStr& Name,
                                          Ref<hart::HartMethod>& Obj) {
  return DispatchAttrs<kMethods>(Kernel, ComponentModel, Name, Obj);
}

void DispatchMethodBody(KernelRef Kernel, ModelRef ComponentModel, BStr& Name, Ref<hart::HartItem>& Obj,
                        hart::VariantBool& InAbort) {
  DispatchBody<kMethods>(Kernel, ComponentModel, Name, Obj, InAbort);
}

Ref<hart::HartRefreshRelation> DispatchRefreshSpecifier(KernelRef, ModelRef, BStr&,
                                                        Ref<hart::HartRefreshRelation>& Obj) {
  return Obj;  // the device has no refresh relations
}

Ref<hart::HartRelation> DispatchUnitSpecifier(KernelRef Kernel, ModelRef ComponentModel, BStr& Name,
                                              Ref<hart::HartRelation>& Obj) {
  return DispatchAttrs<kUnitRelations>(Kernel, ComponentModel, Name, Obj);
}

Ref<hart::HartWriteAsOneRelation> DispatchWriteAsOneSpecifier(KernelRef, ModelRef, BStr&,
                                                              Ref<hart::HartWriteAsOneRelation>& Obj) {
  return Obj;  // the device has no write-as-one relations
}

Ref<hart::HartArray> DispatchArrayAttrs(KernelRef Kernel, ModelRef ComponentModel, BStr& Name,
                                        Ref<hart::HartArray>& Obj) {
  return DispatchAttrs<kArrays>(Kernel, ComponentModel, Name, Obj);
}

Ref<hart::HartCollection> DispatchCollectionAttrs(KernelRef Kernel, ModelRef ComponentModel, BStr& Name,
                                                  Ref<hart::HartCollection>& Obj) {
  return DispatchAttrs<kCollections>(Kernel, ComponentModel, Name, Obj);
}

}  // namespace m4q
