// Run-time references from method bodies to a collection member: each way a
// reference can fail to resolve, with its exact message, and the host calls
// of one resolution in order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/memory/memory_host.h"
#include "methods/frame/method_frame.h"
#include "tests/support/journal_text.h"
#include "tests/support/method_run.h"

namespace m4q::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

constexpr std::string_view kSource = kDeviceSource;
namespace measurement = members::measurement;
// The last two numbers serve different failures: with 582, 63 and 69, an element of the wrong kind
// is reported at "582, 63" and a member of the wrong kind at "582, 69".
constexpr MemberReference kAnalogValue{names::dynamic_variables, 1, measurement::ANALOG_VALUE, kSource, 582, 63, 69};
constexpr MemberReference kAlarmCode{names::dynamic_variables, 1, measurement::ALARM_CODE, kSource, 582, 63, 69};

// What element 1 of dynamic_variables refers to.
enum class Element { Missing, Collection, Variable, Menu };

// A host holding dynamic_variables (when `array` is set), whose element 1
// refers to an item of the given kind; the collection's ANALOG_VALUE is a
// variable and its ALARM_CODE a method.
class ResolverTest : public ::testing::Test {
 protected:
  // Called from the test bodies and not from SetUp, because the arguments differ per case. The
  // collection and its members are built even when `array` is false, so that what fails then is
  // the lookup of dynamic_variables alone.
  void Build(bool array, Element element) {
    // Keeps the setup calls out of the journal; otherwise the call list expected of one resolution
    // would not begin with the resolution's own HartItemRef.
    hart::JournalPause pause;
    const auto add = [&](auto item) {
      host.items()->Add(item);
      return item;
    };
    add(MakeItem<hart::HartVariable>("ma_analog_output_1_value", hart::HartItemKind::Variable));
    add(MakeItem<hart::HartMethod>("auto_loop_msg", hart::HartItemKind::Method));
    add(MakeItem<hart::HartMenu>("root_menu", hart::HartItemKind::Menu));
    auto collection = add(MakeItem<hart::HartCollection>("sensor1_measurement", hart::HartItemKind::Collection));
    auto members = hart::MakeHostObject<hart::HartMemberList>();
    // One member passes the final check for a variable and the other fails it, so a single
    // collection serves both the Found and the MemberIsAMethod case.
    for (const auto& [name, target, kind] :
         {std::tuple{"ANALOG_VALUE", "ma_analog_output_1_value", hart::HartItemKind::Variable},
          std::tuple{"ALARM_CODE", "auto_loop_msg", hart::HartItemKind::Method}}) {
      auto member = hart::MakeHostObject<hart::HartMember>();
      member->Name(name);
      member->Reference(ItemRefTo(target, kind));
      members->Add(member);
    }
    collection->Members(members);
    // Without the array `element` has no effect, so the NoArray case may pass any value for it.
    if (!array) return;
    auto dynamic = add(MakeItem<hart::HartArray>("dynamic_variables", hart::HartItemKind::Array));
    auto elements = hart::MakeHostObject<hart::HartArrayElementList>();
    // Missing still sets an element list on the array, but an empty one, which keeps a failed
    // element lookup distinct from a failed array lookup.
    if (element != Element::Missing) {
      auto e = hart::MakeHostObject<hart::HartArrayElement>();
      // Must equal the index in the references under test, which is 1; with another index the
      // Found case would end as a missing element.
      e->Index(1);
      if (element == Element::Collection)
        e->Reference(ItemRefTo("sensor1_measurement", hart::HartItemKind::Collection));
      if (element == Element::Variable)
        e->Reference(ItemRefTo("ma_analog_output_1_value", hart::HartItemKind::Variable));
      if (element == Element::Menu) e->Reference(ItemRefTo("root_menu", hart::HartItemKind::Menu));
      elements->Add(e, 0, 0);
    }
    dynamic->Elements(elements);
  }

  std::string Resolve(const MemberReference& reference) {
    return ResolveMemberVariableName(host.kernel(), host.model(), reference);
  }

  hart::MemoryHost host;
  hart::Journal journal;
  // Declared after journal and therefore destroyed before it, so the scope does not outlive the
  // journal it was given.
  hart::JournalScope scope{journal};
};

struct ResolveCase {
  const char* name;
  bool array;
  Element element;
  // Points to a namespace-scope constant, so it stays valid as long as the test parameters do.
  const MemberReference* reference;
  std::string result;
  std::vector<std::string> messages;
  // GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
  // instead of the bytes of the struct.
  friend void PrintTo(const ResolveCase& c, std::ostream* os) { *os << c.name; }
};

