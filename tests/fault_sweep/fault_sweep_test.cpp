// Every attribute request survives a failing host call at any point: for
// each registered item, the request is made once to count its host calls,
// then once more for each chosen k, with the k-th call failing. Each time the
// request fails with the host's error, the item and its sub-objects stay
// exactly as they were when the failing call was made, and nothing crashes
// or leaks. Which calls fail: sweep_points.h.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/item_lists.h"
#include "tests/fault_sweep/sweep_points.h"
#include "tests/support/delivered_host.h"
#include "tests/support/fresh_object.h"
#include "tests/support/test_host.h"
#include "tools/cli/delivered.h"
#include "tools/json/describe.h"

namespace m4q {
namespace {

using testing::FreshObject;
using testing::TestHost;

struct SweptItem {
  std::string_view name;
  std::int32_t kind;
};

std::vector<SweptItem> AllItems() {
  std::vector<SweptItem> items;
  const auto add = [&](const auto& table, std::int32_t kind) {
    for (const auto& entry : table) items.push_back({entry.name, kind});
  };
  add(kVariables, hart::HartItemKind::Variable);
  add(kCommands, hart::HartItemKind::Command);
  add(kMenus, hart::HartItemKind::Menu);
  add(kMethods, hart::HartItemKind::Method);
  add(kUnitRelations, hart::HartItemKind::UnitRelation);
  add(kArrays, hart::HartItemKind::Array);
  add(kCollections, hart::HartItemKind::Collection);
  return items;
}

void PrintTo(const SweptItem& item, std::ostream* os) { *os << item.name << " of kind " << item.kind; }

class FaultSweep : public ::testing::TestWithParam<SweptItem> {
 protected:
  void SetUp() override {
    t_.RegisterAll();
    const hart::Status computed = testing::DeliveredAndComputed(t_.host());
    ASSERT_TRUE(computed.ok()) << computed.text;
    registered_ = t_.host().Find(GetParam().name, GetParam().kind);
    ASSERT_TRUE(registered_) << GetParam().name << " is not registered";
  }

  // One request on a fresh object; the journal holds its calls.
  hart::Status Request(const Ref<hart::HartItem>& obj) { return t_.host().Compute(obj); }

  TestHost t_;
  Ref<hart::HartItem> registered_;
};

TEST_P(FaultSweep, EveryFailingHostCallFailsTheRequestAndKeepsWhatWasSet) {
  const Ref<hart::HartItem> clean_obj = FreshObject(registered_);
  const testing::CleanRun clean = testing::KeyCleanRun(t_.journal(), [&] { return Request(clean_obj); });
  ASSERT_TRUE(clean.status.ok()) << clean.status.text;

  for (const std::size_t k : clean.points) {
    SCOPED_TRACE(testing::FailingCall(k, clean));
    const Ref<hart::HartItem> obj = FreshObject(registered_);
    t_.journal().Clear();
    // The item as it stands when the failing call is made: what a request
    // that stopped right there would leave.
    ddhost::Json before;
    t_.journal().FailWhen([&, n = std::size_t{0}](const hart::HostCall&) mutable {
      if (++n != k) return false;
      hart::JournalPause pause;
      before = ddhost::DescribeItem(obj);
      return true;
    });
    const hart::Status status = Request(obj);
    t_.journal().FailWhen(nullptr);  // where the request made fewer calls, the rule never fired
    const auto& journal = t_.journal().calls();
    ASSERT_NO_FATAL_FAILURE(testing::CheckStoppedAtFailure("request", clean, k, journal, status));

    // Every property set on the item before the failure, and every entry,
    // element, member and transaction made, keeps its value.
    const ddhost::Json shown = ddhost::DescribeItem(obj);
    EXPECT_EQ(shown, before) << "the failure changed what was set: " << shown.dump() << " instead of " << before.dump();
    for (std::size_t i = 0; i + 1 < k; ++i) {
      const hart::HostCall& call = journal[i];
      if (call.kind != hart::CallKind::Put || call.target != obj->id()) continue;
      EXPECT_TRUE(shown.contains(call.member)) << call.text() << " is lost after the failure";
    }
  }
}

std::string ItemName(const ::testing::TestParamInfo<SweptItem>& info) {
  return std::string(info.param.name) + "_" + std::to_string(info.param.kind);
}

INSTANTIATE_TEST_SUITE_P(AllItems, FaultSweep, ::testing::ValuesIn(AllItems()), ItemName);

}  // namespace
}  // namespace m4q
