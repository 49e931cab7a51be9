// ddhost's JSON view of the host objects: keys, order and code names.
#include "tools/json/describe.h"

#include <gtest/gtest.h>

#include "tests/support/test_host.h"

namespace m4q::testing {
namespace {

using ddhost::Json;
using hart::MakeHostObject;
using hart::Ref;

// Compares parsed JSON, not text, so the spacing and line breaks of the expected strings do not
// count. On a mismatch the whole description is printed, indented by two, since a failed
// comparison of nested objects is hard to read otherwise.
void ExpectJson(const Ref<hart::HartItem>& item, std::string_view expected) {
  EXPECT_EQ(ddhost::DescribeItem(item), Json::parse(expected)) << ddhost::DescribeItem(item).dump(2);
}

// Flags and entries are set here in descending order and expected in ascending order, so a
// description that followed the order of the calls would fail.
TEST(Describe, VariableWithEntriesInAscendingCodeAndFlagNames) {
  auto v = MakeItem<hart::HartVariable>("units", hart::HartItemKind::Variable);
  v->Help("h");
  v->Label("l");
  // Class11 goes in before Class2, and the expected list has Class2 first. That is the order of
  // the index: sorted as text, "Class11" would come before "Class2".
  v->Class()->Flag(hart::HartClassIndex::Class11, true);
  v->Class()->Flag(hart::HartClassIndex::Class2, true);
  v->Handling(hart::HartHandlingIndex::HandlingRead, true);
  v->VarType()->TypeCode(hart::HartTypeCode::TypeEnumerated);
  v->VarType()->Size(1);
  // The expected 0.01 is parsed as a double, and 0.01f widened to a double is about 0.0099999998,
  // which is not equal to it. The description must therefore give the short decimal form of an R4,
  // not the widened bits.
  v->VarType()->MinValue(0, hart::Variant::R4(0.01f));
  v->VarType()->EnumUpperBound(250);
  // 250 is stored before 32, yet d32 is expected first: the entries come out by code.
  for (const std::int32_t code : {250, 32}) {
    auto entry = MakeHostObject<hart::HartEnumValue>();
    entry->Value(code);
    entry->Description(std::string("d").append(std::to_string(code)));
    v->VarType()->EnumValue(code, entry);
  }
  auto actions = MakeHostObject<hart::HartReferenceList>();
  actions->Add(ItemRefTo("change_units", hart::HartItemKind::Method), 0, 0);
  v->EditActions(actions);
  // The variable's own value comes out as a bare 32, after the other keys, whereas MinValue above
  // comes out as an object with its variant kind.
  v->set_value(hart::Variant::I2(32));
  ExpectJson(v, R"({"Name": "units", "Kind": "Variable", "Label": "l", "Help": "h",
    "Class": ["Class2", "Class11"], "Handling": ["HandlingRead"],
    "VarType": {"TypeCode": "TypeEnumerated", "Size": 1, "MinValues": [{"Index": 0, "Value": {"Kind": "R4", "Value": 0.01}}],
                "EnumUpperBound": 250,
                "EnumValues": [{"Value": 32, "Description": "d32"},
                               {"Value": 250, "Description": "d250"}]},
    "EditActions": [{"Name": "change_units", "Kind": "Method"}], "Value": 32})");
}

// Set and unset are told apart by whether a setter was called, not by the value: zero, an empty
// string, null and a cleared flag each leave a trace in the JSON, and a property never touched
// leaves no key. Class and Handling of the variable itself are the exception here, shown as empty
// arrays though nothing was set in them.
TEST(Describe, ShowsExactlyWhatWasSetWithTheVariantKindsOfValues) {
  auto v = MakeItem<hart::HartVariable>("status", hart::HartItemKind::Variable);
  const auto type = v->VarType();
  type->ScalingFactor(hart::Variant::I2(1));
  // A bound of 0 is a set value and must show, so zero cannot stand for "not set".
  type->MinMaxUpperBound(0);
  type->MaxValue(0, hart::Variant::I4(16777215));
  // With just its value set, this entry must come out as {"Value": 1}, without empty or null keys
  // for the rest.
  auto alone = MakeHostObject<hart::HartBitEnumValue>();
  alone->Value(1);
  type->BitEnumValue(1, alone);
  auto status = MakeHostObject<hart::HartBitEnumValue>();
  status->Value(8);
  // The empty help shows as "" and the two null references below as null; the description key,
  // never set, stays out.
  status->Help("");
  status->Action(nullptr);
  status->Class(nullptr);
  auto classes = MakeHostObject<hart::HartStatusClasses>();
  classes->Flag(hart::HartStatusClassIndex::StatusMore, true);
  // A flag set to false is not the same as one never set: it is listed under ClearedFlags, while
  // the flags not mentioned here appear in neither list.
  classes->Flag(hart::HartStatusClassIndex::StatusMisc, false);
  // The list is attached while empty and filled through the getter further down, so the getter has
  // to hand out the attached list itself; an entry added to a copy would be lost from the expected
  // JSON.
  classes->OutputClasses(MakeHostObject<hart::HartOutputClassList>());
  auto output = MakeHostObject<hart::HartOutputClass>();
  output->Kind(hart::HartOutputKind::OutputKindAnalogOutput);
  output->Flag(hart::HartOutputClassFlag::OutputManual, true);
  output->Flag(hart::HartOutputClassFlag::OutputBad, false);
  classes->OutputClasses()->Add(output);
  status->StatusClasses(classes);
  type->BitEnumValue(8, status);
  // Stored under code 16 without a Value of its own. The code places it after entry 8, but is not
  // shown as its Value.
  auto plain = MakeHostObject<hart::HartBitEnumValue>();
  plain->StatusClasses(nullptr);
  type->BitEnumValue(16, plain);
  type->IndexList(MakeHostObject<hart::HartIndexList>());
  type->IndexList()->Add(hart::Variant::I2(250));
  ExpectJson(v, R"({"Name": "status", "Kind": "Variable", "Class": [], "Handling": [],
    "VarType": {"ScalingFactor": {"Kind": "I2", "Value": 1}, "MinMaxUpperBound": 0,
      "MaxValues": [{"Index": 0, "Value": {"Kind": "I4", "Value": 16777215}}],
      "BitEnumValues": [
        {"Value": 1},
        {"Value": 8, "Help": "", "Action": null, "Class": null,
         "StatusClasses": {"Flags": ["StatusMore"], "ClearedFlags": ["StatusMisc"],
           "OutputClasses": [{"Kind": "OutputKindAnalogOutput", "Flags": ["OutputManual"], "ClearedFlags": ["OutputBad"]}]}},
        {"StatusClasses": null}],
      "IndexList": [{"Kind": "I2", "Value": 250}]}})");
}

