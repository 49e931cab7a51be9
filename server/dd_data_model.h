// DDDataModel: the device description as the host reaches it. Each member
// runs one registration routine or one dispatcher; the class keeps nothing.
// The Init and Compute members of the item kinds are made from the one table
// of kinds (base/item_kinds.h); `override` checks each against the host's
// interface, whose order stays the host's own.
#pragma once

#include <type_traits>

#include "base/guarded.h"
#include "base/item_kinds.h"
#include "base/routines.h"
#include "host/dd_data_model_interface.h"
#include "server/class_ids.h"
#include "server/com_object.h"
#include "server/dispatch.h"
#include "server/registration.h"

namespace m4q {

using hart::Ref;
using hart::Status;

class DDDataModel final : public com::Object<DDDataModel, hart::IDDDataModel> {
 public:
  // The class and its default interface.
  static constexpr hart::Guid kClassId = class_ids::kDDDataModel;
  static constexpr hart::Guid kDefaultInterfaceIid = class_ids::kDDDataModelInterface;

  Status GetCompilerAttrs(Ref<hart::KeyedCollection>& result) override;

  // Init<plural> runs Register<plural>; Compute<request> runs Dispatch<request>
  // and takes what it gives back as the result.
#define M4Q_COMPUTE_MEMBER(object, request)                                                                    \
  Status Compute##request(KernelRef Kernel, ModelRef ComponentModel, hart::BStr& Name, Ref<hart::object>& Obj, \
                          Ref<hart::object>& result) override {                                                \
    result.reset();                                                                                            \
    return Guarded([&] { result = Dispatch##request(Kernel, ComponentModel, Name, Obj); });                    \
  }
#define M4Q_KIND_MEMBERS(kind, short_name, object, request, plural, ...)                             \
  Status Init##plural(ModelRef ComponentModel, ListRef CommandList, ListRef RelationList) override { \
    return Guarded([&] { Register##plural(ComponentModel, CommandList, RelationList); });            \
  }                                                                                                  \
  M4Q_COMPUTE_MEMBER(object, request)
  M4Q_ITEM_KINDS(M4Q_KIND_MEMBERS)
  M4Q_ITEMLESS_REQUESTS(M4Q_COMPUTE_MEMBER)
#undef M4Q_KIND_MEMBERS
#undef M4Q_COMPUTE_MEMBER

  Status ExecuteMethodBody(KernelRef Kernel, ModelRef ComponentModel, hart::BStr& Name, Ref<hart::HartItem>& Obj,
                           hart::VariantBool& InAbort) override;
  Status ComputeMethodValidity(KernelRef Kernel, ModelRef ComponentModel, hart::BStr& Name, Ref<hart::HartMethod>& Obj,
                               hart::VariantBool& result) override;
  Status ComputeVarType(KernelRef Kernel, ModelRef ComponentModel, hart::BStr& Name, Ref<hart::HartVariable>& Obj,
                        Ref<hart::HartVariable>& result) override;
  Status ComputeVarValidity(KernelRef Kernel, ModelRef ComponentModel, hart::BStr& Name, Ref<hart::HartVariable>& Obj,
                            hart::VariantBool& result) override;
};

// Every member of the host's interface has its member here.
static_assert(!std::is_abstract_v<DDDataModel>);

}  // namespace m4q
