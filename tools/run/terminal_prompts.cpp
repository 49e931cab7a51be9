#include "tools/run/terminal_prompts.h"

#include <iostream>
#include <string>

#include "host/excerpt.h"
#include "host/printable.h"
#include "tools/json/decimal.h"

namespace ddhost {

hart::ScriptedRun::Asker TerminalAsker() {
  return [](const hart::PromptView& prompt) -> std::optional<hart::ScriptAnswer> {
    std::string refusal = prompt.refusal;
    while (true) {
      // What the user typed comes back in the refusal: shown escaped.
      if (!refusal.empty()) std::cerr << "\n" << hart::Printable(refusal) << ": asked again.";
      std::cerr << "\n[" << prompt.method << "] " << prompt.builtin << ":\n" << prompt.text << "\n";
      for (std::size_t i = 0; i < prompt.options.size(); ++i)
        std::cerr << "  " << i << ": " << prompt.options[i] << "\n";
      if (!prompt.options.empty()) {
        std::cerr << "(the option's number, or abort) > ";
      } else if (prompt.builtin == "Acknowledge") {
        std::cerr << "(Enter to confirm, or abort) > ";
      } else {
        std::cerr << "(a value, Enter to keep the current one, or abort) > ";
      }
      // An answer counts only once its line is ended: input that ends, at
      // the prompt or in the middle of a line, aborts.
      std::string line;
      if (!std::getline(std::cin, line) || std::cin.eof()) return std::nullopt;
      if (hart::Printable(line) != line) {
        refusal = hart::Excerpt(line) + " does not fit here: a line of text without control characters";
        continue;
      }
      if (line.empty()) return hart::ScriptAnswer::Confirm();
      if (line == "abort") return hart::ScriptAnswer::Abort();
      if (const auto number = DecimalNumber(line)) return hart::ScriptAnswer::Number(*number);
      return hart::ScriptAnswer::Text(line);
    }
  };
}

hart::ScriptedRun::Display TerminalDisplay() {
  return [](const hart::PromptView& shown) {
    std::cerr << "\n[" << shown.method << "] " << shown.builtin << ":\n" << shown.text << "\n";
  };
}

}  // namespace ddhost
