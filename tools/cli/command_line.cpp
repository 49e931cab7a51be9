#include "tools/cli/command_line.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "host/excerpt.h"
#include "host/memory/prompt_texts.h"
#include "tools/cli/commands.h"
#include "tools/io/failure.h"

namespace ddhost {
namespace {

namespace fs = std::filesystem;

// The options, in the order the usage lists them.
enum OptionId : unsigned { kLibrary, kClassId, kSet, kScript, kLanguage };
constexpr unsigned Bit(OptionId id) { return 1u << id; }
constexpr unsigned kEveryCommand = Bit(kLibrary) | Bit(kClassId) | Bit(kSet);

enum class Times {
  kLastCounts,  // given again, the last value counts
  kOnce,        // once, and only one of the options of its group
  kRepeatable,  // each value counts
};

struct Option {
  OptionId id;
  std::string_view name;
  std::string_view value;  // what it takes, as the usage names it
  Times times;
  int group;  // kOnce: the options of one group exclude each other
  // The values it takes, the default first; empty: whatever `take` accepts.
  std::span<const std::string_view> choices;
  void (*take)(Options&, std::string_view value);  // checks and keeps the value
  std::string_view help;                           // lines parted by '\n'; the choices follow it
};

void TakeLibrary(Options& o, std::string_view value) {
  if (value.empty()) throw UsageError("--library needs a path");
  o.library = fs::path(value);
}

void TakeClassId(Options& o, std::string_view value) {
  o.class_id = hart::Guid::Parse(value);
  if (!o.class_id) throw UsageError("--clsid takes a class identity such as {6C2D9F40-8A1B-4C3E-B57D-1E2F30415263}");
}

void TakeSetting(Options& o, std::string_view value) { o.settings.push_back(ParseSetting(value)); }
void TakeScript(Options& o, std::string_view value) { o.script = std::string(value); }
void TakeLanguage(Options& o, std::string_view value) { o.language = value; }

using hart::kLanguages;  // the default first

// clang-format off
constexpr Option kOptions[] = {
    {kLibrary, "--library", "PATH", Times::kOnce, 1, {}, TakeLibrary,
     "the component library to load (default: KVXWQZH997A0101.so beside\n"
     "ddhost, else the one built with ddhost)"},
    {kClassId, "--clsid", "GUID", Times::kOnce, 1, {}, TakeClassId,
     "load the library that the registration store names for this class"},
    {kSet, "--set", "VARIABLE=VALUE", Times::kRepeatable, 0, {}, TakeSetting,
     "the variable's value before the requests (repeatable); a number\n"
     "variable reads VALUE as a JSON number, any other takes it as written"},
    {kScript, "--script", "FILE", Times::kOnce, 2, {}, TakeScript,
     "the JSON script of answers, replies and values (without it, at a\n"
     "terminal, each prompt is asked on stderr and answered on stdin)"},
    {kLanguage, "--language", "LANG", Times::kLastCounts, 0, kLanguages, TakeLanguage, "the language of the texts shown,"},
};
// clang-format on

constexpr bool InIdOrder() {
  for (unsigned i = 0; i < std::size(kOptions); ++i) {
    if (kOptions[i].id != i) return false;
  }
  return true;
}
static_assert(InIdOrder(), "kOptions lists the options in the order of OptionId");

// clang-format off
constexpr Command kCommands[] = {
    {"info", Arity::kNone, "", "", kEveryCommand, false, InfoCommand,
     "the identity answers, the icons, the version block, the standard menu entries"},
    {"items", Arity::kNone, "", "", kEveryCommand, true, ItemsCommand, "the registered items in order, with their kinds"},
    {"show", Arity::kOneOrMore, "NAME", "item name", kEveryCommand, true, ShowCommand,
     "the named items' attributes after one request each"},
    {"dump", Arity::kNone, "", "", kEveryCommand, true, DumpCommand,
     "every registered item with its attributes, in registration order"},
    {"register", Arity::kNone, "", "", kEveryCommand, false, RegisterCommand,
     "record the library's classes in the registration store"},
    {"unregister", Arity::kNone, "", "", kEveryCommand, false, UnregisterCommand,
     "remove them from the registration store"},
    {"run", Arity::kOne, "METHOD", "method name", kEveryCommand | Bit(kScript) | Bit(kLanguage), true, RunCommand,
     "run the method with a scripted method context; prints the transcript"},
};
// clang-format on

// "a", "a and b", "a, b and c".
std::string List(const std::vector<std::string>& words, std::string_view last_joint) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += i + 1 == words.size() ? " " + std::string(last_joint) + " " : ", ";
    text += words[i];
  }
  return text;
}

