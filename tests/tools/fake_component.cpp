// A stand-in component library for ddhost's tests: it offers DDDataModel
// under the real class identity but registers two variables of its own, one
// whose request reports two messages to the component model's sink and one
// whose request fails. With FAKE_COMPONENT_METHOD=NAME in the environment it
// also registers a method of that name, whose body tells in a message
// whether the data model that runs it is the one that registered the items,
// and counts its runs in thread-local data, as a library that keeps some
// does (an image of initial values and a block zeroed for each thread). With
// FAKE_COMPONENT_VARIABLE=NAME it also registers a variable of that name.
// With FAKE_COMPONENT_FAULT set, a request of a variable's attributes
// raises SIGSEGV: a library that faults when ddhost calls it. With
// FAKE_COMPONENT_SIGNALS="FIRST SECOND" (signal numbers), the method's body
// raises FIRST, and the library, unloaded after a run, raises SECOND once
// it has written "unloaded" on standard error: a user's second Ctrl-C that
// comes while ddhost tears its session down.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "host/dd_data_model_interface.h"
#include "server/com_object.h"
#include "server/dd_data_model.h"
#include "server/exports.h"

namespace {

using hart::BStr;
using hart::Ref;
using hart::Status;
using KernelRef = hart::IDDDataModel::KernelRef;
using ModelRef = hart::IDDDataModel::ModelRef;
using ListRef = hart::IDDDataModel::ListRef;

// The image and the block. Kept whatever the optimiser makes of them: the
// loader's tests damage the image, which an optimised build would otherwise
// drop (runs_before is only written).
[[gnu::used]] thread_local int runs_before = 1;
thread_local int runs = 0;

// The signals of FAKE_COMPONENT_SIGNALS, where it is set.
bool RaisedSignals(int& first, int& second) {
  const char* signals = std::getenv("FAKE_COMPONENT_SIGNALS");
  return signals != nullptr && std::sscanf(signals, "%d %d", &first, &second) == 2;
}

// Whether a method ran in this process: the trial load's child runs none,
// and unloads the library as ddhost does.
bool ran = false;

struct RaisedAtUnload {
  ~RaisedAtUnload() {
    int first = 0, second = 0;
    if (!ran || !RaisedSignals(first, second)) return;
    constexpr char kUnloaded[] = "unloaded\n";
    if (::write(STDERR_FILENO, kUnloaded, sizeof kUnloaded - 1) < 0) return;
    std::raise(second);
  }
} raised_at_unload;

class FakeModel final : public m4q::com::Object<FakeModel, hart::IDDDataModel> {
 public:
  static constexpr hart::Guid kDefaultInterfaceIid = m4q::DDDataModel::kDefaultInterfaceIid;

  Status InitVariables(ModelRef model, ListRef, ListRef) override {
    registered_ = true;
    for (const char* name : {"reporting_variable", "broken_variable"})
      Add<hart::HartVariable>(model, name, hart::HartItemKind::Variable);
    if (const char* name = std::getenv("FAKE_COMPONENT_VARIABLE"))
      Add<hart::HartVariable>(model, name, hart::HartItemKind::Variable);
    return {};
  }
  Status InitMethods(ModelRef model, ListRef, ListRef) override {
    if (const char* name = std::getenv("FAKE_COMPONENT_METHOD"))
      Add<hart::HartMethod>(model, name, hart::HartItemKind::Method);
    return {};
  }
  Status ExecuteMethodBody(KernelRef, ModelRef model, BStr&, Ref<hart::HartItem>&, hart::VariantBool&) override {
    runs_before = runs++;
    ran = true;
    if (int first = 0, second = 0; RaisedSignals(first, second)) std::raise(first);
    model->ErrorSink()->ReportError(BStr(registered_ ? "run by the data model that registered the items"
                                                     : "run by a data model that registered no items"));
    return {};
  }
  Status ComputeVarAttrs(KernelRef, ModelRef model, BStr& Name, Ref<hart::HartVariable>& Obj,
                         Ref<hart::HartVariable>& result) override {
    if (std::getenv("FAKE_COMPONENT_FAULT") != nullptr) std::raise(SIGSEGV);
    if (Name.view() == "broken_variable") return {hart::E_POINTER, "call on an empty HartArray reference"};
    Obj->Label("Reporting");
    model->ErrorSink()->ReportError(BStr("first message"));
    model->ErrorSink()->ReportError(BStr("second message"));
    result = Obj;
    return {};
  }

