// The classes of the host component library that the component creates and
// fills: item references and items, variables and their types, commands,
// menus, methods, arrays, collections, unit relations and their parts.
//
// Members in mixed case (Help, Label, Add ...) are the host operations that
// the component calls; each is recorded in the call journal and may be made
// to fail there. Members in lower case (help(), label() ...) are for the
// host's own reading and record nothing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/hart_types.h"
#include "host/journal.h"
#include "host/ref.h"
#include "host/text.h"
#include "host/variant.h"

#define HART_HOST_CLASS(Name)                           \
 public:                                                \
  static constexpr std::string_view kClassName = #Name; \
  std::string_view class_name() const override { return kClassName; }

namespace hart {

class HartArray;
class HartCollection;
class HartCommand;
class HartMenu;
class HartMethod;
class HartRelation;
class HartVariable;

// A list whose Add places the new element by position: Before k inserts it
// at position k (1-based), else After k behind position k, else (both 0) at
// the end.
template <class T>
class PositionalList : public HostObject {
 public:
  void Add(const Ref<T>& element, std::int32_t before, std::int32_t after) {
    RecordCall(*this, "Add", element, before, after);
    const auto size = static_cast<std::int32_t>(elements_.size());
    std::int32_t at = size;
    if (before != 0) {
      if (before < 1 || before > size + 1) throw HostError(E_INVALIDARG, "Add: position out of range");
      at = before - 1;
    } else if (after != 0) {
      if (after < 1 || after > size) throw HostError(E_INVALIDARG, "Add: position out of range");
      at = after;
    }
    elements_.insert(elements_.begin() + at, element);
  }
  std::int32_t Count() const {
    RecordGet(*this, "Count");
    return static_cast<std::int32_t>(elements_.size());
  }
  // 1-based.
  Ref<T> Item(std::int32_t index) const {
    RecordGet(*this, "Item", index);
    if (index < 1 || index > static_cast<std::int32_t>(elements_.size())) {
      throw HostError(E_INVALIDARG, "Item: index out of range");
    }
    return Returned(elements_[static_cast<std::size_t>(index - 1)]);
  }
  const std::vector<Ref<T>>& elements() const noexcept { return elements_; }

 private:
  std::vector<Ref<T>> elements_;
};

// A list whose Add appends.
template <class T>
class AppendList : public HostObject {
 public:
  void Add(const T& element) {
    RecordCall(*this, "Add", element);
    elements_.push_back(element);
  }
  std::int32_t Count() const {
    RecordGet(*this, "Count");
    return static_cast<std::int32_t>(elements_.size());
  }
  const std::vector<T>& elements() const noexcept { return elements_; }

 private:
  std::vector<T> elements_;
};

class HartItemRef : public HostObject {
  HART_HOST_CLASS(HartItemRef)
 public:
  void Init(const BStr& name, std::int32_t kind);
  BStr Name() const;
  std::int32_t Kind() const;

  std::string_view name() const noexcept { return name_.view(); }
  std::int32_t kind() const noexcept { return kind_; }

 private:
  BStr name_;
  std::int32_t kind_ = -1;
};

// A list of item references: CommandList, RelationList, edit actions, the
// pending abort methods of a method run.
class HartReferenceList : public PositionalList<HartItemRef> {
  HART_HOST_CLASS(HartReferenceList)
};

// The generic view of a registered item.
class HartItem : public HostObject, public std::enable_shared_from_this<HartItem> {
 public:
  static constexpr std::string_view kClassName = "HartItem";

  Ref<HartItemRef> ItemRef() const;
  void ItemRef(const Ref<HartItemRef>& ref);
  Ref<HartItem> AsItem();
  Ref<HartVariable> AsVariable();
  Ref<HartCommand> AsCommand();
  Ref<HartMenu> AsMenu();
  Ref<HartMethod> AsMethod();
  Ref<HartRelation> AsRelation();
  Ref<HartArray> AsArray();
  Ref<HartCollection> AsCollection();

  const Ref<HartItemRef>& item_ref() const noexcept { return item_ref_; }

