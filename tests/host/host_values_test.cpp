// Host values at the edges: class identities read from text, identity of
// references taken as different interfaces of one object, a reference moved
// into one of a base class, strings from a null pointer, a picture without
// images.
#include <gtest/gtest.h>

#include "host/com.h"
#include "host/host_interfaces.h"
#include "host/picture.h"

namespace hart {
namespace {

TEST(Guid, ReadsOnlyTheEightFourFourFourTwelveFormWithOrWithoutBraces) {
  const std::string plain = "01234567-89AB-CDEF-0a1b-c2d3e4f56789";
  auto with = [&](std::size_t at, char c) {
    std::string text = plain;
    text[at] = c;
    return text;
  };
  struct Case {
    std::string text;
    bool read;
  };
  // clang-format off
  const Case cases[] = {
      {plain, true},
      {"{" + plain + "}", true},
      {"{" + plain, false},
      {plain + "}", false},
      {"(" + plain + ")", false},
      {"{" + plain + "0", false},
      {"0" + plain + "}", false},
      {"{" + plain + "0}", false},
      {plain.substr(1), false},
      {plain + "0", false},
      {plain + "00", false},
      {"", false},
      {"{}", false},
      // Each digit range on both sides, each hyphen and each group's length.
      {with(0, '0'), true},  {with(0, '/'), false}, {with(0, '9'), true},  {with(0, ':'), false},
      {with(0, 'A'), true},  {with(0, '@'), false}, {with(0, 'F'), true},  {with(0, 'G'), false},
      {with(0, 'a'), true},  {with(0, '`'), false}, {with(0, 'f'), true},  {with(35, 'g'), false},
      {with(8, '0'), false}, {with(13, '_'), false}, {with(18, ' '), false}, {with(23, '+'), false},
      {with(7, '-'), false}, {"0123456-789AB-CDEF-0a1b-c2d3e4f56789", false},
      {"01234567-89AB-CDEF-0a1bc-2d3e4f56789", false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Guid::Parse(c.text).has_value(), c.read);
  }
  const auto id = Guid::Parse("{" + plain + "}");
  ASSERT_TRUE(id);
  EXPECT_EQ(*id, (Guid{0x01234567, 0x89AB, 0xCDEF, {0x0A, 0x1B, 0xC2, 0xD3, 0xE4, 0xF5, 0x67, 0x89}}));
  EXPECT_EQ(id->ToString(), "{01234567-89AB-CDEF-0A1B-C2D3E4F56789}");
}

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
