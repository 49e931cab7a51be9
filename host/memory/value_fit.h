// What a variable's value can be, as a host holds it: the rule of the host's
// edit, which the host also applies wherever a value enters from outside (a
// script's values, a reply's values, a value set on the command line).
//
// - A floating-point variable holds a single: a finite number that rounds to
//   a finite single (host/single_fit.h: up to the largest single, and a
//   little beyond, either side of 0).
// - An unsigned, enumerated, bit-enumerated or index variable holds a whole
//   number from 0 to the largest that its size holds (a size of one byte
//   where the type gives none).
// - A variable of any other type (text, date), and one whose type is not
//   known, holds whatever it is given; so does a name that no variable has,
//   which keeps nothing.
// A value that is no number (a text, an array, an object) fits no number
// variable; an empty value (none yet) fits every variable. A number variable
// is so one that refuses a text: floating-point, unsigned, enumerated,
// bit-enumerated, index.
// - A variable that the description cannot compute (a call that it makes
//   while the host brings the variable up to date fails) holds no value
//   from outside: the refusal names it and the description's reason. Memory
//   that runs out is no such reason: it is raised as std::bad_alloc.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "host/hart_objects.h"
#include "host/single_fit.h"
#include "host/variant.h"

namespace hart {

class MemoryHost;

// The value as the variable of that name holds it, whatever sets it: a
// number for a floating-point variable as the nearest single (1e-50 is 0);
// any other value, and one that no single holds (refused where it enters),
// as it is. The host's own work: unjournaled, its objects numbered aside.
Variant HeldValue(MemoryHost& host, std::string_view variable, Variant value);

// What a variable of the type holds, where the value is none of it
// ("a whole number from 0 to 255"); nothing where the type holds it.
std::optional<std::string> TypeRefuses(const HartVariableType& type, const Variant& value);

// The variable of that name brought up to date by the host, as the kernel
// hands it out; the host's own work, not journaled.
Ref<HartVariable> ComputedVariable(MemoryHost& host, std::string_view variable);

// The type of the variable of that name, as the host brings the variable up
// to date; Nothing for a name that no variable has or a variable without a
// type. The host's own work: not journaled.
Ref<HartVariableType> VariableType(MemoryHost& host, std::string_view variable);

// Whether the variable of that name is a number variable, one that holds no
// text; false for a name that no variable has, a variable whose type is not
// known and one that the description cannot compute (which VariableRefuses
// refuses). A check made before a run, numbered aside as VariableRefuses.
bool HoldsOnlyNumbers(MemoryHost& host, std::string_view variable);

// Where the variable cannot hold the value, why, in one line that names the
// variable, the value and what the variable holds (the name and a text
// quoted short and printable, host/excerpt.h):
// "ma_analog_output_1_alarm_select cannot hold 32768: it holds a whole number from 0 to 255",
// "broken_variable cannot be computed by the description: call on an empty HartArray reference".
// A check made before a run: the objects it makes are numbered aside
// (SerialsAside), so the run numbers its objects as it would without it.
std::optional<std::string> VariableRefuses(MemoryHost& host, std::string_view variable, const Variant& value);

// VariableRefuses for many values, as a script gives them: each variable's
// type is read once, however many values name it, so that the check grows
// with the number of values, not with that times the work of bringing a
// variable up to date.
class ValueCheck {
 public:
  explicit ValueCheck(MemoryHost& host) : host_(host) {}
  std::optional<std::string> Refuses(std::string_view variable, const Variant& value);

  // The variable's type as VariableType reads it (Nothing where it has
  // none), or why the description cannot compute the variable.
  struct Checked {
    Ref<HartVariableType> type;
    std::optional<std::string> uncomputable;
  };
  const Checked& Type(std::string_view variable);

 private:
  MemoryHost& host_;
  std::unordered_map<std::string, Checked> types_;
};

// A value as a refusal names it: a number in the shortest form that reads
// back as the same number, a text as an excerpt (Excerpt).
std::string RefusedValueText(const Variant& value);

}  // namespace hart
