/*
 * Compiles a textual log of calls on the host into a flat list of operations that can be run again
 * on a memory host without parsing. The constructor gives each object id a slot, looks each call
 * up in a table and lets the member's encoder turn the argument texts into words; what does not
 * fit in a word goes into side arrays and is named by its index. Walk then takes the operations in
 * order and decodes the words for the real members. One member list feeds the codes, the table and
 * the switch. Bind must size the slots before a run.
 */
#include "bench/host_replay.h"

#include <benchmark/benchmark.h>

#include <concepts>
#include <limits>
#include <map>
#include <regex>
#include <set>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "host/host_classes.h"

// Every member of the host that the component calls: its class, its name, the
// kind of call, and the member itself (last, so that an overloaded member can
// be named with its type).
#define M4Q_POSITIONAL_LIST(X, C) X(C, Add, Call, &C::Add) X(C, Count, Get, &C::Count) X(C, Item, Get, &C::Item)
// The lists of which only appending and counting are replayed: a log that reads an item of one of
// them is refused by the constructor.
#define M4Q_APPEND_LIST(X, C) X(C, Add, Call, &C::Add) X(C, Count, Get, &C::Count)
// One row here gives an enumerator of Code, a row of kMembers and a case in Walk. Class, member
// and kind together must be unique, since they are pasted into one name: HartMenu, Items, Get
// gives HartMenu_Items_Get. A getter and a setter of one name need a row each, with a cast that
// picks the overload.
#define M4Q_REPLAY_MEMBERS(X)                                                                                          \
  /* Item references and the generic view of items. */                                                                 \
  X(HartItemRef, Init, Call, &HartItemRef::Init)                                                                       \
  X(HartItemRef, Name, Get, &HartItemRef::Name)                                                                        \
  X(HartItemRef, Kind, Get, &HartItemRef::Kind)                                                                        \
  X(HartItem, ItemRef, Get, static_cast<Ref<HartItemRef> (HartItem::*)() const>(&HartItem::ItemRef))                   \
  X(HartItem, ItemRef, Put, static_cast<void (HartItem::*)(const Ref<HartItemRef>&)>(&HartItem::ItemRef))              \
  X(HartItem, AsItem, Get, &HartItem::AsItem)                                                                          \
  X(HartItem, AsVariable, Get, &HartItem::AsVariable)                                                                  \
  X(HartItem, AsCommand, Get, &HartItem::AsCommand)                                                                    \
  X(HartItem, AsMenu, Get, &HartItem::AsMenu)                                                                          \
  X(HartItem, AsMethod, Get, &HartItem::AsMethod)                                                                      \
  X(HartItem, AsRelation, Get, &HartItem::AsRelation)                                                                  \
  X(HartItem, AsArray, Get, &HartItem::AsArray)                                                                        \
  X(HartItem, AsCollection, Get, &HartItem::AsCollection)                                                              \
  X(HartItemCollection, Add, Call, &HartItemCollection::Add)                                                           \
  X(HartItemCollection, Item, Get, &HartItemCollection::Item)                                                          \
  X(HartItemCollection, Count, Get, &HartItemCollection::Count)                                                        \
  /* Lists. */                                                                                                         \
  M4Q_POSITIONAL_LIST(X, HartReferenceList)                                                                            \
  M4Q_POSITIONAL_LIST(X, HartDataItemList)                                                                             \
  M4Q_POSITIONAL_LIST(X, HartMenuItemList)                                                                             \
  M4Q_POSITIONAL_LIST(X, HartArrayElementList)                                                                         \
  M4Q_APPEND_LIST(X, HartOutputClassList)                                                                              \
  M4Q_APPEND_LIST(X, HartIndexList)                                                                                    \
  M4Q_APPEND_LIST(X, HartTransactionList)                                                                              \
  M4Q_APPEND_LIST(X, HartResponseCodeList)                                                                             \
  M4Q_APPEND_LIST(X, HartMemberList)                                                                                   \
  M4Q_APPEND_LIST(X, HartDependentList)                                                                                \
  /* Variables and their parts. */                                                                                     \
  X(HartClassFlags, Flag, Put, static_cast<void (HartClassFlags::*)(std::int32_t, bool)>(&HartClassFlags::Flag))       \
  X(HartClassFlags, Flag, Get, static_cast<bool (HartClassFlags::*)(std::int32_t) const>(&HartClassFlags::Flag))       \
  X(HartEnumValue, Value, Put, static_cast<void (HartEnumValue::*)(std::int32_t)>(&HartEnumValue::Value))              \
  X(HartEnumValue, Description, Put,                                                                                   \
    static_cast<void (HartEnumValue::*)(std::string_view)>(&HartEnumValue::Description))                               \
  X(HartEnumValue, Description, Get, static_cast<std::string (HartEnumValue::*)() const>(&HartEnumValue::Description)) \
  X(HartEnumValue, Help, Put, static_cast<void (HartEnumValue::*)(std::string_view)>(&HartEnumValue::Help))            \
  X(HartOutputClass, Kind, Put, &HartOutputClass::Kind)                                                                \
  X(HartOutputClass, Flag, Put, &HartOutputClass::Flag)                                                                \
  X(HartStatusClasses, Flag, Put, &HartStatusClasses::Flag)                                                            \
  X(HartStatusClasses, OutputClasses, Put,                                                                             \
    static_cast<void (HartStatusClasses::*)(const Ref<HartOutputClassList>&)>(&HartStatusClasses::OutputClasses))      \
  X(HartStatusClasses, OutputClasses, Get,                                                                             \
    static_cast<Ref<HartOutputClassList> (HartStatusClasses::*)() const>(&HartStatusClasses::OutputClasses))           \
  X(HartBitEnumValue, Value, Put, &HartBitEnumValue::Value)                                                            \
  X(HartBitEnumValue, Description, Put,                                                                                \
    static_cast<void (HartBitEnumValue::*)(std::string_view)>(&HartBitEnumValue::Description))                         \
  X(HartBitEnumValue, Help, Put, &HartBitEnumValue::Help)                                                              \
  X(HartBitEnumValue, Class, Put, &HartBitEnumValue::Class)                                                            \
  X(HartBitEnumValue, StatusClasses, Put,                                                                              \
    static_cast<void (HartBitEnumValue::*)(const Ref<HartStatusClasses>&)>(&HartBitEnumValue::StatusClasses))          \
  X(HartBitEnumValue, StatusClasses, Get,                                                                              \
    static_cast<Ref<HartStatusClasses> (HartBitEnumValue::*)() const>(&HartBitEnumValue::StatusClasses))               \
  X(HartBitEnumValue, Action, Put, &HartBitEnumValue::Action)                                                          \
  X(HartVariableType, TypeCode, Put,                                                                                   \
    static_cast<void (HartVariableType::*)(std::int32_t)>(&HartVariableType::TypeCode))                                \
  X(HartVariableType, Size, Put, &HartVariableType::Size)                                                              \
  X(HartVariableType, ScalingFactor, Put, &HartVariableType::ScalingFactor)                                            \
  X(HartVariableType, DisplayFormat, Put, &HartVariableType::DisplayFormat)                                            \
  X(HartVariableType, EditFormat, Put, &HartVariableType::EditFormat)                                                  \
  X(HartVariableType, MinMaxUpperBound, Put, &HartVariableType::MinMaxUpperBound)                                      \
  X(HartVariableType, MinValue, Put, &HartVariableType::MinValue)                                                      \
  X(HartVariableType, MaxValue, Put, &HartVariableType::MaxValue)                                                      \
  X(HartVariableType, EnumUpperBound, Put, &HartVariableType::EnumUpperBound)                                          \
  X(HartVariableType, EnumValue, Put,                                                                                  \
    static_cast<void (HartVariableType::*)(std::int32_t, const Ref<HartEnumValue>&)>(&HartVariableType::EnumValue))    \
  X(HartVariableType, EnumValue, Get,                                                                                  \
    static_cast<Ref<HartEnumValue> (HartVariableType::*)(std::int32_t) const>(&HartVariableType::EnumValue))           \
  X(HartVariableType, BitEnumUpperBound, Put, &HartVariableType::BitEnumUpperBound)                                    \
  X(HartVariableType, BitEnumValue, Put,                                                                               \
    static_cast<void (HartVariableType::*)(std::int32_t, const Ref<HartBitEnumValue>&)>(                               \
        &HartVariableType::BitEnumValue))                                                                              \
  X(HartVariableType, IndexedArray, Put,                                                                               \
    static_cast<void (HartVariableType::*)(const Ref<HartArray>&)>(&HartVariableType::IndexedArray))                   \
  X(HartVariableType, IndexedArray, Get,                                                                               \
    static_cast<Ref<HartArray> (HartVariableType::*)() const>(&HartVariableType::IndexedArray))                        \
  X(HartVariableType, IndexList, Put,                                                                                  \
    static_cast<void (HartVariableType::*)(const Ref<HartIndexList>&)>(&HartVariableType::IndexList))                  \
  X(HartVariableType, IndexList, Get,                                                                                  \
    static_cast<Ref<HartIndexList> (HartVariableType::*)() const>(&HartVariableType::IndexList))                       \
  X(HartVariable, Help, Put, &HartVariable::Help)                                                                      \
  X(HartVariable, Label, Put, &HartVariable::Label)                                                                    \
  X(HartVariable, Class, Get, &HartVariable::Class)                                                                    \
  X(HartVariable, Handling, Put, static_cast<void (HartVariable::*)(std::int32_t, bool)>(&HartVariable::Handling))     \
  X(HartVariable, VarType, Get, static_cast<Ref<HartVariableType> (HartVariable::*)() const>(&HartVariable::VarType))  \
  X(HartVariable, VarType, Put,                                                                                        \
    static_cast<void (HartVariable::*)(const Ref<HartVariableType>&)>(&HartVariable::VarType))                         \
  X(HartVariable, ConstantUnit, Put, &HartVariable::ConstantUnit)                                                      \
  X(HartVariable, EditActions, Put,                                                                                    \
    static_cast<void (HartVariable::*)(const Ref<HartReferenceList>&)>(&HartVariable::EditActions))                    \
  X(HartVariable, EditActions, Get,                                                                                    \
    static_cast<Ref<HartReferenceList> (HartVariable::*)() const>(&HartVariable::EditActions))                         \
  X(HartVariable, Value, Get, static_cast<Variant (HartVariable::*)() const>(&HartVariable::Value))                    \
  /* Commands. */                                                                                                      \
  X(HartDataItem, DataKind, Put, &HartDataItem::DataKind)                                                              \
  X(HartDataItem, Reference, Put, &HartDataItem::Reference)                                                            \
  X(HartDataItem, Value, Put, &HartDataItem::Value)                                                                    \
  X(HartDataItem, Mask, Put, &HartDataItem::Mask)                                                                      \
  X(HartDataItem, IsInfo, Put, &HartDataItem::IsInfo)                                                                  \
  X(HartDataItem, IsIndex, Put, &HartDataItem::IsIndex)                                                                \
  X(HartTransaction, Number, Put, &HartTransaction::Number)                                                            \
  X(HartTransaction, Request, Put,                                                                                     \
    static_cast<void (HartTransaction::*)(const Ref<HartDataItemList>&)>(&HartTransaction::Request))                   \
  X(HartTransaction, Reply, Put,                                                                                       \
    static_cast<void (HartTransaction::*)(const Ref<HartDataItemList>&)>(&HartTransaction::Reply))                     \
  X(HartTransaction, Request, Get,                                                                                     \
    static_cast<Ref<HartDataItemList> (HartTransaction::*)() const>(&HartTransaction::Request))                        \
  X(HartTransaction, Reply, Get,                                                                                       \
    static_cast<Ref<HartDataItemList> (HartTransaction::*)() const>(&HartTransaction::Reply))                          \
  X(HartResponseCode, Code, Put, &HartResponseCode::Code)                                                              \
  X(HartResponseCode, CodeType, Put, &HartResponseCode::CodeType)                                                      \
  X(HartResponseCode, Description, Put, &HartResponseCode::Description)                                                \
  X(HartResponseCode, Help, Put, &HartResponseCode::Help)                                                              \
  X(HartCommand, Number, Put, &HartCommand::Number)                                                                    \
  X(HartCommand, Operation, Put, &HartCommand::Operation)                                                              \
  X(HartCommand, Transactions, Get, &HartCommand::Transactions)                                                        \
  X(HartCommand, ResponseCodes, Put,                                                                                   \
    static_cast<void (HartCommand::*)(const Ref<HartResponseCodeList>&)>(&HartCommand::ResponseCodes))                 \
  X(HartCommand, ResponseCodes, Get,                                                                                   \
    static_cast<Ref<HartResponseCodeList> (HartCommand::*)() const>(&HartCommand::ResponseCodes))                      \
  /* Menus, methods, arrays, collections and relations. */                                                             \
  X(HartMenuItem, Reference, Put, &HartMenuItem::Reference)                                                            \
  X(HartMenuItem, Qualifier, Put, &HartMenuItem::Qualifier)                                                            \
  X(HartMenu, Label, Put, &HartMenu::Label)                                                                            \
  X(HartMenu, Items, Put, static_cast<void (HartMenu::*)(const Ref<HartMenuItemList>&)>(&HartMenu::Items))             \
  X(HartMenu, Items, Get, static_cast<Ref<HartMenuItemList> (HartMenu::*)() const>(&HartMenu::Items))                  \
  X(HartMethod, Label, Put, &HartMethod::Label)                                                                        \
  X(HartMethod, Help, Put, &HartMethod::Help)                                                                          \
  X(HartArrayElement, Index, Put, static_cast<void (HartArrayElement::*)(std::int16_t)>(&HartArrayElement::Index))     \
  X(HartArrayElement, Index, Get, static_cast<std::int16_t (HartArrayElement::*)() const>(&HartArrayElement::Index))   \
  X(HartArrayElement, Description, Put, &HartArrayElement::Description)                                                \
  X(HartArrayElement, Help, Put, &HartArrayElement::Help)                                                              \
  X(HartArrayElement, Reference, Put, &HartArrayElement::Reference)                                                    \
  X(HartArray, Label, Put, &HartArray::Label)                                                                          \
  X(HartArray, Help, Put, &HartArray::Help)                                                                            \
  X(HartArray, Elements, Put,                                                                                          \
    static_cast<void (HartArray::*)(const Ref<HartArrayElementList>&)>(&HartArray::Elements))                          \
  X(HartArray, Elements, Get, static_cast<Ref<HartArrayElementList> (HartArray::*)() const>(&HartArray::Elements))     \
  X(HartMember, Name, Put, &HartMember::Name)                                                                          \
  X(HartMember, Description, Put, &HartMember::Description)                                                            \
  X(HartMember, Help, Put, &HartMember::Help)                                                                          \
  X(HartMember, Reference, Put, &HartMember::Reference)                                                                \
  X(HartCollection, Label, Put, &HartCollection::Label)                                                                \
  X(HartCollection, Help, Put, &HartCollection::Help)                                                                  \
  X(HartCollection, Members, Put,                                                                                      \
    static_cast<void (HartCollection::*)(const Ref<HartMemberList>&)>(&HartCollection::Members))                       \
  X(HartCollection, Members, Get,                                                                                      \
    static_cast<Ref<HartMemberList> (HartCollection::*)() const>(&HartCollection::Members))                            \
  X(HartRelation, UnitVariable, Put, &HartRelation::UnitVariable)                                                      \
  X(HartRelation, Dependents, Put,                                                                                     \
    static_cast<void (HartRelation::*)(const Ref<HartDependentList>&)>(&HartRelation::Dependents))                     \
  X(HartRelation, Dependents, Get,                                                                                     \
    static_cast<Ref<HartDependentList> (HartRelation::*)() const>(&HartRelation::Dependents))                          \
  X(KeyedCollection, Add, Call, &KeyedCollection::Add)                                                                 \
  /* The host's interfaces. */                                                                                         \
  X(HartErrorSink, ReportError, Call, &HartErrorSink::ReportError)                                                     \
  X(MemoryComponentModel, Items, Get, &MemoryComponentModel::Items)                                                    \
  X(MemoryComponentModel, ErrorSink, Get, &MemoryComponentModel::ErrorSink)                                            \
  X(MemoryKernel, GetVariable, Call, &MemoryKernel::GetVariable)                                                       \
  X(MemoryKernel, GetArray, Call, &MemoryKernel::GetArray)                                                             \
  X(MemoryKernel, GetCollection, Call, &MemoryKernel::GetCollection)                                                   \
  X(MemoryKernel, GetMethod, Call, &MemoryKernel::GetMethod)                                                           \
  X(MemoryKernel, GetArrayElement, Call, &MemoryKernel::GetArrayElement)                                               \
  X(MemoryKernel, GetCollectionMember, Call, &MemoryKernel::GetCollectionMember)

