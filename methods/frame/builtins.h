// The builtins that a method body calls through its frame, one row each, and
// what the frame does around each call. The frame's members look their row up
// by name, the tests read the rows, and nothing else says which builtin does
// what.
//
// - Locals::RegisteredFirst: right before the call, a new MethodLocals
//   holding every local in declaration order is handed over with
//   RegisterLocals; then the builtin's text arguments are read (a character
//   array's Text, prompt before options), then the builtin is called. These
//   are the builtins that prompt the user.
// - AbortCheck::Follows: right after the call, the abort check (IsAborted,
//   and on an abort the abort methods; see MethodFrame). A result the builtin
//   gives (a choice, a variable id) comes back to the body only after the
//   check, so a body that the check ended never uses it.
//
// A builtin whose row has neither is called as it stands.
#pragma once

#include <cstddef>
#include <string_view>

namespace m4q {

enum class Locals : bool { AsTheyStand, RegisteredFirst };
enum class AbortCheck : bool { None, Follows };

struct BuiltinRow {
  std::string_view name;  // the member of the method context that it calls
  Locals locals;
  AbortCheck abort_check;
};

inline constexpr BuiltinRow kBuiltins[] = {
    // Prompts.
    {"Acknowledge", Locals::RegisteredFirst, AbortCheck::Follows},
    {"Delay", Locals::RegisteredFirst, AbortCheck::Follows},
    {"SelectFromList", Locals::RegisteredFirst, AbortCheck::Follows},
    {"EditDeviceVariable", Locals::RegisteredFirst, AbortCheck::Follows},
    {"EditLocalVariable", Locals::RegisteredFirst, AbortCheck::Follows},
    // The device, its status, and the abort itself.
    {"SendCommand", Locals::AsTheyStand, AbortCheck::Follows},
    {"SendCommandWithStatus", Locals::AsTheyStand, AbortCheck::Follows},
    {"GetMoreStatus", Locals::AsTheyStand, AbortCheck::Follows},
    {"DisplayResponseStatus", Locals::AsTheyStand, AbortCheck::Follows},
    {"DisplayTransmitterStatus", Locals::AsTheyStand, AbortCheck::Follows},
    {"GetVariableId", Locals::AsTheyStand, AbortCheck::Follows},
    {"ProcessAbort", Locals::AsTheyStand, AbortCheck::Follows},
    // The abort methods, the status-action presets, variable values and texts.
    {"AddAbortMethod", Locals::AsTheyStand, AbortCheck::None},
    {"RemoveAbortMethod", Locals::AsTheyStand, AbortCheck::None},
    {"SetCommStatusAction", Locals::AsTheyStand, AbortCheck::None},
    {"SetDeviceStatusAction", Locals::AsTheyStand, AbortCheck::None},
    {"SetAllResponseCodesAction", Locals::AsTheyStand, AbortCheck::None},
    {"SetResponseCodeAction", Locals::AsTheyStand, AbortCheck::None},
    {"SetNoDeviceAction", Locals::AsTheyStand, AbortCheck::None},
    {"GetIntegerValue", Locals::AsTheyStand, AbortCheck::None},
    {"GetFloatValue", Locals::AsTheyStand, AbortCheck::None},
    {"AssignInteger", Locals::AsTheyStand, AbortCheck::None},
    {"AssignFloat", Locals::AsTheyStand, AbortCheck::None},
    {"GetDictionaryString", Locals::AsTheyStand, AbortCheck::None},
};

// The place of the builtin of that name in kBuiltins; past the end for a name
// that no row has.
constexpr std::size_t BuiltinIndex(std::string_view name) {
  std::size_t i = 0;
  while (i < std::size(kBuiltins) && kBuiltins[i].name != name) ++i;
  return i;
}

// The row of the builtin of that name; a name that no row has fails the build.
consteval const BuiltinRow& Builtin(std::string_view name) {
  const std::size_t i = BuiltinIndex(name);
  if (i == std::size(kBuiltins)) throw "no builtin of that name";  // not a constant expression: the build fails
  return kBuiltins[i];
}

// Each name once.
static_assert([] {
  for (std::size_t i = 0; i < std::size(kBuiltins); ++i) {
    for (std::size_t j = i + 1; j < std::size(kBuiltins); ++j) {
      if (kBuiltins[i].name == kBuiltins[j].name) return false;
    }
  }
  return true;
}());

}  // namespace m4q