 private:
  template <class T>
  Ref<T> As(std::string_view member);
  Ref<HartItemRef> item_ref_;
};

// The component model's collection of registered items.
class HartItemCollection : public HostObject {
  HART_HOST_CLASS(HartItemCollection)
 public:
  void Add(const Ref<HartItem>& item);
  // The item registered under the reference's name and kind (the latest one
  // when it was registered twice), or Nothing.
  Ref<HartItem> Item(const Ref<HartItemRef>& ref) const;
  std::int32_t Count() const;

  const std::vector<Ref<HartItem>>& items() const noexcept { return items_; }
  Ref<HartItem> find(std::string_view name, std::int32_t kind) const;
  // The host's own dropping of every item of that name and kind; records
  // nothing. Returns how many it dropped.
  std::size_t remove(std::string_view name, std::int32_t kind);

 private:
  std::vector<Ref<HartItem>> items_;
};

class HartClassFlags : public HostObject {
  HART_HOST_CLASS(HartClassFlags)
 public:
  void Flag(std::int32_t index, bool value);
  bool Flag(std::int32_t index) const;

  bool flag(std::int32_t index) const { return flags_.at(static_cast<std::size_t>(index)); }

 private:
  std::vector<bool> flags_ = std::vector<bool>(HartClassIndex::Count, false);
};

class HartEnumValue : public HostObject {
  HART_HOST_CLASS(HartEnumValue)
 public:
  void Value(std::int32_t value);
  std::int32_t Value() const;
  void Description(std::string_view text);
  std::string Description() const;
  void Help(std::string_view text);
  std::string Help() const;

  // Each property as it was set, or nothing when it never was.
  const std::optional<std::int32_t>& value() const noexcept { return value_; }
  const std::optional<std::string>& description() const noexcept { return description_; }
  const std::optional<std::string>& help() const noexcept { return help_; }

 private:
  std::optional<std::int32_t> value_;
  std::optional<std::string> description_;
  std::optional<std::string> help_;
};

class HartOutputClass : public HostObject {
  HART_HOST_CLASS(HartOutputClass)
 public:
  void Kind(std::int32_t kind);
  void Flag(std::int32_t index, bool value);

  // As set, or nothing when never set.
  const std::optional<std::int32_t>& kind() const noexcept { return kind_; }
  std::optional<bool> flag(std::int32_t index) const { return flags_.at(static_cast<std::size_t>(index)); }

 private:
  std::optional<std::int32_t> kind_;
  std::vector<std::optional<bool>> flags_ = std::vector<std::optional<bool>>(HartOutputClassFlag::Count);
};

class HartOutputClassList : public AppendList<Ref<HartOutputClass>> {
  HART_HOST_CLASS(HartOutputClassList)
};

class HartStatusClasses : public HostObject {
  HART_HOST_CLASS(HartStatusClasses)
 public:
  void Flag(std::int32_t index, bool value);
  void OutputClasses(const Ref<HartOutputClassList>& list);
  Ref<HartOutputClassList> OutputClasses() const;

  // A flag as set, or nothing when never set.
  std::optional<bool> flag(std::int32_t index) const { return flags_.at(static_cast<std::size_t>(index)); }
  // Nothing when never set.
  const Ref<HartOutputClassList>& output_classes() const noexcept { return output_classes_; }

 private:
  std::vector<std::optional<bool>> flags_ = std::vector<std::optional<bool>>(HartStatusClassIndex::Count);
  Ref<HartOutputClassList> output_classes_;
};

class HartBitEnumValue : public HostObject {
  HART_HOST_CLASS(HartBitEnumValue)
 public:
  void Value(std::int32_t mask);
  void Description(std::string_view text);
  std::string Description() const;
  void Help(std::string_view text);
  void Class(const Ref<HartClassFlags>& flags);
  void StatusClasses(const Ref<HartStatusClasses>& classes);
  Ref<HartStatusClasses> StatusClasses() const;
  void Action(const Ref<HartItemRef>& method);

