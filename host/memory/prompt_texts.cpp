/*
 * Turns the description's texts and the host's values into what the user reads. A prompt goes
 * through SelectLanguage first, and only the chosen section is then scanned for placeholders. A
 * number in a placeholder leads to a variable through the same count that VariableId hands out, so
 * both directions have to walk the variables alike. The status texts start from a plain fallback,
 * which gives way where the description has a text for the code or bit.
 */
#include "host/memory/prompt_texts.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "host/memory/command_lookup.h"
#include "host/memory/memory_host.h"
#include "host/memory/value_fit.h"
#include "host/text.h"

namespace hart {

namespace {

// "|xx|" with two lower-case letters at the position.
bool IsTag(std::string_view text, std::size_t at) {
  // The length test comes first because it guards the reads after it. The casts matter too:
  // std::islower is undefined for a negative char.
  return at + 4 <= text.size() && text[at] == '|' && text[at + 3] == '|' &&
         std::islower(static_cast<unsigned char>(text[at + 1])) &&
         std::islower(static_cast<unsigned char>(text[at + 2]));
}

// Two digits are the least, not the most: 5 gives "0x05", 256 gives "0x100", and a negative value
// shows its full 32-bit pattern, which still fits the buffer.
std::string ByteHex(std::int32_t value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%02X", static_cast<unsigned>(value));
  return buf;
}

// Calls `visit` with each of the host's variables and its id, in the order
// registered, until it returns true.
template <typename Visit>
void EachVariable(const MemoryHost& host, Visit visit) {
  std::int32_t id = 0;
  for (const auto& item : host.items()->items()) {
    // Skipped items do not advance the count, so the ids run from 1 without gaps over the
    // variables alone.
    if (!item->item_ref() || item->item_ref()->kind() != HartItemKind::Variable) continue;
    if (visit(++id, item->item_ref()->name())) return;
  }
}

}  // namespace

// Cuts the text into tagged sections, then picks one. In "Yes|fr|Oui" the part before the first
// tag counts as English; the tag at 3 closes "Yes" and opens a French section at 7, which the end
// of the text closes as "Oui".
std::string SelectLanguage(std::string_view text, std::string_view language) {
  struct Section {
    std::string_view language;
    std::string_view text;
  };
  std::vector<Section> sections;
  std::string_view current = kLanguages[0];
  std::size_t begin = 0;
  if (IsTag(text, 0)) {
    current = text.substr(1, 2);
    begin = 4;
  }
  // Runs one step past the last character, so that the end of the text closes the last section
  // just as a tag would.
  for (std::size_t i = begin; i <= text.size(); ++i) {
    if (i == text.size() || IsTag(text, i)) {
      sections.push_back({current, text.substr(begin, i - begin)});
      // Without this break the substr below would start past the end and throw.
      if (i == text.size()) break;
      current = text.substr(i + 1, 2);
      begin = i + 4;
      // With the loop's own step this passes the whole tag, so its closing bar cannot be taken for
      // the opening bar of another one.
      i += 3;
    }
  }
  // Two passes, since a section in the wanted language has to win even where an English one stands
  // before it. Within a language the first section wins.
  for (const std::string_view wanted : {language, kLanguages[0]}) {
    for (const auto& s : sections) {
      if (s.language == wanted) return std::string(s.text);
    }
  }
  // Neither language is there: "|de|Ja" asked for in French gives "Ja".
  return sections.empty() ? std::string() : std::string(sections.front().text);
}

std::int32_t VariableId(const MemoryHost& host, std::string_view name) {
  std::int32_t found = 0;
  EachVariable(host, [&](std::int32_t id, std::string_view variable) {
    if (variable == name) found = id;
    // Goes on after a match, which is what lets the last variable of a name win.
    return false;
  });
  return found;
}

// The count starts at 1, so an id of 0 or below finds nothing. The result is a view and does not
// own the name.
std::optional<std::string_view> VariableNamed(const MemoryHost& host, std::int32_t id) {
  std::optional<std::string_view> found;
  EachVariable(host, [&](std::int32_t at, std::string_view variable) {
    if (at == id) found = variable;
    return at == id;
  });
  return found;
}

// One pass from left to right. A filled-in value goes straight to the output and is not scanned
// again, so a value that itself contains "%0" is shown literally.
std::string PromptText(MemoryHost& host, std::string_view prompt, const Variant& ids, const MethodLocals* locals,
                       std::string_view language) {
  const std::string text = SelectLanguage(prompt, language);
  auto id_value = [&](std::string_view digits) -> std::optional<std::string> {
    const auto* array = ids.array();
    // Four digits at most keep std::stoi far from overflow; a longer number is left standing as
    // text.
    if (!array || digits.empty() || digits.size() > 4) return std::nullopt;
    const std::size_t k = static_cast<std::size_t>(std::stoi(std::string(digits)));
    if (k >= (*array)->size()) return std::nullopt;
    const auto name = VariableNamed(host, (**array)[k]);
    if (!name) return std::nullopt;
    const auto variable = ComputedVariable(host, *name);
    if (!variable) return std::nullopt;
    const auto code = variable->value().integer();
    const auto& type = variable->var_type();
    if (code && type) {
      const auto& entries = type->state().enum_values;
      if (const auto entry = entries.find(*code);
          entry != entries.end() && entry->second && entry->second->description()) {
        // An enumerated value's description is itself a multilingual text, so it needs its own
        // choice of section.
        return SelectLanguage(*entry->second->description(), language);
      }
    }
    return ValueText(variable->value());
  };
  auto local_value = [&](std::string_view name) -> std::optional<std::string> {
    if (!locals) return std::nullopt;
    for (const auto& [key, value] : locals->entries()) {
      if (key == name) return ValueText(value);
    }
    return std::nullopt;
  };
  auto all_digits = [](std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
  };

  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    std::optional<std::string> value;
    std::size_t end = i + 1;
    if (text[i + 1] == '{') {
      const std::size_t close = text.find('}', i + 2);
      if (close != std::string::npos) {
        const std::string_view name = std::string_view(text).substr(i + 2, close - i - 2);
        // Digits alone pick an element of `ids`, anything else a local: "%{12}" is element 12,
        // "%{x1}" the local x1. An empty name counts as a local's.
        value = all_digits(name) ? id_value(name) : local_value(name);
        end = close + 1;
      }
    } else if (std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
      // Without braces just one digit belongs to the placeholder: "%12" is element 1 followed by
      // the character "2".
      end = i + 2;
      value = id_value(std::string_view(text).substr(i + 1, 1));
    }
    if (value) {
      out += *value;
      // The loop adds one more. For "%{0}" at 0, `end` is 4 and `i` becomes 3, so scanning resumes
      // at 4.
      i = end - 1;
    } else {
      out += text[i];  // not a placeholder, or one that names nothing: shown as it stands
    }
  }
  return out;
}

