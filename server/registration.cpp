#include "server/registration.h"

#include "base/item_refs.h"
#include "server/item_lists.h"

namespace m4q {

namespace {

// Registers one item of a kind: a new item object of the kind's host class
// and a new reference of the name and kind, the reference also into `list`
// where the kind keeps one, then the item into the component model's item
// collection.
template <class Kind>
void RegisterItem(const ModelRef& ComponentModel, ItemName<Kind> name, const ListRef* list) {
  const Ref<typename Kind::Object> item = hart::New<typename Kind::Object>();
  const Ref<hart::HartItemRef> ref = NewItemRef(name);
  if (list) (*list)->Add(ref, 0, 0);
  item->ItemRef(ref);
  const Ref<hart::HartItemCollection> items = ComponentModel->Items();
  const Ref<hart::HartItem> view = item->AsItem();
  items->Add(view);
}

// Registers every item of the kind's table, in order.
template <class Kind, std::size_t N>
void RegisterAll(const ModelRef& ComponentModel, const std::array<ItemEntry<Kind>, N>& table,
                 const ListRef& CommandList, const ListRef& RelationList) {
  const ListRef* list = Kind::kHostList == HostList::Commands    ? &CommandList
                        : Kind::kHostList == HostList::Relations ? &RelationList
                                                                 : nullptr;
  for (const ItemEntry<Kind>& entry : table) RegisterItem<Kind>(ComponentModel, entry.name, list);
}

}  // namespace

#define M4Q_DEFINE_REGISTRATION(kind, short_name, object, request, plural, host_list, table, ...) \
  void Register##plural(ModelRef ComponentModel, ListRef CommandList, ListRef RelationList) {     \
    RegisterAll<kinds::short_name>(ComponentModel, table, CommandList, RelationList);             \
  }
M4Q_ITEM_KINDS(M4Q_DEFINE_REGISTRATION)
#undef M4Q_DEFINE_REGISTRATION

void RegisterVariable(ModelRef ComponentModel, ItemName<kinds::Var> name) {
  RegisterItem<kinds::Var>(ComponentModel, name, nullptr);
}

}  // namespace m4q