  // Each property as it was set, or nothing when it never was; an object
  // property set to Nothing holds an empty reference.
  const std::optional<std::int32_t>& value() const noexcept { return value_; }
  const std::optional<std::string>& description() const noexcept { return description_; }
  const std::optional<std::string>& help() const noexcept { return help_; }
  const std::optional<Ref<HartClassFlags>>& class_flags() const noexcept { return class_; }
  const std::optional<Ref<HartStatusClasses>>& status_classes() const noexcept { return status_classes_; }
  const std::optional<Ref<HartItemRef>>& action() const noexcept { return action_; }

 private:
  std::optional<std::int32_t> value_;
  std::optional<std::string> description_;
  std::optional<std::string> help_;
  std::optional<Ref<HartClassFlags>> class_;
  std::optional<Ref<HartStatusClasses>> status_classes_;
  std::optional<Ref<HartItemRef>> action_;
};

// The valid values of an index variable.
class HartIndexList : public AppendList<Variant> {
  HART_HOST_CLASS(HartIndexList)
};

class HartVariableType : public HostObject {
  HART_HOST_CLASS(HartVariableType)
 public:
  void TypeCode(std::int32_t code);
  std::int32_t TypeCode() const;
  void Size(std::int16_t size);
  void ScalingFactor(const Variant& factor);
  void DisplayFormat(std::string_view format);
  void EditFormat(std::string_view format);
  void MinMaxUpperBound(std::int16_t bound);
  void MinValue(std::int32_t index, const Variant& value);
  void MaxValue(std::int32_t index, const Variant& value);
  void EnumUpperBound(std::int32_t bound);
  // Stores the entry under the code; a second store under a code replaces
  // the first.
  void EnumValue(std::int32_t code, const Ref<HartEnumValue>& entry);
  // The entry stored under the code, or Nothing.
  Ref<HartEnumValue> EnumValue(std::int32_t code) const;
  void BitEnumUpperBound(std::int32_t bound);
  void BitEnumValue(std::int32_t mask, const Ref<HartBitEnumValue>& entry);
  Ref<HartBitEnumValue> BitEnumValue(std::int32_t mask) const;
  void IndexedArray(const Ref<HartArray>& array);
  Ref<HartArray> IndexedArray() const;
  void IndexList(const Ref<HartIndexList>& list);
  Ref<HartIndexList> IndexList() const;

  struct Snapshot {
    std::optional<std::int32_t> type_code;
    std::optional<std::int16_t> size;
    std::optional<Variant> scaling_factor;
    std::optional<std::string> display_format;
    std::optional<std::string> edit_format;
    std::optional<std::int16_t> min_max_upper_bound;
    std::map<std::int32_t, Variant> min_values;
    std::map<std::int32_t, Variant> max_values;
    std::optional<std::int32_t> enum_upper_bound;
    std::map<std::int32_t, Ref<HartEnumValue>> enum_values;
    std::optional<std::int32_t> bit_enum_upper_bound;
    std::map<std::int32_t, Ref<HartBitEnumValue>> bit_enum_values;
    Ref<HartArray> indexed_array;
    Ref<HartIndexList> index_list;
  };
  const Snapshot& state() const noexcept { return s_; }

 private:
  Snapshot s_;
};

class HartVariable : public HartItem {
  HART_HOST_CLASS(HartVariable)
 public:
  HartVariable();

  void Help(std::string_view text);
  void Label(std::string_view text);
  Ref<HartClassFlags> Class() const;
  void Handling(std::int32_t index, bool value);
  bool Handling(std::int32_t index) const;
  Ref<HartVariableType> VarType() const;
  void VarType(const Ref<HartVariableType>& type);
  void ConstantUnit(std::string_view unit);
  void EditActions(const Ref<HartReferenceList>& actions);
  Ref<HartReferenceList> EditActions() const;
  Variant Value() const;
  void Value(const Variant& value);

  const std::optional<std::string>& help() const noexcept { return help_; }
  const std::optional<std::string>& label() const noexcept { return label_; }
  const Ref<HartClassFlags>& class_flags() const noexcept { return class_; }
  bool handling(std::int32_t index) const { return handling_.at(static_cast<std::size_t>(index)); }
  const Ref<HartVariableType>& var_type() const noexcept { return type_; }
  const std::optional<std::string>& constant_unit() const noexcept { return constant_unit_; }
  const Ref<HartReferenceList>& edit_actions() const noexcept { return edit_actions_; }
  const Variant& value() const noexcept { return value_; }
  // Sets the current value as the host does, without recording a call.
  void set_value(Variant value) { value_ = std::move(value); }

