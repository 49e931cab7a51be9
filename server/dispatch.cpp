/*
 * Generates one attribute dispatcher per item kind, each bound at compile time to that kind's
 * table, and pass-through dispatchers for the requests without items. Method bodies go through
 * DispatchMethodBody, which is also given to kHandedDown during static initialization so that
 * bodies can run their abort methods through it.
 */
#include "server/dispatch.h"

#include "base/method_dispatch.h"
#include "server/item_lists.h"

namespace m4q {

#define M4Q_DEFINE_KIND_DISPATCHER(kind, short_name, object, request, plural, host_list, table, ...)                   \
  Ref<hart::object> Dispatch##request(KernelRef Kernel, ModelRef ComponentModel, BStr& Name, Ref<hart::object>& Obj) { \
    return DispatchAttrs<table>(Kernel, ComponentModel, Name, Obj);                                                    \
  }
M4Q_ITEM_KINDS(M4Q_DEFINE_KIND_DISPATCHER)
#undef M4Q_DEFINE_KIND_DISPATCHER

// The device has no refresh relations and no write-as-one relations.
#define M4Q_DEFINE_ITEMLESS_DISPATCHER(object, request) \
  Ref<hart::object> Dispatch##request(KernelRef, ModelRef, BStr&, Ref<hart::object>& Obj) { return Obj; }
M4Q_ITEMLESS_REQUESTS(M4Q_DEFINE_ITEMLESS_DISPATCHER)
#undef M4Q_DEFINE_ITEMLESS_DISPATCHER

void DispatchMethodBody(KernelRef Kernel, ModelRef ComponentModel, BStr& Name, Ref<hart::HartItem>& Obj,
                        hart::VariantBool& InAbort) {
  // An unknown name leaves Obj and InAbort untouched, and the caller gets no sign of it.
  DispatchBody<kMethods>(Kernel, ComponentModel, Name, Obj, InAbort);
}

namespace {

// How the method bodies run their abort methods.
const MethodDispatcherHandedDown kHandedDown(DispatchMethodBody);

}  // namespace

}  // namespace m4q