// Covers the nesting from command to transaction to data items, and the order of a reply whose
// items were not added in their final order.
TEST(Describe, CommandWithItsTransactionAndResponseCodes) {
  auto c = MakeItem<hart::HartCommand>("read_pv", hart::HartItemKind::Command);
  c->Number(1);
  c->Operation(hart::HartOperation::Read);
  auto t = MakeHostObject<hart::HartTransaction>();
  t->Number(0);
  // A request list that is set but empty shows as [], unlike the bare transaction added near the
  // end, which has no Request key.
  t->Request(MakeHostObject<hart::HartDataItemList>());
  auto reply = MakeHostObject<hart::HartDataItemList>();
  auto field = MakeHostObject<hart::HartDataItem>();
  field->DataKind(hart::HartDataKind::Reference);
  field->Reference(ItemRefTo("pv", hart::HartItemKind::Variable));
  // The mask is written as a plain decimal number: 0x7F becomes 127.
  field->Mask(0x7F);
  field->IsInfo(true);
  reply->Add(field, 0, 0);
  auto constant = MakeHostObject<hart::HartDataItem>();
  constant->DataKind(hart::HartDataKind::Constant);
  constant->Value(hart::Variant::UI1(5));
  // Positions count from 1, so 1 puts the constant ahead of the sole item there; the zeros used
  // for the other items append. The constant's UI1 value is shown as a bare 5, without its variant
  // kind.
  reply->Add(constant, 1, 0);  // before the reference
  t->Reply(reply);
  // The command has its transaction list from the start, so it is filled in place; the response
  // codes are built apart and then attached.
  c->Transactions()->Add(t);
  auto codes = MakeHostObject<hart::HartResponseCodeList>();
  auto code = MakeHostObject<hart::HartResponseCode>();
  code->Code(16);
  code->CodeType(hart::HartResponseCodeType::ModeError);
  code->Description("Access restricted");
  codes->Add(code);
  c->ResponseCodes(codes);
  ExpectJson(c, R"({"Name": "read_pv", "Kind": "Command", "Number": 1, "Operation": "Read",
    "Transactions": [{"Number": 0, "Request": [],
      "Reply": [{"DataKind": "Constant", "Value": 5},
                {"DataKind": "Reference", "Reference": {"Name": "pv", "Kind": "Variable"}, "Mask": 127,
                 "IsInfo": true}]}],
    "ResponseCodes": [{"Code": 16, "CodeType": "ModeError", "Description": "Access restricted"}]})");
  // What was never set stays out, a transaction's number and a code's help too.
  c->Transactions()->Add(MakeHostObject<hart::HartTransaction>());
  // The command's list still holds this same object, so the change shows in the next description
  // without attaching it again.
  code->Help("");
  // The transaction with nothing set must be an empty object, which does not compare equal to
  // null.
  EXPECT_EQ(ddhost::DescribeItem(c)["Transactions"][1], ddhost::Json::object());
  EXPECT_EQ(ddhost::DescribeItem(c)["ResponseCodes"][0]["Help"], "");
}

