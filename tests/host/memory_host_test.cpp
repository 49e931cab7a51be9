// The in-memory host as a description sees it: each kind of item is computed
// by the member of its kind, the kernel brings an item up to date before it
// hands it out (once, even when the computation asks for the same item, and
// with the host's state put back whatever passes through), an item that
// cannot be computed fails the call that needed it, and the item
// registered last under a name and kind is the one found; a scripted run
// executes the body of the method registered under a name, once.
#include "host/memory/memory_host.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "host/memory/scripted_context.h"
#include "tests/support/fake_description.h"
#include "tests/support/host_items.h"

namespace m4q::testing {
namespace {

using hart::MakeHostObject;
using hart::Ref;
using hart::HartItemKind::Array;
using hart::HartItemKind::Collection;
using hart::HartItemKind::Method;
using hart::HartItemKind::Variable;

// The kernel reaches its host again whenever an item has to be computed, so a host copied or moved
// elsewhere would leave the kernel calling the old one.
static_assert(!std::is_copy_constructible_v<hart::MemoryHost> && !std::is_move_constructible_v<hart::MemoryHost>,
              "the kernel calls back into the host that made it");

// Each test starts with a fresh host and a fake description attached to it. The host asks the
// description for computations; the test steers the same description through fake_ (its hook and
// the statuses it returns) and reads in requests what it was asked, in order.
class MemoryHostTest : public ::testing::Test {
 protected:
  // Make hands the description to the host and sets fake_ through its argument. This is done in
  // the body, after the member initializers have run, so the nullptr given to fake_ below cannot
  // overwrite it.
  MemoryHostTest() { host_.Attach(FakeDescription::Make(fake_)); }

  // The reference returned names the very object put into the host's items, so a test can compare
  // it with what the host or the kernel later finds.
  template <class T>
  Ref<T> Register(std::string_view name, std::int32_t kind) {
    auto item = MakeItem<T>(name, kind);
    host_.items()->Add(item);
    return item;
  }

 public:
  // Public: a test takes its address, which a protected member allows only
  // through the test's own class.
  template <class T>
  Ref<hart::HartItem> RegisterItem(std::string_view name, std::int32_t kind) {
    return Register<T>(name, kind);
  }