// The names of the commands that accept the option.
std::vector<std::string> AcceptingCommands(const Option& option) {
  std::vector<std::string> names;
  for (const Command& c : kCommands) {
    if (c.options & Bit(option.id)) names.emplace_back(c.name);
  }
  return names;
}

// The option's values, the default marked.
std::string Choices(const Option& option, bool mark_default) {
  std::vector<std::string> words(option.choices.begin(), option.choices.end());
  if (mark_default && !words.empty()) words.front() += " (default)";
  return List(words, "or");
}

// The options for which `same` holds, by name.
template <class Same>
std::vector<std::string> OptionNames(Same same) {
  std::vector<std::string> names;
  for (const Option& o : kOptions) {
    if (same(o)) names.emplace_back(o.name);
  }
  return names;
}

// Options of a group that exclude each other: one of them, once.
bool SameGroup(const Option& a, const Option& b) {
  return a.times == Times::kOnce && b.times == Times::kOnce && a.group == b.group;
}

// A table of the usage: its lines are indented by two spaces, and the text
// of every row (its lines parted by '\n') starts in one column, two spaces
// after the widest left column.
struct Row {
  std::string left;
  std::string text;
};

std::string Table(const std::vector<Row>& rows) {
  constexpr std::string_view kIndent = "  ";
  std::size_t width = 0;
  for (const Row& r : rows) width = std::max(width, r.left.size() + 2);
  std::string table;
  for (const Row& r : rows) {
    table += std::string(kIndent) + r.left + std::string(width - r.left.size(), ' ');
    std::string_view text = r.text;
    for (bool first = true; !text.empty(); first = false) {
      const std::size_t end = text.find('\n');
      if (!first) table += std::string(kIndent.size() + width, ' ');
      table += std::string(text.substr(0, end)) + "\n";
      text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
  }
  return table;
}

// What the usage says first: what ddhost is.
constexpr std::string_view kName =
    "ddhost - load the M4Q V01.01 device description as a host does, show it as JSON, run its methods";

// The exit codes and the environment, as the usage tells them after the options.
struct Entry {
  std::string_view left;
  std::string_view text;
};
// clang-format off
constexpr Entry kExitCodes[] = {
    {"0", "the command did what it was asked; for run, the body returned and left the output free"},
    {"1", "a failure: a request failed, the library could not load, an output could not be\n"
          "written, memory ran out, or a run ended with an error or with the output possibly fixed"},
    {"2", "the command line, a script or value that cannot be used, or a name that is not\n"
          "registered; or a script's answer that did not fit its prompt"},
    {"128+N", "a run aborted by signal N, signal N while the library was tried, or a fault\n"
              "(signal N) that ended ddhost"},
};
// clang-format on
// clang-format off
constexpr Entry kEnvironment[] = {
    {"M4Q_REGISTRATION_STORE", "the registration store's file (default, also where it is set but\n"
                               "empty: m4q/registrations.txt in the user's configuration folder)"},
    {"XDG_CONFIG_HOME", "the user's configuration folder, where it is an absolute path\n"
                        "(default: ~/.config)"},
    {"HOME", "the user's home folder (~ above), which must be an absolute path where\n"
             "the registration store is found through it"},
    {"TMPDIR", "the folder of a run's temporary file (default: /tmp); where none can\n"
               "be made there, the run's messages wait in memory"},
};
// clang-format on

// The options that every command takes, as the synopsis gives them: a
// group, at its first option.
std::string EveryCommandOptions() {
  std::string text;
  for (const Option& o : kOptions) {
    const auto first_of_group =
        std::ranges::find_if(kOptions, [&](const Option& other) { return &other == &o || SameGroup(other, o); });
    if ((kEveryCommand & Bit(o.id)) == 0 || first_of_group != &o) continue;
    std::string alternatives;
    for (const Option& other : kOptions) {
      if (&other != &o && !SameGroup(other, o)) continue;
      alternatives += (alternatives.empty() ? "" : " | ") + std::string(other.name) + " " + std::string(other.value);
    }
    text += " [" + alternatives + "]" + (o.times == Times::kRepeatable ? "..." : "");
  }
  return text;
}

// The command and its argument, as the usage names them: "show NAME...".
std::string CommandWithArgument(const Command& c) {
  std::string text(c.name);
  if (c.arity != Arity::kNone) text += " " + std::string(c.argument) + (c.arity == Arity::kOneOrMore ? "..." : "");
  return text;
}

}  // namespace

