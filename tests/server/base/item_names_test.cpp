// The typed item names: one per item, with the item's own name as its text,
// and no way to make one from a bare text or from a name of another kind.
#include "base/item_names.h"

#include <gtest/gtest.h>

#include <string_view>
#include <type_traits>
#include <vector>

#include "server/item_lists.h"

namespace m4q {
namespace {

static_assert(!std::is_convertible_v<const char*, ItemName<kinds::Var>>);
static_assert(!std::is_convertible_v<std::string_view, ItemName<kinds::Var>>);
static_assert(!std::is_convertible_v<ItemName<kinds::Var>, ItemName<kinds::Method>>);
static_assert(!std::is_convertible_v<ItemName<kinds::Array>, ItemName<kinds::Collection>>);
static_assert(std::is_same_v<decltype(names::dynamic_variables), const ItemName<kinds::Array>>);
static_assert(std::is_same_v<decltype(names::sensor_1_variables), const ItemName<kinds::Collection>>);
static_assert(std::is_same_v<decltype(names::give_unit_notice), const ItemName<kinds::Method>>);
static_assert(ItemName<kinds::Menu>{}.empty());

// For each kind, the texts of its names in list order, against the names its
// item table registers.
TEST(ItemNames, EveryItemHasItsNameTypedByItsKind) {
#define M4Q_NAME_TEXT(item) std::string_view(names::item),
#define M4Q_CHECK_KIND(kind, short_name, object, request, plural, host_list, table, list, count) \
  {                                                                                              \
    const std::vector<std::string_view> typed{list(M4Q_NAME_TEXT)};                              \
    std::vector<std::string_view> registered;                                                    \
    for (const auto& entry : table) registered.push_back(entry.name);                            \
    EXPECT_EQ(typed, registered) << #kind;                                                       \
  }
  M4Q_ITEM_KINDS(M4Q_CHECK_KIND)
#undef M4Q_CHECK_KIND
#undef M4Q_NAME_TEXT
}

}  // namespace
}  // namespace m4q
