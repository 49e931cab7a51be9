/*
 * Holds the data model members that are not generated from the table of item kinds: they give a
 * new collection, a fixed validity answer or the outcome of a name dispatch.
 */
#include "server/dd_data_model.h"

#include "server/dispatch.h"

namespace m4q {

Status DDDataModel::GetCompilerAttrs(Ref<hart::KeyedCollection>& result) {
  // Cleared first, so a failed creation does not leave the caller's earlier collection in place.
  result.reset();
  return Guarded([&] { result = hart::New<hart::KeyedCollection>(); });
}

Status DDDataModel::ExecuteMethodBody(KernelRef Kernel, ModelRef ComponentModel, hart::BStr& Name,
                                      Ref<hart::HartItem>& Obj, hart::VariantBool& InAbort) {
  return Guarded([&] { DispatchMethodBody(Kernel, ComponentModel, Name, Obj, InAbort); });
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
  // A type request takes the path of an attribute request: result is cleared, then receives what
  // the variable's routine returns, or Obj unchanged for an unknown name.
  return ComputeVarAttrs(Kernel, ComponentModel, Name, Obj, result);
}

Status DDDataModel::ComputeVarValidity(KernelRef, ModelRef, hart::BStr&, Ref<hart::HartVariable>&,
                                       hart::VariantBool& result) {
  result = hart::VARIANT_TRUE;
  return {};
}

}  // namespace m4q
