// Name dispatch: each request names its item by the item name alone; the
// dispatcher of the request's kind finds the item's routine by exact,
// case-sensitive comparison and calls it. A name it does not know runs
// nothing and, for an attribute request, gives Obj back as it came.
#pragma once

#include "base/routines.h"
#include "server/name_index.h"

namespace m4q {

// The dispatch of one item table (server/item_lists.h): the routine of the
// entry that bears exactly the name runs; any other name runs nothing, and
// an attribute request gives Obj back as it came.
template <const auto& Table, class T>
Ref<T> DispatchAttrs(KernelRef& Kernel, ModelRef& ComponentModel, const BStr& Name, Ref<T>& Obj) {
  if (const auto* entry = Lookup<Table>(Name)) Obj = entry->attrs(Kernel, ComponentModel, Obj);
  return Obj;
}
template <const auto& Table>
void DispatchBody(KernelRef& Kernel, ModelRef& ComponentModel, BStr& Name, Ref<hart::HartItem>& Obj,
                  hart::VariantBool& InAbort) {
  if (const auto* entry = Lookup<Table>(Name)) entry->body(Kernel, ComponentModel, Name, Obj, InAbort);
}

Ref<hart::HartVariable> DispatchVarAttrs(KernelRef Kernel, ModelRef ComponentModel, BStr& Name,
                                         Ref<hart::HartVariable>& Obj);
Ref<hart::HartCommand> DispatchCmdAttrs(KernelRef Kernel, ModelRef ComponentModel, BStr& Name,
                                        Ref<hart::HartCommand>& Obj);
Ref<hart::HartMenu> DispatchMenuAttrs(KernelRef Kernel, ModelRef ComponentModel, BStr& Name, Ref<hart::HartMenu>& Obj);
Ref<hart::HartEditDisplay> DispatchEditDisplayAttrs(KernelRef Kernel, ModelRef ComponentModel, BStr& Name,
                                                    Ref<hart::HartEditDisplay>& Obj);
Ref<hart::HartMethod> DispatchMethodAttrs(KernelRef Kernel, ModelRef ComponentModel, BStr& Name,
                                          Ref<hart::HartMethod>& Obj);
Ref<hart::HartRefreshRelation> DispatchRefreshSpecifier(KernelRef Kernel, ModelRef ComponentModel, BStr& Name,
                                                        Ref<hart::HartRefreshRelation>& Obj);
Ref<hart::HartRelation> DispatchUnitSpecifier(KernelRef Kernel, ModelRef ComponentModel, BStr& Name,
                                              Ref<hart::HartRelation>& Obj);
Ref<hart::HartWriteAsOneRelation> DispatchWriteAsOneSpecifier(KernelRef Kernel, ModelRef ComponentModel, BStr& Name,
                                                              Ref<hart::HartWriteAsOneRelation>& Obj);
Ref<hart::HartArray> DispatchArrayAttrs(KernelRef Kernel, ModelRef ComponentModel, BStr& Name,
                                        Ref<hart::HartArray>& Obj);
Ref<hart::HartCollection> DispatchCollectionAttrs(KernelRef Kernel, ModelRef ComponentModel, BStr& Name,
                                                  Ref<hart::HartCollection>& Obj);

// Runs the body of the method of that exact name; a name it does not know
// runs nothing. The data model hands it down to the bodies it runs, which run
// their abort methods through it.
void DispatchMethodBody(KernelRef Kernel, ModelRef ComponentModel, BStr& Name, Ref<hart::HartItem>& Obj,
                        hart::VariantBool& InAbort);

}  // namespace m4q
