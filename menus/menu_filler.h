// A menu as data: its label and its entries, each naming a variable, a
// submenu or a method by name, or a member of the primary variable (element
// 1 of `dynamic_variables`) that is looked up anew on every request. One
// routine fills a host menu from any of them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/routines.h"

namespace m4q::menus {

// What an entry refers to: an item of that kind by its name, or the member
// of that name of the primary variable's collection.
enum class Refers : std::int8_t { Variable, Menu, Method, PrimaryVariableMember };

// The qualifiers an entry switches on; display value is always switched on
// before read only.
enum Qualifiers : std::uint8_t {
  kNoQualifier = 0,
  kDisplayValue = 1,
  kReadOnly = 2,
  kDisplayValueReadOnly = kDisplayValue | kReadOnly,
};

struct MenuEntry {
  Refers refers;
  // The item's name; for a primary-variable member, the member's name.
  std::string_view name;
  Qualifiers qualifiers;
  // For a primary-variable member: the place in the description's source
  // that its messages name.
  int line = 0;
  int column = 0;
};

struct MenuTable {
  // The whole multilingual text, sections joined.
  std::string_view label;
  // In the order in which they are added.
  std::span<const MenuEntry> entries;
};

constexpr MenuEntry Variable(ItemName<kinds::Var> name, Qualifiers qualifiers) {
  return {Refers::Variable, name, qualifiers};
}
constexpr MenuEntry Submenu(ItemName<kinds::Menu> name, Qualifiers qualifiers = kNoQualifier) {
  return {Refers::Menu, name, qualifiers};
}
constexpr MenuEntry Method(ItemName<kinds::Method> name) { return {Refers::Method, name, kNoQualifier}; }
constexpr MenuEntry PrimaryVariable(MemberName<element_members::dynamic_variables> member, Qualifiers qualifiers,
                                    int line, int column) {
  return {Refers::PrimaryVariableMember, member, qualifiers, line, column};
}

// Whether a table can be filled as it stands: a label, at least one entry,
// each entry with its name and known qualifiers, and the place its reports
// name on each primary-variable member and on no other entry. A table that
// cannot throws the reason, which static_assert(CheckMenuTable(table)) shows.
constexpr bool CheckMenuTable(const MenuTable& table) {
  if (table.label.empty()) throw "menu table: no label";
  if (table.entries.empty()) throw "menu table: no entry";
  for (const MenuEntry& entry : table.entries) {
    if (entry.name.empty()) throw "menu table: an entry without name";
    if ((entry.qualifiers & ~kDisplayValueReadOnly) != 0) throw "menu table: an unknown qualifier";
    const bool placed = entry.line > 0 && entry.column > 0;
    if ((entry.refers == Refers::PrimaryVariableMember) != placed) {
      throw "menu table: a primary-variable member without its place, or a place on another entry";
    }
  }
  return true;
}

// Sets the label, gives the menu a new entry list and adds the entries in
// order; returns the menu. A member that does not resolve is reported to the
// component model's sink and its entry is added without a reference. A host
// call that fails ends the request; the label and the entries added so far
// stay on the menu.
Ref<hart::HartMenu> FillMenu(const MenuTable& table, const KernelRef& Kernel, const ModelRef& ComponentModel,
                             Ref<hart::HartMenu>& Obj);

}  // namespace m4q::menus
