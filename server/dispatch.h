// Name dispatch: each request names its item by the item name alone; the
// dispatcher of the request's kind finds the item's routine by exact,
// case-sensitive comparison and calls it. A name it does not know runs
// nothing and, for an attribute request, gives Obj back as it came.
#pragma once

#include "base/item_kinds.h"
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

// The dispatcher of one attribute request: Dispatch<request> for every kind
// and for the requests of no kind (base/item_kinds.h), DispatchVarAttrs ...
// DispatchWriteAsOneSpecifier.
template <class T>
using AttrDispatcher = Ref<T>(KernelRef Kernel, ModelRef ComponentModel, BStr& Name, Ref<T>& Obj);
#define M4Q_DECLARE_DISPATCHER(object, request) AttrDispatcher<hart::object> Dispatch##request;
#define M4Q_DECLARE_KIND_DISPATCHER(kind, short_name, object, request, ...) M4Q_DECLARE_DISPATCHER(object, request)
M4Q_ITEM_KINDS(M4Q_DECLARE_KIND_DISPATCHER)
M4Q_ITEMLESS_REQUESTS(M4Q_DECLARE_DISPATCHER)
#undef M4Q_DECLARE_KIND_DISPATCHER
#undef M4Q_DECLARE_DISPATCHER

// Runs the body of the method of that exact name; a name it does not know
// runs nothing. The data model hands it down to the bodies it runs, which run
// their abort methods through it.
MethodBodyFunction DispatchMethodBody;

}  // namespace m4q