 private:
  std::optional<std::string> help_;
  std::optional<std::string> label_;
  Ref<HartClassFlags> class_;
  std::vector<bool> handling_ = std::vector<bool>(HartHandlingIndex::Count, false);
  Ref<HartVariableType> type_;
  std::optional<std::string> constant_unit_;
  Ref<HartReferenceList> edit_actions_;
  Variant value_;
};

class HartDataItem : public HostObject {
  HART_HOST_CLASS(HartDataItem)
 public:
  void DataKind(std::int32_t kind);
  void Reference(const Ref<HartItemRef>& ref);
  void Value(const Variant& value);
  void Mask(std::int32_t mask);
  void IsInfo(bool value);
  void IsIndex(bool value);

  std::optional<std::int32_t> data_kind() const noexcept { return data_kind_; }
  const Ref<HartItemRef>& reference() const noexcept { return reference_; }
  bool reference_set() const noexcept { return reference_set_; }
  const std::optional<Variant>& value() const noexcept { return value_; }
  std::optional<std::int32_t> mask() const noexcept { return mask_; }
  std::optional<bool> is_info() const noexcept { return is_info_; }
  std::optional<bool> is_index() const noexcept { return is_index_; }

 private:
  std::optional<std::int32_t> data_kind_;
  Ref<HartItemRef> reference_;
  bool reference_set_ = false;
  std::optional<Variant> value_;
  std::optional<std::int32_t> mask_;
  std::optional<bool> is_info_;
  std::optional<bool> is_index_;
};

class HartDataItemList : public PositionalList<HartDataItem> {
  HART_HOST_CLASS(HartDataItemList)
};

class HartTransaction : public HostObject {
  HART_HOST_CLASS(HartTransaction)
 public:
  void Number(std::int32_t number);
  void Request(const Ref<HartDataItemList>& list);
  Ref<HartDataItemList> Request() const;
  void Reply(const Ref<HartDataItemList>& list);
  Ref<HartDataItemList> Reply() const;

  std::optional<std::int32_t> number() const noexcept { return number_; }
  const Ref<HartDataItemList>& request() const noexcept { return request_; }
  const Ref<HartDataItemList>& reply() const noexcept { return reply_; }

 private:
  std::optional<std::int32_t> number_;
  Ref<HartDataItemList> request_;
  Ref<HartDataItemList> reply_;
};

class HartTransactionList : public AppendList<Ref<HartTransaction>> {
  HART_HOST_CLASS(HartTransactionList)
};

class HartResponseCode : public HostObject {
  HART_HOST_CLASS(HartResponseCode)
 public:
  void Code(std::int32_t code);
  void CodeType(std::int32_t type);
  void Description(std::string_view text);
  void Help(std::string_view text);

  std::optional<std::int32_t> code() const noexcept { return code_; }
  std::optional<std::int32_t> code_type() const noexcept { return code_type_; }
  const std::optional<std::string>& description() const noexcept { return description_; }
  const std::optional<std::string>& help() const noexcept { return help_; }

 private:
  std::optional<std::int32_t> code_;
  std::optional<std::int32_t> code_type_;
  std::optional<std::string> description_;
  std::optional<std::string> help_;
};

class HartResponseCodeList : public AppendList<Ref<HartResponseCode>> {
  HART_HOST_CLASS(HartResponseCodeList)
};

class HartCommand : public HartItem {
  HART_HOST_CLASS(HartCommand)
 public:
  HartCommand();

  void Number(std::int32_t number);
  void Operation(std::int32_t operation);
  Ref<HartTransactionList> Transactions() const;
  void ResponseCodes(const Ref<HartResponseCodeList>& list);
  Ref<HartResponseCodeList> ResponseCodes() const;

