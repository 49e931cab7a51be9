// DDDataModel: the device description as the host reaches it. Each member
// runs one registration routine or one dispatcher; the class keeps nothing.
#pragma once

#include "base/guarded.h"
#include "host/dd_data_model.h"
#include "server/class_ids.h"
#include "server/com_object.h"
#include "base/routines.h"

namespace m4q {

using hart::Ref;
using hart::Status;

class DDDataModel final : public com::Object<DDDataModel, hart::IDDDataModel> {
 public:
  // The class and its default interface.
  static constexpr hart::Guid kClassId = class_ids::kDDDataModel;
  static constexpr hart::Guid kDefaultInterfaceIid = class_ids::kDDDataModelInterface;

  Status GetCompilerAttrs(Ref<hart::KeyedCollection>& result) override;
  Status InitVariables(ModelRef ComponentModel, ListRef CommandList, ListRef RelationList) override;
  Status InitCommands(ModelRef ComponentModel, ListRef CommandList, ListRef RelationList) override;
  Status InitCollections(ModelRef ComponentModel, ListRef CommandList, ListRef RelationList) override;
  Status InitMenus(ModelRef ComponentModel, ListRef CommandList, ListRef RelationList) override;
  Status InitEditDisplays(ModelRef ComponentModel, ListRef CommandList, ListRef RelationList) override;
  Status InitMethods(ModelRef ComponentModel, ListRef CommandList, ListRef RelationList) override;
  Status InitRelations(ModelRef ComponentModel, ListRef CommandList, ListRef RelationList) override;
  Status InitArrays(ModelRef ComponentModel, ListRef CommandList, ListRef RelationList) override;
  Status ComputeArrayAttrs(KernelRef Kernel, ModelRef ComponentModel, hart::BStr& Name, Ref<hart::HartArray>& Obj,
                           Ref<hart::HartArray>& result) override;
  Status ComputeCmdAttrs(KernelRef Kernel, ModelRef ComponentModel, hart::BStr& Name, Ref<hart::HartCommand>& Obj,
                         Ref<hart::HartCommand>& result) override;
  Status ComputeCollectionAttrs(KernelRef Kernel, ModelRef ComponentModel, hart::BStr& Name,
                                Ref<hart::HartCollection>& Obj, Ref<hart::HartCollection>& result) override;
  Status ComputeEditDisplayAttrs(KernelRef Kernel, ModelRef ComponentModel, hart::BStr& Name,
                                 Ref<hart::HartEditDisplay>& Obj, Ref<hart::HartEditDisplay>& result) override;
  Status ComputeMenuAttrs(KernelRef Kernel, ModelRef ComponentModel, hart::BStr& Name, Ref<hart::HartMenu>& Obj,
                          Ref<hart::HartMenu>& result) override;
  Status ComputeMethodAttrs(KernelRef Kernel, ModelRef ComponentModel, hart::BStr& Name, Ref<hart::HartMethod>& Obj,
                            Ref<hart::HartMethod>& result) override;
  Status ComputeRefreshSpecifier(KernelRef Kernel, ModelRef ComponentModel, hart::BStr& Name,
                                 Ref<hart::HartRefreshRelation>& Obj, Ref<hart::HartRefreshRelation>& result) override;
  Status ComputeUnitSpecifier(KernelRef Kernel, ModelRef ComponentModel, hart::BStr& Name,
                              Ref<hart::HartRelation>& Obj, Ref<hart::HartRelation>& result) override;
  Status ComputeVarAttrs(KernelRef Kernel, ModelRef ComponentModel, hart::BStr& Name, Ref<hart::HartVariable>& Obj,
                         Ref<hart::HartVariable>& result) override;
  Status ComputeWriteAsOneSpecifier(KernelRef Kernel, ModelRef ComponentModel, hart::BStr& Name,
                                    Ref<hart::HartWriteAsOneRelation>& Obj,
                                    Ref<hart::HartWriteAsOneRelation>& result) override;
  Status ExecuteMethodBody(KernelRef Kernel, ModelRef ComponentModel, hart::BStr& Name, Ref<hart::HartItem>& Obj,
                           hart::VariantBool& InAbort) override;
  Status ComputeMethodValidity(KernelRef Kernel, ModelRef ComponentModel, hart::BStr& Name,
                               Ref<hart::HartMethod>& Obj, hart::VariantBool& result) override;
  Status ComputeVarType(KernelRef Kernel, ModelRef ComponentModel, hart::BStr& Name, Ref<hart::HartVariable>& Obj,
                        Ref<hart::HartVariable>& result) override;
  Status ComputeVarValidity(KernelRef Kernel, ModelRef ComponentModel, hart::BStr& Name,
                            Ref<hart::HartVariable>& Obj, hart::VariantBool& result) override;
};

}  // namespace m4q
