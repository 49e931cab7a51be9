// The stand-in host: values, strings, lists, the journal and the in-memory
// kernel, as far as the component relies on them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "host/memory/memory_host.h"
#include "tests/support/host_items.h"

namespace hart {
namespace {

// The expected answer of == for a pair of values; the kinds of the two may differ.
struct VariantCase {
  Variant a;
  Variant b;
  bool equal;
};

// Numbers are equal when their values are, whatever their kinds: I2 2 equals I4 2, while I2 1 and
// R8 1.5 differ. Bool(true) counts as -1, as VARIANT_TRUE does in COM, so it equals I2 -1. A text
// is not converted, so "2" is not 2, and the empty value equals another empty one but not 0.
TEST(Variant, KeepsItsKindAndComparesNumbersByValueAcrossKinds) {
  const VariantCase cases[] = {
      {Variant::I2(2), Variant::I4(2), true},
      {Variant::I2(250), Variant::UI1(250), true},
      {Variant::I2(1), Variant::R8(1.0), true},
      {Variant::I2(1), Variant::R8(1.5), false},
      {Variant::R4(0.5f), Variant::R8(0.5), true},
      {Variant::I2(-1), Variant::Bool(true), true},
      {Variant::I2(2), Variant::Text("2"), false},
      {Variant::Text("mA"), Variant::Text("mA"), true},
      {Variant(), Variant(), true},
      {Variant(), Variant::I2(0), false},
  };
  // The loop sets no trace, so the two descriptions in the message are what tells which row
  // failed.
  for (const auto& c : cases) EXPECT_EQ(c.a == c.b, c.equal) << c.a.describe() << " vs " << c.b.describe();
  // Comparing by value must not blur the kind: a number made as I2 still reports I2.
  EXPECT_EQ(Variant::I2(1).kind(), VariantKind::I2);
}

TEST(Variant, ItsTextTellsApartEveryTwoNumbersThatDiffer) {
  // Journal lines compare by text: a number is written with the fewest
  // digits that read back as it, a single as a single.
  struct Case {
    Variant value;
    std::string_view text;
  };
  // The rows sit where fewer digits would lose a difference. At six digits 4.0000001 would read
  // "4", the text of the row above it, and two unlike calls would look the same in a journal. 0.1
  // + 0.2 needs seventeen digits to read back as itself. The R4 rows must not be widened first:
  // 0.1f as a double would show 0.10000000149011612.
  const Case cases[] = {
      {Variant::I4(16777215), "I4:16777215"},
      {Variant::R8(0.01), "R8:0.01"},
      {Variant::R8(4), "R8:4"},
      {Variant::R8(4.0000001), "R8:4.0000001"},
      {Variant::R8(0.1 + 0.2), "R8:0.30000000000000004"},
      {Variant::R8(1e20), "R8:1e+20"},
      {Variant::R4(0.1f), "R4:0.1"},
      {Variant::R4(1.0000001f), "R4:1.0000001"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value.describe(), c.text);
  // The helper gives the same digits without the kind in front, and the argument's own type,
  // double or float, decides how many are needed.
  EXPECT_EQ(detail::Describe(4.0000001), "4.0000001");
  EXPECT_EQ(detail::Describe(1.0000001f), "1.0000001");
  EXPECT_EQ(detail::Describe(0.1f), "0.1");
}

// Both strings have the same empty view, so code that looks at view() alone cannot tell them
// apart; is_null() and == can.
TEST(BStr, TellsTheNullStringFromTheEmptyOne) {
  EXPECT_TRUE(BStr::Null().is_null());
  EXPECT_FALSE(BStr("").is_null());
  EXPECT_FALSE(BStr::Null() == BStr(""));
  EXPECT_EQ(BStr::Null().view(), "");
}

// Add takes the element, then a "before" and an "after" position, both counted from 1, with 0 for
// not given. Two zeros append.
TEST(PositionalList, AddPlacesByBeforeOrAfterOrAppends) {
  auto list = MakeHostObject<HartDataItemList>();
  std::vector<Ref<HartDataItem>> items;
  for (int i = 0; i < 4; ++i) items.push_back(MakeHostObject<HartDataItem>());
  list->Add(items[0], 0, 0);  // append
  list->Add(items[1], 1, 0);  // ahead of the first
  list->Add(items[2], 0, 2);  // behind the second
  list->Add(items[3], 0, 0);
  const auto& e = list->elements();
  ASSERT_EQ(e.size(), 4u);
  // Step by step the list is 0, then 1 0, then 1 0 2, then 1 0 2 3, where each number is an index
  // into items.
  EXPECT_TRUE(e[0] == items[1] && e[1] == items[0] && e[2] == items[2] && e[3] == items[3]);
  // With four elements 5 is the last "before" position that is taken, one past the end, so 6 is
  // the first one refused.
  EXPECT_THROW(list->Add(items[0], 6, 0), HostError);
  EXPECT_THROW(list->Add(items[0], 0, -1), HostError);
  // A refused Add throws before it changes the list.
  EXPECT_EQ(list->elements().size(), 4u);
}

TEST(PositionalList, APositionIsTakenUpToOnePastTheEndAndRefusedBeyond) {
  // Into a list of two: where the new element lands (0-based), or none when
  // the position is refused and the list stays as it was.
  struct Case {
    std::int32_t before, after;
    std::optional<std::size_t> at;
  };
  // "Before" n lands at index n - 1, so 3 in a list of two lands at index 2, which appends.
  // "After" n lands at index n and must name an element that exists, so 2 is the last one taken
  // and 3 is refused.
  const Case cases[] = {
      {1, 0, 0}, {3, 0, 2}, {4, 0, std::nullopt}, {-1, 0, std::nullopt},
      {0, 1, 1}, {0, 2, 2}, {0, 3, std::nullopt}, {0, -1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "before " << c.before << ", after " << c.after);
    auto list = MakeHostObject<HartDataItemList>();
    const auto first = MakeHostObject<HartDataItem>(), second = MakeHostObject<HartDataItem>();
    list->Add(first, 0, 0);
    list->Add(second, 0, 0);
    const auto added = MakeHostObject<HartDataItem>();
    if (!c.at) {
      EXPECT_THROW(list->Add(added, c.before, c.after), HostError);
      // The parentheses around the vector keep the comma in its braces from splitting the macro's
      // argument in two.
      EXPECT_TRUE(list->elements() == (std::vector<Ref<HartDataItem>>{first, second}));
      continue;
    }
    list->Add(added, c.before, c.after);
    ASSERT_EQ(list->elements().size(), 3u);
    EXPECT_TRUE(list->elements()[*c.at] == added);
  }
  // Item also counts from 1 but has no place past the end: in a list of one, only position 1 can
  // be read.
  auto list = MakeHostObject<HartDataItemList>();
  list->Add(MakeHostObject<HartDataItem>(), 0, 0);
  EXPECT_NO_THROW(list->Item(1));
  EXPECT_THROW(list->Item(0), HostError);
  EXPECT_THROW(list->Item(2), HostError);
}

// The lower-case getters answer with an empty optional until the setter of the same name has been
// called. Setting 0, "" or false therefore counts as set, and a reader can tell it from a property
// that was left alone.
TEST(HostObjects, EntriesBitsAndOutputClassesTellNeverSetFromSet) {
  auto entry = MakeHostObject<HartEnumValue>();
  EXPECT_FALSE(entry->value() || entry->description() || entry->help());
  entry->Value(0);
  entry->Help("");
  EXPECT_EQ(entry->value(), 0);
  EXPECT_EQ(entry->help(), "");
  EXPECT_FALSE(entry->description());

  auto bit = MakeHostObject<HartBitEnumValue>();
  EXPECT_FALSE(bit->action() || bit->class_flags() || bit->status_classes());
  // An object property has two levels: the outer one tells whether it was ever set, the inner one
  // whether an object or nothing was given. Action is set here to nothing, so its outer level
  // holds and its inner one is empty.
  bit->Action(nullptr);
  bit->StatusClasses(MakeHostObject<HartStatusClasses>());
  ASSERT_TRUE(bit->action());
  EXPECT_FALSE(*bit->action()) << "set to Nothing";
  EXPECT_FALSE(bit->class_flags()) << "left alone";
  ASSERT_TRUE(bit->status_classes() && *bit->status_classes());

  auto classes = bit->StatusClasses();
  EXPECT_FALSE(classes->flag(HartStatusClassIndex::StatusMore));
  classes->Flag(HartStatusClassIndex::StatusMore, false);
  classes->Flag(HartStatusClassIndex::StatusMisc, true);
  // The comparison with false matters: an optional that holds false is itself true in a condition,
  // so only its content shows that the flag was set to false.
  EXPECT_EQ(classes->flag(HartStatusClassIndex::StatusMore), false);
  // A flag set to false is not among the set indices, so StatusMore is absent although it was
  // written.
  EXPECT_EQ(m4q::testing::SetIndices(*classes), std::vector<std::int32_t>{HartStatusClassIndex::StatusMisc});

  auto output = MakeHostObject<HartOutputClass>();
  EXPECT_FALSE(output->kind() || output->flag(HartOutputClassFlag::OutputManual));
  output->Kind(HartOutputKind::OutputKindDynamic);
  output->Flag(HartOutputClassFlag::OutputManual, false);
  EXPECT_EQ(output->kind(), HartOutputKind::OutputKindDynamic);
  EXPECT_EQ(output->flag(HartOutputClassFlag::OutputManual), false);
  EXPECT_FALSE(output->flag(HartOutputClassFlag::OutputBad));
}

// A caller may fetch an object from its owner and change it in place, which works only if each
// call hands out the stored object and not a copy.
TEST(HostObjects, GettersHandOutTheStoredObjectItself) {
  auto var = MakeHostObject<HartVariable>();
  EXPECT_TRUE(var->VarType() == var->VarType());
  EXPECT_TRUE(var->Class() == var->Class());
  auto type = MakeHostObject<HartVariableType>();
  var->VarType(type);
  EXPECT_TRUE(var->VarType() == type);
  auto entry = MakeHostObject<HartEnumValue>();
  type->EnumValue(32, entry);
  EXPECT_TRUE(type->EnumValue(32) == entry);
  // An entry that was never stored gives an empty reference, not an error, unlike an index outside
  // a fixed range.
  EXPECT_FALSE(type->EnumValue(33));
}

// Calling through an empty reference raises a HostError with E_POINTER whose text names the type,
// so a test can catch it instead of crashing.
TEST(HostObjects, ACallOnNothingOrAnOutOfRangeIndexRaisesTheHostError) {
  Ref<HartVariable> nothing;
  try {
    nothing->Help("x");
    FAIL();
  } catch (const HostError& e) {
    EXPECT_EQ(e.code(), E_POINTER);
    EXPECT_THAT(e.what(), ::testing::HasSubstr("HartVariable"));
  }
  auto flags = MakeHostObject<HartClassFlags>();
  EXPECT_THROW(flags->Flag(13, true), HostError);
  EXPECT_THROW(MakeHostObject<HartVariable>()->Handling(2, true), HostError);
  // A byte array that was given no size has no element 0 either.
  EXPECT_THROW(MakeHostObject<HartByteArray>()->Element(0), HostError);
}

// These indices count from 0, unlike the positions of a list. Each row wraps one call, which is
// tried at both ends of its range and one step outside each: for the three bytes, 0 and 2 pass
// while 3 and -1 throw.
TEST(HostObjects, AFlagOrElementIndexIsTakenFromZeroToOneBelowItsCount) {
  struct Case {
    const char* what;
    std::int32_t count;
    std::function<void(std::int32_t)> use;
  };
  const auto flags = MakeHostObject<HartClassFlags>();
  const auto variable = MakeHostObject<HartVariable>();
  const auto entry = MakeHostObject<HartMenuItem>();
  const auto output = MakeHostObject<HartOutputClass>();
  const auto status = MakeHostObject<HartStatusClasses>();
  const auto bytes = MakeHostObject<HartByteArray>();
  bytes->Size(3);
  const Case cases[] = {
      {"class flag", HartClassIndex::Count, [&](std::int32_t i) { flags->Flag(i, true); }},
      {"class flag read", HartClassIndex::Count, [&](std::int32_t i) { flags->Flag(i); }},
      {"handling", HartHandlingIndex::Count, [&](std::int32_t i) { variable->Handling(i, true); }},
      {"handling read", HartHandlingIndex::Count, [&](std::int32_t i) { variable->Handling(i); }},
      {"menu qualifier", HartMenuItemQualifier::Count, [&](std::int32_t i) { entry->Qualifier(i, true); }},
      {"output flag", HartOutputClassFlag::Count, [&](std::int32_t i) { output->Flag(i, true); }},
      {"status class", HartStatusClassIndex::Count, [&](std::int32_t i) { status->Flag(i, true); }},
      {"byte", 3, [&](std::int32_t i) { bytes->Element(i); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NO_THROW(c.use(0));
    EXPECT_NO_THROW(c.use(c.count - 1));
    EXPECT_THROW(c.use(c.count), HostError);
    EXPECT_THROW(c.use(-1), HostError);
  }
}

TEST(KeyedCollection, RefusesAKeyThatIsAlreadyThereAndKeepsTheFirstEntry) {
  // How the host catches a method body that registers two locals with one
  // name.
  auto locals = MakeHostObject<KeyedCollection>();
  locals->Add(Variant::I2(1), "a");
  locals->Add(Variant::I2(2), "A");  // keys are case-sensitive
  try {
    locals->Add(Variant::I2(3), "a");
    // ADD_FAILURE lets the test go on, so the checks below still show what the collection holds.
    ADD_FAILURE() << "a second \"a\" was taken";
  } catch (const HostError& e) {
    EXPECT_EQ(e.code(), E_INVALIDARG);
    EXPECT_THAT(e.what(), ::testing::HasSubstr("key \"a\" is already there"));
  }
  EXPECT_EQ(locals->Count(), 2);
  EXPECT_EQ(locals->Item("a"), Variant::I2(1));
  EXPECT_EQ(locals->Item("A"), Variant::I2(2));
}

TEST(Journal, RecordsCallsInOrderAndFailsTheNthOrTheFirstMatchingOne) {
  Journal journal;
  JournalScope scope(journal);
  // New writes a "new" line to the journal, while MakeHostObject below writes none; that is why
  // three lines are expected and not four.
  auto ref = New<HartItemRef>();
  ref->Init("tag", HartItemKind::Variable);
  auto var = MakeHostObject<HartVariable>();
  var->Handling(HartHandlingIndex::HandlingRead, true);
  const auto lines = journal.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "new " + ref->id());
  EXPECT_EQ(lines[1], ref->id() + ".Init(\"tag\", 0)");
  EXPECT_EQ(lines[2], var->id() + ".Handling(1) = True");

  // The count starts at this call and not at the journal's beginning: Help("a") is the first,
  // Help("b") the second and fails, and the one after it goes through.
  journal.FailAt(2);
  EXPECT_NO_THROW(var->Help("a"));
  EXPECT_THROW(var->Help("b"), HostError);
  EXPECT_NO_THROW(var->Help("c"));
  // A failed call is recorded too. Three calls came before FailAt and Help("a") has index 3, so
  // Help("b") is at index 4.
  EXPECT_TRUE(journal.calls()[4].failed);

  // The condition is used up by its first match: Help does not match and passes, the first Label
  // fails, the second is carried out.
  journal.FailWhen(Journal::Member("Label"));
  EXPECT_NO_THROW(var->Help("d"));
  EXPECT_THROW(var->Label("e"), HostError);
  EXPECT_NO_THROW(var->Label("f"));
  EXPECT_EQ(var->label(), "f");
}

class KernelTest : public ::testing::Test {
 protected:
  // Makes an item, gives it a reference with this name and kind, and adds it to the host's items,
  // where the kernel looks it up.
  template <class T>
  Ref<T> Register(std::string_view name, std::int32_t kind) {
    auto item = MakeHostObject<T>();
    auto ref = MakeHostObject<HartItemRef>();
    ref->Init(BStr(name), kind);
    item->ItemRef(ref);
    host_.items()->Add(item);
    return item;
  }
  // Makes a new reference, not the one the item holds, so a lookup that succeeds must have matched
  // by name and kind.
  static Ref<HartItemRef> RefTo(std::string_view name, std::int32_t kind) {
    auto ref = MakeHostObject<HartItemRef>();
    ref->Init(BStr(name), kind);
    return ref;
  }

  MemoryHost host_;
};

// Name and kind must both match, and the name's case counts. Asking for an array under a
// variable's name finds nothing, and a miss is an empty reference, not an error.
TEST_F(KernelTest, ResolvesItemsByNameAndKindOnly) {
  auto var = Register<HartVariable>("sensor_1_type", HartItemKind::Variable);
  const auto& kernel = host_.kernel();
  EXPECT_TRUE(kernel->GetVariable(RefTo("sensor_1_type", HartItemKind::Variable)) == var);
  EXPECT_FALSE(kernel->GetVariable(RefTo("sensor_1_type", HartItemKind::Array)));
  EXPECT_FALSE(kernel->GetVariable(RefTo("Sensor_1_type", HartItemKind::Variable)));
  EXPECT_FALSE(kernel->GetArray(RefTo("sensor_1_type", HartItemKind::Array)));
}

// A lookup takes two steps: the index or name picks an element or member, then its reference is
// resolved among the registered items. The answer is thus the collection or variable itself, not
// the entry that points to it.
TEST_F(KernelTest, FindsArrayElementsByIndexValueAndCollectionMembersByName) {
  auto collection = Register<HartCollection>("sensor1_measurement", HartItemKind::Collection);
  auto value = Register<HartVariable>("sensor1_digital_value", HartItemKind::Variable);
  auto array = Register<HartArray>("transmitter_variables", HartItemKind::Array);
  array->Elements(MakeHostObject<HartArrayElementList>());
  auto element = MakeHostObject<HartArrayElement>();
  element->Index(2);
  element->Reference(RefTo("sensor1_measurement", HartItemKind::Collection));
  array->elements()->Add(element, 0, 0);
  array->elements()->Add(MakeHostObject<HartArrayElement>(), 0, 0);  // no index yet
  collection->Members(MakeHostObject<HartMemberList>());
  auto member = MakeHostObject<HartMember>();
  member->Name("DIGITAL_VALUE");
  member->Reference(RefTo("sensor1_digital_value", HartItemKind::Variable));
  collection->members()->Add(member);

  const auto& kernel = host_.kernel();
  // The index is compared by value, so 2 finds the element whether it comes as I2, UI1 or R8,
  // while the text "2" does not.
  EXPECT_TRUE(kernel->GetArrayElement(array, Variant::I2(2)) == collection);
  EXPECT_TRUE(kernel->GetArrayElement(array, Variant::UI1(2)) == collection);
  EXPECT_TRUE(kernel->GetArrayElement(array, Variant::R8(2.0)) == collection);
  EXPECT_FALSE(kernel->GetArrayElement(array, Variant::I2(250)));
  EXPECT_FALSE(kernel->GetArrayElement(array, Variant()));
  EXPECT_FALSE(kernel->GetArrayElement(array, Variant::Text("2")));
  EXPECT_FALSE(kernel->GetArrayElement(array, Variant::I2(0)));  // an unset index is no index 0
  EXPECT_TRUE(kernel->GetCollectionMember(collection, Variant::Text("DIGITAL_VALUE")) == value);
  EXPECT_FALSE(kernel->GetCollectionMember(collection, Variant::Text("ANALOG_VALUE")));
  EXPECT_FALSE(kernel->GetCollectionMember(collection, Variant::I2(1)));  // no member has a number for a name
}

}  // namespace
}  // namespace hart
