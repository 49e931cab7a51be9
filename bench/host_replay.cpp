#include "bench/host_replay.h"

#include <charconv>
#include <map>
#include <regex>
#include <set>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace bench {

namespace {

using hart::HostCall;
using hart::HostObject;
using hart::Ref;
using Slots = std::vector<Ref<HostObject>>;
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

[[noreturn]] void Unreplayable(const HostCall& call, const std::string& why) {
  throw std::invalid_argument("cannot replay " + call.text() + ": " + why);
}

bool IsObjectId(const std::string& text) {
  static const std::regex id(R"([A-Za-z]+#[0-9]+)");
  return std::regex_match(text, id);
}

std::string ClassOf(const std::string& id) { return id.substr(0, id.find('#')); }

std::string Unquote(const std::string& text) {
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') throw std::invalid_argument("no quoted text");
  std::string out;
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    char c = text[i];
    if (c == '\\' && i + 2 < text.size()) {
      const char e = text[++i];
      switch (e) {
        case 'r': c = '\r'; break;
        case 'n': c = '\n'; break;
        case 't': c = '\t'; break;
        case 'x': c = static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)); i += 2; break;
        default: c = e;
      }
    }
    out += c;
  }
  return out;
}

double Number(const std::string& text) {
  std::size_t used = 0;
  const double v = std::stod(text, &used);
  if (used != text.size()) throw std::invalid_argument("no number: " + text);
  return v;
}

hart::Variant ParseVariant(const std::string& text) {
  if (text == "Empty") return {};
  const auto colon = text.find(':');
  if (colon == std::string::npos) throw std::invalid_argument("no value: " + text);
  const std::string kind = text.substr(0, colon);
  const std::string value = text.substr(colon + 1);
  if (kind == "I2") return hart::Variant::I2(static_cast<std::int16_t>(Number(value)));
  if (kind == "I4") return hart::Variant::I4(static_cast<std::int32_t>(Number(value)));
  if (kind == "UI1") return hart::Variant::UI1(static_cast<std::uint8_t>(Number(value)));
  if (kind == "R4") return hart::Variant::R4(static_cast<float>(Number(value)));
  if (kind == "R8") return hart::Variant::R8(Number(value));
  if (kind == "Bool") return hart::Variant::Bool(value == "True");
  if (kind == "BSTR") return hart::Variant::Text(Unquote(value));
  throw std::invalid_argument("a value of kind " + kind + " is not replayed");
}

// How one argument of a member is read from its description and handed over.
template <class T>
struct Arg;

template <class T>
  requires std::is_arithmetic_v<T> && (!std::is_same_v<T, bool>)
struct Arg<T> {
  T value;
  Arg(const std::string& text, std::size_t) : value(static_cast<T>(Number(text))) {}
  T get(Slots&) const { return value; }
};
template <>
struct Arg<bool> {
  bool value;
  Arg(const std::string& text, std::size_t) : value(text == "True") {}
  bool get(Slots&) const { return value; }
};
template <>
struct Arg<std::string_view> {
  std::string value;
  Arg(const std::string& text, std::size_t) : value(Unquote(text)) {}
  std::string_view get(Slots&) const { return value; }
};
template <>
struct Arg<hart::BStr> {
  hart::BStr value;
  Arg(const std::string& text, std::size_t) : value(text == "Null" ? hart::BStr() : hart::BStr(Unquote(text))) {}
  const hart::BStr& get(Slots&) const { return value; }
};
template <>
struct Arg<hart::Variant> {
  hart::Variant value;
  Arg(const std::string& text, std::size_t) : value(ParseVariant(text)) {}
  const hart::Variant& get(Slots&) const { return value; }
};
template <class T>
struct Arg<Ref<T>> {
  std::size_t slot;  // kNone: Nothing
  Arg(const std::string&, std::size_t s) : slot(s) {}
  Ref<T> get(Slots& slots) const {
    if (slot == kNone) return {};
    return Ref<T>(std::static_pointer_cast<T>(slots[slot].shared()));
  }
};

