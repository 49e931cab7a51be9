#include "server/dd_data_model.h"

#include "base/method_dispatch.h"
#include "server/dispatch.h"
#include "server/registration.h"

namespace m4q {

namespace {

// Runs a dispatcher; the result is set only once it has returned.
template <class T, class Dispatcher>
Status Compute(Dispatcher dispatch, KernelRef& Kernel, ModelRef& ComponentModel, hart::BStr& Name, Ref<T>& Obj,
               Ref<T>& result) {
  result.reset();
  return Guarded([&] { result = dispatch(Kernel, ComponentModel, Name, Obj); });
}

}  // namespace

Status DDDataModel::GetCompilerAttrs(Ref<hart::KeyedCollection>& result) {
  result.reset();
  return Guarded([&] { result = hart::New<hart::KeyedCollection>(); });
}

Status DDDataModel::InitVariables(ModelRef ComponentModel, ListRef CommandList, ListRef RelationList) {
  return Guarded([&] { RegisterVariables(ComponentModel, CommandList, RelationList); });
}
Status DDDataModel::InitCommands(ModelRef ComponentModel, ListRef CommandList, ListRef RelationList) {
  return Guarded([&] { RegisterCommands(ComponentModel, CommandList, RelationList); });
}
Status DDDataModel::InitCollections(ModelRef ComponentModel, ListRef CommandList, ListRef RelationList) {
  return Guarded([&] { RegisterCollections(ComponentModel, CommandList, RelationList); });
}
Status DDDataModel::InitMenus(ModelRef ComponentModel, ListRef CommandList, ListRef RelationList) {
  return Guarded([&] { RegisterMenus(ComponentModel, CommandList, RelationList); });
}
Status DDDataModel::InitEditDisplays(ModelRef ComponentModel, ListRef CommandList, ListRef RelationList) {
  return Guarded([&] { RegisterEditDisplays(ComponentModel, CommandList, RelationList); });
}
Status DDDataModel::InitMethods(ModelRef ComponentModel, ListRef CommandList, ListRef RelationList) {
  return Guarded([&] { RegisterMethods(ComponentModel, CommandList, RelationList); });
}
Status DDDataModel::InitRelations(ModelRef ComponentModel, ListRef CommandList, ListRef RelationList) {
  return Guarded([&] { RegisterRelations(ComponentModel, CommandList, RelationList); });
}
Status DDDataModel::InitArrays(ModelRef ComponentModel, ListRef CommandList, ListRef RelationList) {
  return Guarded([&] { RegisterArrays(ComponentModel, CommandList, RelationList); });
}

Status DDDataModel::ComputeArrayAttrs(KernelRef Kernel, ModelRef ComponentModel, hart::BStr& Name,
                                      Ref<hart::HartArray>& Obj, Ref<hart::HartArray>& result) {
  return Compute(DispatchArrayAttrs, Kernel, ComponentModel, Name, Obj, result);
}
Status DDDataModel::ComputeCmdAttrs(KernelRef Kernel, ModelRef ComponentModel, hart::BStr& Name,
                                    Ref<hart::HartCommand>& Obj, Ref<hart::HartCommand>& result) {
  return Compute(DispatchCmdAttrs, Kernel, ComponentModel, Name, Obj, result);
}
Status DDDataModel::ComputeCollectionAttrs(KernelRef Kernel, ModelRef ComponentModel, hart::BStr& Name,
                                           Ref<hart::HartCollection>& Obj, Ref<hart::HartCollection>& result) {
  return Compute(DispatchCollectionAttrs, Kernel, ComponentModel, Name, Obj, result);
}
Status DDDataModel::ComputeEditDisplayAttrs(KernelRef Kernel, ModelRef ComponentModel, hart::BStr& Name,
                                            Ref<hart::HartEditDisplay>& Obj, Ref<hart::HartEditDisplay>& result) {
  return Compute(DispatchEditDisplayAttrs, Kernel, ComponentModel, Name, Obj, result);
}
Status DDDataModel::ComputeMenuAttrs(KernelRef Kernel, ModelRef ComponentModel, hart::BStr& Name,
                                     Ref<hart::HartMenu>& Obj, Ref<hart::HartMenu>& result) {
  return Compute(DispatchMenuAttrs, Kernel, ComponentModel, Name, Obj, result);
}
Status DDDataModel::ComputeMethodAttrs(KernelRef Kernel, ModelRef ComponentModel, hart::BStr& Name,
                                       Ref<hart::HartMethod>& Obj, Ref<hart::HartMethod>& result) {
  return Compute(DispatchMethodAttrs, Kernel, ComponentModel, Name, Obj, result);
}
Status DDDataModel::ComputeRefreshSpecifier(KernelRef Kernel, ModelRef ComponentModel, hart::BStr& Name,
                                            Ref<hart::HartRefreshRelation>& Obj,
                                            Ref<hart::HartRefreshRelation>& result) {
  return Compute(DispatchRefreshSpecifier, Kernel, ComponentModel, Name, Obj, result);
}
Status DDDataModel::ComputeUnitSpecifier(KernelRef Kernel, ModelRef ComponentModel, hart::BStr& Name,
                                         Ref<hart::HartRelation>& Obj, Ref<hart::HartRelation>& result) {
  return Compute(DispatchUnitSpecifier, Kernel, ComponentModel, Name, Obj, result);
}
Status DDDataModel::ComputeVarAttrs(KernelRef Kernel, ModelRef ComponentModel, hart::BStr& Name,
                                    Ref<hart::HartVariable>& Obj, Ref<hart::HartVariable>& result) {
  return Compute(DispatchVarAttrs, Kernel, ComponentModel, Name, Obj, result);
}
Status DDDataModel::ComputeWriteAsOneSpecifier(KernelRef Kernel, ModelRef ComponentModel, hart::BStr& Name,
                                               Ref<hart::HartWriteAsOneRelation>& Obj,
                                               Ref<hart::HartWriteAsOneRelation>& result) {
  return Compute(DispatchWriteAsOneSpecifier, Kernel, ComponentModel, Name, Obj, result);
}

Status DDDataModel::ExecuteMethodBody(KernelRef Kernel, ModelRef ComponentModel, hart::BStr& Name,
                                      Ref<hart::HartItem>& Obj, hart::VariantBool& InAbort) {
  return Guarded([&] {
    const MethodDispatchScope dispatcher(DispatchMethodBody);  // how the body runs its abort methods
    DispatchMethodBody(Kernel, ComponentModel, Name, Obj, InAbort);
  });
}

// The description holds no validity conditions: every method and every
// variable is valid.
Status DDDataModel::ComputeMethodValidity(KernelRef, ModelRef, hart::BStr&, Ref<hart::HartMethod>&,
                                          hart::VariantBool& result) {
  result = hart::VARIANT_TRUE;
  return {};
}

Status DDDataModel::ComputeVarType(KernelRef Kernel, ModelRef ComponentModel, hart::BStr& Name,
                                   Ref<hart::HartVariable>& Obj, Ref<hart::HartVariable>& result) {
  return ComputeVarAttrs(Kernel, ComponentModel, Name, Obj, result);
}

Status DDDataModel::ComputeVarValidity(KernelRef, ModelRef, hart::BStr&, Ref<hart::HartVariable>&,
                                       hart::VariantBool& result) {
  result = hart::VARIANT_TRUE;
  return {};
}

}  // namespace m4q