namespace bench {

// A creation needs no kind in its name. Members carry theirs, so that the getter and the setter of
// one name get codes of their own.
#define M4Q_CLASS_CODE(C) New_##C,
#define M4Q_MEMBER_CODE(C, M, K, ...) C##_##M##_##K,
// The eight-bit type holds 256 codes; with one enumerator more the compiler refuses the list.
enum class HostReplay::Code : std::uint8_t {
  HART_HOST_CLASSES(M4Q_CLASS_CODE) M4Q_REPLAY_MEMBERS(M4Q_MEMBER_CODE) Release
};
#undef M4Q_CLASS_CODE
#undef M4Q_MEMBER_CODE

namespace {

using namespace hart;
using Arguments = HostReplay::Arguments;
using Slots = HostReplay::Slots;
using Code = HostReplay::Code;
// Stands for no object: an argument that is Nothing or of another type, or a result that is not
// kept. A real slot would reach this number only after more than four billion objects.
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// Being noreturn, it can end the constructor's lambda that returns a slot without a value after
// it.
[[noreturn]] void Unreplayable(const HostCall& call, const std::string& why) {
  throw std::invalid_argument("cannot replay " + call.text() + ": " + why);
}

// The whole text must match: HartMenu#12 is an id, while a quoted text with the same characters is
// not, because of its quotes. The pattern is compiled once, at the first call.
bool IsObjectId(const std::string& text) {
  static const std::regex id(R"([A-Za-z]+#[0-9]+)");
  return std::regex_match(text, id);
}

// HartMenu#12 gives HartMenu. A text without the separator comes back whole, as find then returns
// npos.
std::string ClassOf(const std::string& id) { return id.substr(0, id.find('#')); }

// Gives the characters between the outer quotes with the escapes resolved. The size test comes
// first so that a single quote character is not taken for both the opening and the closing one.
std::string Unquote(const std::string& text) {
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') throw std::invalid_argument("no quoted text");
  std::string out;
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    char c = text[i];
    // A backslash directly before the closing quote has nothing to escape and is kept as it
    // stands.
    if (c == '\\' && i + 2 < text.size()) {
      const char e = text[++i];
      switch (e) {
        case 'r': c = '\r'; break;
        case 'n': c = '\n'; break;
        case 't': c = '\t'; break;
        // Two hex digits give one byte: in \x41 the digits 41 make 65, the letter A. The index
        // moves to the second digit here, and the loop steps on from there.
        case 'x':
          c = static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
          i += 2;
          break;
        // An escaped backslash or quote stands for itself.
        default: c = e;
      }
    }
    out += c;
  }
  return out;
}

// The text must be a number to its end: stod would take 12 from 12x and stop, so the count of
// characters used is compared with the length. A double holds each 32-bit integer exactly, so
// integers can come through here too.
double Number(const std::string& text) {
  std::size_t used = 0;
  const double v = std::stod(text, &used);
  if (used != text.size()) throw std::invalid_argument("no number: " + text);
  return v;
}

// Exactly these two spellings count; another one is refused rather than taken as false.
bool Truth(const std::string& text) {
  if (text != "True" && text != "False") throw std::invalid_argument("no truth value: " + text);
  return text == "True";
}

// Splits at the first colon, so I4:250 gives the kind I4 and the value 250, and colons inside a
// quoted text stay in the value. A kind without a line here is refused, as the replay could not
// pass on the same value.
Variant ParseVariant(const std::string& text) {
  // Empty has no colon, so it must be taken before the split.
  if (text == "Empty") return {};
  const auto colon = text.find(':');
  if (colon == std::string::npos) throw std::invalid_argument("no value: " + text);
  const std::string kind = text.substr(0, colon);
  const std::string value = text.substr(colon + 1);
  // The number is cast to the width of its kind, so that I2:5 and I4:5 become variants of
  // different types, as they were in the log.
  if (kind == "I2") return Variant::I2(static_cast<std::int16_t>(Number(value)));
  if (kind == "I4") return Variant::I4(static_cast<std::int32_t>(Number(value)));
  if (kind == "UI1") return Variant::UI1(static_cast<std::uint8_t>(Number(value)));
  if (kind == "R4") return Variant::R4(static_cast<float>(Number(value)));
  if (kind == "R8") return Variant::R8(Number(value));
  if (kind == "Bool") return Variant::Bool(Truth(value));
  if (kind == "BSTR") return Variant::Text(Unquote(value));
  throw std::invalid_argument("a value of kind " + kind + " is not replayed");
}

// Gives the index of the new value, which then serves as the word for it. Indexes stay valid while
// the vector grows, where pointers into it would not.
template <class T>
std::uint32_t Append(std::vector<T>& values, T value) {
  values.push_back(std::move(value));
  return static_cast<std::uint32_t>(values.size() - 1);
}

// The arguments while they are compiled: a value that recurs (a label, a
// shared response text) is kept once, by its description.
struct Builder {
  // The arrays of the replay itself, filled in place. The builder is a local of the constructor
  // and must not outlive them.
  Arguments& out;
  // From description to index. The maps are separate because the indexes count in different
  // arrays: the same quoted text may be passed as a view in one call and as a BStr in another.
  std::map<std::string, std::uint32_t> texts, bstrs, variants;

