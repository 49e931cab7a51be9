// A command object as one line of text per part, showing what the host
// holds and nothing it was not given:
//   field        "name&mask+info+index" for a reference ("name@kind" when it
//                names no variable, "<none>" for the empty reference, "&-"
//                when no mask was set), "=I2:254" for a constant; a flag set
//                False shows as "-info"/"-index", a property of the other
//                kind of field after "!"
//   transaction  "#0 [request fields] [reply fields]", "#?" when its number
//                was never set, "(none)" for a list never attached
//   codes        "0 Success No specific error, 6 MiscError ..." with the
//                English section of each description
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "base/routines.h"
#include "tests/commands/engine/quoted_response_texts.h"
#include "tests/support/texts.h"

namespace m4q::testing {

// One command of a golden table: its number, operation, transactions as
// TransactionsText writes them and codes as CodesText writes them.
struct Golden {
  const char* command;
  int number;
  int operation;
  const char* transactions;
  const char* codes;
};

inline std::string TypeName(std::int32_t type) {
  switch (type) {
    case hart::HartResponseCodeType::Success: return "Success";
    case hart::HartResponseCodeType::DataEntryWarning: return "DataEntryWarning";
    case hart::HartResponseCodeType::MiscWarning: return "MiscWarning";
    case hart::HartResponseCodeType::DataEntryError: return "DataEntryError";
    case hart::HartResponseCodeType::ModeError: return "ModeError";
    case hart::HartResponseCodeType::MiscError: return "MiscError";
  }
  return std::to_string(type);
}

inline std::string Flag(const std::optional<bool>& flag, std::string_view name) {
  if (!flag) return "";
  return (*flag ? "+" : "-") + std::string(name);
}

inline std::string FieldText(const Ref<hart::HartDataItem>& d) {
  std::string out;
  if (d->data_kind() == hart::HartDataKind::Constant) {
    out = "=" + (d->value() ? d->value()->describe() : std::string("?"));
    if (d->reference_set() || d->mask() || d->is_info() || d->is_index()) out += "!";
  } else if (d->data_kind() == hart::HartDataKind::Reference) {
    if (!d->reference_set()) {
      out = "<unset>";
    } else if (!d->reference()) {
      out = "<none>";
    } else {
      out = std::string(d->reference()->name());
      if (d->reference()->kind() != hart::HartItemKind::Variable) out += "@" + std::to_string(d->reference()->kind());
    }
    if (d->value()) out += "!";
  } else {
    out = "<no kind>";
  }
  if (d->data_kind() == hart::HartDataKind::Reference || d->mask()) {
    out += "&" + (d->mask() ? std::to_string(*d->mask()) : std::string("-"));
  }
  return out + Flag(d->is_info(), "info") + Flag(d->is_index(), "index");
}

inline std::string ListText(const Ref<hart::HartDataItemList>& list) {
  if (!list) return "(none)";
  std::string out = "[";
  for (const auto& d : list->elements()) out += (out.size() > 1 ? " " : "") + FieldText(d);
  return out + "]";
}

inline std::string TransactionsText(const hart::HartCommand& c) {
  std::string out;
  for (const auto& t : c.transactions()->elements()) {
    if (!out.empty()) out += "; ";
    out += "#" + (t->number() ? std::to_string(*t->number()) : std::string("?")) + " " + ListText(t->request()) + " " +
           ListText(t->reply());
  }
  return out;
}

inline std::string CodesText(const hart::HartCommand& c) {
  if (!c.response_codes()) return "(none)";
  std::string out;
  for (const auto& r : c.response_codes()->elements()) {
    if (!out.empty()) out += ", ";
    out += (r->code() ? std::to_string(*r->code()) : std::string("?")) + " " +
           (r->code_type() ? TypeName(*r->code_type()) : std::string("?")) + " " +
           (r->description() ? std::string(English(*r->description())) : std::string("?"));
  }
  return out;
}

// What is wrong with the response codes' texts: each description must be
// the whole quoted text of its English section, each help the empty text,
// set. Empty when all are right.
inline std::vector<std::string> ResponseTextFaults(const hart::HartCommand& c) {
  std::vector<std::string> faults;
  if (!c.response_codes()) return {"no response codes"};
  for (const auto& r : c.response_codes()->elements()) {
    const std::string description = r->description().value_or("(unset)");
    const auto whole =
        std::find_if(std::begin(kQuotedResponseTexts), std::end(kQuotedResponseTexts),
                     [&](const QuotedResponseText& t) { return English(t.text) == English(description); });
    if (whole == std::end(kQuotedResponseTexts) || description != whole->text) {
      faults.push_back("description " + description);
    }
    if (r->help() != "") faults.push_back("help of " + description);
  }
  return faults;
}

}  // namespace m4q::testing
