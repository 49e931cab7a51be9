// Name dispatch: each request names its item by the item name alone; the
// dispatcher of the request's kind finds the item's routine by exact,
// case-sensitive comparison and calls it. A name it does not know runs
// nothing and, for an attribute request, gives Obj back as it came.
#pragma once

#include "base/method_dispatch.h"
#include "base/routines.h"

namespace m4q {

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

}  // namespace m4q
