#include "server/registration.h"

#include "server/item_lists.h"

namespace m4q {

namespace {

using hart::HartItemKind::Array;
using hart::HartItemKind::Collection;
using hart::HartItemKind::Command;
using hart::HartItemKind::Menu;
using hart::HartItemKind::Method;
using hart::HartItemKind::UnitRelation;
using hart::HartItemKind::Variable;

// Registers one item: a new item object of class T and a new reference of
// the name and kind, the reference also into `list` where the kind keeps one,
// then the item into the component model's item collection.
template <class T>
void RegisterItem(const ModelRef& ComponentModel, std::string_view name, std::int32_t kind,
                  const ListRef* list = nullptr) {
  const Ref<T> item = hart::New<T>();
  const Ref<hart::HartItemRef> ref = hart::New<hart::HartItemRef>();
  ref->Init(BStr(name), kind);
  if (list) (*list)->Add(ref, 0, 0);
  item->ItemRef(ref);
  const Ref<hart::HartItemCollection> items = ComponentModel->Items();
  const Ref<hart::HartItem> view = item->AsItem();
  items->Add(view);
}

template <class T, class Entry, std::size_t N>
void RegisterAll(const ModelRef& ComponentModel, const Entry (&entries)[N], std::int32_t kind,
                 const ListRef* list = nullptr) {
  for (const Entry& entry : entries) RegisterItem<T>(ComponentModel, entry.name, kind, list);
}

}  // namespace

void RegisterVariable(ModelRef ComponentModel, std::string_view name) {
  RegisterItem<hart::HartVariable>(ComponentModel, name, Variable);
}

void RegisterVariables(ModelRef ComponentModel, ListRef, ListRef) {
  for (const auto& entry : kVariables) RegisterVariable(ComponentModel, entry.name);
}

void RegisterCommands(ModelRef ComponentModel, ListRef CommandList, ListRef) {
  RegisterAll<hart::HartCommand>(ComponentModel, kCommands, Command, &CommandList);
}

void RegisterMenus(ModelRef ComponentModel, ListRef, ListRef) {
  RegisterAll<hart::HartMenu>(ComponentModel, kMenus, Menu);
}

void RegisterEditDisplays(ModelRef, ListRef, ListRef) {}  // the device has no edit displays

void RegisterMethods(ModelRef ComponentModel, ListRef, ListRef) {
  RegisterAll<hart::HartMethod>(ComponentModel, kMethods, Method);
}

void RegisterRelations(ModelRef ComponentModel, ListRef, ListRef RelationList) {
  RegisterAll<hart::HartRelation>(ComponentModel, kUnitRelations, UnitRelation, &RelationList);
}

void RegisterArrays(ModelRef ComponentModel, ListRef, ListRef) {
  RegisterAll<hart::HartArray>(ComponentModel, kArrays, Array);
}

void RegisterCollections(ModelRef ComponentModel, ListRef, ListRef) {
  RegisterAll<hart::HartCollection>(ComponentModel, kCollections, Collection);
}

}  // namespace m4q
