#include "base/member_resolver.h"

#include <optional>
#include <string>

#include "base/item_refs.h"

namespace m4q {

namespace {

namespace HartItemKind = hart::HartItemKind;

// The element index as GetArrayElement receives it.
Variant IndexOf(const KernelRef& Kernel, const ElementIndex& index) {
  if (index.code_variable.empty()) return Variant::I2(index.number);
  return CurrentValue(Kernel, index.code_variable);
}

// Whether the resolution goes on after the container was looked up: a
// missing one fails now, makes the reference Nothing, or is left to fail the
// next call made on it.
template <class T>
bool GoesOn(const Ref<T>& found, const ResolvePolicy& policy) {
  if (found) return true;
  switch (policy.missing_container) {
    case MissingContainer::FailsAtOnce:
      throw hart::HostError(hart::E_POINTER, std::string(policy.missing_container_text));
    case MissingContainer::IsNothing: return false;
    case MissingContainer::FailsNextCall: break;
  }
  return true;
}

// The element of the array that the path names (Nothing where the host has
// none); no element at all for a missing array that the policy makes
// Nothing.
std::optional<Ref<hart::HartItem>> Element(const KernelRef& Kernel, const MemberPath& path, const ResolvePolicy& policy,
                                           const Ref<hart::HartItemRef>& container_ref) {
  container_ref->Init(BStr(path.container), HartItemKind::Array);
  Ref<hart::HartArray> array = Kernel->GetArray(container_ref);
  if (!GoesOn(array, policy)) return std::nullopt;
  if (policy.handle == Handle::ThroughItem) {
    const Ref<hart::HartItem> item = array->AsItem();
    const Variant index = IndexOf(Kernel, path.index);
    array = item->AsArray();
    return Kernel->GetArrayElement(array, index);
  }
  const Variant index = IndexOf(Kernel, path.index);
  return Kernel->GetArrayElement(array, index);
}

// The collection named directly; Nothing for a missing one that the policy
// makes Nothing.
Ref<hart::HartCollection> NamedCollection(const KernelRef& Kernel, const MemberPath& path, const ResolvePolicy& policy,
                                          const Ref<hart::HartItemRef>& container_ref) {
  container_ref->Init(BStr(path.container), HartItemKind::Collection);
  const Ref<hart::HartCollection> found = Kernel->GetCollection(container_ref);
  if (!GoesOn(found, policy)) return {};
  if (policy.handle == Handle::AsFound) return found;
  const Ref<hart::HartItem> item = found->AsItem();
  return item->AsCollection();
}

}  // namespace

Ref<hart::HartItemRef> ResolveReference(const KernelRef& Kernel, const ModelRef& ComponentModel, const MemberPath& path,
                                        const ResolvePolicy& policy, const ReportPlaces& places,
                                        Ref<hart::HartItemRef> container_ref) {
  Ref<hart::HartCollection> collection;
  Ref<hart::HartItem> target;
  if (path.start == Container::Collection) {
    collection = NamedCollection(Kernel, path, policy, container_ref);
    if (!collection && policy.missing_container == MissingContainer::IsNothing) return {};
  } else {
    std::optional<Ref<hart::HartItem>> element = Element(Kernel, path, policy, container_ref);
    if (!element) return {};
    target = *std::move(element);
    if (policy.checked && !target) {
      for (int n = 0; n < policy.missing_element_reports; ++n) {
        ReportAt(ComponentModel, places.element, kReferenceIsNothing);
      }
      return {};
    }
    if (!path.member.empty() && !policy.not_collection.empty()) {
      const Ref<hart::HartItemRef> element_ref = target->ItemRef();
      if (element_ref->Kind() != HartItemKind::Collection) {
        ReportAt(ComponentModel, places.element, policy.not_collection);
        return {};
      }
    }
    if (!path.member.empty()) collection = target->AsCollection();
  }
  if (!path.member.empty()) {
    target = Kernel->GetCollectionMember(collection, Variant::Text(path.member));
    if (policy.checked && !target) {
      ReportAt(ComponentModel, places.member, kReferenceIsNothing);
      return {};
    }
  }
  Ref<hart::HartItemRef> reference = target->ItemRef();
  if (!policy.accepted.any()) {
    const std::int32_t kind = reference->Kind();
    if (!policy.accepted.has(kind)) {
      ReportAt(ComponentModel, places.member, policy.wrong_kind);
      return {};
    }
  }
  return reference;
}

}  // namespace m4q