  // Returns the index kept for the text and runs make only at its first appearance. A label that
  // comes a hundred times is parsed once, and its calls all carry the same word.
  template <class Make>
  static std::uint32_t Once(std::map<std::string, std::uint32_t>& seen, const std::string& text, Make make) {
    // One search both finds and inserts; the 0 is a placeholder until make gives the index. Should
    // make throw, the constructor fails and the map goes with it, so the placeholder is never
    // read.
    const auto [it, fresh] = seen.try_emplace(text, 0);
    if (fresh) it->second = make();
    return it->second;
  }
};

// How an argument of a member's type is read from its description into the
// arguments (Put gives its word) and handed to the member (Get).
template <class T>
struct Arg;

// The value is the word itself, so no array is needed; hence the limit to 32 bits. Negative values
// survive the round trip: an int16_t of -1 is widened to 4294967295, and Get cuts it back to -1.
template <class T>
requires std::integral<T> &&(sizeof(T) <= sizeof(std::uint32_t)) struct Arg<T> {
  static std::uint32_t Put(const std::string& text, std::uint32_t, Builder&) {
    if constexpr (std::same_as<T, bool>) {
      // Truth values are logged by name, so a bool parameter refuses the text 1, and an integer
      // parameter refuses True.
      return Truth(text) ? 1 : 0;
    } else {
      return static_cast<std::uint32_t>(static_cast<T>(Number(text)));
    }
  }
  static T Get(std::uint32_t word, const Arguments&, const Slots&) { return static_cast<T>(word); }
};
// The number goes into its array as a double and the word is the index. Numbers are not shared:
// each argument adds an entry, even when its value recurs.
template <std::floating_point T>
struct Arg<T> {
  static std::uint32_t Put(const std::string& text, std::uint32_t, Builder& b) {
    return Append(b.out.numbers, Number(text));
  }
  // A float parameter is narrowed from the double only here, at the call.
  static T Get(std::uint32_t word, const Arguments& a, const Slots&) { return static_cast<T>(a.numbers[word]); }
};
// The characters of all views lie end to end in one string, and the word is the index of a span,
// which holds offset and size.
template <>
struct Arg<std::string_view> {
  static std::uint32_t Put(const std::string& text, std::uint32_t, Builder& b) {
    return Builder::Once(b.texts, text, [&] {
      const std::string value = Unquote(text);
      // The offset is taken before the text is appended: with 10 characters already there, a text
      // of 5 gets the span 10, 5. A view made now could dangle as the string grows, so only the
      // numbers are kept.
      const auto offset = static_cast<std::uint32_t>(b.out.characters.size());
      b.out.characters += value;
      return Append(b.out.texts, Arguments::Span{offset, static_cast<std::uint32_t>(value.size())});
    });
  }
  // The view points into the arguments and holds as long as they live unchanged. Nothing is copied
  // for the call.
  static std::string_view Get(std::uint32_t word, const Arguments& a, const Slots&) {
    const Arguments::Span span = a.texts[word];
    return {a.characters.data() + span.offset, span.size};
  }
};
// Null without quotes is the null string, kept apart from the empty text in quotes; Null inside
// quotes is ordinary text.
template <>
struct Arg<BStr> {
  static std::uint32_t Put(const std::string& text, std::uint32_t, Builder& b) {
    return Builder::Once(b.bstrs, text,
                         [&] { return Append(b.out.bstrs, text == "Null" ? BStr() : BStr(Unquote(text))); });
  }
  // Given by reference, so that decoding adds no copy of the string to the call.
  static const BStr& Get(std::uint32_t word, const Arguments& a, const Slots&) { return a.bstrs[word]; }
};
// Equal descriptions share one variant. The kind is part of the description, so values of
// different types never share.
template <>
struct Arg<Variant> {
  static std::uint32_t Put(const std::string& text, std::uint32_t, Builder& b) {
    return Builder::Once(b.variants, text, [&] { return Append(b.out.variants, ParseVariant(text)); });
  }
  static const Variant& Get(std::uint32_t word, const Arguments& a, const Slots&) { return a.variants[word]; }
};
template <class T>
struct Arg<Ref<T>> {
  // The slot of the object; kNone: Nothing.
  static std::uint32_t Put(const std::string& text, std::uint32_t slot, Builder&) {
    // The constructor passes kNone for whatever is not written as an id. This test tells a real
    // Nothing from a number or a text that stands where the member takes an object.
    if (slot == kNone && text != "Nothing") throw std::invalid_argument("no object: " + text);
    return slot;
  }
  // The cast is unchecked: the slot must hold a T or a class derived from it, as in the logged
  // call. The Ref made here shares ownership for the length of the call.
  static Ref<T> Get(std::uint32_t word, const Arguments&, const Slots& slots) {
    if (word == kNone) return {};
    return Ref<T>(std::static_pointer_cast<T>(slots[word].shared()));
  }
};

// Picks out the results that are objects, which may have to be kept in a slot; other results are
// dropped.
template <class T>
constexpr bool kIsRef = false;
template <class T>
constexpr bool kIsRef<Ref<T>> = true;

// A member's result and arguments, as the replay handles them.
template <class F>
struct Shape;
// The argument types lose const and reference, so that a const BStr& parameter finds the Arg of
// BStr. A noexcept member matches neither this form nor the const one, as noexcept is part of its
// type, and would need a specialization of its own.
template <class B, class R, class... A>
struct Shape<R (B::*)(A...)> {
  using Args = std::tuple<std::remove_cvref_t<A>...>;
  // A member that gives back an object has one word more: the slot that
  // keeps it (kNone where the object is known already or is Nothing).
  static constexpr bool kKeeps = kIsRef<std::remove_cvref_t<R>>;
};
// Const members do not match the form above, so they need this one; they inherit the same
// arguments and result rule.
template <class B, class R, class... A>
struct Shape<R (B::*)(A...) const> : Shape<R (B::*)(A...)> {};

template <auto member>
using ArgsOf = typename Shape<decltype(member)>::Args;

// Appends the words of one call of the member.
template <auto member>
void Encode(const HostCall& call, const std::vector<std::uint32_t>& slots, std::uint32_t result, Builder& b) {
  // The null pointer only carries the tuple type, from which the lambda deduces the argument
  // types; no tuple is made.
  [&]<class... A>(std::tuple<A...>*) {
    // Must come before the words are written, as the code below indexes args and slots without a
    // bounds check. Here slots has one entry for each argument, not one for each object.
    if (call.args.size() != sizeof...(A)) throw std::invalid_argument("a member of another shape");
    // The comma fold runs from left to right, so the words lie in argument order: a put of Flag
    // with 3 and True appends 3 and then 1.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (b.out.words.push_back(Arg<A>::Put(call.args[I], slots[I], b)), ...);
    }
    (std::index_sequence_for<A...>{});
  }(static_cast<ArgsOf<member>*>(nullptr));
  // This word follows the last argument, where Invoke looks for it. It is written even if nothing
  // is kept, because Invoke reads it either way and the word must not belong to the next call.
  if constexpr (Shape<decltype(member)>::kKeeps) b.out.words.push_back(result);
}

