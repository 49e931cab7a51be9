// A device description for testing a host: it records every request it
// gets, by member and name, and runs a hook of the test's on each Compute
// request before it hands Obj back with the status the test chose.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/dd_data_model_interface.h"

namespace m4q::testing {

// Stands in for the device description behind a host: the Compute members share one path, which
// logs the request, runs the hook, hands Obj back as the result and then returns the chosen
// status. ExecuteMethodBody logs and runs the hook the same way, but keeps what it was given for
// the test to inspect. The Init and validity members answer at once and leave no trace in the log.
// The object counts its own references and deletes itself when the last one goes, so a test reads
// the log while a reference is still held.
class FakeDescription final : public hart::IDDDataModel {
 public:
  using Hook = std::function<void(std::string_view member, const hart::BStr& name)>;

  // The raw pointer set in fake carries no reference of its own; it is good only while the
  // returned pointer, or another reference, keeps the object alive.
  static hart::ComPtr<hart::IDDDataModel> Make(FakeDescription*& fake) {
    fake = new FakeDescription();
    return hart::ComPtr<hart::IDDDataModel>::Adopt(fake);
  }

  // "ComputeVarAttrs(sensor_1_type)", in order.
  std::vector<std::string> requests;
  // Runs for ExecuteMethodBody too, not just for Compute requests. May be left empty.
  Hook hook;
  // What each Compute request gives back.
  hart::Status compute_status;
  // ExecuteMethodBody: the Obj and InAbort it was last given, and what it gives back.
  hart::Ref<hart::HartItem> method_obj;
  hart::VariantBool method_in_abort = hart::VARIANT_FALSE;
  hart::Status method_status;

  hart::HResult QueryInterface(const hart::Guid& iid, void** object) override {
    if (iid != hart::IUnknown::kIid && iid != hart::IDDDataModel::kIid) return hart::E_NOINTERFACE;
    *object = static_cast<hart::IDDDataModel*>(this);
    AddRef();
    return hart::S_OK;
  }
  std::uint32_t AddRef() override { return ++references_; }
  // The new count is kept in a local because no member may be read after the delete. From 2 it
  // returns 1 and the object lives on; from 1 it deletes and returns 0.
  std::uint32_t Release() override {
    const std::uint32_t left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // This and the Init members succeed without touching their lists, so nothing gets registered
  // through them.
  hart::Status GetCompilerAttrs(hart::Ref<hart::KeyedCollection>&) override { return {}; }
  hart::Status InitVariables(ModelRef, ListRef, ListRef) override { return {}; }
  hart::Status InitCommands(ModelRef, ListRef, ListRef) override { return {}; }
  hart::Status InitCollections(ModelRef, ListRef, ListRef) override { return {}; }
  hart::Status InitMenus(ModelRef, ListRef, ListRef) override { return {}; }
  hart::Status InitEditDisplays(ModelRef, ListRef, ListRef) override { return {}; }
  hart::Status InitMethods(ModelRef, ListRef, ListRef) override { return {}; }
  hart::Status InitRelations(ModelRef, ListRef, ListRef) override { return {}; }
  hart::Status InitArrays(ModelRef, ListRef, ListRef) override { return {}; }

// Result and status are read after the hook returns, so a hook can replace Obj or set
// compute_status for the very request it runs in.
#define M4Q_FAKE_COMPUTE(Member, Type)                                                   \
  hart::Status Member(KernelRef, ModelRef, hart::BStr& Name, hart::Ref<hart::Type>& Obj, \
                      hart::Ref<hart::Type>& result) override {                          \
    Request(#Member, Name);                                                              \
    result = Obj;                                                                        \
    return compute_status;                                                               \
  }
  M4Q_FAKE_COMPUTE(ComputeArrayAttrs, HartArray)
  M4Q_FAKE_COMPUTE(ComputeCmdAttrs, HartCommand)
  M4Q_FAKE_COMPUTE(ComputeCollectionAttrs, HartCollection)
  M4Q_FAKE_COMPUTE(ComputeEditDisplayAttrs, HartEditDisplay)
  M4Q_FAKE_COMPUTE(ComputeMenuAttrs, HartMenu)
  M4Q_FAKE_COMPUTE(ComputeMethodAttrs, HartMethod)
  M4Q_FAKE_COMPUTE(ComputeRefreshSpecifier, HartRefreshRelation)
  M4Q_FAKE_COMPUTE(ComputeUnitSpecifier, HartRelation)
  M4Q_FAKE_COMPUTE(ComputeVarAttrs, HartVariable)
  M4Q_FAKE_COMPUTE(ComputeWriteAsOneSpecifier, HartWriteAsOneRelation)
  M4Q_FAKE_COMPUTE(ComputeVarType, HartVariable)
#undef M4Q_FAKE_COMPUTE

  hart::Status ExecuteMethodBody(KernelRef, ModelRef, hart::BStr& Name, hart::Ref<hart::HartItem>& Obj,
                                 hart::VariantBool& InAbort) override {
    Request("ExecuteMethodBody", Name);
    // Set after the hook, which therefore still sees the Obj and InAbort of the call before.
    method_obj = Obj;
    method_in_abort = InAbort;
    return method_status;
  }
  // Valid whatever compute_status says, and neither logged nor hooked; the same holds for
  // variables below.
  hart::Status ComputeMethodValidity(KernelRef, ModelRef, hart::BStr&, hart::Ref<hart::HartMethod>&,
                                     hart::VariantBool& result) override {
    result = hart::VARIANT_TRUE;
    return {};
  }
  hart::Status ComputeVarValidity(KernelRef, ModelRef, hart::BStr&, hart::Ref<hart::HartVariable>&,
                                  hart::VariantBool& result) override {
    result = hart::VARIANT_TRUE;
    return {};
  }

 private:
  FakeDescription() = default;
  // Private, so that the object can end only through Release.
  ~FakeDescription() = default;

  void Request(std::string_view member, const hart::BStr& name) {
    // Logged before the hook runs: within it, requests.back() is the current request, and any
    // request the hook sets off is listed after it.
    requests.push_back(std::string(member) + "(" + std::string(name.view()) + ")");
    if (hook) hook(member, name);
  }

  // Starts at 1 for the reference that Make hands over, without an AddRef.
  std::atomic<std::uint32_t> references_{1};
};

}  // namespace m4q::testing