  Status GetCompilerAttrs(Ref<hart::KeyedCollection>&) override { return {}; }
  Status InitCommands(ModelRef, ListRef, ListRef) override { return {}; }
  Status InitCollections(ModelRef, ListRef, ListRef) override { return {}; }
  Status InitMenus(ModelRef, ListRef, ListRef) override { return {}; }
  Status InitEditDisplays(ModelRef, ListRef, ListRef) override { return {}; }
  Status InitRelations(ModelRef, ListRef, ListRef) override { return {}; }
  Status InitArrays(ModelRef, ListRef, ListRef) override { return {}; }
  Status ComputeArrayAttrs(KernelRef, ModelRef, BStr&, Ref<hart::HartArray>&, Ref<hart::HartArray>&) override {
    return {};
  }
  Status ComputeCmdAttrs(KernelRef, ModelRef, BStr&, Ref<hart::HartCommand>&, Ref<hart::HartCommand>&) override {
    return {};
  }
  Status ComputeCollectionAttrs(KernelRef, ModelRef, BStr&, Ref<hart::HartCollection>&,
                                Ref<hart::HartCollection>&) override {
    return {};
  }
  Status ComputeEditDisplayAttrs(KernelRef, ModelRef, BStr&, Ref<hart::HartEditDisplay>&,
                                 Ref<hart::HartEditDisplay>&) override {
    return {};
  }
  Status ComputeMenuAttrs(KernelRef, ModelRef, BStr&, Ref<hart::HartMenu>&, Ref<hart::HartMenu>&) override {
    return {};
  }
  Status ComputeMethodAttrs(KernelRef, ModelRef, BStr&, Ref<hart::HartMethod>&, Ref<hart::HartMethod>&) override {
    return {};
  }
  Status ComputeRefreshSpecifier(KernelRef, ModelRef, BStr&, Ref<hart::HartRefreshRelation>&,
                                 Ref<hart::HartRefreshRelation>&) override {
    return {};
  }
  Status ComputeUnitSpecifier(KernelRef, ModelRef, BStr&, Ref<hart::HartRelation>&, Ref<hart::HartRelation>&) override {
    return {};
  }
  Status ComputeWriteAsOneSpecifier(KernelRef, ModelRef, BStr&, Ref<hart::HartWriteAsOneRelation>&,
                                    Ref<hart::HartWriteAsOneRelation>&) override {
    return {};
  }
  Status ComputeMethodValidity(KernelRef, ModelRef, BStr&, Ref<hart::HartMethod>&, hart::VariantBool&) override {
    return {};
  }
  Status ComputeVarType(KernelRef, ModelRef, BStr&, Ref<hart::HartVariable>&, Ref<hart::HartVariable>&) override {
    return {};
  }
  Status ComputeVarValidity(KernelRef, ModelRef, BStr&, Ref<hart::HartVariable>&, hart::VariantBool&) override {
    return {};
  }

 private:
  template <class Item>
  static void Add(const ModelRef& model, const char* name, std::int32_t kind) {
    const auto item = hart::New<Item>();
    const auto ref = hart::New<hart::HartItemRef>();
    ref->Init(BStr(name), kind);
    item->ItemRef(ref);
    model->Items()->Add(item->AsItem());
  }

  bool registered_ = false;
};

class FakeFactory final : public m4q::com::Object<FakeFactory, hart::IClassFactory> {
 public:
  static constexpr hart::Guid kDefaultInterfaceIid = hart::IClassFactory::kIid;

  hart::HResult CreateInstance(hart::IUnknown* outer, const hart::Guid& iid, void** object) override {
    if (outer != nullptr) return hart::CLASS_E_NOAGGREGATION;
    return FakeModel::Create()->QueryInterface(iid, object);
  }
  hart::HResult LockServer(bool) override { return hart::S_OK; }
};

}  // namespace

extern "C" M4Q_EXPORT hart::HResult DllGetClassObject(const hart::Guid& class_id, const hart::Guid& iid,
                                                      void** object) {
  *object = nullptr;
  if (class_id != m4q::DDDataModel::kClassId) return hart::CLASS_E_CLASSNOTAVAILABLE;
  return FakeFactory::Create()->QueryInterface(iid, object);
}
