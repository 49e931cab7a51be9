#include "commands/engine/command_engine.h"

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

Ref<HartItemRef> NewItemRef(std::string_view name, std::int32_t kind) {
  Ref<HartItemRef> ref = hart::New<HartItemRef>();
  ref->Init(BStr(name), kind);
  return ref;
}

void Report(const Request& r, const Field& field, std::string_view text) {
  ReportAt(r.ComponentModel, SourcePosition{r.definition.source_file, field.line, field.column}, text);
}

// The member of an array element: the element by a constant index or by the
// current value of a code variable. Element, member and the member's kind
// are checked; what fails is reported and gives the empty reference. The
// array and the code variable are not checked: a missing one fails the next
// call made on it.
Ref<HartItemRef> ResolveElementMember(const Request& r, const Field& field) {
  const Ref<HartItemRef> array_ref = NewItemRef(field.container, hart::HartItemKind::Array);
  const Ref<hart::HartArray> array = r.Kernel->GetArray(array_ref);
  const Ref<HartItem> array_item = array->AsItem();
  Variant index;
  if (field.kind == FieldKind::TransmitterMember) {
    const Ref<HartItemRef> code_ref = NewItemRef(field.code, hart::HartItemKind::Variable);
    const Ref<hart::HartVariable> code = r.Kernel->GetVariable(code_ref);
    index = code->Value();  // handed on as the host holds it
  } else {
    index = Variant::I2(field.number);
  }
  const Ref<hart::HartArray> array_handle = array_item->AsArray();
  const Ref<HartItem> element = r.Kernel->GetArrayElement(array_handle, index);
  Ref<HartItem> member;
  if (!element) {
    Report(r, field, kReferenceIsNothing);
  } else {
    const Ref<hart::HartCollection> collection = element->AsCollection();
    member = r.Kernel->GetCollectionMember(collection, Variant::Text(field.name));
  }
  if (!element || !member) {
    Report(r, field, kReferenceIsNothing);
    return {};
  }
  Ref<HartItemRef> member_ref = member->ItemRef();
  if (member_ref->Kind() != hart::HartItemKind::Variable) {
    Report(r, field, kReferenceIsNoVariable);
    return {};
  }
  return member_ref;
}

// A member of a collection, taken as the host gives it: no check, no
// report; a missing collection or member fails the next call made on it.
Ref<HartItemRef> ResolveCollectionMember(const Request& r, const Field& field) {
  const Ref<HartItemRef> collection_ref = NewItemRef(field.container, hart::HartItemKind::Collection);
  const Ref<hart::HartCollection> collection = r.Kernel->GetCollection(collection_ref);
  const Ref<HartItem> collection_item = collection->AsItem();
  const Ref<hart::HartCollection> collection_handle = collection_item->AsCollection();
  const Ref<HartItem> member = r.Kernel->GetCollectionMember(collection_handle, Variant::Text(field.name));
  return member->ItemRef();
}

Ref<HartItemRef> FieldReference(const Request& r, const Field& field) {
  switch (field.kind) {
    case FieldKind::DynamicMember:
    case FieldKind::TransmitterMember: return ResolveElementMember(r, field);
    case FieldKind::Sensor1Member: return ResolveCollectionMember(r, field);
    case FieldKind::Variable:
    case FieldKind::Constant: break;
  }
  return NewItemRef(field.name, hart::HartItemKind::Variable);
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