// One operation that calls the member on the target, as C, with its
// arguments; kCall false: reads them and calls nothing.
template <bool kCall, class C, auto member>
inline void Invoke(const HostReplay::Operation& op, const Arguments& a, Slots& slots) {
  // The operation stores only where its words start; how many follow is known from the member's
  // type.
  const std::uint32_t* words = a.words.data() + op.args;
  // The code was chosen by the class name in the log, so the object is a C, or an item class
  // derived from it where C is HartItem. The slot must have been filled by an earlier operation or
  // by Seat.
  C& self = static_cast<C&>(*slots[op.target]);
  [&]<class... A>(std::tuple<A...>*) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      // Decodes the arguments as for a call and stops there, so that the cost of reading them can
      // be told apart from the host's work. DoNotOptimize keeps the compiler from dropping reads
      // whose results go unused.
      if constexpr (!kCall) {
        benchmark::DoNotOptimize(&self);
        (benchmark::DoNotOptimize(Arg<A>::Get(words[I], a, slots)), ...);
      } else if constexpr (Shape<decltype(member)>::kKeeps) {
        // The object goes into the slot of the logged result, where later operations look for it.
        // With kNone the log showed a known object or Nothing, and the reference is dropped at the
        // end of this block.
        auto object = (self.*member)(Arg<A>::Get(words[I], a, slots)...);
        if (const std::uint32_t keep = words[sizeof...(A)]; keep != kNone) slots[keep] = std::move(object);
      } else {
        (self.*member)(Arg<A>::Get(words[I], a, slots)...);
      }
    }
    (std::index_sequence_for<A...>{});
  }(static_cast<ArgsOf<member>*>(nullptr));
}

