// Answers for a scripted method run that fit whatever a method asks: each
// choice by index, every other prompt confirmed (an edit keeps its value),
// for a bounded number of prompts, after which the run is aborted as a user
// pressing Abort would.
#pragma once

#include <optional>

#include "host/scripted_context.h"

namespace m4q::testing {

enum class Choice { First, Last };

inline hart::ScriptedRun::Asker AnswerEveryPrompt(Choice choice, int prompts) {
  return [choice, prompts, asked = 0](const hart::PromptView& prompt) mutable -> std::optional<hart::ScriptAnswer> {
    if (++asked > prompts) return std::nullopt;
    if (prompt.builtin != "SelectFromList") return hart::ScriptAnswer::Confirm();
    const auto last = prompt.options.empty() ? 0 : prompt.options.size() - 1;
    return hart::ScriptAnswer::Number(choice == Choice::Last ? static_cast<double>(last) : 0.0);
  };
}

}  // namespace m4q::testing
