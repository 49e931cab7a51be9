// The items of the device description, one table per kind (base/item_kinds.h),
// in registration order. Each table drives both the registration of its kind
// and the name dispatch of its requests.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "base/item_kinds.h"
#include "base/item_names.h"
#include "base/routines.h"
#include "commands/device/device_commands.h"
#include "commands/universal/universal_commands.h"
#include "menus/menus.h"
#include "methods/device/device_methods.h"
#include "methods/output_trim/output_trim_methods.h"
#include "variables/code_tables/code_tables.h"
#include "variables/device/device_items.h"
#include "variables/universal/universal_variables.h"

namespace m4q {

// One item of a kind: its name and the routine that fills its host object.
template <class Kind>
struct ItemEntry {
  ItemName<Kind> name;
  AttrRoutine<typename Kind::Object> attrs;
};

// A method: its name, the routine that fills its host object, and its body.
template <>
struct ItemEntry<kinds::Method> {
  ItemName<kinds::Method> name;
  AttrRoutine<hart::HartMethod> attrs;
  MethodBodyRoutine body;
};

// One table entry of an item list, by kind: {M4Q_MENUS(M4Q_ENTRY_Menu)}.
// The lists take a macro of one argument, so each kind with items has one.
#define M4Q_ENTRY(short_name, item) {ItemName<kinds::short_name>{#item}, &short_name##Attrs_##item},
#define M4Q_ENTRY_Var(item) M4Q_ENTRY(Var, item)
#define M4Q_ENTRY_Cmd(item) M4Q_ENTRY(Cmd, item)
#define M4Q_ENTRY_Menu(item) M4Q_ENTRY(Menu, item)
#define M4Q_ENTRY_UnitRelation(item) M4Q_ENTRY(UnitRelation, item)
#define M4Q_ENTRY_Array(item) M4Q_ENTRY(Array, item)
#define M4Q_ENTRY_Collection(item) M4Q_ENTRY(Collection, item)
#define M4Q_ENTRY_Method(item) {ItemName<kinds::Method>{#item}, &MethodAttrs_##item, &MethodBody_##item},
#define M4Q_COUNT_ITEM(item) +1

// The item tables: kVariables, kCommands ... each as many entries as its list
// has items, and as many as the kind's count says.
#define M4Q_ITEM_TABLE(kind, short_name, object, request, plural, host_list, table, list, count) \
  inline constexpr std::array<ItemEntry<kinds::short_name>, 0 list(M4Q_COUNT_ITEM)> table{       \
      {list(M4Q_ENTRY_##short_name)}};                                                           \
  static_assert(std::size(table) == count, "the device has " #count " items of the kind in " #table);
M4Q_ITEM_KINDS(M4Q_ITEM_TABLE)
#undef M4Q_ITEM_TABLE

// The number of items of every kind together: what a host registers.
#define M4Q_ADD_COUNT(kind, short_name, object, request, plural, host_list, table, list, count) +count
inline constexpr std::size_t kItemCount = 0 M4Q_ITEM_KINDS(M4Q_ADD_COUNT);
#undef M4Q_ADD_COUNT

}  // namespace m4q