// One operation that makes an object of the class in its slot; kCall false:
// reads the slot and makes nothing.
template <bool kCall, class C>
inline void Make(const HostReplay::Operation& op, Slots& slots) {
  if constexpr (kCall) {
    // Replaces whatever the slot still holds from an earlier run.
    slots[op.target] = hart::New<C>();
  } else {
    benchmark::DoNotOptimize(slots[op.target]);
  }
}

// The last parameter is the offset of the first argument word, not a count. Creations and releases
// have no words and pass 0, which is never read.
HostReplay::Operation MakeOperation(Code code, std::uint32_t target, std::size_t args) {
  // Offsets from 0 to 16777215 are accepted. The test comes before the offset is narrowed to 32
  // bits, so that a larger one cannot wrap round to a small one.
  constexpr std::size_t kMaxArgs = std::size_t{1} << 24;
  if (args >= kMaxArgs) throw std::invalid_argument("more arguments than a replay holds");
  return {target, static_cast<std::uint32_t>(args), static_cast<std::uint32_t>(code)};
}

using Encoder = void (*)(const HostCall&, const std::vector<std::uint32_t>&, std::uint32_t, Builder&);

// Ties the log's spelling of a call to its code and to the function that turns its texts into
// words. The name alone is no key; the kind belongs to it.
struct Member {
  std::string_view name;  // "Class.Member"; "Class.new" for its creation
  CallKind kind;
  Code code;
  Encoder encode;  // nullptr for a creation
};

