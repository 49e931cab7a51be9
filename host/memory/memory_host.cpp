/*
 * Serves a device description from items held in memory. The component model and the kernel share
 * one item collection: the description's Init members are handed the model to register with, and
 * the kernel looks references up in the same place. A kernel request passes through Lookup or a
 * walk to Refresh, which calls back into MemoryHost, and that has the description compute the item
 * through Compute. Attach must come before RegisterAll and Compute, which otherwise return
 * E_UNEXPECTED. Two sets of raw item pointers steer Refresh: refreshing_ stops recursion, and
 * placed_ exempts hand-made items.
 */
#include "host/memory/memory_host.h"

#include <new>

#include "host/memory/value_fit.h"

namespace hart {

// The handler gets a view into the caller's message, so one that keeps the text must copy it.
void PassingSink::ReportError(const BStr& message) {
  RecordCall(*this, "ReportError", message);
  if (handler_) handler_(message.view());
}

// --- MemoryComponentModel ----------------------------------------------------

Ref<HartItemCollection> MemoryComponentModel::Items() {
  RecordGet(*this, "Items");
  return Returned(items_);
}

Ref<HartErrorSink> MemoryComponentModel::ErrorSink() {
  RecordGet(*this, "ErrorSink");
  return Returned(sink_);
}

Ref<HostObject> MemoryComponentModel::GetMethodContext(const Ref<HartItem>& obj, const BStr& name) {
  RecordCall(*this, "GetMethodContext", obj, name);
  // The call is recorded before this test, so one that fails for want of a factory has been
  // through the journal too.
  if (!context_factory_) throw HostError(E_NOTIMPL, "this host runs no methods");
  return Returned(context_factory_(obj, name.view()));
}

// --- MemoryKernel ------------------------------------------------------------

Ref<HartItem> MemoryKernel::Lookup(const Ref<HartItemRef>& ref, std::int32_t kind) {
  if (!ref) throw HostError(E_POINTER, "no item reference");
  // A reference of another kind yields Nothing rather than an error, and costs no computation:
  // GetVariable given a menu's reference stops here. A missing reference, by contrast, is the
  // caller's mistake and throws.
  if (ref->kind() != kind) return {};
  Ref<HartItem> item = items_->find(ref->name(), kind);
  if (item) Refresh(item);
  return item;
}

Ref<HartItem> MemoryKernel::Target(const std::optional<Ref<HartItemRef>>& ref) const {
  // An optional that is unset and one that holds a null reference both come out as Nothing.
  if (!ref || !*ref) return {};
  return items_->find((*ref)->name(), (*ref)->kind());
}

void MemoryKernel::Refresh(const Ref<HartItem>& item) {
  // Empty until MemoryHost::Attach sets it; without a description the kernel works on items as
  // they were registered.
  if (refresher_) refresher_(item);
}

Ref<HartVariable> MemoryKernel::GetVariable(const Ref<HartItemRef>& ref) {
  RecordCall(*this, "GetVariable", ref);
  return Returned(TryAs<HartVariable>(Lookup(ref, HartItemKind::Variable)));
}

Ref<HartArray> MemoryKernel::GetArray(const Ref<HartItemRef>& ref) {
  RecordCall(*this, "GetArray", ref);
  return Returned(TryAs<HartArray>(Lookup(ref, HartItemKind::Array)));
}

Ref<HartCollection> MemoryKernel::GetCollection(const Ref<HartItemRef>& ref) {
  RecordCall(*this, "GetCollection", ref);
  return Returned(TryAs<HartCollection>(Lookup(ref, HartItemKind::Collection)));
}

Ref<HartMethod> MemoryKernel::GetMethod(const Ref<HartItemRef>& ref) {
  RecordCall(*this, "GetMethod", ref);
  return Returned(TryAs<HartMethod>(Lookup(ref, HartItemKind::Method)));
}

Ref<HartItem> MemoryKernel::GetArrayElement(const Ref<HartArray>& array, const Variant& index) {
  RecordCall(*this, "GetArrayElement", array, index);
  if (!array) throw HostError(E_POINTER, "GetArrayElement: no array");
  // Before elements() is read, since computing the array may change its elements.
  Refresh(array);
  if (!array->elements()) return {};
  for (const auto& element : array->elements()->elements()) {
    // The element's own index is wrapped as an I2 Variant to compare it with the one asked for.
    // Elements without an index are passed over, and the first match decides, even where its
    // reference resolves to Nothing.
    if (element->index() && Variant::I2(*element->index()) == index) return Returned(Target(element->reference()));
  }
  return {};
}

Ref<HartItem> MemoryKernel::GetCollectionMember(const Ref<HartCollection>& collection, const Variant& name) {
  RecordCall(*this, "GetCollectionMember", collection, name);
  if (!collection) throw HostError(E_POINTER, "GetCollectionMember: no collection");
  const auto wanted = name.text();
  if (!wanted) return {};  // no member has a name that is no text
  Refresh(collection);
  if (!collection->members()) return {};
  for (const auto& member : collection->members()->elements()) {
    if (member->name() == *wanted) return Returned(Target(member->reference()));
  }
  return {};
}

// --- MemoryHost ----------------------------------------------------------------

MemoryHost::MemoryHost() : kernel_(MakeHostObject<MemoryKernel>(model_->items())) {}

void MemoryHost::Attach(ComPtr<IDDDataModel> description) {
  description_ = std::move(description);
  kernel_->set_refresher([this](const Ref<HartItem>& item) { Refresh(item); });
}

Status MemoryHost::RegisterAll() {
  if (!description_) return {E_UNEXPECTED, "no device description attached"};
  using Init = Status (IDDDataModel::*)(Ref<IHartComponentModel>, Ref<HartReferenceList>, Ref<HartReferenceList>);
  // Stops at the first member that fails and returns its status; what the earlier members
  // registered stays in the collection.
  for (const Init init : {&IDDDataModel::InitVariables, &IDDDataModel::InitCommands, &IDDDataModel::InitMenus,
                          &IDDDataModel::InitEditDisplays, &IDDDataModel::InitMethods, &IDDDataModel::InitRelations,
                          &IDDDataModel::InitArrays, &IDDDataModel::InitCollections}) {
    Status status = (description_.get()->*init)(model_, command_list_, relation_list_);
    if (!status.ok()) return status;
  }
  return {};
}

namespace {

// Calls one Compute member with the item cast to the type that the member takes. The object that
// comes back in result is dropped: the caller learns the Status alone.
template <class T, class Member>
Status ComputeAs(IDDDataModel& description, Member member, const Ref<IHartKernel>& kernel,
                 const Ref<IHartComponentModel>& model, const Ref<HartItem>& item) {
  BStr name(item->item_ref()->name());
  Ref<T> obj = TryAs<T>(item);
  Ref<T> result;
  return (description.*member)(kernel, model, name, obj, result);
}

}  // namespace

Status MemoryHost::Compute(const Ref<HartItem>& item) {
  if (!description_) return {E_UNEXPECTED, "no device description attached"};
  if (!item || !item->item_ref()) return {E_POINTER, "no registered item"};
  IDDDataModel& d = *description_.get();
  // The kind picks both the description's member and the type to cast to, so the two must agree in
  // each case. A kind without a case is refused with E_INVALIDARG, which Refresh turns into a
  // HostError.
  switch (item->item_ref()->kind()) {
    case HartItemKind::Variable:
      return ComputeAs<HartVariable>(d, &IDDDataModel::ComputeVarAttrs, kernel_, model_, item);
    case HartItemKind::Command: return ComputeAs<HartCommand>(d, &IDDDataModel::ComputeCmdAttrs, kernel_, model_, item);
    case HartItemKind::Menu: return ComputeAs<HartMenu>(d, &IDDDataModel::ComputeMenuAttrs, kernel_, model_, item);
    case HartItemKind::EditDisplay:
      return ComputeAs<HartEditDisplay>(d, &IDDDataModel::ComputeEditDisplayAttrs, kernel_, model_, item);
    case HartItemKind::Method:
      return ComputeAs<HartMethod>(d, &IDDDataModel::ComputeMethodAttrs, kernel_, model_, item);
    case HartItemKind::UnitRelation:
      return ComputeAs<HartRelation>(d, &IDDDataModel::ComputeUnitSpecifier, kernel_, model_, item);
    case HartItemKind::Array: return ComputeAs<HartArray>(d, &IDDDataModel::ComputeArrayAttrs, kernel_, model_, item);
    case HartItemKind::Collection:
      return ComputeAs<HartCollection>(d, &IDDDataModel::ComputeCollectionAttrs, kernel_, model_, item);
    default: return {E_INVALIDARG, "no attributes for an item of kind " + std::to_string(item->item_ref()->kind())};
  }
}

void MemoryHost::Refresh(const Ref<HartItem>& item) {
  // Computing an item can lead back to it: variable A asks the kernel for B, whose computation
  // asks for A again. A is then in refreshing_, so the inner request returns at once and gets A as
  // far as it has come, instead of recursing without end. This test also means that the Restore
  // below erases an entry that it inserted itself.
  if (!item || !item->item_ref() || refreshing_.contains(item.get()) || placed_.contains(item.get())) return;
  // Methods are handed out without being computed; calling Compute directly still handles them.
  if (item->item_ref()->kind() == HartItemKind::Method) return;
  // The host's own work: unjournaled, its messages kept apart. Whatever
  // passes through here, the sink and the set of items being brought up to
  // date are as they were before.
  class Restore {
   public:
    Restore(MemoryHost& host, const HartItem* item) : host_(host), item_(item) { host_.refreshing_.insert(item_); }
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;
    ~Restore() { host_.refreshing_.erase(item_); }

   private:
    MemoryHost& host_;
    const HartItem* item_;
  };
  // These three guards are undone in reverse order, also when Compute throws: the item leaves
  // refreshing_, the model gets its sink back, then journaling resumes. Nested refreshes stack the
  // same way.
  JournalPause pause;
  const SinkInPlace sink(*model_, background_sink_);
  Restore restore(*this, item.get());
  // An item that the description cannot compute now (memory ran out, a
  // call it made failed) is not handed out as it stood: the call that
  // needed it fails with the description's error.
  const Status status = Compute(item);
  if (status.code == E_OUTOFMEMORY) throw std::bad_alloc();  // told without taking memory
  if (!status.ok()) throw HostError(status.code, status.text);
}

bool MemoryHost::SetValue(std::string_view variable, Variant value) {
  Ref<HartVariable> v = TryAs<HartVariable>(Find(variable, HartItemKind::Variable));
  if (!v) return false;
  // The value is converted before set_value runs, so a conversion that throws leaves the old value
  // in place. Find goes straight to the collection, so the variable is not recomputed first.
  v->set_value(HeldValue(*this, variable, std::move(value)));
  return true;
}

bool MemoryHost::Remove(std::string_view name, std::int32_t kind) {
  const Ref<HartItem> item = Find(name, kind);
  if (!item) return false;
  // Runs before the collection lets go of the item, because the predicate reads through the raw
  // pointers in placed_. A pointer left behind would dangle, and a later item at the same address
  // would pass for a placed one and not be computed.
  std::erase_if(placed_, [&](const HartItem* p) {
    const auto& ref = p->item_ref();
    return ref && ref->name() == name && ref->kind() == kind;
  });
  return items()->remove(name, kind) > 0;
}

void MemoryHost::Place(const Ref<HartItem>& item) {
  if (!item || !item->item_ref()) throw HostError(E_POINTER, "MemoryHost.Place: no item with a reference");
  Remove(item->item_ref()->name(), item->item_ref()->kind());
  JournalPause pause;
  items()->Add(item);
  // Marked after Add has succeeded, so an Add that throws leaves no pointer here to an item that
  // the collection does not hold.
  placed_.insert(item.get());
}

}  // namespace hart
