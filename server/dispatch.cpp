#include "server/dispatch.h"

#include <span>
#include <unordered_map>

#include "server/item_lists.h"

namespace m4q {

namespace {

// The entries of one item table keyed by their exact names, built once from
// the table: a request costs the same whichever place its name has.
template <class Entry>
class NameIndex {
 public:
  explicit NameIndex(std::span<const Entry> entries) {
    index_.reserve(entries.size());
    for (const Entry& entry : entries) index_.emplace(entry.name, &entry);
  }
  // The entry of exactly that name (same length, same characters), or null.
  const Entry* find(const BStr& name) const {
    const auto it = index_.find(name.view());
    return it == index_.end() ? nullptr : it->second;
  }

 private:
  std::unordered_map<std::string_view, const Entry*> index_;
};

template <class T, std::size_t N>
Ref<T> DispatchAttrs(const ItemEntry<T> (&table)[N], KernelRef& Kernel, ModelRef& ComponentModel, const BStr& Name,
                     Ref<T>& Obj) {
  static const NameIndex<ItemEntry<T>> index{std::span(table)};
  if (const auto* entry = index.find(Name)) Obj = entry->attrs(Kernel, ComponentModel, Obj);
  return Obj;
}

const MethodEntry* FindMethod(const BStr& Name) {
  static const NameIndex<MethodEntry> index{std::span(kMethods)};
  return index.find(Name);
}

}  // namespace

Ref<hart::HartVariable> DispatchVarAttrs(KernelRef Kernel, ModelRef ComponentModel, BStr& Name,
                                         Ref<hart::HartVariable>& Obj) {
  return DispatchAttrs(kVariables, Kernel, ComponentModel, Name, Obj);
}

Ref<hart::HartCommand> DispatchCmdAttrs(KernelRef Kernel, ModelRef ComponentModel, BStr& Name,
                                        Ref<hart::HartCommand>& Obj) {
  return DispatchAttrs(kCommands, Kernel, ComponentModel, Name, Obj);
}

Ref<hart::HartMenu> DispatchMenuAttrs(KernelRef Kernel, ModelRef ComponentModel, BStr& Name,
                                      Ref<hart::HartMenu>& Obj) {
  return DispatchAttrs(kMenus, Kernel, ComponentModel, Name, Obj);
}

Ref<hart::HartEditDisplay> DispatchEditDisplayAttrs(KernelRef, ModelRef, BStr&, Ref<hart::HartEditDisplay>& Obj) {
  return Obj;  // the device has no edit displays
}

Ref<hart::HartMethod> DispatchMethodAttrs(KernelRef Kernel, ModelRef ComponentModel, BStr& Name,
                                          Ref<hart::HartMethod>& Obj) {
  if (const auto* entry = FindMethod(Name)) Obj = entry->attrs(Kernel, ComponentModel, Obj);
  return Obj;
}

void DispatchMethodBody(KernelRef Kernel, ModelRef ComponentModel, BStr& Name, Ref<hart::HartItem>& Obj,
                        hart::VariantBool& InAbort) {
  if (const auto* entry = FindMethod(Name)) entry->body(Kernel, ComponentModel, Name, Obj, InAbort);
}

Ref<hart::HartRefreshRelation> DispatchRefreshSpecifier(KernelRef, ModelRef, BStr&,
                                                        Ref<hart::HartRefreshRelation>& Obj) {
  return Obj;  // the device has no refresh relations
}

Ref<hart::HartRelation> DispatchUnitSpecifier(KernelRef Kernel, ModelRef ComponentModel, BStr& Name,
                                              Ref<hart::HartRelation>& Obj) {
  return DispatchAttrs(kUnitRelations, Kernel, ComponentModel, Name, Obj);
}

Ref<hart::HartWriteAsOneRelation> DispatchWriteAsOneSpecifier(KernelRef, ModelRef, BStr&,
                                                              Ref<hart::HartWriteAsOneRelation>& Obj) {
  return Obj;  // the device has no write-as-one relations
}

Ref<hart::HartArray> DispatchArrayAttrs(KernelRef Kernel, ModelRef ComponentModel, BStr& Name,
                                        Ref<hart::HartArray>& Obj) {
  return DispatchAttrs(kArrays, Kernel, ComponentModel, Name, Obj);
}

Ref<hart::HartCollection> DispatchCollectionAttrs(KernelRef Kernel, ModelRef ComponentModel, BStr& Name,
                                                  Ref<hart::HartCollection>& Obj) {
  return DispatchAttrs(kCollections, Kernel, ComponentModel, Name, Obj);
}

}  // namespace m4q
