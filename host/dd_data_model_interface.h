// IDDDataModel: the host's interface to a device description. The host calls
// its members by their place in the interface; the order below must not
// change.
//
// Every member reports a Status: a failing host call inside the component
// becomes the failure result, with the error's text. Name, Obj and InAbort
// are the caller's own variables, passed by reference; a Compute member's
// result is set only when its routine has returned.
#pragma once

#include "host/com.h"
#include "host/host_interfaces.h"

namespace hart {

// Gives a host one table of calls through which it sets up a description's items and then has
// single items worked out by name. The Init members take the component model and two lists, and
// hand nothing back but their Status. The Compute members take the kernel as well, with a name and
// an object, and answer through `result`. Since calls go by place, two neighbours with the same
// parameters could be swapped without any type error, and the host would then reach the wrong
// routine.
class IDDDataModel : public IUnknown {
 public:
  // ComPtr::As passes U::kIid to QueryInterface. This constant hides the one inherited from
  // IUnknown; without it, As<IDDDataModel>() would ask for the base identity.
  static constexpr Guid kIid{0x5B0E7A21, 0x3C4D, 0x4E6F, {0x9A, 0x10, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F, 0x01}};

  using KernelRef = Ref<IHartKernel>;
  using ModelRef = Ref<IHartComponentModel>;
  using ListRef = Ref<HartReferenceList>;

  virtual Status GetCompilerAttrs(Ref<KeyedCollection>& result) = 0;
  // The model and both lists come by value, so an implementation that reassigns these parameters
  // leaves the host's own references unchanged.
  virtual Status InitVariables(ModelRef ComponentModel, ListRef CommandList, ListRef RelationList) = 0;
  virtual Status InitCommands(ModelRef ComponentModel, ListRef CommandList, ListRef RelationList) = 0;
  virtual Status InitCollections(ModelRef ComponentModel, ListRef CommandList, ListRef RelationList) = 0;
  virtual Status InitMenus(ModelRef ComponentModel, ListRef CommandList, ListRef RelationList) = 0;
  virtual Status InitEditDisplays(ModelRef ComponentModel, ListRef CommandList, ListRef RelationList) = 0;
  virtual Status InitMethods(ModelRef ComponentModel, ListRef CommandList, ListRef RelationList) = 0;
  virtual Status InitRelations(ModelRef ComponentModel, ListRef CommandList, ListRef RelationList) = 0;
  virtual Status InitArrays(ModelRef ComponentModel, ListRef CommandList, ListRef RelationList) = 0;
  // Obj and result have the same type but are separate variables of the caller: reassigning Obj is
  // seen by the caller, yet the answer is what stands in result.
  virtual Status ComputeArrayAttrs(KernelRef Kernel, ModelRef ComponentModel, BStr& Name, Ref<HartArray>& Obj,
                                   Ref<HartArray>& result) = 0;
  virtual Status ComputeCmdAttrs(KernelRef Kernel, ModelRef ComponentModel, BStr& Name, Ref<HartCommand>& Obj,
                                 Ref<HartCommand>& result) = 0;
  virtual Status ComputeCollectionAttrs(KernelRef Kernel, ModelRef ComponentModel, BStr& Name, Ref<HartCollection>& Obj,
                                        Ref<HartCollection>& result) = 0;
  virtual Status ComputeEditDisplayAttrs(KernelRef Kernel, ModelRef ComponentModel, BStr& Name,
                                         Ref<HartEditDisplay>& Obj, Ref<HartEditDisplay>& result) = 0;
  virtual Status ComputeMenuAttrs(KernelRef Kernel, ModelRef ComponentModel, BStr& Name, Ref<HartMenu>& Obj,
                                  Ref<HartMenu>& result) = 0;
  virtual Status ComputeMethodAttrs(KernelRef Kernel, ModelRef ComponentModel, BStr& Name, Ref<HartMethod>& Obj,
                                    Ref<HartMethod>& result) = 0;
  virtual Status ComputeRefreshSpecifier(KernelRef Kernel, ModelRef ComponentModel, BStr& Name,
                                         Ref<HartRefreshRelation>& Obj, Ref<HartRefreshRelation>& result) = 0;
  virtual Status ComputeUnitSpecifier(KernelRef Kernel, ModelRef ComponentModel, BStr& Name, Ref<HartRelation>& Obj,
                                      Ref<HartRelation>& result) = 0;
  virtual Status ComputeVarAttrs(KernelRef Kernel, ModelRef ComponentModel, BStr& Name, Ref<HartVariable>& Obj,
                                 Ref<HartVariable>& result) = 0;
  virtual Status ComputeWriteAsOneSpecifier(KernelRef Kernel, ModelRef ComponentModel, BStr& Name,
                                            Ref<HartWriteAsOneRelation>& Obj, Ref<HartWriteAsOneRelation>& result) = 0;
  // Has no result parameter: besides the Status, only Name, Obj and InAbort can carry something
  // back. Obj is a plain HartItem here, not one of the derived kinds.
  virtual Status ExecuteMethodBody(KernelRef Kernel, ModelRef ComponentModel, BStr& Name, Ref<HartItem>& Obj,
                                   VariantBool& InAbort) = 0;
  // Answers with a truth value rather than an object; a failure to find the answer shows in the
  // Status, not in result.
  virtual Status ComputeMethodValidity(KernelRef Kernel, ModelRef ComponentModel, BStr& Name, Ref<HartMethod>& Obj,
                                       VariantBool& result) = 0;
  // The result is the variable, not a HartVariableType.
  virtual Status ComputeVarType(KernelRef Kernel, ModelRef ComponentModel, BStr& Name, Ref<HartVariable>& Obj,
                                Ref<HartVariable>& result) = 0;
  virtual Status ComputeVarValidity(KernelRef Kernel, ModelRef ComponentModel, BStr& Name, Ref<HartVariable>& Obj,
                                    VariantBool& result) = 0;

 protected:
  // Protected and not virtual: an object can't be deleted through this interface, only let go by
  // Release, and the destructor takes no place in the table of calls.
  ~IDDDataModel() = default;
};

}  // namespace hart
