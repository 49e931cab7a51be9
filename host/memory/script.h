// The script of a scripted run: the answers to the prompts that wait for the
// user, the device's replies per command and the variables' values before
// the run (host/memory/scripted_context.h tells how a run takes them).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/variant.h"

namespace hart {

// One answer of a script to a prompt that waits for the user.
struct ScriptAnswer {
  enum class Kind { Confirm, Number, Text, Abort };
  Kind kind = Kind::Confirm;
  double number = 0;
  std::string text;

  static ScriptAnswer Confirm() { return {}; }
  static ScriptAnswer Number(double n) { return {Kind::Number, n, {}}; }
  static ScriptAnswer Text(std::string t) { return {Kind::Text, 0, std::move(t)}; }
  static ScriptAnswer Abort() { return {Kind::Abort, 0, {}}; }
  // "confirm", "2", "\"text\"", "abort"
  std::string describe() const;
};

// What the device answers to one command.
struct ScriptReply {
  std::uint8_t response_code = 0;
  std::uint8_t device_status = 0;
  std::uint8_t comm_status = 0;
  bool no_device = false;
  std::vector<std::uint8_t> more_status = {};
  // The variables that the reply sets, in order.
  std::vector<std::pair<std::string, Variant>> values = {};
};

struct Script {
  std::vector<ScriptAnswer> answers;
  // Per command number, the replies taken in turn; the last one repeats.
  std::map<std::int32_t, std::vector<ScriptReply>> replies;
  // Variable values set before the run.
  std::vector<std::pair<std::string, Variant>> values;
};

}  // namespace hart
