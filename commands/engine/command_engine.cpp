#include "commands/engine/command_engine.h"

#include "base/item_refs.h"
#include "base/member_resolver.h"

namespace m4q::commands {

namespace {

using hart::HartDataItem;
using hart::HartDataItemList;
using hart::HartItem;
using hart::HartItemRef;
using hart::HartTransaction;

// What one request works with.
struct Request {
  const Command& definition;
  const KernelRef& Kernel;
  const ModelRef& ComponentModel;
};

enum class Side { Request, Reply };

// A member of an array element, as the device checks it: the array and the
// code variable are not checked (a missing one fails the next call made on
// it); a missing element is reported twice, once for the element and once
// more with the member it has none of: the device does it so. A member that
// is no variable is reported with "variable" in lower case, as the commands'
// own text has it.
constexpr ResolvePolicy kElementMember{
    .handle = Handle::ThroughItem,
    .missing_container = MissingContainer::FailsNextCall,
    .missing_element_reports = 2,
    .accepted = {hart::HartItemKind::Variable},
    .wrong_kind = kReferenceIsNoVariable,
};
static_assert(CheckPolicy(kElementMember));

// A member of a collection named directly, taken as the host gives it: no
// check and no report, the device does it so; a missing collection or
// member fails the next call made on it.
constexpr ResolvePolicy kNamedMember{.checked = false, .handle = Handle::ThroughItem};
static_assert(CheckPolicy(kNamedMember));

Ref<HartItemRef> FieldReference(const Request& r, const Field& field) {
  const ReportPlaces places = At({r.definition.source_file, field.line, field.column});
  switch (field.kind) {
    case FieldKind::DynamicMember:      // element `number`
    case FieldKind::TransmitterMember:  // the element that the current value of `code` names
      return ResolveReference(r.Kernel, r.ComponentModel,
                              {.container = field.container,
                               .index = {.number = field.number, .code_variable = field.code},
                               .member = field.member},
                              kElementMember, places);
    case FieldKind::Sensor1Member:
      return ResolveReference(r.Kernel, r.ComponentModel,
                              {.start = Container::Collection, .container = field.container, .member = field.member},
                              kNamedMember, places);
    case FieldKind::Variable:
    case FieldKind::Constant: break;
  }
  return NewItemRef(field.variable);
}

Ref<HartDataItem> MakeDataItem(const Request& r, const Field& field) {
  Ref<HartDataItem> item = hart::New<HartDataItem>();
  if (field.kind == FieldKind::Constant) {
    item->DataKind(hart::HartDataKind::Constant);
    item->Value(Variant::I2(field.number));
    return item;
  }
  item->DataKind(hart::HartDataKind::Reference);
  const Ref<HartItemRef> reference = FieldReference(r, field);
  item->Reference(reference);
  item->Mask(field.mask);
  if (field.flags != FieldFlags::None) item->IsInfo(true);
  if (field.flags == FieldFlags::InfoIndex) item->IsIndex(true);
  return item;
}

// Attaches a new list on the given side, then builds the fields from the
// last to the first, each inserted ahead of the others into the list read
// back from the transaction: the finished list is in wire order.
void FillList(const Request& r, const Ref<HartTransaction>& transaction, Side side, std::span<const Field> fields) {
  const Ref<HartDataItemList> list = hart::New<HartDataItemList>();
  if (side == Side::Request) {
    transaction->Request(list);
  } else {
    transaction->Reply(list);
  }
  for (auto field = fields.rbegin(); field != fields.rend(); ++field) {
    const Ref<HartDataItem> item = MakeDataItem(r, *field);
    const Ref<HartDataItemList> target = side == Side::Request ? transaction->Request() : transaction->Reply();
    const std::int32_t before = 1;
    const std::int32_t after = 0;
    target->Add(item, before, after);
  }
}

}  // namespace

Ref<hart::HartCommand> FillCommand(const Command& definition, const KernelRef& Kernel, const ModelRef& ComponentModel,
                                   Ref<hart::HartCommand>& Obj) {
  const Request r{definition, Kernel, ComponentModel};
  Obj->Number(definition.number);
  Obj->Operation(definition.operation);
  for (const Transaction& t : definition.transactions) {
    const Ref<HartTransaction> transaction = hart::New<HartTransaction>();
    transaction->Number(t.number);
    FillList(r, transaction, Side::Request, t.request);
    FillList(r, transaction, Side::Reply, t.reply);
    const Ref<hart::HartTransactionList> transactions = Obj->Transactions();
    transactions->Add(transaction);
  }
  Obj->ResponseCodes(hart::New<hart::HartResponseCodeList>());
  for (const ResponseCode& rc : definition.response_codes) {
    const Ref<hart::HartResponseCode> code = hart::New<hart::HartResponseCode>();
    code->Code(rc.code);
    code->CodeType(rc.type);
    code->Description(rc.description);
    code->Help("");
    const Ref<hart::HartResponseCodeList> codes = Obj->ResponseCodes();
    codes->Add(code);
  }
  return Obj;
}

}  // namespace m4q::commands