std::string Usage() {
  const std::string every = EveryCommandOptions();
  std::string text = std::string(kName) + "\n";
  // The synopsis: every command, then each command that takes options of
  // its own, with them.
  text += "usage: ddhost" + every + " COMMAND\n";
  for (const Command& c : kCommands) {
    if ((c.options & ~kEveryCommand) == 0) continue;
    text += "       ddhost" + every + " " + CommandWithArgument(c);
    for (const Option& o : kOptions) {
      if (c.options & ~kEveryCommand & Bit(o.id)) text += " [" + std::string(o.name) + " " + std::string(o.value) + "]";
    }
    text += "\n";
  }
  text += "       ddhost --help | -h\n";
  std::vector<Row> commands;
  for (const Command& c : kCommands) commands.push_back({CommandWithArgument(c), std::string(c.help)});
  std::vector<Row> options;
  for (const Option& o : kOptions) {
    std::string help(o.help);
    if ((kEveryCommand & Bit(o.id)) == 0) help = List(AcceptingCommands(o), "and") + ": " + help;
    if (!o.choices.empty()) help += " " + Choices(o, true);
    options.push_back({std::string(o.name) + " " + std::string(o.value), help});
  }
  const auto entries = [](std::span<const Entry> from) {
    std::vector<Row> rows;
    for (const Entry& e : from) rows.push_back({std::string(e.left), std::string(e.text)});
    return rows;
  };
  text += "commands:\n" + Table(commands);
  text += "options:\n" + Table(options);
  text += "exit status:\n" + Table(entries(kExitCodes));
  text += "environment:\n" + Table(entries(kEnvironment));
  return text;
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  o.language = kOptions[kLanguage].choices.front();
  std::string command;
  unsigned given = 0;  // the options given, by Bit, whatever their values
  bool options_end = false;
  std::string_view help;  // --help or -h, as first given
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!options_end && (arg == "--help" || arg == "-h")) {
      if (help.empty()) help = arg;
      o.help = true;
      continue;
    }
    if (options_end || !arg.starts_with('-')) {
      if (command.empty()) {
        command = arg;
      } else {
        o.names.emplace_back(arg);
      }
      continue;
    }
    if (arg == "--") {
      options_end = true;
      continue;
    }
    // --name VALUE or --name=VALUE
    const std::size_t eq = arg.find('=');
    const std::string_view name = arg.substr(0, eq);
    const auto option = std::ranges::find(kOptions, name, &Option::name);
    if (option == std::end(kOptions)) throw UsageError("unknown option " + hart::NameExcerpt(name));
    std::string_view value;
    if (eq != std::string_view::npos) {
      value = arg.substr(eq + 1);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      throw UsageError(std::string(name) + " needs a value");
    }
    if (std::ranges::any_of(
            kOptions, [&](const Option& other) { return SameGroup(other, *option) && (given & Bit(other.id)); })) {
      const auto group = OptionNames([&](const Option& other) { return SameGroup(other, *option); });
      throw UsageError(group.size() == 1 ? "give " + group.front() + " once"
                                         : "give one of " + List(group, "and") + ", once");
    }
    const auto& choices = option->choices;
    if (!choices.empty() && std::ranges::find(choices, value) == choices.end()) {
      throw UsageError(std::string(name) + " takes " + Choices(*option, false) + ", not " + hart::Excerpt(value));
    }
    option->take(o, value);
    given |= Bit(option->id);
  }
  if (o.help) {
    if (argc != 2) throw UsageError("give " + std::string(help) + " alone");
    return o;
  }
  if (command.empty()) throw UsageError("no command given");
  const auto found = std::ranges::find(kCommands, command, &Command::name);
  if (found == std::end(kCommands)) throw UsageError("unknown command " + hart::NameExcerpt(command));
  const Command& c = *found;
  switch (c.arity) {
    case Arity::kNone:
      if (!o.names.empty()) throw UsageError(command + " takes no item names");
      break;
    case Arity::kOne:
      if (o.names.size() != 1) throw UsageError(command + " takes one " + std::string(c.what));
      break;
    case Arity::kOneOrMore:
      if (o.names.empty()) throw UsageError(command + " needs at least one " + std::string(c.what));
      break;
  }
  for (const Option& refused : kOptions) {
    if ((given & ~c.options & Bit(refused.id)) == 0) continue;
    // Told for the options that the same commands accept.
    const std::vector<std::string> commands = AcceptingCommands(refused);
    const auto together = OptionNames([&](const Option& other) { return AcceptingCommands(other) == commands; });
    throw UsageError(List(together, "and") + (together.size() == 1 ? " goes with " : " go with ") +
                     List(commands, "and"));
  }
  o.command = &c;
  return o;
}

}  // namespace ddhost
