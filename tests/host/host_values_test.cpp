// Host values at the edges: identity of references taken as different
// interfaces of one object, a reference moved into one of a base class,
// strings from a null pointer, a picture without
// images.
#include <gtest/gtest.h>

#include "host/host_interfaces.h"
#include "host/picture.h"

namespace hart {
namespace {

// One object that offers two interfaces, as a method context does.
class TwoInterfaces : public HostObject, public HartMethodContextEx {
  HART_HOST_CLASS(TwoInterfaces)
};

TEST(Ref, ReferencesAreEqualWhenTheyNameTheSameObjectAsWhicheverInterface) {
  const Ref<HostObject> object = MakeHostObject<TwoInterfaces>();
  const Ref<HartMethodContextEx> second = QueryInterface<HartMethodContextEx>(object);
  ASSERT_NE(static_cast<const void*>(second.get()), static_cast<const void*>(object.get()));  // two parts
  EXPECT_TRUE(object == second);
  EXPECT_TRUE(second == object);
  const Ref<HostObject> other = MakeHostObject<TwoInterfaces>();
  EXPECT_FALSE(other == second);
  EXPECT_FALSE(second == Ref<HostObject>());
  EXPECT_TRUE(Ref<HartMethodContextEx>() == Ref<HostObject>());
  EXPECT_TRUE(Ref<HostObject>() == nullptr);
}

TEST(Ref, MovedIntoABaseClassItTakesTheObjectWithoutAnotherOwner) {
  Ref<TwoInterfaces> made = MakeHostObject<TwoInterfaces>();
  const TwoInterfaces* object = made.get();
  Ref<HostObject> slot = MakeHostObject<TwoInterfaces>();
  slot = std::move(made);
  EXPECT_EQ(slot.get(), object);
  EXPECT_EQ(slot.shared().use_count(), 1);
  EXPECT_TRUE(made == nullptr);  // NOLINT(bugprone-use-after-move): a move leaves Nothing
}

TEST(BStr, ANullPointerIsTheNullString) {
  const char* none = nullptr;
  EXPECT_TRUE(BStr(none).is_null());
  EXPECT_TRUE(BStr(nullptr).is_null());
  EXPECT_TRUE(BStr(none) == BStr::Null());
  EXPECT_FALSE(BStr("").is_null());
}

TEST(Picture, APictureWithoutImagesShowsNothing) {
  const auto picture = MakeHostObject<Picture>();
  EXPECT_EQ(picture->width(), 0);
  EXPECT_EQ(picture->height(), 0);
  EXPECT_EQ(picture->bit_depth(), 0);
}

}  // namespace
}  // namespace hart