#define M4Q_CLASS_ENTRY(C) {#C ".new", CallKind::New, Code::New_##C, nullptr},
// The row HartMenu, Items, Get becomes the name HartMenu.Items with the kind Get, the code
// HartMenu_Items_Get and the Encode made for just that overload.
#define M4Q_MEMBER_ENTRY(C, M, K, ...) {#C "." #M, CallKind::K, Code::C##_##M##_##K, &Encode<__VA_ARGS__>},
// Made from the same lists as Code, so each code except Release has its row.
const Member kMembers[] = {HART_HOST_CLASSES(M4Q_CLASS_ENTRY) M4Q_REPLAY_MEMBERS(M4Q_MEMBER_ENTRY)};
#undef M4Q_CLASS_ENTRY
#undef M4Q_MEMBER_ENTRY

// Searches by name and kind together, since HartMenu.Items exists both as a get and as a put. A
// null result means that no row matches; the constructor turns that into an error.
const Member* FindMember(const std::string& name, CallKind kind) {
  // Built at the first call and kept. Its keys are views of string literals and its values point
  // into kMembers, so both last as long as the program.
  static const std::map<std::pair<std::string_view, CallKind>, const Member*> index = [] {
    std::map<std::pair<std::string_view, CallKind>, const Member*> m;
    for (const Member& member : kMembers) m[{member.name, member.kind}] = &member;
    return m;
  }();
  const auto it = index.find({name, kind});
  return it == index.end() ? nullptr : it->second;
}

// The classes of the items, whose generic members are those of HartItem.
const std::string_view kItemClasses[] = {"HartVariable", "HartCommand",    "HartMenu",    "HartMethod",
                                         "HartArray",    "HartCollection", "HartRelation"};

