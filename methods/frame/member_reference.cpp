// Run-time references from method bodies to a member of the collection that
// an array element refers to.
#include "methods/frame/method_frame.h"

namespace m4q {

namespace {

constexpr std::string_view kNotCollection = "reference must evaluate to collections";
constexpr std::string_view kNotVariable = "reference must evaluate to Variable";

// The collection that the array element refers to, or Nothing; reports an
// element that is no collection.
Ref<hart::HartCollection> ElementCollection(const KernelRef& Kernel, const ModelRef& ComponentModel,
                                            const MemberReference& reference) {
  const Ref<hart::HartItemRef> array_ref = hart::New<hart::HartItemRef>();
  array_ref->Init(BStr(reference.array), hart::HartItemKind::Array);
  const Ref<hart::HartArray> array = Kernel->GetArray(array_ref);
  if (!array) return {};
  const Ref<hart::HartItem> element = Kernel->GetArrayElement(array, Variant::I2(reference.index));
  if (!element) return {};
  const Ref<hart::HartItemRef> element_ref = element->ItemRef();
  if (element_ref->Kind() != hart::HartItemKind::Collection) {
    ReportAt(ComponentModel, {reference.file, reference.line, reference.array_column}, kNotCollection);
    return {};
  }
  return element->AsCollection();
}

}  // namespace

std::string ResolveMemberVariableName(const KernelRef& Kernel, const ModelRef& ComponentModel,
                                      const MemberReference& reference) {
  const Ref<hart::HartCollection> collection = ElementCollection(Kernel, ComponentModel, reference);
  if (!collection) return std::string(kNothing);
  const SourcePosition member_at{reference.file, reference.line, reference.member_column};
  const Ref<hart::HartItem> member = Kernel->GetCollectionMember(collection, Variant::Text(reference.member));
  if (!member) {
    ReportAt(ComponentModel, member_at, kReferenceIsNothing);
    return std::string(kNothing);
  }
  const Ref<hart::HartItemRef> member_ref = member->ItemRef();
  if (member_ref->Kind() != hart::HartItemKind::Variable) {
    ReportAt(ComponentModel, member_at, kNotVariable);
    return std::string(kNothing);
  }
  return std::string(member_ref->Name().view());
}

}  // namespace m4q
