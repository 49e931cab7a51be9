// The collections of the transmitter: named members, each referring to one
// variable. All four are filled by one routine from a constant row, whose
// members are those of the collection's member list (base/item_names.h).
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "base/item_refs.h"
#include "base/routines.h"
#include "variables/device/device_items.h"

namespace m4q::device {

// One member of a collection whose member list is `Members`: its name, the
// variable it refers to, its description and help (the empty text where it
// has none).
template <class Members>
struct MemberRow {
  MemberName<Members> name;
  ItemName<kinds::Var> target;
  std::string_view description;
  std::string_view help;
};

template <class Members>
struct CollectionRow {
  std::string_view label;
  std::string_view help;
  std::span<const MemberRow<Members>> members;
};

// Whether a row can be filled as it stands: both texts, at least one member,
// each member name once and each with its target. A row that cannot throws
// the reason, which static_assert(CheckCollectionRow(row)) shows.
template <class Members>
constexpr bool CheckCollectionRow(const CollectionRow<Members>& row) {
  if (row.label.empty() || row.help.empty()) throw "collection row: a text missing";
  if (row.members.empty()) throw "collection row: no member";
  for (std::size_t i = 0; i < row.members.size(); ++i) {
    if (row.members[i].name.empty() || row.members[i].target.empty()) {
      throw "collection row: a member without name or target";
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (row.members[j].name == row.members[i].name) throw "collection row: a member name used twice";
    }
  }
  return true;
}

// Sets help and label, a new member list, and each member in the row's
// order; returns Obj. Member targets are named, not looked up.
template <class Members>
Ref<hart::HartCollection> FillCollection(const CollectionRow<Members>& row, const KernelRef&, const ModelRef&,
                                         Ref<hart::HartCollection>& Obj) {
  Obj->Help(row.help);
  Obj->Label(row.label);
  {
    const Ref<hart::HartMemberList> members = hart::New<hart::HartMemberList>();
    Obj->Members(members);
  }
  for (const MemberRow<Members>& m : row.members) {
    const Ref<hart::HartMember> member = hart::New<hart::HartMember>();
    member->Name(m.name);
    const Ref<hart::HartItemRef> target = NewItemRef(m.target);
    member->Reference(target);
    member->Description(m.description);
    member->Help(m.help);
    const Ref<hart::HartMemberList> members = Obj->Members();
    members->Add(member);
  }
  return Obj;
}

// The rows, named after their collections.
#define M4Q_DECLARE_COLLECTION_ROW(item) extern const CollectionRow<collection_members::item> item;
M4Q_COLLECTIONS(M4Q_DECLARE_COLLECTION_ROW)
#undef M4Q_DECLARE_COLLECTION_ROW

}  // namespace m4q::device