 protected:
  hart::MemoryHost host_;
  FakeDescription* fake_ = nullptr;
};

// Every case uses the same name, so the kind alone decides which member is asked. The request list
// must equal one entry: a second request, or one to another member, fails the case.
TEST_F(MemoryHostTest, ComputeAsksTheMemberOfTheItemsKind) {
  struct Case {
    std::int32_t kind;
    // Each instantiation of RegisterItem returns the base class reference and so has one
    // signature, which lets a single table hold makers of different item classes.
    Ref<hart::HartItem> (MemoryHostTest::*make)(std::string_view, std::int32_t);
    const char* member;
  };
  const Case cases[] = {
      {hart::HartItemKind::Variable, &MemoryHostTest::RegisterItem<hart::HartVariable>, "ComputeVarAttrs"},
      {hart::HartItemKind::Command, &MemoryHostTest::RegisterItem<hart::HartCommand>, "ComputeCmdAttrs"},
      {hart::HartItemKind::Menu, &MemoryHostTest::RegisterItem<hart::HartMenu>, "ComputeMenuAttrs"},
      {hart::HartItemKind::EditDisplay, &MemoryHostTest::RegisterItem<hart::HartEditDisplay>,
       "ComputeEditDisplayAttrs"},
      {hart::HartItemKind::Method, &MemoryHostTest::RegisterItem<hart::HartMethod>, "ComputeMethodAttrs"},
      {hart::HartItemKind::UnitRelation, &MemoryHostTest::RegisterItem<hart::HartRelation>, "ComputeUnitSpecifier"},
      {hart::HartItemKind::Array, &MemoryHostTest::RegisterItem<hart::HartArray>, "ComputeArrayAttrs"},
      {hart::HartItemKind::Collection, &MemoryHostTest::RegisterItem<hart::HartCollection>, "ComputeCollectionAttrs"},
  };
  // Ties the table to the host's list of kinds by count: a kind added there does not compile here
  // until it has a row.
  static_assert(std::size(cases) == std::size(hart::HartItemKind::kNames), "every kind of item");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    fake_->requests.clear();
    const auto item = (this->*c.make)("some_item", c.kind);
    const hart::Status status = host_.Compute(item);
    EXPECT_TRUE(status.ok()) << status.text;
    EXPECT_EQ(fake_->requests, std::vector<std::string>{std::string(c.member) + "(some_item)"});
  }
  fake_->requests.clear();
  // The object is a variable, but its kind number 5 belongs to no row above. The number decides,
  // not the class: the call is refused before the description is asked for anything.
  EXPECT_EQ(host_.Compute(RegisterItem<hart::HartVariable>("odd", 5)).code, hart::E_INVALIDARG);
  EXPECT_TRUE(fake_->requests.empty());
}

TEST_F(MemoryHostTest, TheKernelBringsAnItemUpToDateUnrecordedAndWithoutTheModelsMessages) {
  Register<hart::HartVariable>("v", Variable);
  const auto array = Register<hart::HartArray>("a", Array);
  Register<hart::HartCollection>("c", Collection);
  Register<hart::HartMethod>("m", Method);
  // Reports an error from within every computation, so that the empty message list checked below
  // shows that the kernel kept these messages from the host, not that there were none.
  fake_->hook = [&](std::string_view, const hart::BStr& name) {
    host_.model()->ErrorSink()->ReportError(hart::BStr("computing " + std::string(name.view())));
  };
  const auto v = ItemRefTo("v", Variable), a = ItemRefTo("a", Array), c = ItemRefTo("c", Collection),
             m = ItemRefTo("m", Method);
  // Opened after the items and references are made, so that the journal covers just the five
  // kernel calls below.
  hart::Journal journal;
  hart::JournalScope scope(journal);
  const auto& kernel = host_.kernel();
  EXPECT_TRUE(kernel->GetVariable(v));
  EXPECT_TRUE(kernel->GetArray(a));
  EXPECT_TRUE(kernel->GetCollection(c));
  EXPECT_TRUE(kernel->GetMethod(m));  // a method has nothing to compute
  // No element comes back, yet the array is brought up to date first. That is the second
  // ComputeArrayAttrs(a) below: five calls, less the method's, make four requests.
  EXPECT_FALSE(kernel->GetArrayElement(array, hart::Variant::I2(0)));
  EXPECT_EQ(fake_->requests, (std::vector<std::string>{"ComputeVarAttrs(v)", "ComputeArrayAttrs(a)",
                                                       "ComputeCollectionAttrs(c)", "ComputeArrayAttrs(a)"}));
  EXPECT_TRUE(host_.messages().empty());
  for (const auto& line : journal.lines()) EXPECT_TRUE(line.starts_with("MemoryKernel#")) << line;
  EXPECT_EQ(journal.calls().size(), 5u);
}

// The hook asks the kernel for the item being computed. Were that inner request to compute again,
// it would run the hook again, without end; instead it gets the same object, and one request is
// counted for the two calls.
TEST_F(MemoryHostTest, AComputationThatAsksForItsOwnItemGetsItAsItStands) {
  const auto v = Register<hart::HartVariable>("v", Variable);
  int depth = 0;
  fake_->hook = [&](std::string_view, const hart::BStr&) {
    ++depth;
    EXPECT_TRUE(host_.kernel()->GetVariable(ItemRefTo("v", Variable)) == v);
    --depth;
  };
  EXPECT_TRUE(host_.kernel()->GetVariable(ItemRefTo("v", Variable)) == v);
  EXPECT_EQ(fake_->requests.size(), 1u);
  EXPECT_TRUE(host_.kernel()->GetVariable(ItemRefTo("v", Variable)) == v);
  EXPECT_EQ(fake_->requests.size(), 2u);  // the next request computes it again
  EXPECT_EQ(depth, 0);
}

TEST_F(MemoryHostTest, AnErrorThroughTheKernelLeavesTheHostAsItWas) {
  Register<hart::HartVariable>("v", Variable);
  const auto sink = host_.model()->sink();
  bool fail = true;
  // The exchange returns the old value and clears the flag: the first computation throws, the
  // second, through the same hook, succeeds.
  fake_->hook = [&](std::string_view, const hart::BStr&) {
    if (std::exchange(fail, false)) throw std::runtime_error("computation failed");
  };
  EXPECT_THROW(host_.kernel()->GetVariable(ItemRefTo("v", Variable)), std::runtime_error);
  // The error left the kernel's call halfway, so the sink in place before it must have been
  // restored on that path too.
  EXPECT_TRUE(host_.model()->sink() == sink);
  EXPECT_TRUE(host_.kernel()->GetVariable(ItemRefTo("v", Variable)));
  EXPECT_EQ(fake_->requests.size(), 2u);  // computed again, not taken for a computation under way
}

// An item that the description cannot compute is not handed out as it
// stood: the kernel's call that needed it fails with the description's
// error (memory that ran out as std::bad_alloc), whichever call it is.
TEST_F(MemoryHostTest, AnItemThatCannotBeComputedFailsTheKernelsCall) {
  Register<hart::HartVariable>("v", Variable);
  const auto array = Register<hart::HartArray>("a", Array);
  const auto collection = Register<hart::HartCollection>("c", Collection);
  using Call = std::function<void()>;
  // Each call needs its item computed in a different way: by name, through the array that holds an
  // element, and through the collection that holds a member.
  const std::vector<std::pair<const char*, Call>> calls = {
      {"GetVariable", [&] { host_.kernel()->GetVariable(ItemRefTo("v", Variable)); }},
      {"GetArrayElement", [&] { host_.kernel()->GetArrayElement(array, hart::Variant::I2(0)); }},
      {"GetCollectionMember", [&] { host_.kernel()->GetCollectionMember(collection, hart::Variant::Text("m")); }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    // This code alone changes the type of the exception; the other code below arrives as a
    // HostError with its code and text intact.
    fake_->compute_status = {hart::E_OUTOFMEMORY, "out of memory"};
    EXPECT_THROW(call(), std::bad_alloc);
    fake_->compute_status = {hart::E_POINTER, "call on an empty reference"};
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const hart::HostError& e) {
      EXPECT_EQ(e.code(), hart::E_POINTER);
      EXPECT_STREQ(e.what(), "call on an empty reference");
    }
    // With the status cleared, the same call passes: a failure is not remembered against the item.
    // That the array and collection have nothing to give is no error.
    fake_->compute_status = {};
    EXPECT_NO_THROW(call());
  }
}

// Three items share the name. The menu, registered between the two variables, neither hides them
// nor is hidden, and each way of looking up must agree on the later variable.
TEST_F(MemoryHostTest, TheItemRegisteredLastUnderANameAndKindIsTheOneFound) {
  const auto first = Register<hart::HartVariable>("v", Variable);
  const auto menu = Register<hart::HartMenu>("v", hart::HartItemKind::Menu);
  const auto last = Register<hart::HartVariable>("v", Variable);
  fake_->hook = nullptr;
  EXPECT_TRUE(host_.Find("v", Variable) == last);
  EXPECT_TRUE(host_.Find("v", hart::HartItemKind::Menu) == menu);
  EXPECT_TRUE(host_.items()->Item(ItemRefTo("v", Variable)) == last);
  EXPECT_TRUE(host_.kernel()->GetVariable(ItemRefTo("v", Variable)) == last);
  // SetValue takes a name without a kind. The value 3 lands in the later variable; the earlier one
  // stays empty.
  ASSERT_TRUE(host_.SetValue("v", hart::Variant::I2(3)));
  EXPECT_EQ(last->value(), hart::Variant::I2(3));
  EXPECT_TRUE(first->value().is_empty());
}

TEST_F(MemoryHostTest, AScriptedRunExecutesTheRegisteredMethodOnceAndGivesItsStatus) {
  struct Case {
    bool in_abort;
    hart::Status status;
  };
  const Case cases[] = {
      {false, {}},
      {true, {}},
      {false, {hart::E_FAIL, "the body failed"}},
  };
  // The name is also held by an earlier method and by items of other kinds, one registered before
  // and one after, so the run must pick by kind first and then take the last.
  Register<hart::HartVariable>("m", Variable);
  Register<hart::HartMethod>("m", Method);
  const auto method = Register<hart::HartMethod>("m", Method);
  Register<hart::HartMenu>("m", hart::HartItemKind::Menu);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in_abort);
    fake_->requests.clear();
    fake_->method_status = c.status;
    hart::ScriptedRun run(host_, {});
    const hart::Status status = run.Execute(*fake_, "m", c.in_abort);
    EXPECT_EQ(status.code, c.status.code);
    EXPECT_EQ(status.text, c.status.text);
    // One entry in all: the body ran once, and the method was not computed beforehand.
    EXPECT_EQ(fake_->requests, std::vector<std::string>{"ExecuteMethodBody(m)"});
    EXPECT_TRUE(fake_->method_obj == method);
    EXPECT_EQ(fake_->method_in_abort, c.in_abort ? hart::VARIANT_TRUE : hart::VARIANT_FALSE);
  }
}

// The name exists, but as a variable, which does not count as a method. The run reports this in
// its status instead of throwing.
TEST_F(MemoryHostTest, AScriptedRunOfAMethodNotRegisteredRunsNothing) {
  Register<hart::HartVariable>("v", Variable);
  fake_->requests.clear();
  hart::ScriptedRun run(host_, {});
  const hart::Status status = run.Execute(*fake_, "v");
  EXPECT_EQ(status.code, hart::E_POINTER);
  EXPECT_EQ(status.text, "no method v is registered");
  EXPECT_TRUE(fake_->requests.empty());
}

}  // namespace
}  // namespace m4q::testing
