// The items of the device description, one table per kind, in registration
// order. Each table drives both the registration of its kind and the name
// dispatch of its requests.
#pragma once

#include <span>
#include <string_view>

#include "commands/device/device_commands.h"
#include "commands/universal/universal_commands.h"
#include "menus/menus.h"
#include "methods/device/device_methods.h"
#include "methods/output_trim/output_trim_methods.h"
#include "base/routines.h"
#include "variables/code_tables/code_tables.h"
#include "variables/device/device_items.h"
#include "variables/universal/universal_variables.h"

#define M4Q_VARIABLES(X) M4Q_CODE_TABLES(X) M4Q_UNIVERSAL_VARIABLES(X) M4Q_DEVICE_VARIABLES(X)
#define M4Q_COMMANDS(X) M4Q_UNIVERSAL_COMMANDS(X) M4Q_DEVICE_COMMANDS(X)
#define M4Q_METHODS(X) M4Q_OUTPUT_TRIM_METHODS(X) M4Q_DEVICE_METHODS(X)

namespace m4q {

// One item of a kind: its name and the routine that fills its host object.
template <class T>
struct ItemEntry {
  std::string_view name;
  AttrRoutine<T> attrs;
};

// A method: its name, the routine that fills its host object, and its body.
struct MethodEntry {
  std::string_view name;
  AttrRoutine<hart::HartMethod> attrs;
  MethodBodyRoutine body;
};

// One table entry of an item list, by kind: {M4Q_MENUS(M4Q_MENU_ENTRY)}.
#define M4Q_ENTRY(prefix, item) {#item, &prefix##item},
#define M4Q_VAR_ENTRY(item) M4Q_ENTRY(VarAttrs_, item)
#define M4Q_CMD_ENTRY(item) M4Q_ENTRY(CmdAttrs_, item)
#define M4Q_MENU_ENTRY(item) M4Q_ENTRY(MenuAttrs_, item)
#define M4Q_ARRAY_ENTRY(item) M4Q_ENTRY(ArrayAttrs_, item)
#define M4Q_COLLECTION_ENTRY(item) M4Q_ENTRY(CollectionAttrs_, item)
#define M4Q_UNIT_RELATION_ENTRY(item) M4Q_ENTRY(UnitRelationAttrs_, item)
#define M4Q_METHOD_ENTRY(item) {#item, &MethodAttrs_##item, &MethodBody_##item},

inline constexpr ItemEntry<hart::HartVariable> kVariables[] = {M4Q_VARIABLES(M4Q_VAR_ENTRY)};
inline constexpr ItemEntry<hart::HartCommand> kCommands[] = {M4Q_COMMANDS(M4Q_CMD_ENTRY)};
inline constexpr ItemEntry<hart::HartMenu> kMenus[] = {M4Q_MENUS(M4Q_MENU_ENTRY)};
inline constexpr MethodEntry kMethods[] = {M4Q_METHODS(M4Q_METHOD_ENTRY)};
inline constexpr ItemEntry<hart::HartRelation> kUnitRelations[] = {M4Q_UNIT_RELATIONS(M4Q_UNIT_RELATION_ENTRY)};
inline constexpr ItemEntry<hart::HartArray> kArrays[] = {M4Q_ARRAYS(M4Q_ARRAY_ENTRY)};
inline constexpr ItemEntry<hart::HartCollection> kCollections[] = {M4Q_COLLECTIONS(M4Q_COLLECTION_ENTRY)};


// The number of items of every kind together: what a host registers.
inline constexpr std::size_t kItemCount = std::size(kVariables) + std::size(kCommands) + std::size(kMenus) +
                                          std::size(kMethods) + std::size(kUnitRelations) + std::size(kArrays) +
                                          std::size(kCollections);

// The device's items, kind by kind: a list that loses or gains an item by
// mistake stops the build here.
static_assert(std::size(kVariables) == 90);
static_assert(std::size(kCommands) == 41);
static_assert(std::size(kMenus) == 37);
static_assert(std::size(kMethods) == 15);
static_assert(std::size(kUnitRelations) == 2);
static_assert(std::size(kArrays) == 4);
static_assert(std::size(kCollections) == 4);

}  // namespace m4q
