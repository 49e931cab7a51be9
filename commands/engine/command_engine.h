// The command engine. Every HART command of the device is one constant
// definition (a row per field, a row per response code), and one filler,
// FillCommand, hands a definition to the host's HartCommand object.
//
// Row format
// ----------
// Command      {number, operation, transactions, response_codes, source_file}
//   number       the HART command number
//   operation    hart::HartOperation: Read 0, Write 1, Command 2
//   transactions the transactions in the order of their numbers
//   response_codes  ascending by code, each code once
//   source_file  the file that the reports of unresolved fields name, with
//                two backslash characters at each separator, as the source
//                writes it (the C++ literal "00\\\\02\\\\0501\\\\UNIV5"); empty
//                for a command without checked run-time references
// Transaction  {number, request, reply}: the fields of each list in wire
//              order, first field first; an empty span is a list without
//              fields (the list is still attached).
// ResponseCode {code, type, description}: type a hart::HartResponseCodeType,
//              description one of the shared whole texts of
//              response_texts.h (chosen per command, not by code).
// Field, made with one of the helpers below:
//   Const(254)                         a constant, handed over as a 16-bit
//                                      Variant; no mask and no flag is set
//   Var(names::device_status)          a variable named directly, mask 0
//   Var(names::hardware_revision, 248) ... with a mask
//   DynamicMember(1, measurement::DIGITAL_UNITS, 668, 94)
//                                      dynamic_variables[1].DIGITAL_UNITS,
//                                      element by the constant index; the
//                                      last two are the report position
//                                      (line, column)
//   TransmitterMember(names::transmitter_variable_code_1, measurement::DIGITAL_UNITS, 94, 76)
//                                      transmitter_variables[code].MEMBER,
//                                      element by the current value of the
//                                      code variable, read again for every
//                                      such field
//   Sensor1Member(sensor_1_variables::TWO_WIRE_OFFSET)
//                                      sensor_1_variables.MEMBER, unchecked:
//                                      no report; a missing collection or
//                                      member fails the request
//   A member is one of the constants of base/item_names.h, typed by the
//   member list of the array's elements or of the collection
//   (measurement:: for members::measurement::).
//   .Info(), .InfoIndex()              set IsInfo, or IsInfo then IsIndex,
//                                      to True on a reference field; rows are
//                                      per list, so a request field and its
//                                      reply twin may carry different flags
//                                      and positions
//
// A subsystem writes its definitions as constants in a namespace
// `definition`, one per item name, and defines all its routines from its
// item list, e.g.:
//   constexpr auto kReply =
//       std::to_array<Field>({kResponseCode, kDeviceStatus, DynamicMember(1, measurement::DIGITAL_UNITS, 668, 94)});
//   constexpr auto kTransactions = std::to_array<Transaction>({{0, {}, kReply}});
//   constexpr auto kCodes =
//       std::to_array<ResponseCode>({{0, HartResponseCodeType::Success, texts::kNoSpecificError}});
//   namespace definition {
//   constexpr Command read_pv{1, HartOperation::Read, kTransactions, kCodes, kSource};
//   }
//   M4Q_UNIVERSAL_COMMANDS(M4Q_DEFINE_CMD_ATTRS)
// A command of several transactions lists them in one Transaction array,
// each with its own number and fields.
//
// What FillCommand does, in this order: Number, Operation; for each
// transaction a new HartTransaction with its Number (0 too), a new request
// list, the request fields from the last to the first, each inserted with
// Add(item, 1, 0), a new reply list, the reply fields likewise, then the
// transaction appended to Transactions; then a new response-code list and
// each code with Code, CodeType, Description and Help "". Every field gets a
// data item and a reference object of its own, and every run-time field runs
// its whole lookup again from the array or collection. A failing host call
// ends the request: what was set on the object stays, the transaction under
// construction is not appended and the response codes are not replaced.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/messages.h"
#include "base/routines.h"

namespace m4q::commands {

enum class FieldKind : std::uint8_t {
  Constant,           // Const
  Variable,           // Var
  DynamicMember,      // dynamic_variables[k].MEMBER
  TransmitterMember,  // transmitter_variables[code].MEMBER
  Sensor1Member,      // sensor_1_variables.MEMBER
};

enum class FieldFlags : std::uint8_t { None, Info, InfoIndex };

struct Field {
  FieldKind kind = FieldKind::Variable;
  // Variable: the variable.
  ItemName<kinds::Var> variable = {};
  // The three member kinds: the member.
  std::string_view member = {};
  // The array or collection that a member field is looked up in.
  std::string_view container = {};
  // TransmitterMember: the code variable whose value is the element index.
  ItemName<kinds::Var> code = {};
  // Constant: the value; DynamicMember: the element index.
  std::int16_t number = 0;
  std::int32_t mask = 0;
  FieldFlags flags = FieldFlags::None;
  // Where the field stands in the source, for its reports.
  int line = 0;
  int column = 0;