// These items hold lists of references. Each list is expected in the order in which its entries
// were added.
TEST(Describe, MenuArrayCollectionAndRelation) {
  auto menu = MakeItem<hart::HartMenu>("root_menu", hart::HartItemKind::Menu);
  auto entries = MakeHostObject<hart::HartMenuItemList>();
  auto entry = MakeHostObject<hart::HartMenuItem>();
  entry->Reference(ItemRefTo("pv", hart::HartItemKind::Variable));
  entry->Qualifier(hart::HartMenuItemQualifier::ReadOnly, true);
  entries->Add(entry, 0, 0);
  auto unresolved = MakeHostObject<hart::HartMenuItem>();
  unresolved->Reference(nullptr);
  unresolved->Qualifier(hart::HartMenuItemQualifier::DisplayValue, true);
  // A qualifier set to false goes under ClearedQualifier, apart from the ones that are set, in the
  // same way as the status flags.
  unresolved->Qualifier(hart::HartMenuItemQualifier::ReadOnly, false);
  entries->Add(unresolved, 0, 0);
  // An item with nothing set is {}: it has no empty Qualifier array, though a variable does show
  // an empty Class.
  entries->Add(MakeHostObject<hart::HartMenuItem>(), 0, 0);
  menu->Items(entries);
  ExpectJson(menu, R"({"Name": "root_menu", "Kind": "Menu",
    "Items": [{"Reference": {"Name": "pv", "Kind": "Variable"}, "Qualifier": ["ReadOnly"]},
              {"Reference": null, "Qualifier": ["DisplayValue"], "ClearedQualifier": ["ReadOnly"]},
              {}]})");

  // Element and member properties show only once set; index 0 is a real
  // index, a reference set to Nothing shows as null.
  auto array = MakeItem<hart::HartArray>("dynamic_variables", hart::HartItemKind::Array);
  auto elements = MakeHostObject<hart::HartArrayElementList>();
  auto element = MakeHostObject<hart::HartArrayElement>();
  // Index 2 is added before index 0 and stays first: array elements are not sorted by index,
  // unlike the enumeration entries of a variable.
  element->Index(2);
  element->Reference(ItemRefTo("sensor1_measurement", hart::HartItemKind::Collection));
  elements->Add(element, 0, 0);
  auto zero = MakeHostObject<hart::HartArrayElement>();
  zero->Index(0);
  zero->Description("");
  zero->Reference(nullptr);
  elements->Add(zero, 0, 0);
  elements->Add(MakeHostObject<hart::HartArrayElement>(), 0, 0);
  array->Elements(elements);
  ExpectJson(array, R"({"Name": "dynamic_variables", "Kind": "Array", "Elements": [
    {"Index": 2, "Reference": {"Name": "sensor1_measurement", "Kind": "Collection"}},
    {"Index": 0, "Description": "", "Reference": null},
    {}]})");

  auto collection = MakeItem<hart::HartCollection>("ambient", hart::HartItemKind::Collection);
  collection->Label("Ambient");
  auto members = MakeHostObject<hart::HartMemberList>();
  auto member = MakeHostObject<hart::HartMember>();
  member->Name("DIGITAL_VALUE");
  members->Add(member);
  auto full = MakeHostObject<hart::HartMember>();
  full->Name("DIGITAL_UNITS");
  // Empty texts are shown once set; the first member, with its name alone, shows that they stay
  // out otherwise.
  full->Description("");
  full->Help("");
  full->Reference(ItemRefTo("units", hart::HartItemKind::Variable));
  members->Add(full);
  collection->Members(members);
  ExpectJson(collection, R"({"Name": "ambient", "Kind": "Collection", "Label": "Ambient", "Members": [
    {"Name": "DIGITAL_VALUE"},
    {"Name": "DIGITAL_UNITS", "Description": "", "Help": "", "Reference": {"Name": "units", "Kind": "Variable"}}]})");

  // The kind shown comes from the item, not from its C++ type: a HartRelation made as UnitRelation
  // is described as such. Its unit variable is a single reference, its dependents a list.
  auto relation = MakeItem<hart::HartRelation>("units_relation", hart::HartItemKind::UnitRelation);
  relation->UnitVariable(ItemRefTo("units", hart::HartItemKind::Variable));
  auto dependents = MakeHostObject<hart::HartDependentList>();
  dependents->Add(ItemRefTo("value", hart::HartItemKind::Variable));
  relation->Dependents(dependents);
  ExpectJson(relation, R"({"Name": "units_relation", "Kind": "UnitRelation",
    "UnitVariable": {"Name": "units", "Kind": "Variable"}, "Dependents": [{"Name": "value", "Kind": "Variable"}]})");
}

// Items of which nothing but name and kind is known must still be described, without an error and
// without made-up properties.
TEST(Describe, UnbuiltItemsKeepTheirNameAndKind) {
  ExpectJson(MakeItem<hart::HartMethod>("self_test", hart::HartItemKind::Method),
             R"({"Name": "self_test", "Kind": "Method"})");
  // Unlike the method, a variable has its class, handling and type objects from the start, so
  // their empty forms show as [], [] and {}.
  ExpectJson(MakeItem<hart::HartVariable>("tag", hart::HartItemKind::Variable),
             R"({"Name": "tag", "Kind": "Variable", "Class": [], "Handling": [], "VarType": {}})");
  // a kind the host has no name for
  EXPECT_EQ(ddhost::DescribeReference(ItemRefTo("odd", 5)), Json::parse(R"({"Name": "odd", "Kind": 5})"));
}

}  // namespace
}  // namespace m4q::testing
