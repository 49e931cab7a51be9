// The kinds of item of the device description, written once: one row per
// kind, from which the item routines' shapes (base/routines.h), the item
// tables (server/item_lists.h), the typed item names (base/item_names.h),
// registration, name dispatch and the members of DDDataModel are all made.
#pragma once

#include <cstdint>

#include "host/hart_objects.h"

// M4Q_ITEM_KINDS(X): X(kind, short_name, object, request, plural, host_list, table, list, count),
// in the order of HartItemKind:
//   kind        the HartItemKind of the kind, the code its references carry
//   short_name  names the item routines: Var -> VarAttrs_<item>, and m4q::kinds::Var
//   object      the host class of its items
//   request     IDDDataModel::Compute<request> asks for an item's attributes;
//               Dispatch<request> answers it
//   plural      IDDDataModel::Init<plural> registers the kind; Register<plural> does it
//   host_list   the host list that also receives the items' references
//               (Commands: CommandList, Relations: RelationList), or None
//   table       the kind's item table, made from `list` (server/item_lists.h)
//   list        the item list, an X-macro of the item names in registration
//               order (base/item_names.h); M4Q_NO_ITEMS where the device has none
//   count       how many items the device has of the kind: a list that loses
//               or gains an item by mistake stops the build
// clang-format off
#define M4Q_ITEM_KINDS(X)                                                                                                           \
  X(Variable,     Var,          HartVariable,    VarAttrs,         Variables,    None,      kVariables,     M4Q_VARIABLES,      90) \
  X(Command,      Cmd,          HartCommand,     CmdAttrs,         Commands,     Commands,  kCommands,      M4Q_COMMANDS,       41) \
  X(Menu,         Menu,         HartMenu,        MenuAttrs,        Menus,        None,      kMenus,         M4Q_MENUS,          37) \
  X(EditDisplay,  EditDisplay,  HartEditDisplay, EditDisplayAttrs, EditDisplays, None,      kEditDisplays,  M4Q_NO_ITEMS,        0) \
  X(Method,       Method,       HartMethod,      MethodAttrs,      Methods,      None,      kMethods,       M4Q_METHODS,        15) \
  X(UnitRelation, UnitRelation, HartRelation,    UnitSpecifier,    Relations,    Relations, kUnitRelations, M4Q_UNIT_RELATIONS,  2) \
  X(Array,        Array,        HartArray,       ArrayAttrs,       Arrays,       None,      kArrays,        M4Q_ARRAYS,          4) \
  X(Collection,   Collection,   HartCollection,  CollectionAttrs,  Collections,  None,      kCollections,   M4Q_COLLECTIONS,     4)
// clang-format on

// M4Q_ITEMLESS_REQUESTS(X): X(object, request), the attribute requests of
// IDDDataModel for relations that are no item kind of their own and that the
// description never registers: every request gives Obj back as it came.
#define M4Q_ITEMLESS_REQUESTS(X) X(HartRefreshRelation, RefreshSpecifier) X(HartWriteAsOneRelation, WriteAsOneSpecifier)

// The item list of a kind the device has no items of.
#define M4Q_NO_ITEMS(X)

namespace m4q {

// The host list that a kind's registration also fills.
enum class HostList { None, Commands, Relations };

// One type per kind, named by its short name: kinds::Var.
namespace kinds {
#define M4Q_KIND_TYPE(kind, short_name, object, request, plural, host_list, ...) \
  struct short_name {                                                            \
    using Object = ::hart::object;                                               \
    static constexpr std::int32_t kKind = ::hart::HartItemKind::kind;            \
    static constexpr HostList kHostList = HostList::host_list;                   \
  };
M4Q_ITEM_KINDS(M4Q_KIND_TYPE)
#undef M4Q_KIND_TYPE
}  // namespace kinds

}  // namespace m4q