// The result has one element more than the text has semicolons, and empty pieces are kept: "a;;b"
// gives three options and an empty text gives one, so the list is never empty.
std::vector<std::string> SplitOptions(std::string_view text) {
  std::vector<std::string> out;
  while (true) {
    const std::size_t semicolon = text.find(';');
    out.emplace_back(text.substr(0, semicolon));
    if (semicolon == std::string_view::npos) return out;
    text.remove_prefix(semicolon + 1);
  }
}

std::string ResponseStatusText(MemoryHost& host, CommandLookup& commands, std::int32_t command, std::int16_t code,
                               std::string_view language) {
  if ((code & 0x80) != 0) {
    return "Command " + std::to_string(command) + ": communication error " + ByteHex(code) + ", no response code";
  }
  std::string shown = "Command " + std::to_string(command) + ": response code " + std::to_string(code);
  Ref<HartCommand> found = commands.Made(host, command);
  if (!found) found = TryAs<HartCommand>(commands.Registered(host, command));
  if (found && found->response_codes()) {
    for (const auto& entry : found->response_codes()->elements()) {
      if (entry && entry->code() == code && entry->description()) {
        // No break here: where several entries have the code, the last one with a description is
        // shown.
        shown = SelectLanguage(*entry->description(), language);
      }
    }
  }
  return shown;
}

std::string TransmitterStatusText(MemoryHost& host, std::string_view variable, std::int32_t mask,
                                  std::string_view language) {
  std::string shown = std::string(variable) + ": bit " + ByteHex(mask);
  if (const auto v = ComputedVariable(host, variable); v && v->var_type()) {
    const auto& bits = v->var_type()->state().bit_enum_values;
    // The mask is looked up whole, not bit by bit, so a mask of 3 needs an entry for 3.
    if (const auto entry = bits.find(mask); entry != bits.end() && entry->second && entry->second->description()) {
      shown = SelectLanguage(*entry->second->description(), language);
    }
  }
  return shown;
}

std::string NumberText(double value) { return ShortestNumber(value); }
std::string NumberText(float value) { return ShortestNumber(value); }
// A single printed as a double would show digits that the user never entered: 0.1 held as a single
// would read 0.10000000149011612.
std::string NumberText(const Variant& value, double number) {
  return value.kind() == VariantKind::R4 ? NumberText(static_cast<float>(number)) : NumberText(number);
}

// The first kind that the value has decides. Integers are tried before numbers, so they are
// printed without passing through a double.
std::string ValueText(const Variant& value) {
  if (const auto text = value.text()) return std::string(*text);
  if (const auto* array = value.array()) {
    std::string out;
    for (std::size_t i = 0; i < (*array)->size(); ++i) out += (i ? ", " : "") + std::to_string((**array)[i]);
    return out;
  }
  if (const auto* object = value.object()) {
    if (const auto bytes = TryAs<HartByteArray>(*object)) {
      const auto& b = bytes->bytes();
      // Without a NUL, std::find gives the end and the whole array is the text.
      return std::string(b.begin(), std::find(b.begin(), b.end(), std::uint8_t{0}));
    }
    return *object ? (*object)->id() : "Nothing";
  }
  if (const auto integer = value.integer()) return std::to_string(*integer);
  if (const auto number = value.number()) return NumberText(value, *number);
  return "";
}

}  // namespace hart