template <class T>
using ArgOf = Arg<std::remove_cvref_t<T>>;

template <class R>
void Keep(Slots& slots, std::size_t result, R&& value) {
  if constexpr (requires { value.shared(); }) {
    if (result != kNone) slots[result] = Ref<HostObject>(value.shared());
  }
}

// Makes the operation that calls the member on the target's object with the
// call's arguments, keeping an object it gives back in the result's slot.
template <class C, class R, class... A, class Member>
HostReplay::Operation MakeCall(Member member, const HostCall& call, std::size_t target,
                               const std::vector<std::size_t>& arg_slots, std::size_t result) {
  if (call.args.size() != sizeof...(A)) Unreplayable(call, "a member of another shape");
  return [&]<std::size_t... I>(std::index_sequence<I...>) -> HostReplay::Operation {
    auto args = std::make_tuple(ArgOf<A>(call.args[I], arg_slots[I])...);
    return [member, target, result, args = std::move(args)](Slots& slots) {
      C& self = static_cast<C&>(*slots[target].get());
      if constexpr (std::is_void_v<R>) {
        (self.*member)(std::get<I>(args).get(slots)...);
      } else {
        Keep(slots, result, (self.*member)(std::get<I>(args).get(slots)...));
      }
    };
  }(std::index_sequence_for<A...>{});
}

using Compiler = std::function<HostReplay::Operation(const HostCall&, std::size_t, const std::vector<std::size_t>&,
                                                     std::size_t)>;

template <class C, class R, class... A>
Compiler Of(R (C::*member)(A...)) {
  return [member](const HostCall& call, std::size_t target, const std::vector<std::size_t>& slots, std::size_t r) {
    return MakeCall<C, R, A...>(member, call, target, slots, r);
  };
}
template <class C, class R, class... A>
Compiler Of(R (C::*member)(A...) const) {
  return [member](const HostCall& call, std::size_t target, const std::vector<std::size_t>& slots, std::size_t r) {
    return MakeCall<C, R, A...>(member, call, target, slots, r);
  };
}

template <class T>
Compiler Creates() {
  return [](const HostCall&, std::size_t target, const std::vector<std::size_t>&, std::size_t) {
    return HostReplay::Operation([target](Slots& slots) { slots[target] = Ref<HostObject>(hart::New<T>()); });
  };
}

