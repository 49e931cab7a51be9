// Run-time references that go through an array element and on to a member of
// the collection the element refers to ("dynamic_variables[1].ANALOG_VALUE"),
// or to a member of a collection named directly, resolved through Kernel anew
// at every use: nothing is kept from one resolution to the next.
//
// Commands, menus, arrays and method bodies all make such references, and
// each treats one that does not resolve in a way of its own, as the device
// does: which reports go to the message sink and with which texts, how often
// a missing element is reported, what a missing array does, which kinds the
// target may have. Each states its way as a constant ResolvePolicy, checked
// when it compiles (static_assert(CheckPolicy(policy))); one routine,
// ResolveReference, makes the host calls for all of them.
//
// The host calls, in order:
//   the container reference Init(container, Array or Collection), then
//   GetArray or GetCollection with it;
//   ThroughItem: AsItem on the container, then (for an element index that a
//   code variable holds) a new reference Init(code, Variable), GetVariable
//   and its Value, then AsArray or AsCollection on the item;
//   AsFound: the index is read the same way, after GetArray;
//   GetArrayElement(array, index);
//   with a member: (not_collection set) the element's ItemRef and its Kind,
//   the element's AsCollection, GetCollectionMember(collection, member);
//   the target's ItemRef, and its Kind when the policy accepts some kinds
//   only.
// Each report fetches the sink anew (ReportAt). A failing host call ends the
// resolution with its error.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "base/messages.h"
#include "base/routines.h"

namespace m4q {

// Where a reference starts: an element of an array, or a collection named
// directly.
enum class Container : std::uint8_t { ArrayElement, Collection };

// The element of an array a reference goes through: a constant index, or the
// current value of a code variable, handed to GetArrayElement as the host
// holds it.
struct ElementIndex {
  std::int16_t number = 0;
  // Set: the index is this variable's current value, read anew each time.
  ItemName<kinds::Var> code_variable = {};
};

// What a reference names: `container` (an array or a collection), the
// element `index` of an array, then `member` of the element's collection.
// An empty member makes the element itself the target.
struct MemberPath {
  Container start = Container::ArrayElement;
  std::string_view container;
  ElementIndex index = {};
  std::string_view member = {};
};

// The places in the description's source that the reports name: those about
// the element at `element`, those about the member and the target at
// `member`.
struct ReportPlaces {
  SourcePosition element;
  SourcePosition member;
};
// Both kinds of report at one place.
constexpr ReportPlaces At(SourcePosition place) { return {place, place}; }

// How the handle of the container is taken for the element or member lookup.
enum class Handle : std::uint8_t {
  AsFound,      // as GetArray gave it
  ThroughItem,  // taken as its item and back (AsItem, then AsArray or AsCollection)
};

// What a container that the host does not have does.
enum class MissingContainer : std::uint8_t {
  FailsNextCall,  // nothing checks it: the next call made on it fails the request
  FailsAtOnce,    // the request fails with E_POINTER and the policy's own text
  IsNothing,      // the reference is Nothing, without a report
};

// The item kinds a target may have, one bit per kind.
struct KindSet {
  std::uint32_t bits = 0;
  constexpr KindSet() = default;
  constexpr KindSet(std::initializer_list<std::int32_t> kinds) {
    for (const std::int32_t kind : kinds) {
      if (kind < 0 || kind >= 32) throw "kind set: a kind outside 0-31";
      bits |= 1u << kind;
    }
  }
  constexpr bool any() const { return bits == 0; }
  constexpr bool has(std::int32_t kind) const { return kind >= 0 && kind < 32 && (bits >> kind & 1u) != 0; }
};
// Every kind: the target's kind is not asked.
inline constexpr KindSet kAnyKind{};

struct ResolvePolicy {
  // False: nothing is checked and nothing reported; a missing element or
  // member fails the next call made on it.
  bool checked = true;
  Handle handle = Handle::ThroughItem;
  MissingContainer missing_container = MissingContainer::FailsNextCall;
  // The text of FailsAtOnce.
  std::string_view missing_container_text = {};
  // How often a missing element is reported (kReferenceIsNothing at the
  // element's place) before the reference is Nothing: 0 to 2.
  std::uint8_t missing_element_reports = 0;
  // Set: the element's kind is asked before its collection is taken, and an
  // element that is no collection is reported with this text, at the
  // element's place. Empty: the collection is taken as the host gives it.
  std::string_view not_collection = {};
  // A missing member is reported once with kReferenceIsNothing, at the
  // member's place. A target of a kind outside `accepted` is reported with
  // `wrong_kind`, at the member's place.
  KindSet accepted = kAnyKind;
  std::string_view wrong_kind = {};
};

// Whether a policy can be followed as it stands; a policy that cannot
// throws the reason, which static_assert(CheckPolicy(p)) shows.
constexpr bool CheckPolicy(const ResolvePolicy& p) {
  if (p.missing_element_reports > 2) throw "resolve policy: a missing element reported more than twice";
  if ((p.missing_container == MissingContainer::FailsAtOnce) == p.missing_container_text.empty()) {
    throw "resolve policy: a text without a failing container, or a failing container without its text";
  }
  if (p.accepted.any() != p.wrong_kind.empty()) {
    throw "resolve policy: kinds without their report, or a report without kinds";
  }
  if (!p.checked && (p.missing_element_reports != 0 || !p.not_collection.empty() || !p.accepted.any() ||
                     p.missing_container != MissingContainer::FailsNextCall)) {
    throw "resolve policy: checks or reports in an unchecked policy";
  }
  return true;
}

// The reference of the target, or Nothing where the policy makes an
// unresolved reference Nothing (after its reports). `container_ref` is the
// new reference object that names the container for the lookup; the caller
// may hand in one of its own.
Ref<hart::HartItemRef> ResolveReference(const KernelRef& Kernel, const ModelRef& ComponentModel, const MemberPath& path,
                                        const ResolvePolicy& policy, const ReportPlaces& places,
                                        Ref<hart::HartItemRef> container_ref = hart::New<hart::HartItemRef>());

}  // namespace m4q
