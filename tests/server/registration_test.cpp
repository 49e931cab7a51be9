// Registration of every item into the host's component model.
#include "server/registration.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "server/item_lists.h"
#include "tests/support/journal_text.h"
#include "tests/support/test_host.h"

namespace m4q {
namespace {

using ::testing::ElementsAre;
using testing::NormalizedLines;
using testing::TestHost;
using InitMember = hart::Status (hart::IDDDataModel::*)(ModelRef, ListRef, ListRef);

// The views point at the table's own name text instead of copying it, so the table has to outlive
// the result. Row order is kept, so tests can compare names by index.
std::vector<std::string_view> NamesOf(const auto& table) {
  std::vector<std::string_view> names;
  for (const auto& entry : table) names.push_back(entry.name);
  return names;
}

// ElementsAre matches the whole journal, so an extra, missing or moved call fails the test.
// Objects are numbered by first appearance across classes: the variable is #1, its reference #2,
// the model #3 and the collection #4.
TEST(Registration, OneVariableMakesItsHostCallsInOrder) {
  hart::MemoryHost host;
  hart::Journal journal;
  hart::JournalScope scope(journal);
  RegisterVariable(host.model(), names::sensor1_digital_units);
  EXPECT_THAT(NormalizedLines(journal),
              ElementsAre("new HartVariable#1", "new HartItemRef#2", "HartItemRef#2.Init(\"sensor1_digital_units\", 0)",
                          "HartVariable#1.ItemRef = HartItemRef#2", "MemoryComponentModel#3.Items",
                          "HartVariable#1.AsItem", "HartItemCollection#4.Add(HartVariable#1)"));
}

// A command makes one call more than a variable does: its reference goes into the reference list
// after Init and before the command's ItemRef is set.
TEST(Registration, ACommandReachesCommandListBeforeItGetsItsReference) {
  TestHost t;
  ASSERT_TRUE(t.dd().InitCommands(t.model(), t.host().command_list(), t.host().relation_list()).ok());
  auto lines = NormalizedLines(t.journal());
  // InitCommands registers the whole table, so the journal is cut to the first command's eight
  // calls. A shorter journal would be padded with empty lines and fail the match.
  lines.resize(8);
  EXPECT_THAT(
      lines,
      ElementsAre("new HartCommand#1", "new HartItemRef#2", "HartItemRef#2.Init(\"read_unique_identifier\", 1)",
                  "HartReferenceList#3.Add(HartItemRef#2, 0, 0)", "HartCommand#1.ItemRef = HartItemRef#2",
                  "MemoryComponentModel#4.Items", "HartCommand#1.AsItem", "HartItemCollection#5.Add(HartCommand#1)"));
}

enum class List { None, Commands, Relations };

struct KindCase {
  const char* init_name;
  InitMember init;
  std::vector<std::string_view> names;
  std::int32_t kind;
  List list;
};

// GoogleTest finds this through the argument's namespace; without it a failing case would be
// printed as raw bytes.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.init_name; }

class RegistrationPerKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(RegistrationPerKind, RegistersEveryItemOfItsKindInOrder) {
  const KindCase& c = GetParam();
  TestHost t;
  // Both lists are passed whatever the case, so a reference put into the wrong one shows up in the
  // size checks below. The inner parentheses are required, as a call binds tighter than .* does.
  ASSERT_TRUE((t.dd().*c.init)(t.model(), t.host().command_list(), t.host().relation_list()).ok());