// The members that the component calls, by "Class.Member" and kind of call.
const std::map<std::pair<std::string, hart::CallKind>, Compiler>& Members() {
  using namespace hart;
  using K = CallKind;
  static const std::map<std::pair<std::string, K>, Compiler> members = [] {
    std::map<std::pair<std::string, K>, Compiler> m;
    // Creation.
#define M4Q_CREATES(C) m[{#C ".new", K::New}] = Creates<C>();
    M4Q_CREATES(HartItemRef) M4Q_CREATES(HartReferenceList) M4Q_CREATES(HartVariable) M4Q_CREATES(HartCommand)
    M4Q_CREATES(HartMenu) M4Q_CREATES(HartMethod) M4Q_CREATES(HartArray) M4Q_CREATES(HartCollection)
    M4Q_CREATES(HartRelation) M4Q_CREATES(HartEnumValue) M4Q_CREATES(HartBitEnumValue) M4Q_CREATES(HartClassFlags)
    M4Q_CREATES(HartStatusClasses) M4Q_CREATES(HartOutputClass) M4Q_CREATES(HartOutputClassList)
    M4Q_CREATES(HartIndexList) M4Q_CREATES(HartVariableType) M4Q_CREATES(HartDataItem)
    M4Q_CREATES(HartDataItemList) M4Q_CREATES(HartTransaction) M4Q_CREATES(HartResponseCode)
    M4Q_CREATES(HartResponseCodeList) M4Q_CREATES(HartMenuItem) M4Q_CREATES(HartMenuItemList)
    M4Q_CREATES(HartArrayElement) M4Q_CREATES(HartArrayElementList) M4Q_CREATES(HartMember)
    M4Q_CREATES(HartMemberList) M4Q_CREATES(HartDependentList) M4Q_CREATES(KeyedCollection)
#undef M4Q_CREATES
    using RefItemRef = const Ref<HartItemRef>&;
    // Item references and the generic view of items.
    m[{"HartItemRef.Init", K::Call}] = Of(&HartItemRef::Init);
    m[{"HartItemRef.Name", K::Get}] = Of(&HartItemRef::Name);
    m[{"HartItemRef.Kind", K::Get}] = Of(&HartItemRef::Kind);
    m[{"HartItem.ItemRef", K::Get}] = Of(static_cast<Ref<HartItemRef> (HartItem::*)() const>(&HartItem::ItemRef));
    m[{"HartItem.ItemRef", K::Put}] = Of(static_cast<void (HartItem::*)(RefItemRef)>(&HartItem::ItemRef));
    m[{"HartItem.AsItem", K::Get}] = Of(&HartItem::AsItem);
    m[{"HartItem.AsVariable", K::Get}] = Of(&HartItem::AsVariable);
    m[{"HartItem.AsCommand", K::Get}] = Of(&HartItem::AsCommand);
    m[{"HartItem.AsMenu", K::Get}] = Of(&HartItem::AsMenu);
    m[{"HartItem.AsMethod", K::Get}] = Of(&HartItem::AsMethod);
    m[{"HartItem.AsRelation", K::Get}] = Of(&HartItem::AsRelation);
    m[{"HartItem.AsArray", K::Get}] = Of(&HartItem::AsArray);
    m[{"HartItem.AsCollection", K::Get}] = Of(&HartItem::AsCollection);
    m[{"HartItemCollection.Add", K::Call}] = Of(&HartItemCollection::Add);
    m[{"HartItemCollection.Item", K::Get}] = Of(&HartItemCollection::Item);
    m[{"HartItemCollection.Count", K::Get}] = Of(&HartItemCollection::Count);
    // Lists.
#define M4Q_POSITIONAL_LIST(C)                       \
  m[{#C ".Add", K::Call}] = Of(&C::Add);             \
  m[{#C ".Count", K::Get}] = Of(&C::Count);          \
  m[{#C ".Item", K::Get}] = Of(&C::Item);
#define M4Q_APPEND_LIST(C)               \
  m[{#C ".Add", K::Call}] = Of(&C::Add); \
  m[{#C ".Count", K::Get}] = Of(&C::Count);
    M4Q_POSITIONAL_LIST(HartReferenceList) M4Q_POSITIONAL_LIST(HartDataItemList)
    M4Q_POSITIONAL_LIST(HartMenuItemList) M4Q_POSITIONAL_LIST(HartArrayElementList)
    M4Q_APPEND_LIST(HartOutputClassList) M4Q_APPEND_LIST(HartIndexList) M4Q_APPEND_LIST(HartTransactionList)
    M4Q_APPEND_LIST(HartResponseCodeList) M4Q_APPEND_LIST(HartMemberList) M4Q_APPEND_LIST(HartDependentList)
#undef M4Q_POSITIONAL_LIST
#undef M4Q_APPEND_LIST
    // Variables and their parts.
    m[{"HartClassFlags.Flag", K::Put}] = Of(static_cast<void (HartClassFlags::*)(std::int32_t, bool)>(&HartClassFlags::Flag));
    m[{"HartClassFlags.Flag", K::Get}] = Of(static_cast<bool (HartClassFlags::*)(std::int32_t) const>(&HartClassFlags::Flag));
    m[{"HartEnumValue.Value", K::Put}] = Of(static_cast<void (HartEnumValue::*)(std::int32_t)>(&HartEnumValue::Value));
    m[{"HartEnumValue.Description", K::Put}] = Of(static_cast<void (HartEnumValue::*)(std::string_view)>(&HartEnumValue::Description));
    m[{"HartEnumValue.Description", K::Get}] = Of(static_cast<std::string (HartEnumValue::*)() const>(&HartEnumValue::Description));
    m[{"HartEnumValue.Help", K::Put}] = Of(static_cast<void (HartEnumValue::*)(std::string_view)>(&HartEnumValue::Help));
    m[{"HartOutputClass.Kind", K::Put}] = Of(&HartOutputClass::Kind);
    m[{"HartOutputClass.Flag", K::Put}] = Of(&HartOutputClass::Flag);
    m[{"HartStatusClasses.Flag", K::Put}] = Of(&HartStatusClasses::Flag);
    m[{"HartStatusClasses.OutputClasses", K::Put}] = Of(static_cast<void (HartStatusClasses::*)(const Ref<HartOutputClassList>&)>(&HartStatusClasses::OutputClasses));
    m[{"HartStatusClasses.OutputClasses", K::Get}] = Of(static_cast<Ref<HartOutputClassList> (HartStatusClasses::*)() const>(&HartStatusClasses::OutputClasses));
    m[{"HartBitEnumValue.Value", K::Put}] = Of(&HartBitEnumValue::Value);
    m[{"HartBitEnumValue.Description", K::Put}] = Of(static_cast<void (HartBitEnumValue::*)(std::string_view)>(&HartBitEnumValue::Description));
    m[{"HartBitEnumValue.Help", K::Put}] = Of(&HartBitEnumValue::Help);
    m[{"HartBitEnumValue.Class", K::Put}] = Of(&HartBitEnumValue::Class);
    m[{"HartBitEnumValue.StatusClasses", K::Put}] = Of(static_cast<void (HartBitEnumValue::*)(const Ref<HartStatusClasses>&)>(&HartBitEnumValue::StatusClasses));
    m[{"HartBitEnumValue.StatusClasses", K::Get}] = Of(static_cast<Ref<HartStatusClasses> (HartBitEnumValue::*)() const>(&HartBitEnumValue::StatusClasses));
    m[{"HartBitEnumValue.Action", K::Put}] = Of(&HartBitEnumValue::Action);
    using VT = HartVariableType;
    m[{"HartVariableType.TypeCode", K::Put}] = Of(static_cast<void (VT::*)(std::int32_t)>(&VT::TypeCode));
    m[{"HartVariableType.Size", K::Put}] = Of(&VT::Size);
    m[{"HartVariableType.ScalingFactor", K::Put}] = Of(&VT::ScalingFactor);
    m[{"HartVariableType.DisplayFormat", K::Put}] = Of(&VT::DisplayFormat);
    m[{"HartVariableType.EditFormat", K::Put}] = Of(&VT::EditFormat);
    m[{"HartVariableType.MinMaxUpperBound", K::Put}] = Of(&VT::MinMaxUpperBound);
    m[{"HartVariableType.MinValue", K::Put}] = Of(&VT::MinValue);
    m[{"HartVariableType.MaxValue", K::Put}] = Of(&VT::MaxValue);
    m[{"HartVariableType.EnumUpperBound", K::Put}] = Of(&VT::EnumUpperBound);
    m[{"HartVariableType.EnumValue", K::Put}] = Of(static_cast<void (VT::*)(std::int32_t, const Ref<HartEnumValue>&)>(&VT::EnumValue));
    m[{"HartVariableType.EnumValue", K::Get}] = Of(static_cast<Ref<HartEnumValue> (VT::*)(std::int32_t) const>(&VT::EnumValue));
    m[{"HartVariableType.BitEnumUpperBound", K::Put}] = Of(&VT::BitEnumUpperBound);
    m[{"HartVariableType.BitEnumValue", K::Put}] = Of(static_cast<void (VT::*)(std::int32_t, const Ref<HartBitEnumValue>&)>(&VT::BitEnumValue));
    m[{"HartVariableType.IndexedArray", K::Put}] = Of(static_cast<void (VT::*)(const Ref<HartArray>&)>(&VT::IndexedArray));
    m[{"HartVariableType.IndexedArray", K::Get}] = Of(static_cast<Ref<HartArray> (VT::*)() const>(&VT::IndexedArray));
    m[{"HartVariableType.IndexList", K::Put}] = Of(static_cast<void (VT::*)(const Ref<HartIndexList>&)>(&VT::IndexList));
    m[{"HartVariableType.IndexList", K::Get}] = Of(static_cast<Ref<HartIndexList> (VT::*)() const>(&VT::IndexList));
    using V = HartVariable;
    m[{"HartVariable.Help", K::Put}] = Of(&V::Help);
    m[{"HartVariable.Label", K::Put}] = Of(&V::Label);
    m[{"HartVariable.Class", K::Get}] = Of(&V::Class);
    m[{"HartVariable.Handling", K::Put}] = Of(static_cast<void (V::*)(std::int32_t, bool)>(&V::Handling));
    m[{"HartVariable.VarType", K::Get}] = Of(static_cast<Ref<VT> (V::*)() const>(&V::VarType));
    m[{"HartVariable.VarType", K::Put}] = Of(static_cast<void (V::*)(const Ref<VT>&)>(&V::VarType));
    m[{"HartVariable.ConstantUnit", K::Put}] = Of(&V::ConstantUnit);
    m[{"HartVariable.EditActions", K::Put}] = Of(static_cast<void (V::*)(const Ref<HartReferenceList>&)>(&V::EditActions));
    m[{"HartVariable.EditActions", K::Get}] = Of(static_cast<Ref<HartReferenceList> (V::*)() const>(&V::EditActions));
    m[{"HartVariable.Value", K::Get}] = Of(static_cast<hart::Variant (V::*)() const>(&V::Value));
    // Commands.
    m[{"HartDataItem.DataKind", K::Put}] = Of(&HartDataItem::DataKind);
    m[{"HartDataItem.Reference", K::Put}] = Of(&HartDataItem::Reference);
    m[{"HartDataItem.Value", K::Put}] = Of(&HartDataItem::Value);
    m[{"HartDataItem.Mask", K::Put}] = Of(&HartDataItem::Mask);
    m[{"HartDataItem.IsInfo", K::Put}] = Of(&HartDataItem::IsInfo);
    m[{"HartDataItem.IsIndex", K::Put}] = Of(&HartDataItem::IsIndex);
    m[{"HartTransaction.Number", K::Put}] = Of(&HartTransaction::Number);
    m[{"HartTransaction.Request", K::Put}] = Of(static_cast<void (HartTransaction::*)(const Ref<HartDataItemList>&)>(&HartTransaction::Request));
    m[{"HartTransaction.Reply", K::Put}] = Of(static_cast<void (HartTransaction::*)(const Ref<HartDataItemList>&)>(&HartTransaction::Reply));
    m[{"HartTransaction.Request", K::Get}] = Of(static_cast<Ref<HartDataItemList> (HartTransaction::*)() const>(&HartTransaction::Request));
    m[{"HartTransaction.Reply", K::Get}] = Of(static_cast<Ref<HartDataItemList> (HartTransaction::*)() const>(&HartTransaction::Reply));
    m[{"HartCommand.ResponseCodes", K::Get}] = Of(static_cast<Ref<HartResponseCodeList> (HartCommand::*)() const>(&HartCommand::ResponseCodes));
    m[{"HartResponseCode.Code", K::Put}] = Of(&HartResponseCode::Code);
    m[{"HartResponseCode.CodeType", K::Put}] = Of(&HartResponseCode::CodeType);
    m[{"HartResponseCode.Description", K::Put}] = Of(&HartResponseCode::Description);
    m[{"HartResponseCode.Help", K::Put}] = Of(&HartResponseCode::Help);
    m[{"HartCommand.Number", K::Put}] = Of(&HartCommand::Number);
    m[{"HartCommand.Operation", K::Put}] = Of(&HartCommand::Operation);
    m[{"HartCommand.Transactions", K::Get}] = Of(&HartCommand::Transactions);
    m[{"HartCommand.ResponseCodes", K::Put}] = Of(static_cast<void (HartCommand::*)(const Ref<HartResponseCodeList>&)>(&HartCommand::ResponseCodes));
    // Menus, methods, arrays, collections and relations.
    m[{"HartMenuItem.Reference", K::Put}] = Of(&HartMenuItem::Reference);
    m[{"HartMenuItem.Qualifier", K::Put}] = Of(&HartMenuItem::Qualifier);
    m[{"HartMenu.Label", K::Put}] = Of(&HartMenu::Label);
    m[{"HartMenu.Items", K::Put}] = Of(static_cast<void (HartMenu::*)(const Ref<HartMenuItemList>&)>(&HartMenu::Items));
    m[{"HartMenu.Items", K::Get}] = Of(static_cast<Ref<HartMenuItemList> (HartMenu::*)() const>(&HartMenu::Items));
    m[{"HartMethod.Label", K::Put}] = Of(&HartMethod::Label);
    m[{"HartMethod.Help", K::Put}] = Of(&HartMethod::Help);
    m[{"HartArrayElement.Index", K::Put}] = Of(static_cast<void (HartArrayElement::*)(std::int16_t)>(&HartArrayElement::Index));
    m[{"HartArrayElement.Index", K::Get}] = Of(static_cast<std::int16_t (HartArrayElement::*)() const>(&HartArrayElement::Index));
    m[{"HartArrayElement.Description", K::Put}] = Of(&HartArrayElement::Description);
    m[{"HartArrayElement.Help", K::Put}] = Of(&HartArrayElement::Help);
    m[{"HartArrayElement.Reference", K::Put}] = Of(&HartArrayElement::Reference);
    m[{"HartArray.Label", K::Put}] = Of(&HartArray::Label);
    m[{"HartArray.Help", K::Put}] = Of(&HartArray::Help);
    m[{"HartArray.Elements", K::Put}] = Of(static_cast<void (HartArray::*)(const Ref<HartArrayElementList>&)>(&HartArray::Elements));
    m[{"HartArray.Elements", K::Get}] = Of(static_cast<Ref<HartArrayElementList> (HartArray::*)() const>(&HartArray::Elements));
    m[{"HartMember.Name", K::Put}] = Of(&HartMember::Name);
    m[{"HartMember.Description", K::Put}] = Of(&HartMember::Description);
    m[{"HartMember.Help", K::Put}] = Of(&HartMember::Help);
    m[{"HartMember.Reference", K::Put}] = Of(&HartMember::Reference);
    m[{"HartCollection.Label", K::Put}] = Of(&HartCollection::Label);
    m[{"HartCollection.Help", K::Put}] = Of(&HartCollection::Help);
    m[{"HartCollection.Members", K::Put}] = Of(static_cast<void (HartCollection::*)(const Ref<HartMemberList>&)>(&HartCollection::Members));
    m[{"HartCollection.Members", K::Get}] = Of(static_cast<Ref<HartMemberList> (HartCollection::*)() const>(&HartCollection::Members));
    m[{"HartRelation.UnitVariable", K::Put}] = Of(&HartRelation::UnitVariable);
    m[{"HartRelation.Dependents", K::Put}] = Of(static_cast<void (HartRelation::*)(const Ref<HartDependentList>&)>(&HartRelation::Dependents));
    m[{"HartRelation.Dependents", K::Get}] = Of(static_cast<Ref<HartDependentList> (HartRelation::*)() const>(&HartRelation::Dependents));
    m[{"KeyedCollection.Add", K::Call}] = Of(&KeyedCollection::Add);
    // The host's interfaces.
    m[{"HartErrorSink.ReportError", K::Call}] = Of(&HartErrorSink::ReportError);
    m[{"MemoryComponentModel.Items", K::Get}] = Of(&MemoryComponentModel::Items);
    m[{"MemoryComponentModel.ErrorSink", K::Get}] = Of(&MemoryComponentModel::ErrorSink);
    m[{"MemoryKernel.GetVariable", K::Call}] = Of(&MemoryKernel::GetVariable);
    m[{"MemoryKernel.GetArray", K::Call}] = Of(&MemoryKernel::GetArray);
    m[{"MemoryKernel.GetCollection", K::Call}] = Of(&MemoryKernel::GetCollection);
    m[{"MemoryKernel.GetMethod", K::Call}] = Of(&MemoryKernel::GetMethod);
    m[{"MemoryKernel.GetArrayElement", K::Call}] = Of(&MemoryKernel::GetArrayElement);
    m[{"MemoryKernel.GetCollectionMember", K::Call}] = Of(&MemoryKernel::GetCollectionMember);
    return m;
  }();
  return members;
}

const std::string kItemClasses[] = {"HartVariable", "HartCommand", "HartMenu", "HartMethod",
                                    "HartArray",    "HartCollection", "HartRelation"};

}  // namespace

HostReplay::HostReplay(const std::vector<HostCall>& calls) {
  std::map<std::string, std::size_t> known;  // id -> slot, for the objects seen so far
  std::map<std::string, int> roots_of_class;
  std::set<std::string> missing;  // members without a replay, told all at once
  const auto see = [&](const std::string& id) {
    if (known.contains(id)) return known[id];
    const std::size_t slot = known.size();
    known[id] = slot;
    ids_.push_back(id);
    return slot;
  };
  for (const HostCall& call : calls) {
    if (call.failed) Unreplayable(call, "it failed");
    if (call.kind == hart::CallKind::New) {
      if (known.contains(call.target)) Unreplayable(call, "the object was made twice");
      const std::size_t slot = see(call.target);
      const auto it = Members().find({ClassOf(call.target) + ".new", hart::CallKind::New});
      if (it == Members().end()) Unreplayable(call, "no host class of that name is made");
      operations_.push_back(it->second(call, slot, {}, kNone));
      continue;
    }
    // Objects that appear without having been made or handed out are the
    // host's own: its component model, kernel, lists and sink.
    const auto root = [&](const std::string& id) {
      if (known.contains(id)) return known[id];
      const std::size_t slot = see(id);
      roots_.push_back({slot, ClassOf(id), roots_of_class[ClassOf(id)]++});
      return slot;
    };
    const std::size_t target = root(call.target);
    std::vector<std::size_t> arg_slots;
    for (const std::string& arg : call.args) arg_slots.push_back(IsObjectId(arg) ? root(arg) : kNone);
    std::size_t result = kNone;
    if (IsObjectId(call.result) && !known.contains(call.result)) result = see(call.result);

    const std::string cls = ClassOf(call.target);
    auto it = Members().find({cls + "." + call.member, call.kind});
    if (it == Members().end()) {
      for (const std::string& item : kItemClasses) {
        if (cls == item) it = Members().find({"HartItem." + call.member, call.kind});
      }
    }
    if (it == Members().end()) {
      static const char* const kKinds[] = {"new", "get", "put", "call"};
      missing.insert(cls + "." + call.member + " (" + kKinds[static_cast<int>(call.kind)] + ")");
      continue;
    }
    try {
      operations_.push_back(it->second(call, target, arg_slots, result));
    } catch (const std::invalid_argument& e) {
      Unreplayable(call, e.what());
    }
  }
  if (!missing.empty()) {
    std::string names;
    for (const std::string& name : missing) names += (names.empty() ? "" : ", ") + name;
    throw std::invalid_argument("no replay for the members " + names);
  }
}

std::size_t HostReplay::Run(hart::MemoryHost& host) const {
  Slots slots(ids_.size());
  for (const Root& r : roots_) {
    Ref<HostObject> object;
    if (r.class_name == "MemoryComponentModel") object = host.model();
    else if (r.class_name == "MemoryKernel") object = host.kernel();
    else if (r.class_name == "HartItemCollection") object = host.items();
    else if (r.class_name == "HartErrorSink") object = host.model()->sink();
    else if (r.class_name == "HartReferenceList" && r.order == 0) object = host.command_list();
    else if (r.class_name == "HartReferenceList" && r.order == 1) object = host.relation_list();
    else throw std::invalid_argument("the replay has no object of the host for " + ids_[r.slot]);
    slots[r.slot] = std::move(object);
  }
  for (const Operation& operation : operations_) operation(slots);
  return operations_.size();
}

}  // namespace bench