  std::optional<std::int32_t> number() const noexcept { return number_; }
  std::optional<std::int32_t> operation() const noexcept { return operation_; }
  const Ref<HartTransactionList>& transactions() const noexcept { return transactions_; }
  const Ref<HartResponseCodeList>& response_codes() const noexcept { return response_codes_; }

 private:
  std::optional<std::int32_t> number_;
  std::optional<std::int32_t> operation_;
  Ref<HartTransactionList> transactions_;
  Ref<HartResponseCodeList> response_codes_;
};

// One entry of a menu. A reference set to Nothing and a qualifier set to
// False are told apart from ones never set.
class HartMenuItem : public HostObject {
  HART_HOST_CLASS(HartMenuItem)
 public:
  void Reference(const Ref<HartItemRef>& ref);
  void Qualifier(std::int32_t index, bool value);

  const Ref<HartItemRef>& reference() const noexcept { return reference_; }
  bool reference_set() const noexcept { return reference_set_; }
  // The value the qualifier was set to, or nothing when it never was.
  std::optional<bool> qualifier(std::int32_t index) const { return qualifiers_.at(static_cast<std::size_t>(index)); }

 private:
  Ref<HartItemRef> reference_;
  bool reference_set_ = false;
  std::vector<std::optional<bool>> qualifiers_ = std::vector<std::optional<bool>>(HartMenuItemQualifier::Count);
};

class HartMenuItemList : public PositionalList<HartMenuItem> {
  HART_HOST_CLASS(HartMenuItemList)
};

class HartMenu : public HartItem {
  HART_HOST_CLASS(HartMenu)
 public:
  void Label(std::string_view text);
  void Items(const Ref<HartMenuItemList>& list);
  Ref<HartMenuItemList> Items() const;

  const std::optional<std::string>& label() const noexcept { return label_; }
  const Ref<HartMenuItemList>& items() const noexcept { return items_; }

 private:
  std::optional<std::string> label_;
  Ref<HartMenuItemList> items_;
};

class HartMethod : public HartItem {
  HART_HOST_CLASS(HartMethod)
 public:
  void Label(std::string_view text);
  void Help(std::string_view text);

  const std::optional<std::string>& label() const noexcept { return label_; }
  const std::optional<std::string>& help() const noexcept { return help_; }

 private:
  std::optional<std::string> label_;
  std::optional<std::string> help_;
};

// An array element; each property stays unset until the component sets it
// (an index of 0 is a real index).
class HartArrayElement : public HostObject {
  HART_HOST_CLASS(HartArrayElement)
 public:
  void Index(std::int16_t index);
  // The index; an element whose index was never set fails.
  std::int16_t Index() const;
  void Description(std::string_view text);
  void Help(std::string_view text);
  void Reference(const Ref<HartItemRef>& ref);

  const std::optional<std::int16_t>& index() const noexcept { return index_; }
  const std::optional<std::string>& description() const noexcept { return description_; }
  const std::optional<std::string>& help() const noexcept { return help_; }
  // Unset, set to Nothing, or set to a reference.
  const std::optional<Ref<HartItemRef>>& reference() const noexcept { return reference_; }

 private:
  std::optional<std::int16_t> index_;
  std::optional<std::string> description_;
  std::optional<std::string> help_;
  std::optional<Ref<HartItemRef>> reference_;
};

class HartArrayElementList : public PositionalList<HartArrayElement> {
  HART_HOST_CLASS(HartArrayElementList)
};

class HartArray : public HartItem {
  HART_HOST_CLASS(HartArray)
 public:
  void Label(std::string_view text);
  void Help(std::string_view text);
  void Elements(const Ref<HartArrayElementList>& list);
  Ref<HartArrayElementList> Elements() const;

  const std::optional<std::string>& label() const noexcept { return label_; }
  const std::optional<std::string>& help() const noexcept { return help_; }
  const Ref<HartArrayElementList>& elements() const noexcept { return elements_; }

 private:
  std::optional<std::string> label_;
  std::optional<std::string> help_;
  Ref<HartArrayElementList> elements_;
};

// A collection member; each property stays unset until the component sets
// it.
class HartMember : public HostObject {
  HART_HOST_CLASS(HartMember)
 public:
  void Name(std::string_view name);
  void Description(std::string_view text);
  void Help(std::string_view text);
  void Reference(const Ref<HartItemRef>& ref);

