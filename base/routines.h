// The shapes of the item routines that the dispatchers call, and macros that
// declare and define them from an item list.
//
// Each subsystem has its items in one list, an X-macro of item names in
// registration order (M4Q_CODE_TABLES, M4Q_MENUS ... in base/item_names.h).
// The list declares the item routines here, and server/item_lists.h composes
// the lists of a kind into the one table that drives both registration and
// dispatch. The routines
// of an item are named after its kind's short name (base/item_kinds.h) and
// the item: VarAttrs_units_code, MethodAttrs_self_test and MethodBody_self_test.
#pragma once

#include "base/item_kinds.h"
#include "base/item_names.h"
#include "host/host_interfaces.h"

namespace m4q {

using hart::BStr;
using hart::Ref;
using hart::Variant;
using KernelRef = Ref<hart::IHartKernel>;
using ModelRef = Ref<hart::IHartComponentModel>;

// Fills the item's host object and returns it, the same object.
template <class T>
using AttrFunction = Ref<T>(KernelRef Kernel, ModelRef ComponentModel, Ref<T>& Obj);
template <class T>
using AttrRoutine = AttrFunction<T>*;

// Runs a method to its end.
using MethodBodyFunction = void(KernelRef Kernel, ModelRef ComponentModel, BStr& Name, Ref<hart::HartItem>& Obj,
                                hart::VariantBool& InAbort);
using MethodBodyRoutine = MethodBodyFunction*;

}  // namespace m4q

// The attribute routine of one item of a kind: M4Q_DECLARE_ATTRS(Var, units_code)
// declares VarAttrs_units_code.
#define M4Q_DECLARE_ATTRS(short_name, item) \
  ::m4q::AttrFunction<::m4q::kinds::short_name::Object> short_name##Attrs_##item;

// The item lists take a macro of one argument, the item's name: one per kind
// that has items. A method has also its body.
#define M4Q_DECLARE_VAR_ATTRS(item) M4Q_DECLARE_ATTRS(Var, item)
#define M4Q_DECLARE_CMD_ATTRS(item) M4Q_DECLARE_ATTRS(Cmd, item)
#define M4Q_DECLARE_MENU_ATTRS(item) M4Q_DECLARE_ATTRS(Menu, item)
#define M4Q_DECLARE_ARRAY_ATTRS(item) M4Q_DECLARE_ATTRS(Array, item)
#define M4Q_DECLARE_COLLECTION_ATTRS(item) M4Q_DECLARE_ATTRS(Collection, item)
#define M4Q_DECLARE_UNIT_RELATION_ATTRS(item) M4Q_DECLARE_ATTRS(UnitRelation, item)
#define M4Q_DECLARE_METHOD(item) M4Q_DECLARE_ATTRS(Method, item)::m4q::MethodBodyFunction MethodBody_##item;

// The routine of an item whose attributes one filler makes from the item's
// constant row: short_name##Attrs_##item(Kernel, ComponentModel, Obj) gives
// back filler(row, Kernel, ComponentModel, Obj).
#define M4Q_DEFINE_ROW_ATTRS(short_name, item, filler, row)                                                         \
  ::m4q::Ref<::m4q::kinds::short_name::Object> short_name##Attrs_##item(                                            \
      ::m4q::KernelRef Kernel, ::m4q::ModelRef ComponentModel, ::m4q::Ref<::m4q::kinds::short_name::Object>& Obj) { \
    return filler(row, Kernel, ComponentModel, Obj);                                                                \
  }

// The attribute routine of an item that fills nothing: the object comes back
// as it went in.
#define M4Q_UNBUILT_ATTRS(short_name, item)                                                   \
  ::m4q::Ref<::m4q::kinds::short_name::Object> short_name##Attrs_##item(                      \
      ::m4q::KernelRef, ::m4q::ModelRef, ::m4q::Ref<::m4q::kinds::short_name::Object>& Obj) { \
    return Obj;                                                                               \
  }