// The host's own objects: those that the component is handed or asks the host
// for without making them. The n-th object of a class that appears so is the
// one of that class and order here.
struct HostOwned {
  std::string_view class_name;
  // Counted from 0, in the order in which unmade objects of the class first appear in the log.
  int order;
  // Asks the host at each seating, so that a compiled replay is not tied to one host object.
  Ref<HostObject> (*get)(const MemoryHost&);
};
// A root stores its position in this table. For HartReferenceList the order decides: the first
// unmade one in the log is taken as the command list and the second as the relation list, so the
// logged component must have touched them in that order.
const HostOwned kHostOwned[] = {
    {"MemoryComponentModel", 0, [](const MemoryHost& h) -> Ref<HostObject> { return h.model(); }},
    {"MemoryKernel", 0, [](const MemoryHost& h) -> Ref<HostObject> { return h.kernel(); }},
    {"HartItemCollection", 0, [](const MemoryHost& h) -> Ref<HostObject> { return h.items(); }},
    {"HartErrorSink", 0, [](const MemoryHost& h) -> Ref<HostObject> { return h.model()->sink(); }},
    {"HartReferenceList", 0, [](const MemoryHost& h) -> Ref<HostObject> { return h.command_list(); }},
    {"HartReferenceList", 1, [](const MemoryHost& h) -> Ref<HostObject> { return h.relation_list(); }},
};

}  // namespace

// Works in three steps: it translates the calls one by one, throws if members had no replay, and
// then puts a release after the last use of each object. As failures are thrown from the
// constructor, no half-built replay can be used.
HostReplay::HostReplay(const std::vector<HostCall>& calls) {
  std::map<std::string, std::uint32_t> known;  // id -> slot, for the objects seen so far
  // The number of unmade objects met so far, by class, which is also the order of the next one.
  std::map<std::string, int> roots_of_class;
  std::set<std::string> missing;  // members without a replay, told all at once
  Builder builder{arguments_, {}, {}, {}};
  // Gives a new id the next slot. Slots follow first appearance and index ids_, so the size of
  // ids_ is the number of slots that Bind has to provide.
  const auto see = [&](const std::string& id) {
    const auto slot = static_cast<std::uint32_t>(ids_.size());
    known[id] = slot;
    ids_.push_back(id);
    return slot;
  };
  std::vector<std::size_t> last_use;  // per slot, the operation that uses it last
  // Must be called before the operation is appended, because operations_.size() is then the index
  // that the operation will get. Each use overwrites the one before, which leaves the last.
  const auto used = [&](std::uint32_t slot) {
    if (slot == kNone) return;
    if (last_use.size() <= slot) last_use.resize(slot + 1);
    last_use[slot] = operations_.size();
  };
  for (const HostCall& call : calls) {
    // A log with a failed call is refused, as Invoke has no way to repeat a failure.
    if (call.failed) Unreplayable(call, "it failed");
    const std::string cls = ClassOf(call.target);
    if (call.kind == CallKind::New) {
      // This also catches an id that was used before the call that makes it.
      if (known.contains(call.target)) Unreplayable(call, "the object was made twice");
      const Member* made = FindMember(cls + ".new", CallKind::New);
      if (made == nullptr) Unreplayable(call, "no host class of that name is made");
      // The creation itself counts as a use, so an object that nothing touches afterwards is
      // released right after it is made.
      const std::uint32_t slot = see(call.target);
      used(slot);
      operations_.push_back(MakeOperation(made->code, slot, 0));
      continue;
    }
    // Objects that appear without having been made or handed out are the
    // host's own: its component model, kernel, lists and sink.
    const auto root = [&](const std::string& id) {
      // Known ids return at once, so an object is counted as a root only at its first appearance.
      if (const auto it = known.find(id); it != known.end()) return it->second;
      const std::string root_class = ClassOf(id);
      // The first unmade object of a class gets 0 and the next one 1, to be matched with the order
      // in kHostOwned.
      const int order = roots_of_class[root_class]++;
      for (std::size_t i = 0; i < std::size(kHostOwned); ++i) {
        if (kHostOwned[i].class_name == root_class && kHostOwned[i].order == order) {
          const std::uint32_t slot = see(id);
          // Keeps the slot together with the table row, from which Seat fills it before each run.
          roots_.push_back({slot, i});
          return slot;
        }
      }
      // Refused now, since at the replay nothing would have filled its slot.
      Unreplayable(call, "the replay has no object of the host for " + id);
    };
    // The target comes first, then the arguments from left to right. This fixes the order in which
    // unmade objects are counted and slots are given.
    const std::uint32_t target = root(call.target);
    std::vector<std::uint32_t> arg_slots;
    // An argument can be the first sight of a host object as well, so ids here go through root
    // just like the target.
    for (const std::string& arg : call.args) arg_slots.push_back(IsObjectId(arg) ? root(arg) : kNone);
    std::uint32_t result = kNone;
    // An object first seen as a result is no root: the call itself brings it at the replay, and it
    // needs a slot to be kept in. If the id is known, its slot was assigned earlier and the result
    // stays kNone.
    if (IsObjectId(call.result) && !known.contains(call.result)) result = see(call.result);
    // These marks name the operation that is appended below. A kept result that no later call uses
    // is released right after this one.
    used(target);
    for (const std::uint32_t slot : arg_slots) used(slot);
    used(result);

    const Member* member = FindMember(cls + "." + call.member, call.kind);
    // A get of ItemRef on HartMenu#3 finds no row HartMenu.ItemRef and falls back to
    // HartItem.ItemRef. A row of the class itself wins, as the fallback is tried only while
    // nothing is found.
    for (const std::string_view item : kItemClasses) {
      if (member == nullptr && cls == item) member = FindMember("HartItem." + call.member, call.kind);
    }
    if (member == nullptr) {
      // Indexed by the value of CallKind, so the names must stand in the order of its enumerators.
      static const char* const kKinds[] = {"new", "get", "put", "call"};
      // The set drops repeats and sorts the names. Going on without an operation leaves the marks
      // of this call on a wrong index, which has no effect, because the constructor throws before
      // they are read.
      missing.insert(cls + "." + call.member + " (" + kKinds[static_cast<int>(call.kind)] + ")");
      continue;
    }
    // Taken before encoding, when the size is still the place of the call's first word.
    const std::size_t args = arguments_.words.size();
    // The parsers know only the text that they could not read; the handler adds the call it stands
    // in.
    try {
      member->encode(call, arg_slots, result, builder);
    } catch (const std::invalid_argument& e) {
      Unreplayable(call, e.what());
    }
    operations_.push_back(MakeOperation(member->code, target, args));
  }
  // Must come before the releases are worked out, as last_use fits the operations only if none was
  // left out.
  if (!missing.empty()) {
    std::string names;
    for (const std::string& name : missing) names += (names.empty() ? "" : ", ") + name;
    throw std::invalid_argument("no replay for the members " + names);
  }
  // Each object is released right after the operation that uses it last.
  calls_ = operations_.size();
  // Entry i lists the slots whose last use is operation i. The number of calls was taken just
  // before, so that releases do not count as calls.
  std::vector<std::vector<std::uint32_t>> released(operations_.size());
  // Each slot was marked as used by the call that introduced it, so it stands in exactly one list.
  for (std::uint32_t slot = 0; slot < last_use.size(); ++slot) released[last_use[slot]].push_back(slot);
  std::vector<Operation> operations;
  // Each slot adds one release, so this sum is the final size and the vector does not grow again.
  operations.reserve(operations_.size() + ids_.size());
  // If slot 0 is last used by operation 1 of three, the order becomes 0, 1, release of slot 0, 2.
  // A second list is filled because inserting into the first would shift the indexes that released
  // goes by.
  for (std::size_t i = 0; i < operations_.size(); ++i) {
    operations.push_back(operations_[i]);
    for (const std::uint32_t slot : released[i]) operations.push_back(MakeOperation(Code::Release, slot, 0));
  }
  operations_ = std::move(operations);
}

