/*
 * Keeps one registered host for the whole process and sends it requests by name. The first use of
 * the host or the description builds both, registers the items and computes them from delivered
 * values; a failure there ends the process. After that the inputs share this state: values and
 * messages are put back around an input by CleanHost, while the registered items stay. Requests go
 * straight to the description's members, with the host's kernel and model as arguments, and only
 * their status is looked at.
 */
#include "tests/fuzz/fuzz_host.h"

#include <cstdlib>
#include <iostream>

#include "server/dd_data_model.h"
#include "tests/support/delivered_host.h"
#include "tests/support/test_host.h"

namespace m4q::fuzz {

namespace {

// Members are destroyed in reverse order, so this reference to the description is released before
// the host it was attached to.
struct Registered {
  hart::MemoryHost host;
  hart::ComPtr<hart::IDDDataModel> description = DDDataModel::Create();
  Registered() {
    host.Attach(description);
    const hart::Status status = host.RegisterAll();
    // Without the items no input would mean anything, so the process stops here with the reason
    // instead of running on.
    if (!status.ok()) {
      std::cerr << "registration failed: " << status.text << '\n';
      std::abort();
    }
    // Each item is computed once, from the values of a delivered
    // transmitter; from then on the kernel hands items out as they stand, so
    // an input costs only its own requests.
    const hart::Status computed = testing::DeliveredAndComputed(host);
    if (!computed.ok()) {
      std::cerr << "computing every item failed: " << computed.text << '\n';
      std::abort();
    }
  }
};

// The static is built on the first call, once. Code that records host calls must call this
// beforehand, as FuzzNames does, or the registration lands in its journal.
Registered& Instance() {
  static Registered registered;
  return registered;
}

// Makes one request through a pointer to member. T must fit the member's object type; the fresh
// object and the result are both released on return, so nothing carries over to the next request.
template <class T, class Member>
bool Ask(Member member, std::string_view name) {
  hart::IDDDataModel& d = Description();
  hart::BStr n(name);
  Ref<T> obj = hart::MakeHostObject<T>();
  Ref<T> result;
  return (d.*member)(Host().kernel(), Host().model(), n, obj, result).ok();
}

}  // namespace

hart::MemoryHost& Host() { return Instance().host; }
hart::IDDDataModel& Description() { return *Instance().description.get(); }

// Runs in CleanHost's destructor too, where an exception could not leave, hence the abort. The
// sink is cleared last, so that anything the reset puts there goes as well.
void CleanHost::Restore() {
  if (const hart::Status status = testing::ResetToDelivered(Host()); !status.ok()) {
    std::cerr << "setting the delivered values failed: " << status.text << '\n';
    std::abort();
  }
  Host().model()->sink()->clear();
}

int RequestEverything(std::string_view name) {
  using D = hart::IDDDataModel;
  // A failed request adds 1 through its negated status, and the later ones are still made.
  // FuzzNames relies on the count: for an unknown name it accepts 1, for the method run, and
  // reports 2.
  int failed = 0;
  failed += !Ask<hart::HartVariable>(&D::ComputeVarAttrs, name);
  failed += !Ask<hart::HartVariable>(&D::ComputeVarType, name);
  failed += !Ask<hart::HartCommand>(&D::ComputeCmdAttrs, name);
  failed += !Ask<hart::HartMenu>(&D::ComputeMenuAttrs, name);
  failed += !Ask<hart::HartMethod>(&D::ComputeMethodAttrs, name);
  failed += !Ask<hart::HartArray>(&D::ComputeArrayAttrs, name);
  failed += !Ask<hart::HartCollection>(&D::ComputeCollectionAttrs, name);
  failed += !Ask<hart::HartRelation>(&D::ComputeUnitSpecifier, name);
  failed += !Ask<hart::HartEditDisplay>(&D::ComputeEditDisplayAttrs, name);
  failed += !Ask<hart::HartRefreshRelation>(&D::ComputeRefreshSpecifier, name);
  failed += !Ask<hart::HartWriteAsOneRelation>(&D::ComputeWriteAsOneSpecifier, name);
  {
    // The validity requests fill a truth value instead of an object, so they do not fit Ask and
    // are written out.
    hart::BStr n(name);
    Ref<hart::HartMethod> obj = hart::MakeHostObject<hart::HartMethod>();
    hart::VariantBool valid = hart::VARIANT_FALSE;
    failed += !Description().ComputeMethodValidity(Host().kernel(), Host().model(), n, obj, valid).ok();
  }
  {
    hart::BStr n(name);
    Ref<hart::HartVariable> obj = hart::MakeHostObject<hart::HartVariable>();
    hart::VariantBool valid = hart::VARIANT_FALSE;
    failed += !Description().ComputeVarValidity(Host().kernel(), Host().model(), n, obj, valid).ok();
  }
  {
    hart::BStr n(name);
    // The reference has the general item type that the call takes, but the object made is a
    // method.
    Ref<hart::HartItem> obj = hart::MakeHostObject<hart::HartMethod>();
    hart::VariantBool in_abort = hart::VARIANT_FALSE;
    failed += !Description().ExecuteMethodBody(Host().kernel(), Host().model(), n, obj, in_abort).ok();
  }
  return failed;
}

}  // namespace m4q::fuzz
