// Registration of the device description's items into the host's component
// model: one routine per item kind, each run by one Init member.
#pragma once

#include <string_view>

#include "base/routines.h"

namespace m4q {

using ListRef = Ref<hart::HartReferenceList>;

void RegisterVariables(ModelRef ComponentModel, ListRef CommandList, ListRef RelationList);
void RegisterVariable(ModelRef ComponentModel, std::string_view name);
void RegisterCommands(ModelRef ComponentModel, ListRef CommandList, ListRef RelationList);
void RegisterMenus(ModelRef ComponentModel, ListRef CommandList, ListRef RelationList);
void RegisterEditDisplays(ModelRef ComponentModel, ListRef CommandList, ListRef RelationList);
void RegisterMethods(ModelRef ComponentModel, ListRef CommandList, ListRef RelationList);
void RegisterRelations(ModelRef ComponentModel, ListRef CommandList, ListRef RelationList);
void RegisterArrays(ModelRef ComponentModel, ListRef CommandList, ListRef RelationList);
void RegisterCollections(ModelRef ComponentModel, ListRef CommandList, ListRef RelationList);

}  // namespace m4q