// kPlay calls and releases, kHold calls but keeps the objects, and kPass only reads. The mode is a
// template parameter, so no test of it runs inside the loop.
template <HostReplay::Mode kMode>
std::size_t HostReplay::Walk(Slots& slots) const {
  using namespace hart;
  constexpr bool kCall = kMode != Mode::kPass;
  for (const Operation& op : operations_) {
    switch (static_cast<Code>(op.code)) {
      case Code::Release:
        if constexpr (kMode == Mode::kPlay) {
          // Drops the replay's reference; the object dies here if nothing else holds it.
          slots[op.target].reset();
        } else {
          // The operation is still walked, so that kHold differs from kPlay in the releasing alone
          // and not in the number of steps.
          benchmark::DoNotOptimize(slots[op.target]);
        }
        break;
#define M4Q_CLASS_CASE(C)      \
  case Code::New_##C:          \
    Make<kCall, C>(op, slots); \
    break;
// The member is a template argument, so each case calls it directly rather than through a pointer
// fetched at run time, which would add to the measured cost.
#define M4Q_MEMBER_CASE(C, M, K, ...) \
  case Code::C##_##M##_##K: Invoke<kCall, C, __VA_ARGS__>(op, arguments_, slots); break;
        // Together with Release, the two lists cover all of Code, and a new row brings its case
        // along. There is no default branch, as the constructor makes operations only from these
        // codes.
        HART_HOST_CLASSES(M4Q_CLASS_CASE)
        M4Q_REPLAY_MEMBERS(M4Q_MEMBER_CASE)
#undef M4Q_CLASS_CASE
#undef M4Q_MEMBER_CASE
    }
  }
  // Creations and member calls without the releases, the same number in each mode.
  return calls_;
}

// Needed before the first run with these slots, as the walk indexes them and never resizes.
// Clearing first drops the objects that an earlier run, or another replay, left behind.
void HostReplay::Bind(Slots& slots) const {
  slots.clear();
  slots.resize(ids_.size());
}

// Needed before each run and not just once: Play releases the host's own objects from their slots
// too, so those slots are empty afterwards.
void HostReplay::Seat(const MemoryHost& host, Slots& slots) const {
  for (const Root& r : roots_) slots[r.slot] = kHostOwned[r.object].get(host);
}

// Leaves each slot empty, since each has its release, so the same slots can be played again
// without another Bind.
std::size_t HostReplay::Play(const MemoryHost& host, Slots& slots) const {
  Seat(host, slots);
  return Walk<Mode::kPlay>(slots);
}

// Ends with the objects still in their slots. They are let go when the slots are cleared or, one
// by one, as a later run overwrites them. Set against Play, it shows what the releasing costs.
std::size_t HostReplay::PlayHolding(const MemoryHost& host, Slots& slots) const {
  Seat(host, slots);
  return Walk<Mode::kHold>(slots);
}

// Takes no host and fills no slot, yet its operations dereference their targets. The slots must
// therefore still be full, as PlayHolding leaves them; after Play they are empty.
std::size_t HostReplay::Pass(Slots& slots) const { return Walk<Mode::kPass>(slots); }

// Adds up what a walk reads: operations, words and side arrays. It goes by the sizes in use, not
// the capacities, and leaves out ids_ and roots_, which the walk itself does not touch.
std::size_t HostReplay::bytes() const noexcept {
  const Arguments& a = arguments_;
  std::size_t texts = a.characters.size();
  // The BStr objects are counted in the sum below; here only the length of their texts is added.
  for (const BStr& b : a.bstrs) texts += b.size();
  return operations_.size() * sizeof(Operation) + a.words.size() * sizeof(std::uint32_t) +
         a.numbers.size() * sizeof(double) + a.texts.size() * sizeof(Arguments::Span) + a.bstrs.size() * sizeof(BStr) +
         a.variants.size() * sizeof(Variant) + texts;
}

}  // namespace bench
