/*
 * Implements the host-side objects that describe a device's items (variables, commands, menus,
 * arrays, relations) and the collections that hold them. A recorded member first notes the access
 * through RecordPut, RecordGet or RecordCall, then checks its arguments, and only then touches its
 * field, so a refused access is in the record too and leaves the object unchanged. Set and Get do
 * this for plain fields; members with an index, a key or a null check spell the steps out.
 * Failures leave as HostError. Each object takes a serial when it is constructed, which makes its
 * id unique among the objects of its process.
 */
#include "host/hart_objects.h"

#include <algorithm>
#include <atomic>

namespace hart {

namespace {

// Accepts 0 to count - 1, so a count of 0 refuses every index. Callers run it before they cast the
// index to std::size_t, where -1 would become a huge number; `what` names the member in the
// error's text.
void CheckIndex(std::int32_t index, std::int32_t count, std::string_view what) {
  if (index < 0 || index >= count) {
    throw HostError(E_INVALIDARG, std::string(what) + ": index " + std::to_string(index) + " out of range");
  }
}

// Recorded property access: the host object's own field, set or read.
template <class Field, class Value>
void Set(const HostObject& self, std::string_view member, Field& field, const Value& value) {
  // Recorded with the value as the caller gave it, before the conversion to the field's type,
  // which may allocate and throw.
  RecordPut(self, member, value);
  // The explicit conversion lets one template serve fields of different types: a string_view
  // becomes an owned string inside an optional, for example, which an implicit conversion would
  // not allow.
  field = Field(value);
}

// Hands the whole field to Returned, so for an optional field the callers' value_or comes
// afterwards and an unset field is still told from a default one at that point. The result is a
// reference into the object; the public getters copy from it.
template <class Field>
const Field& Get(const HostObject& self, std::string_view member, const Field& field) {
  RecordGet(self, member);
  return Returned(field);
}

}  // namespace

// --- HostObject ------------------------------------------------------------

namespace {
// A count and not a flag, so that scopes can nest: the serials return to the ordinary row only
// when the outermost SerialsAside on the thread is gone.
thread_local int serials_aside = 0;  // SerialsAside alive on this thread

// Both counters are shared by all threads and atomic, so no two objects get the same number.
// Ordinary serials run 1, 2, 3 and so on; those set aside start at 2^63 + 1. Objects made under a
// SerialsAside therefore leave no gap in the ordinary row, and 0 is not given out.
std::uint64_t NextSerial() {
  static std::atomic<std::uint64_t> next{0};
  static std::atomic<std::uint64_t> next_aside{std::uint64_t{1} << 63};
  return serials_aside > 0 ? ++next_aside : ++next;
}
}  // namespace

// Raises the count of the thread that constructs it. The destructor lowers that of the thread it
// runs on, so the object must end on the thread where it began.
SerialsAside::SerialsAside() { ++serials_aside; }
SerialsAside::~SerialsAside() { --serials_aside; }

// The base is constructed before the members of a derived object, so a HartVariable has its serial
// before the flags and the type that its constructor makes.
HostObject::HostObject() : serial_(NextSerial()) {}

// Joins class name and serial: a class name of HartMenu with serial 7 gives HartMenu#7.
std::string HostObject::id() const { return std::string(class_name()) + "#" + std::to_string(serial_); }

// Does not return. The code is E_POINTER, the same as for an empty reference given as an argument;
// the text tells the two apart.
void ThrowEmptyReference(std::string_view class_name) {
  throw HostError(E_POINTER, "call on an empty " + std::string(class_name) + " reference");
}

// --- HartItemRef -------------------------------------------------------------

void HartItemRef::Init(const BStr& name, std::int32_t kind) {
  // Recorded as one call with both values, not as two property puts. A second Init replaces the
  // name and the kind together.
  RecordCall(*this, "Init", name, kind);
  name_ = name;
  kind_ = kind;
}

BStr HartItemRef::Name() const { return Get(*this, "Name", name_); }

std::int32_t HartItemRef::Kind() const { return Get(*this, "Kind", kind_); }

// --- HartItem ----------------------------------------------------------------

Ref<HartItemRef> HartItem::ItemRef() const { return Get(*this, "ItemRef", item_ref_); }

void HartItem::ItemRef(const Ref<HartItemRef>& ref) { Set(*this, "ItemRef", item_ref_, ref); }

// Needs an object that a shared pointer already owns; shared_from_this throws std::bad_weak_ptr
// otherwise, as it would inside a constructor. The result shares that ownership.
Ref<HartItem> HartItem::AsItem() {
  RecordGet(*this, "AsItem");
  return Returned(Ref<HartItem>(shared_from_this()));
}

// A cast checked at run time: an item of another kind gives an empty reference and no error, so
// the caller must test the result before using it. `member` is only the name under which the
// access is recorded.
template <class T>
Ref<T> HartItem::As(std::string_view member) {
  RecordGet(*this, member);
  return Returned(Ref<T>(std::dynamic_pointer_cast<T>(shared_from_this())));
}

Ref<HartVariable> HartItem::AsVariable() { return As<HartVariable>("AsVariable"); }
Ref<HartCommand> HartItem::AsCommand() { return As<HartCommand>("AsCommand"); }
Ref<HartMenu> HartItem::AsMenu() { return As<HartMenu>("AsMenu"); }
Ref<HartMethod> HartItem::AsMethod() { return As<HartMethod>("AsMethod"); }
Ref<HartRelation> HartItem::AsRelation() { return As<HartRelation>("AsRelation"); }
Ref<HartArray> HartItem::AsArray() { return As<HartArray>("AsArray"); }
Ref<HartCollection> HartItem::AsCollection() { return As<HartCollection>("AsCollection"); }

// --- HartItemCollection ----------------------------------------------------

void HartItemCollection::Add(const Ref<HartItem>& item) {
  RecordCall(*this, "Add", item);
  // Keeping empty references out here is what lets find and remove dereference each stored item
  // without a test. Duplicates are accepted.
  if (!item) throw HostError(E_POINTER, "HartItemCollection.Add: no item");
  items_.push_back(item);
}

// An empty `ref` is an error, while a name and kind that match nothing give an empty result. The
// search reads name() and kind(), not Name and Kind, which would each add a get to the record.
Ref<HartItem> HartItemCollection::Item(const Ref<HartItemRef>& ref) const {
  RecordGet(*this, "Item", ref);
  if (!ref) throw HostError(E_POINTER, "HartItemCollection.Item: no reference");
  return Returned(find(ref->name(), ref->kind()));
}

std::int32_t HartItemCollection::Count() const {
  RecordGet(*this, "Count");
  return static_cast<std::int32_t>(items_.size());
}

// Searches from the back, so among items with the same name and kind the one added last wins. Both
// must match: with the items (A, 1), (A, 2), (A, 1), a search for (A, 1) gives the third and one
// for (A, 2) the second. Items without a reference are passed over.
Ref<HartItem> HartItemCollection::find(std::string_view name, std::int32_t kind) const {
  const auto it = std::find_if(items_.rbegin(), items_.rend(), [&](const Ref<HartItem>& item) {
    const auto& ref = item->item_ref();
    return ref && ref->name() == name && ref->kind() == kind;
  });
  return it == items_.rend() ? Ref<HartItem>() : *it;
}

// Takes out all matches, not just the one that find would give, so no earlier duplicate comes to
// light afterwards. Returns how many went, 0 where none matched; items without a reference stay.
std::size_t HartItemCollection::remove(std::string_view name, std::int32_t kind) {
  return std::erase_if(items_, [&](const Ref<HartItem>& item) {
    const auto& ref = item->item_ref();
    return ref && ref->name() == name && ref->kind() == kind;
  });
}

// --- HartClassFlags ----------------------------------------------------------

void HartClassFlags::Flag(std::int32_t index, bool value) {
  // Recorded ahead of the range check, so that a put with a bad index appears in the record before
  // the error is raised.
  RecordPut(*this, "Flag", index, value);
  CheckIndex(index, HartClassIndex::Count, "HartClassFlags.Flag");
  flags_[static_cast<std::size_t>(index)] = value;
}

bool HartClassFlags::Flag(std::int32_t index) const {
  RecordGet(*this, "Flag", index);
  CheckIndex(index, HartClassIndex::Count, "HartClassFlags.Flag");
  return flags_[static_cast<std::size_t>(index)];
}

// --- HartEnumValue -----------------------------------------------------------

void HartEnumValue::Value(std::int32_t value) { Set(*this, "Value", value_, value); }
// An entry whose value was not set reads as 0, just like one set to 0; a caller can't tell the two
// apart here.
std::int32_t HartEnumValue::Value() const { return Get(*this, "Value", value_).value_or(0); }
void HartEnumValue::Description(std::string_view text) { Set(*this, "Description", description_, text); }
std::string HartEnumValue::Description() const { return Get(*this, "Description", description_).value_or(""); }
void HartEnumValue::Help(std::string_view text) { Set(*this, "Help", help_, text); }
std::string HartEnumValue::Help() const { return Get(*this, "Help", help_).value_or(""); }

// --- Status bits -------------------------------------------------------------

void HartOutputClass::Kind(std::int32_t kind) { Set(*this, "Kind", kind_, kind); }

void HartOutputClass::Flag(std::int32_t index, bool value) {
  RecordPut(*this, "Flag", index, value);
  // The range is that of the output class flags. Each flag array has its own count, so the
  // constant here must stay the one that matches the array.
  CheckIndex(index, HartOutputClassFlag::Count, "HartOutputClass.Flag");
  flags_[static_cast<std::size_t>(index)] = value;
}

void HartStatusClasses::Flag(std::int32_t index, bool value) {
  RecordPut(*this, "Flag", index, value);
  CheckIndex(index, HartStatusClassIndex::Count, "HartStatusClasses.Flag");
  flags_[static_cast<std::size_t>(index)] = value;
}

void HartStatusClasses::OutputClasses(const Ref<HartOutputClassList>& list) {
  // An empty list is accepted and stored; the getter then gives an empty reference.
  Set(*this, "OutputClasses", output_classes_, list);
}

Ref<HartOutputClassList> HartStatusClasses::OutputClasses() const {
  return Get(*this, "OutputClasses", output_classes_);
}

void HartBitEnumValue::Value(std::int32_t mask) { Set(*this, "Value", value_, mask); }
void HartBitEnumValue::Description(std::string_view text) { Set(*this, "Description", description_, text); }
std::string HartBitEnumValue::Description() const { return Get(*this, "Description", description_).value_or(""); }
void HartBitEnumValue::Help(std::string_view text) { Set(*this, "Help", help_, text); }
void HartBitEnumValue::Class(const Ref<HartClassFlags>& flags) { Set(*this, "Class", class_, flags); }
void HartBitEnumValue::StatusClasses(const Ref<HartStatusClasses>& classes) {
  Set(*this, "StatusClasses", status_classes_, classes);
}
// The field is an optional reference, so it can be unset or set to an empty one. The caller gets
// an empty reference in both cases.
Ref<HartStatusClasses> HartBitEnumValue::StatusClasses() const {
  return Get(*this, "StatusClasses", status_classes_).value_or(nullptr);
}
void HartBitEnumValue::Action(const Ref<HartItemRef>& method) { Set(*this, "Action", action_, method); }

// --- HartVariableType --------------------------------------------------------

void HartVariableType::TypeCode(std::int32_t code) {
  // The members of this class record and store by hand: their fields lie together in the one
  // structure s_, which holds the whole state of the type.
  RecordPut(*this, "TypeCode", code);
  s_.type_code = code;
}
std::int32_t HartVariableType::TypeCode() const {
  RecordGet(*this, "TypeCode");
  return s_.type_code.value_or(0);
}
void HartVariableType::Size(std::int16_t size) {
  RecordPut(*this, "Size", size);
  s_.size = size;
}
void HartVariableType::ScalingFactor(const Variant& factor) {
  RecordPut(*this, "ScalingFactor", factor);
  s_.scaling_factor = factor;
}
void HartVariableType::DisplayFormat(std::string_view format) {
  RecordPut(*this, "DisplayFormat", format);
  // Makes a copy, since the view's characters belong to the caller and may be gone after the call.
  s_.display_format = std::string(format);
}
void HartVariableType::EditFormat(std::string_view format) {
  RecordPut(*this, "EditFormat", format);
  s_.edit_format = std::string(format);
}
void HartVariableType::MinMaxUpperBound(std::int16_t bound) {
  // Only stores the bound. MinValue and MaxValue do not consult it, so the order in which bounds
  // and values are put does not matter.
  RecordPut(*this, "MinMaxUpperBound", bound);
  s_.min_max_upper_bound = bound;
}
void HartVariableType::MinValue(std::int32_t index, const Variant& value) {
  RecordPut(*this, "MinValue", index, value);
  s_.min_values[index] = value;
}
void HartVariableType::MaxValue(std::int32_t index, const Variant& value) {
  RecordPut(*this, "MaxValue", index, value);
  s_.max_values[index] = value;
}
void HartVariableType::EnumUpperBound(std::int32_t bound) {
  RecordPut(*this, "EnumUpperBound", bound);
  s_.enum_upper_bound = bound;
}
// Entries are keyed by their code, not by position, so codes may have gaps and come in any order.
// A second put for a code replaces the first.
void HartVariableType::EnumValue(std::int32_t code, const Ref<HartEnumValue>& entry) {
  RecordPut(*this, "EnumValue", code, entry);
  if (!entry) throw HostError(E_POINTER, "HartVariableType.EnumValue: no entry");
  s_.enum_values[code] = entry;
}
Ref<HartEnumValue> HartVariableType::EnumValue(std::int32_t code) const {
  RecordGet(*this, "EnumValue", code);
  // Looks up without inserting: a code that has no entry gives an empty reference and leaves the
  // map as it was. As the put refuses empty entries, an empty result means that the code is
  // absent.
  const auto it = s_.enum_values.find(code);
  return Returned(it == s_.enum_values.end() ? Ref<HartEnumValue>() : it->second);
}
void HartVariableType::BitEnumUpperBound(std::int32_t bound) {
  RecordPut(*this, "BitEnumUpperBound", bound);
  s_.bit_enum_upper_bound = bound;
}
void HartVariableType::BitEnumValue(std::int32_t mask, const Ref<HartBitEnumValue>& entry) {
  RecordPut(*this, "BitEnumValue", mask, entry);
  if (!entry) throw HostError(E_POINTER, "HartVariableType.BitEnumValue: no entry");
  s_.bit_enum_values[mask] = entry;
}
// The mask is matched as a whole number, not bit by bit: an entry put under 3 is not found by
// asking for 1 or 2.
Ref<HartBitEnumValue> HartVariableType::BitEnumValue(std::int32_t mask) const {
  RecordGet(*this, "BitEnumValue", mask);
  const auto it = s_.bit_enum_values.find(mask);
  return Returned(it == s_.bit_enum_values.end() ? Ref<HartBitEnumValue>() : it->second);
}
void HartVariableType::IndexedArray(const Ref<HartArray>& array) {
  RecordPut(*this, "IndexedArray", array);
  s_.indexed_array = array;
}
Ref<HartArray> HartVariableType::IndexedArray() const {
  RecordGet(*this, "IndexedArray");
  return Returned(s_.indexed_array);
}
void HartVariableType::IndexList(const Ref<HartIndexList>& list) {
  RecordPut(*this, "IndexList", list);
  s_.index_list = list;
}
Ref<HartIndexList> HartVariableType::IndexList() const {
  RecordGet(*this, "IndexList");
  return Returned(s_.index_list);
}

// --- HartVariable ------------------------------------------------------------

HartVariable::HartVariable() : class_(MakeHostObject<HartClassFlags>()), type_(MakeHostObject<HartVariableType>()) {}

void HartVariable::Help(std::string_view text) { Set(*this, "Help", help_, text); }
void HartVariable::Label(std::string_view text) { Set(*this, "Label", label_, text); }
// Gives the variable's own flags object, made in the constructor, not a copy. A caller changes the
// class by setting flags on what it gets here.
Ref<HartClassFlags> HartVariable::Class() const { return Get(*this, "Class", class_); }
void HartVariable::Handling(std::int32_t index, bool value) {
  RecordPut(*this, "Handling", index, value);
  CheckIndex(index, HartHandlingIndex::Count, "HartVariable.Handling");
  handling_[static_cast<std::size_t>(index)] = value;
}
bool HartVariable::Handling(std::int32_t index) const {
  RecordGet(*this, "Handling", index);
  CheckIndex(index, HartHandlingIndex::Count, "HartVariable.Handling");
  return handling_[static_cast<std::size_t>(index)];
}
Ref<HartVariableType> HartVariable::VarType() const { return Get(*this, "VarType", type_); }
// Replaces the type object as a whole. A reference got from VarType earlier still points to the
// old one, and changes made through it no longer reach this variable.
void HartVariable::VarType(const Ref<HartVariableType>& type) { Set(*this, "VarType", type_, type); }
void HartVariable::ConstantUnit(std::string_view unit) { Set(*this, "ConstantUnit", constant_unit_, unit); }
void HartVariable::EditActions(const Ref<HartReferenceList>& actions) {
  Set(*this, "EditActions", edit_actions_, actions);
}
Ref<HartReferenceList> HartVariable::EditActions() const { return Get(*this, "EditActions", edit_actions_); }
Variant HartVariable::Value() const { return Get(*this, "Value", value_); }
void HartVariable::Value(const Variant& value) { Set(*this, "Value", value_, value); }

// --- Commands ----------------------------------------------------------------

void HartDataItem::DataKind(std::int32_t kind) { Set(*this, "DataKind", data_kind_, kind); }
void HartDataItem::Reference(const Ref<HartItemRef>& ref) {
  RecordPut(*this, "Reference", ref);
  reference_ = ref;
  // Remembers that a put took place, whatever it carried: a reference put as empty leaves
  // reference_ empty, just as it was before any put, and only this flag tells the two apart.
  reference_set_ = true;
}
void HartDataItem::Value(const Variant& value) { Set(*this, "Value", value_, value); }
void HartDataItem::Mask(std::int32_t mask) { Set(*this, "Mask", mask_, mask); }
void HartDataItem::IsInfo(bool value) { Set(*this, "IsInfo", is_info_, value); }
void HartDataItem::IsIndex(bool value) { Set(*this, "IsIndex", is_index_, value); }

void HartTransaction::Number(std::int32_t number) { Set(*this, "Number", number_, number); }
void HartTransaction::Request(const Ref<HartDataItemList>& list) { Set(*this, "Request", request_, list); }
// The list is shared with the caller, so data items added to it afterwards belong to the
// transaction without another put.
Ref<HartDataItemList> HartTransaction::Request() const { return Get(*this, "Request", request_); }
void HartTransaction::Reply(const Ref<HartDataItemList>& list) { Set(*this, "Reply", reply_, list); }
Ref<HartDataItemList> HartTransaction::Reply() const { return Get(*this, "Reply", reply_); }

void HartResponseCode::Code(std::int32_t code) { Set(*this, "Code", code_, code); }
void HartResponseCode::CodeType(std::int32_t type) { Set(*this, "CodeType", code_type_, type); }
void HartResponseCode::Description(std::string_view text) { Set(*this, "Description", description_, text); }
void HartResponseCode::Help(std::string_view text) { Set(*this, "Help", help_, text); }

// The list of transactions exists from the start, so a caller can add to what Transactions gives
// without putting a list first. The response codes get no such list here.
HartCommand::HartCommand() : transactions_(MakeHostObject<HartTransactionList>()) {}

void HartCommand::Number(std::int32_t number) { Set(*this, "Number", number_, number); }
void HartCommand::Operation(std::int32_t operation) { Set(*this, "Operation", operation_, operation); }
Ref<HartTransactionList> HartCommand::Transactions() const { return Get(*this, "Transactions", transactions_); }
void HartCommand::ResponseCodes(const Ref<HartResponseCodeList>& list) {
  Set(*this, "ResponseCodes", response_codes_, list);
}
Ref<HartResponseCodeList> HartCommand::ResponseCodes() const { return Get(*this, "ResponseCodes", response_codes_); }

// --- Menus and methods -------------------------------------------------------

void HartMenuItem::Reference(const Ref<HartItemRef>& ref) {
  Set(*this, "Reference", reference_, ref);
  // Set after the put, also where `ref` is empty, so that an item given an empty reference differs
  // from one never given any.
  reference_set_ = true;
}
void HartMenuItem::Qualifier(std::int32_t index, bool value) {
  RecordPut(*this, "Qualifier", index, value);
  // Checked between the record and the store, so a refused index leaves the qualifiers as they
  // were.
  CheckIndex(index, HartMenuItemQualifier::Count, "HartMenuItem.Qualifier");
  qualifiers_[static_cast<std::size_t>(index)] = value;
}

void HartMenu::Label(std::string_view text) { Set(*this, "Label", label_, text); }
void HartMenu::Items(const Ref<HartMenuItemList>& list) { Set(*this, "Items", items_, list); }
Ref<HartMenuItemList> HartMenu::Items() const { return Get(*this, "Items", items_); }

void HartMethod::Label(std::string_view text) { Set(*this, "Label", label_, text); }
void HartMethod::Help(std::string_view text) { Set(*this, "Help", help_, text); }

// --- Arrays, collections, relations ------------------------------------------

void HartArrayElement::Index(std::int16_t index) { Set(*this, "Index", index_, index); }
std::int16_t HartArrayElement::Index() const {
  RecordGet(*this, "Index");
  // Unlike the getters that fall back to 0 or an empty text, an unset index raises an error: 0 can
  // be a real index, and a made-up one would point to the wrong element.
  if (!index_) throw HostError(E_UNEXPECTED, "HartArrayElement.Index: the element has no index");
  return *index_;
}
void HartArrayElement::Description(std::string_view text) { Set(*this, "Description", description_, text); }
void HartArrayElement::Help(std::string_view text) { Set(*this, "Help", help_, text); }
void HartArrayElement::Reference(const Ref<HartItemRef>& ref) { Set(*this, "Reference", reference_, ref); }

void HartArray::Label(std::string_view text) { Set(*this, "Label", label_, text); }
void HartArray::Help(std::string_view text) { Set(*this, "Help", help_, text); }
void HartArray::Elements(const Ref<HartArrayElementList>& list) { Set(*this, "Elements", elements_, list); }
Ref<HartArrayElementList> HartArray::Elements() const { return Get(*this, "Elements", elements_); }

void HartMember::Name(std::string_view name) { Set(*this, "Name", name_, name); }
void HartMember::Description(std::string_view text) { Set(*this, "Description", description_, text); }
void HartMember::Help(std::string_view text) { Set(*this, "Help", help_, text); }
void HartMember::Reference(const Ref<HartItemRef>& ref) { Set(*this, "Reference", reference_, ref); }

void HartCollection::Label(std::string_view text) { Set(*this, "Label", label_, text); }
void HartCollection::Help(std::string_view text) { Set(*this, "Help", help_, text); }
void HartCollection::Members(const Ref<HartMemberList>& list) { Set(*this, "Members", members_, list); }
Ref<HartMemberList> HartCollection::Members() const { return Get(*this, "Members", members_); }

void HartRelation::UnitVariable(const Ref<HartItemRef>& ref) { Set(*this, "UnitVariable", unit_variable_, ref); }
void HartRelation::Dependents(const Ref<HartDependentList>& list) { Set(*this, "Dependents", dependents_, list); }
Ref<HartDependentList> HartRelation::Dependents() const { return Get(*this, "Dependents", dependents_); }

// --- Sink, keyed collection, byte array --------------------------------------

void HartErrorSink::ReportError(const BStr& message) {
  RecordCall(*this, "ReportError", message);
  // Keeps its own copy of the text, in the order of the reports; repeated messages are kept each
  // time.
  messages_.emplace_back(message.view());
}

void KeyedCollection::Add(const Variant& item, std::string_view key) {
  RecordCall(*this, "Add", item, key);
  // Keys are compared exactly, upper and lower case apart, by going through all entries. A key
  // already there is refused before anything is stored, so the first entry stays and the entries
  // keep the order in which they were added.
  const bool taken = std::any_of(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == key; });
  if (taken) throw HostError(E_INVALIDARG, "KeyedCollection.Add: key " + Quote(key) + " is already there");
  entries_.emplace_back(std::string(key), item);
}