  constexpr Field Info() const {
    Field f = *this;
    f.flags = FieldFlags::Info;
    return f;
  }
  constexpr Field InfoIndex() const {
    Field f = *this;
    f.flags = FieldFlags::InfoIndex;
    return f;
  }
};

constexpr Field Const(std::int16_t value) { return {.kind = FieldKind::Constant, .number = value}; }
constexpr Field Var(ItemName<kinds::Var> variable, std::int32_t mask = 0) {
  return {.kind = FieldKind::Variable, .variable = variable, .mask = mask};
}
constexpr Field DynamicMember(std::int16_t index, MemberName<element_members::dynamic_variables> member, int line,
                              int column) {
  return {.kind = FieldKind::DynamicMember,
          .member = member,
          .container = names::dynamic_variables,
          .number = index,
          .line = line,
          .column = column};
}
constexpr Field TransmitterMember(ItemName<kinds::Var> code, MemberName<element_members::transmitter_variables> member,
                                  int line, int column) {
  return {.kind = FieldKind::TransmitterMember,
          .member = member,
          .container = names::transmitter_variables,
          .code = code,
          .line = line,
          .column = column};
}
constexpr Field Sensor1Member(MemberName<collection_members::sensor_1_variables> member) {
  return {.kind = FieldKind::Sensor1Member, .member = member, .container = names::sensor_1_variables};
}

// The first two fields of every reply.
inline constexpr Field kResponseCode = Var(names::response_code);
inline constexpr Field kDeviceStatus = Var(names::device_status);

struct Transaction {
  std::int32_t number = 0;
  std::span<const Field> request;
  std::span<const Field> reply;
};

struct ResponseCode {
  std::int32_t code = 0;
  std::int32_t type = 0;
  std::string_view description = {};
};

struct Command {
  std::int32_t number = 0;
  std::int32_t operation = 0;
  std::span<const Transaction> transactions;
  std::span<const ResponseCode> response_codes = {};
  std::string_view source_file = {};
};

// The report texts of a field that does not resolve: kReferenceIsNothing
// (base/messages.h) and this one.
inline constexpr std::string_view kReferenceIsNoVariable = "reference must evaluate to variable";

// Whether a definition can be handed over as it stands; one that cannot
// throws the reason, which static_assert(CheckCommand(definition)) shows:
// a command number of one byte and a known operation; at least one
// transaction, their numbers ascending; response codes ascending, each
// once; every field well formed for its kind (flags on reference fields
// only, the place of its reports on each checked member field and on no
// other); no two checked member fields of one list at the same place; and a
// source file exactly when some field is a checked member.
constexpr bool CheckCommand(const Command& definition) {
  if (definition.number < 0 || definition.number > 255) throw "command: a number outside 0-255";
  if (definition.operation < hart::HartOperation::Read || definition.operation > hart::HartOperation::Command) {
    throw "command: an unknown operation";
  }
  if (definition.transactions.empty()) throw "command: no transaction";
  bool checked_members = false;
  const auto check_list = [&checked_members](std::span<const Field> fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const Field& f = fields[i];
      const bool checked = f.kind == FieldKind::DynamicMember || f.kind == FieldKind::TransmitterMember;
      checked_members = checked_members || checked;
      if (f.kind == FieldKind::Constant) {
        if (!f.variable.empty() || !f.member.empty() || f.mask != 0 || f.flags != FieldFlags::None) {
          throw "command: a constant with a name, mask or flag";
        }
      } else if (f.kind == FieldKind::Variable ? f.variable.empty() : f.member.empty()) {
        throw "command: a reference field without its name";
      }
      if ((f.kind == FieldKind::TransmitterMember) == f.code.empty()) {
        throw "command: a code variable on the wrong field";
      }
      if (checked != (f.line > 0 && f.column > 0)) throw "command: a report place missing, or on an unchecked field";
      for (std::size_t j = 0; checked && j < i; ++j) {
        if (fields[j].line == f.line && fields[j].column == f.column) throw "command: two fields at one place";
      }
    }
  };
  for (std::size_t i = 0; i < definition.transactions.size(); ++i) {
    if (i > 0 && definition.transactions[i - 1].number >= definition.transactions[i].number) {
      throw "command: transactions not in the order of their numbers";
    }
    check_list(definition.transactions[i].request);
    check_list(definition.transactions[i].reply);
  }
  for (std::size_t i = 1; i < definition.response_codes.size(); ++i) {
    if (definition.response_codes[i - 1].code >= definition.response_codes[i].code) {
      throw "command: response codes not ascending, or one twice";
    }
  }
  if (checked_members == definition.source_file.empty()) {
    throw "command: a source file without checked fields, or none with";
  }
  return true;
}

// Hands the definition to Obj as the description above says and returns Obj.
Ref<hart::HartCommand> FillCommand(const Command& definition, const KernelRef& Kernel, const ModelRef& ComponentModel,
                                   Ref<hart::HartCommand>& Obj);

}  // namespace m4q::commands

// Defines the routine CmdAttrs_<item> as the filler run on the constant
// `definition::<item>`, which must be visible where the macro is used, and
// checks the definition when it compiles.
#define M4Q_DEFINE_CMD_ATTRS(item)                                \
  static_assert(::m4q::commands::CheckCommand(definition::item)); \
  M4Q_DEFINE_ROW_ATTRS(Cmd, item, ::m4q::commands::FillCommand, definition::item)