  const std::optional<std::string>& name() const noexcept { return name_; }
  const std::optional<std::string>& description() const noexcept { return description_; }
  const std::optional<std::string>& help() const noexcept { return help_; }
  // Unset, set to Nothing, or set to a reference.
  const std::optional<Ref<HartItemRef>>& reference() const noexcept { return reference_; }

 private:
  std::optional<std::string> name_;
  std::optional<std::string> description_;
  std::optional<std::string> help_;
  std::optional<Ref<HartItemRef>> reference_;
};

class HartMemberList : public AppendList<Ref<HartMember>> {
  HART_HOST_CLASS(HartMemberList)
};

class HartCollection : public HartItem {
  HART_HOST_CLASS(HartCollection)
 public:
  void Label(std::string_view text);
  void Help(std::string_view text);
  void Members(const Ref<HartMemberList>& list);
  Ref<HartMemberList> Members() const;

  const std::optional<std::string>& label() const noexcept { return label_; }
  const std::optional<std::string>& help() const noexcept { return help_; }
  const Ref<HartMemberList>& members() const noexcept { return members_; }

 private:
  std::optional<std::string> label_;
  std::optional<std::string> help_;
  Ref<HartMemberList> members_;
};

class HartDependentList : public AppendList<Ref<HartItemRef>> {
  HART_HOST_CLASS(HartDependentList)
};

// A unit relation.
class HartRelation : public HartItem {
  HART_HOST_CLASS(HartRelation)
 public:
  void UnitVariable(const Ref<HartItemRef>& ref);
  void Dependents(const Ref<HartDependentList>& list);
  Ref<HartDependentList> Dependents() const;

  const Ref<HartItemRef>& unit_variable() const noexcept { return unit_variable_; }
  const Ref<HartDependentList>& dependents() const noexcept { return dependents_; }

 private:
  Ref<HartItemRef> unit_variable_;
  Ref<HartDependentList> dependents_;
};

// Host interfaces that the component only receives and gives back.
class HartEditDisplay : public HartItem {
  HART_HOST_CLASS(HartEditDisplay)
};
class HartRefreshRelation : public HartItem {
  HART_HOST_CLASS(HartRefreshRelation)
};
class HartWriteAsOneRelation : public HartItem {
  HART_HOST_CLASS(HartWriteAsOneRelation)
};

// The component model's message sink; keeps the messages in order.
class HartErrorSink : public HostObject {
  HART_HOST_CLASS(HartErrorSink)
 public:
  virtual void ReportError(const BStr& message);

  const std::vector<std::string>& messages() const noexcept { return messages_; }
  void clear() { messages_.clear(); }

 private:
  std::vector<std::string> messages_;
};

// A keyed collection of the component runtime: what GetCompilerAttrs returns
// and what a method body hands its context as its locals.
class KeyedCollection : public HostObject {
  HART_HOST_CLASS(KeyedCollection)
 public:
  // Appends; a key that is already there fails.
  void Add(const Variant& item, std::string_view key);
  std::int32_t Count() const;
  // The item under the key; an unknown key fails.
  Variant Item(std::string_view key) const;

  const std::vector<std::pair<std::string, Variant>>& entries() const noexcept { return entries_; }

 private:
  std::vector<std::pair<std::string, Variant>> entries_;
};
using MethodLocals = KeyedCollection;

// A method's character-array local: a fixed number of bytes.
class HartByteArray : public HostObject {
  HART_HOST_CLASS(HartByteArray)
 public:
  void Size(std::int32_t size);
  std::int32_t Size() const;
  // The contents up to the first zero byte.
  std::string Text() const;
  // Stores the text; with a size set, it is cut to the size and the rest of
  // the bytes are zero.
  void Text(std::string_view text);
  std::uint8_t Element(std::int32_t index) const;

  const std::vector<std::uint8_t>& bytes() const noexcept { return bytes_; }
  void set_bytes(std::vector<std::uint8_t> bytes) { bytes_ = std::move(bytes); }

 private:
  bool sized_ = false;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace hart
