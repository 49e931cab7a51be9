// Registration of the device description's items into the host's component
// model: one routine per item kind (base/item_kinds.h), Register<plural>,
// each run by one Init member: RegisterVariables ... RegisterCollections.
#pragma once

#include <string_view>

#include "base/item_kinds.h"
#include "base/routines.h"

namespace m4q {

using ListRef = Ref<hart::HartReferenceList>;

using Registration = void(ModelRef ComponentModel, ListRef CommandList, ListRef RelationList);
#define M4Q_DECLARE_REGISTRATION(kind, short_name, object, request, plural, ...) Registration Register##plural;
M4Q_ITEM_KINDS(M4Q_DECLARE_REGISTRATION)
#undef M4Q_DECLARE_REGISTRATION

// One variable, as RegisterVariables registers each.
void RegisterVariable(ModelRef ComponentModel, ItemName<kinds::Var> name);

}  // namespace m4q
