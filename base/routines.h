// The shapes of the item routines that the dispatchers call, and macros that
// declare them from an item list.
//
// Each subsystem keeps its items in one list, an X-macro of item names in
// registration order (M4Q_CODE_TABLES, M4Q_MENUS ...). The list declares the
// item routines here, and server/item_lists.h composes the lists of a kind
// into the one table that drives both registration and dispatch.
#pragma once

#include "host/host_interfaces.h"

namespace m4q {

using hart::BStr;
using hart::Ref;
using hart::Variant;
using KernelRef = Ref<hart::IHartKernel>;
using ModelRef = Ref<hart::IHartComponentModel>;

// Fills the item's host object and returns it, the same object.
template <class T>
using AttrRoutine = Ref<T> (*)(KernelRef Kernel, ModelRef ComponentModel, Ref<T>& Obj);

// Runs a method to its end.
using MethodBodyRoutine = void (*)(KernelRef Kernel, ModelRef ComponentModel, BStr& Name, Ref<hart::HartItem>& Obj,
                                   hart::VariantBool& InAbort);

}  // namespace m4q

#define M4Q_DECLARE_ATTRS(prefix, type, item) \
  ::m4q::Ref<::hart::type> prefix##item(::m4q::KernelRef Kernel, ::m4q::ModelRef ComponentModel, \
                                        ::m4q::Ref<::hart::type>& Obj);

#define M4Q_DECLARE_VAR_ATTRS(item) M4Q_DECLARE_ATTRS(VarAttrs_, HartVariable, item)
#define M4Q_DECLARE_CMD_ATTRS(item) M4Q_DECLARE_ATTRS(CmdAttrs_, HartCommand, item)
#define M4Q_DECLARE_MENU_ATTRS(item) M4Q_DECLARE_ATTRS(MenuAttrs_, HartMenu, item)
#define M4Q_DECLARE_ARRAY_ATTRS(item) M4Q_DECLARE_ATTRS(ArrayAttrs_, HartArray, item)
#define M4Q_DECLARE_COLLECTION_ATTRS(item) M4Q_DECLARE_ATTRS(CollectionAttrs_, HartCollection, item)
#define M4Q_DECLARE_UNIT_RELATION_ATTRS(item) M4Q_DECLARE_ATTRS(UnitRelationAttrs_, HartRelation, item)
#define M4Q_DECLARE_METHOD(item)                                                                             \
  M4Q_DECLARE_ATTRS(MethodAttrs_, HartMethod, item)                                                          \
  void MethodBody_##item(::m4q::KernelRef Kernel, ::m4q::ModelRef ComponentModel, ::m4q::BStr& Name,         \
                         ::m4q::Ref<::hart::HartItem>& Obj, ::hart::VariantBool& InAbort);

// The routine of an item whose attributes one filler makes from the item's
// constant row: prefix##item(Kernel, ComponentModel, Obj) gives back
// filler(row, Kernel, ComponentModel, Obj).
#define M4Q_DEFINE_ROW_ATTRS(prefix, type, item, filler, row)                                           \
  ::m4q::Ref<::hart::type> prefix##item(::m4q::KernelRef Kernel, ::m4q::ModelRef ComponentModel,        \
                                        ::m4q::Ref<::hart::type>& Obj) {                                \
    return filler(row, Kernel, ComponentModel, Obj);                                                     \
  }

// The routines of an item whose attributes are not built yet: the object
// comes back as it went in, and a method runs nothing.
#define M4Q_UNBUILT_ATTRS(prefix, type, item)                                                          \
  ::m4q::Ref<::hart::type> prefix##item(::m4q::KernelRef, ::m4q::ModelRef, ::m4q::Ref<::hart::type>& Obj) { \
    return Obj;                                                                                        \
  }
#define M4Q_UNBUILT_VAR_ATTRS(item) M4Q_UNBUILT_ATTRS(VarAttrs_, HartVariable, item)
#define M4Q_UNBUILT_CMD_ATTRS(item) M4Q_UNBUILT_ATTRS(CmdAttrs_, HartCommand, item)
#define M4Q_UNBUILT_MENU_ATTRS(item) M4Q_UNBUILT_ATTRS(MenuAttrs_, HartMenu, item)
#define M4Q_UNBUILT_ARRAY_ATTRS(item) M4Q_UNBUILT_ATTRS(ArrayAttrs_, HartArray, item)
#define M4Q_UNBUILT_COLLECTION_ATTRS(item) M4Q_UNBUILT_ATTRS(CollectionAttrs_, HartCollection, item)
#define M4Q_UNBUILT_UNIT_RELATION_ATTRS(item) M4Q_UNBUILT_ATTRS(UnitRelationAttrs_, HartRelation, item)
#define M4Q_UNBUILT_METHOD(item)                                                                          \
  M4Q_UNBUILT_ATTRS(MethodAttrs_, HartMethod, item)                                                       \
  void MethodBody_##item(::m4q::KernelRef, ::m4q::ModelRef, ::m4q::BStr&, ::m4q::Ref<::hart::HartItem>&, \
                         ::hart::VariantBool&) {}