class ResolveCases : public ResolverTest, public ::testing::WithParamInterface<ResolveCase> {};

TEST_P(ResolveCases, GiveTheNameOrNothingWithAtMostOneMessage) {
  const ResolveCase& c = GetParam();
  Build(c.array, c.element);
  EXPECT_EQ(Resolve(*c.reference), c.result);
  // An empty `messages` demands that nothing was reported: a missing array or element gives
  // "!Nothing!" silently, while an item of the wrong kind also leaves one message.
  EXPECT_THAT(host.messages(), ElementsAreArray(c.messages));
}

// Holds no separator because the messages differ there: a wrong kind reads ": 582, 63" with a
// space after the colon, a missing member ":1433, 12" without one.
const std::string kAt = std::string(kSource);

INSTANTIATE_TEST_SUITE_P(
    Table, ResolveCases,
    ::testing::Values(ResolveCase{"Found", true, Element::Collection, &kAnalogValue, "ma_analog_output_1_value", {}},
                      ResolveCase{"NoArray", false, Element::Collection, &kAnalogValue, "!Nothing!", {}},
                      ResolveCase{"NoElement", true, Element::Missing, &kAnalogValue, "!Nothing!", {}},
                      ResolveCase{"ElementIsAVariable",
                                  true,
                                  Element::Variable,
                                  &kAnalogValue,
                                  "!Nothing!",
                                  {kAt + ": 582, 63: reference must evaluate to collections"}},
                      ResolveCase{"ElementIsAMenu",
                                  true,
                                  Element::Menu,
                                  &kAnalogValue,
                                  "!Nothing!",
                                  {kAt + ": 582, 63: reference must evaluate to collections"}},
                      ResolveCase{"MemberIsAMethod",
                                  true,
                                  Element::Collection,
                                  &kAlarmCode,
                                  "!Nothing!",
                                  {kAt + ": 582, 69: reference must evaluate to Variable"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResolverTest, AMissingMemberIsReportedAtTheMemberColumnEveryTime) {
  Build(true, Element::Collection);
  // The collection built above has no member of this name, so the reference compiles like the
  // others and fails only when it is resolved.
  constexpr MemberName<members::Measurement> kNoSuchMember{"NO_SUCH_MEMBER"};
  const MemberReference missing{names::dynamic_variables, 1, kNoSuchMember, kSource, 1433, 5, 12};
  EXPECT_EQ(Resolve(missing), "!Nothing!");
  // Resolving the same reference again shows that a failure is not remembered: the second attempt
  // returns the same text and reports its message again.
  EXPECT_EQ(Resolve(missing), "!Nothing!");
  EXPECT_THAT(host.messages(), ElementsAre(kAt + ":1433, 12: reference evaluates to Nothing",
                                           kAt + ":1433, 12: reference evaluates to Nothing"));
  // The sink is fetched anew for each message.
  EXPECT_EQ(journal.count("ErrorSink"), 2u);
}

TEST_F(ResolverTest, OneResolutionMakesTheseHostCallsInOrder) {
  Build(true, Element::Collection);
  ASSERT_EQ(Resolve(kAnalogValue), "ma_analog_output_1_value");
  // Each kind is read before the item is used as that kind: ItemRef#5 must be a collection before
  // AsCollection, and ItemRef#7 a variable before its Name becomes the result.
  EXPECT_THAT(NormalizedLines(journal),
              ElementsAre("new HartItemRef#1", "HartItemRef#1.Init(\"dynamic_variables\", 8)",
                          "MemoryKernel#2.GetArray(HartItemRef#1)", "MemoryKernel#2.GetArrayElement(HartArray#3, I2:1)",
                          "HartCollection#4.ItemRef", "HartItemRef#5.Kind", "HartCollection#4.AsCollection",
                          "MemoryKernel#2.GetCollectionMember(HartCollection#4, BSTR:\"ANALOG_VALUE\")",
                          "HartVariable#6.ItemRef", "HartItemRef#7.Kind", "HartItemRef#7.Name"));

  // A failing host call inside the resolution raises; nothing is reported.
  journal.Clear();
  journal.FailWhen(hart::Journal::Member("GetCollectionMember"));
  // A host error leaves the resolver as an exception, unlike an unresolved reference, which
  // returns "!Nothing!"; callers must not expect that text for both.
  EXPECT_THROW(Resolve(kAnalogValue), hart::HostError);
  EXPECT_THAT(host.messages(), IsEmpty());
}

}  // namespace
}  // namespace m4q::testing