  const auto& items = t.host().items()->items();
  // This has to stop the test on a mismatch, because the loop also indexes c.names with the item's
  // position.
  ASSERT_EQ(items.size(), c.names.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    ASSERT_TRUE(items[i]->item_ref());
    EXPECT_EQ(items[i]->item_ref()->name(), c.names[i]);
    EXPECT_EQ(items[i]->item_ref()->kind(), c.kind);
  }
  const auto& commands = t.host().command_list()->elements();
  const auto& relations = t.host().relation_list()->elements();
  // For List::None this picks relations, but filled is then not read. In the other cases the two
  // size checks keep the index into it in range.
  const auto& filled = c.list == List::Commands ? commands : relations;
  ASSERT_EQ(commands.size(), c.list == List::Commands ? items.size() : 0u);
  ASSERT_EQ(relations.size(), c.list == List::Relations ? items.size() : 0u);
  if (c.list != List::None) {
    for (std::size_t i = 0; i < items.size(); ++i) EXPECT_TRUE(filled[i] == items[i]->item_ref()) << i;
  }
}

// The edit display case expects no names, so its item loop is skipped and the empty collection and
// lists are what it checks.
INSTANTIATE_TEST_SUITE_P(
    AllKinds, RegistrationPerKind,
    ::testing::Values(
        KindCase{"InitVariables", &hart::IDDDataModel::InitVariables, NamesOf(kVariables), 0, List::None},
        KindCase{"InitCommands", &hart::IDDDataModel::InitCommands, NamesOf(kCommands), 1, List::Commands},
        KindCase{"InitMenus", &hart::IDDDataModel::InitMenus, NamesOf(kMenus), 2, List::None},
        KindCase{"InitEditDisplays", &hart::IDDDataModel::InitEditDisplays, {}, 3, List::None},
        KindCase{"InitMethods", &hart::IDDDataModel::InitMethods, NamesOf(kMethods), 4, List::None},
        KindCase{"InitRelations", &hart::IDDDataModel::InitRelations, NamesOf(kUnitRelations), 6, List::Relations},
        KindCase{"InitArrays", &hart::IDDDataModel::InitArrays, NamesOf(kArrays), 8, List::None},
        KindCase{"InitCollections", &hart::IDDDataModel::InitCollections, NamesOf(kCollections), 9, List::None}),
    [](const auto& info) { return std::string(info.param.init_name); });

TEST(Registration, AllKindsRegisterDistinctNamesAndFetchItemsOncePerItem) {
  TestHost t;
  t.host().Attach(t.description());
  ASSERT_TRUE(t.host().RegisterAll().ok());
  EXPECT_EQ(t.journal().count("Items"), kItemCount);
  std::set<std::string_view> names;
  for (const auto& item : t.host().items()->items()) names.insert(item->item_ref()->name());
  // The set drops repeats, so one name used twice would leave kItemCount - 1 here.
  EXPECT_EQ(names.size(), kItemCount);
}

TEST(Registration, AFailingAddOfTheKthCommandStopsAfterItsReferenceWentToCommandList) {
  constexpr std::size_t k = 5;
  TestHost t;
  // The target is tested as well as the member, because a command also calls Add on the reference
  // list, and those calls must not count towards k.
  t.journal().FailWhen(hart::Journal::NthMatch(
      [](const hart::HostCall& call) { return call.member == "Add" && call.target.starts_with("HartItemCollection"); },
      k));
  const hart::Status status = t.dd().InitCommands(t.model(), t.host().command_list(), t.host().relation_list());
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(status.code, hart::E_FAIL);
  EXPECT_THAT(status.text, ::testing::HasSubstr("Add"));
  // With k = 5, the fifth command's reference is in the list before its Add to the collection
  // fails, leaving 5 references and 4 items. A routine that carried on would have added a sixth
  // reference.
  EXPECT_EQ(t.host().command_list()->elements().size(), k);
  EXPECT_EQ(t.host().items()->items().size(), k - 1);
}

TEST(Registration, ARepeatedInitRegistersAgainWithNewObjects) {
  TestHost t;
  ASSERT_TRUE(t.dd().InitMenus(t.model(), nullptr, nullptr).ok());
  ASSERT_TRUE(t.dd().InitMenus(t.model(), nullptr, nullptr).ok());
  const auto& items = t.host().items()->items();
  constexpr std::size_t n = std::size(kMenus);
  ASSERT_EQ(items.size(), 2 * n);
  // The second run appends behind the first, so items i and i + n come from the same table row:
  // same name, different objects.
  for (std::size_t i = 0; i < n; ++i) {
    EXPECT_EQ(items[i]->item_ref()->name(), items[i + n]->item_ref()->name());
    EXPECT_FALSE(items[i] == items[i + n]);
    EXPECT_FALSE(items[i]->item_ref() == items[i + n]->item_ref());
  }
}

TEST(Registration, ListsThatARoutineDoesNotUseMayBeMissing) {
  TestHost t;
  for (const InitMember init :
       {&hart::IDDDataModel::InitVariables, &hart::IDDDataModel::InitMenus, &hart::IDDDataModel::InitMethods,
        &hart::IDDDataModel::InitArrays, &hart::IDDDataModel::InitCollections}) {
    EXPECT_TRUE((t.dd().*init)(t.model(), nullptr, nullptr).ok());
  }
  // Here even the model may be null, since this routine has no items to register.
  EXPECT_TRUE(t.dd().InitEditDisplays(nullptr, nullptr, nullptr).ok());
  EXPECT_EQ(t.host().items()->items().size(), std::size(kVariables) + std::size(kMenus) + std::size(kMethods) +
                                                  std::size(kArrays) + std::size(kCollections));
}

TEST(Registration, AMissingListOrModelThatARoutineUsesFailsTheCall) {
  TestHost t;
  // One valid list fills the argument that is not being tested, so E_POINTER has to come from the
  // null one. It must still be empty at the end, as a failing call may not register anything
  // first.
  const auto list = t.host().command_list();
  EXPECT_EQ(t.dd().InitCommands(t.model(), nullptr, list).code, hart::E_POINTER);
  EXPECT_EQ(t.dd().InitRelations(t.model(), list, nullptr).code, hart::E_POINTER);
  EXPECT_EQ(t.dd().InitArrays(nullptr, list, list).code, hart::E_POINTER);
  EXPECT_TRUE(t.host().items()->items().empty());
  EXPECT_TRUE(list->elements().empty());
}

}  // namespace
}  // namespace m4q