std::int32_t KeyedCollection::Count() const {
  RecordGet(*this, "Count");
  return static_cast<std::int32_t>(entries_.size());
}

// A missing key is an error here, whereas HartItemCollection.Item answers with an empty reference.
// The value is given as a copy, so changing it does not change the entry.
Variant KeyedCollection::Item(std::string_view key) const {
  RecordGet(*this, "Item", key);
  for (const auto& [k, v] : entries_) {
    if (k == key) return v;
  }
  throw HostError(E_INVALIDARG, "KeyedCollection.Item: no key " + Quote(key));
}

void HartByteArray::Size(std::int32_t size) {
  RecordPut(*this, "Size", size);
  // Must come before the cast: a negative size would turn into an enormous one and resize would
  // fail with another error.
  if (size < 0) throw HostError(E_INVALIDARG, "HartByteArray.Size: negative size");
  // From here on the length is fixed for Text, even where the size put was 0. Resizing keeps the
  // leading bytes and fills new ones with zero.
  sized_ = true;
  bytes_.resize(static_cast<std::size_t>(size), 0);
}

std::int32_t HartByteArray::Size() const {
  RecordGet(*this, "Size");
  return static_cast<std::int32_t>(bytes_.size());
}

// Stops at the first zero byte, or at the end where there is none. The bytes 65, 66, 0, 67 read as
// AB; the 67 can be read only through Element.
std::string HartByteArray::Text() const {
  RecordGet(*this, "Text");
  const auto end = std::find(bytes_.begin(), bytes_.end(), std::uint8_t{0});
  return std::string(bytes_.begin(), end);
}

void HartByteArray::Text(std::string_view text) {
  RecordPut(*this, "Text", text);
  // Without a size, the array takes the length of the text. The flag stays false, so a later text
  // can change the length again.
  if (!sized_) {
    bytes_.assign(text.begin(), text.end());
    return;
  }
  // Clearing first keeps the tail of a longer earlier text from showing behind a shorter one. With
  // a size of 4, AB gives 65, 66, 0, 0, and ABCDEF is cut to ABCD with no zero byte after it.
  std::fill(bytes_.begin(), bytes_.end(), std::uint8_t{0});
  std::copy_n(text.begin(), std::min(text.size(), bytes_.size()), bytes_.begin());
}

std::uint8_t HartByteArray::Element(std::int32_t index) const {
  RecordGet(*this, "Element", index);
  // The limit is the array's current length, so an array that is still empty refuses every index.
  CheckIndex(index, static_cast<std::int32_t>(bytes_.size()), "HartByteArray.Element");
  return bytes_[static_cast<std::size_t>(index)];
}

}  // namespace hart
