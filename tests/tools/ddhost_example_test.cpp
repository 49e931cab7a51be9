// The READMEs' examples: dac_trim, run the way the tool runs it (the script
// read as JSON, the transcript and outcome told as JSON); every example of
// ddhost, run as the README's lines stand (a reader that goes, a file-size
// limit among them) and checked against what the README says it gives; and
// the guide's NAME, SYNOPSIS, exit codes and environment against --help.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/dd_data_model.h"
#include "tests/support/sanitizer_build.h"
#include "tests/support/test_environment.h"
#include "tests/support/written_run.h"
#include "tools/run/script.h"

namespace m4q::testing {
namespace {

TEST(DdhostExample, DacTrimWithAReadingTooHighAtFourMilliamperes) {
  const hart::Script script = ddhost::ParseScript(R"({
      "answers": [null, null, null, 4.31, 4.012, 0, null, 19.994, 0, null],
      "replies": {"45": [{"ResponseCode": 3}, {"ResponseCode": 0}]}
    })");
  hart::MemoryHost host;
  const hart::ComPtr<hart::IDDDataModel> description = DDDataModel::Create();
  host.Attach(description);
  ASSERT_TRUE(host.RegisterAll().ok());
  // ddhost's transmitter as delivered: the primary variable is sensor 1.
  ASSERT_TRUE(host.SetValue("primary_variable_code", hart::Variant::UI1(2)));
  const WrittenRun written = RunWritten(host, *description.get(), "dac_trim", script);
  ASSERT_TRUE(written.run.returned);
  EXPECT_EQ(written.document["Outcome"], ddhost::Json::parse(
                                             R"({"Returned": true, "Aborted": true,
                                        "AbortMethodsPending": ["leave_fixed_current_mode"]})"));
  std::vector<std::string> exchanges;
  for (const auto& step : written.document["Transcript"]) {
    if (step.contains("Command")) {
      exchanges.push_back(step["Method"].get<std::string>() + " " + std::to_string(step["Command"].get<int>()) +
                          " -> " + std::to_string(step["Reply"]["ResponseCode"].get<int>()));
    }
    if (step["Builtin"] == "DisplayResponseStatus") exchanges.push_back("shown: " + step["Shown"].get<std::string>());
    if (step["Builtin"] == "AssignFloat") {
      EXPECT_EQ(step["Arguments"][0], "\"ma_analog_output_1_value\"");
    }
  }
  EXPECT_EQ(exchanges, (std::vector<std::string>{"dac_trim 15 -> 0", "dac_trim 40 -> 0", "dac_trim 45 -> 3",
                                                 "shown: Value was too high", "dac_trim 45 -> 0", "dac_trim 40 -> 0",
                                                 "dac_trim 46 -> 0", "leave_fixed_current_mode 40 -> 0"}));
}

// A README's indented block that holds `marker`, its indent taken off.
std::vector<std::string> ReadmeBlock(const std::filesystem::path& readme, std::string_view marker) {
  std::istringstream text(ReadText(readme));
  std::vector<std::string> block;
  bool found = false;
  for (std::string line; std::getline(text, line);) {
    if (line.starts_with("    ")) {
      block.push_back(line.substr(4));
      found = found || line.find(marker) != std::string::npos;
    } else if (found) {
      break;
    } else {
      block.clear();
    }
  }
  EXPECT_TRUE(found) << "no block with " << marker << " in " << readme;
  return found ? block : std::vector<std::string>{};
}

// The README's text with every run of white space made one space, and no
// backquotes: a line as the prose gives it, however it is wrapped.
std::string Prose(const std::filesystem::path& readme) {
  const std::string text = ReadText(readme);
  std::string prose;
  for (const char c : text) {
    if (c == '`') continue;
    const bool space = c == ' ' || c == '\n';
    if (space && (prose.empty() || prose.back() == ' ')) continue;
    prose += space ? ' ' : c;
  }
  return prose;
}

const std::filesystem::path kToolsReadme = M4Q_TOOLS_README;
const std::filesystem::path kTopReadme = kToolsReadme.parent_path().parent_path() / "README.md";

// One of the READMEs' shell examples, run as it stands in a folder of its
// own from which the checkout's tests/ is reached as from the top of a
// checkout, with this build's ddhost in place of the one the README builds.
// Its temporary folders (TMPDIR) are made in that folder too.
struct ShellExample {
  TempFolder folder;
  std::string lines;
  int exit_code = -1;
  std::string out;  // its standard output
  std::string err;  // its standard error

  // The file of that name in the folder that the example made with
  // mktemp -d; none where it made no such folder.
  std::filesystem::path Made(const std::string& name) const {
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      if (entry.is_directory() && !entry.is_symlink() && entry.path().filename().string().starts_with("tmp.")) {
        return entry.path() / name;
      }
    }
    ADD_FAILURE() << "the example made no folder of its own";
    return {};
  }
};

// The README's indented block that holds `marker`, with `edit` applied to it
// (from, to: a change to one of its lines), run by bash with -e and
// pipefail: the exit code is that of the first line that fails, or the
// last.
std::unique_ptr<ShellExample> RunReadmeExample(std::string_view marker,
                                               std::pair<std::string_view, std::string_view> edit = {},
                                               const std::filesystem::path& readme = kToolsReadme) {
  auto example = std::make_unique<ShellExample>();
  for (std::string line : ReadmeBlock(readme, marker)) {
    constexpr std::string_view kDdhost = "./build-release/tools/ddhost";
    if (const std::size_t at = line.find(kDdhost); at != std::string::npos) {
      line.replace(at, kDdhost.size(), "'" + std::string(M4Q_DDHOST) + "'");  // a word, whatever its path holds
    }
    if (const auto [from, to] = edit; !from.empty()) {
      const std::size_t at = line.find(from);
      if (at != std::string::npos) line.replace(at, from.size(), to);
    }
    example->lines += line + "\n";
  }
  WriteText(example->folder / "example.sh", example->lines);
  std::filesystem::create_directory_symlink(kToolsReadme.parent_path().parent_path() / "tests",
                                            example->folder / "tests");
  const std::string folder = example->folder.path().string();
  // One that has not ended within two minutes is ended, with all that it
  // started (timeout signals its whole process group).
  const std::string command = "cd '" + folder + "' && TMPDIR='" + folder +
                              "' timeout -k 10 120 bash -e -o pipefail example.sh >example.out 2>example.err";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status)) << example->lines;
  if (WIFEXITED(status)) example->exit_code = WEXITSTATUS(status);  // ddhost's, with pipefail
  example->out = ReadText(example->folder / "example.out");
  example->err = ReadText(example->folder / "example.err");
  // What it writes goes into a temporary folder, not into the checkout,
  // whose top it stands for.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    const bool own = name == "example.sh" || name == "example.out" || name == "example.err" || name == "tests";
    EXPECT_TRUE(own || (entry.is_directory() && name.starts_with("tmp.")))
        << "the example wrote " << name << " where it runs\n"
        << example->lines;
  }
  return example;
}

// The guide's examples of ddhost's own commands, run as they stand: each
// exits as the guide says, says on stderr the line that the guide gives,
// word for word, and prints the JSON that the guide shows (the block that
// holds `shown`, a key and its value, compared with that key of the
// output or of its Outcome).
TEST(DdhostExample, EachExampleOfTheGuideGivesWhatTheGuideSays) {
  struct Case {
    std::string_view marker;
    int exit_code;
    std::string_view err;    // the whole of stderr
    std::string_view shown;  // a block of the guide that shows part of the JSON; none where empty
  };
  const Case cases[] = {
      {"ddhost info --set sensor_1_type=+1", 2,
       "ddhost: --set: sensor_1_type cannot hold \"+1\": it holds a whole number from 0 to 255 (ddhost --help tells "
       "the usage)\n",
       ""},
      {"ddhost run self_test --script tests/golden/scripts/self_test.json", 0, "", "\"Outcome\": {\"Returned\""},
      {"ddhost run dac_trim --script tests/golden/scripts/dac_trim.json", 0, "", ""},
      {"--set primary_variable_code=250", 1,
       "ddhost: dac_trim ended, and the output may still be fixed: the device accepted command 40 with a current that "
       "is not known (its request names no variable that resolves), and none known to leave fixed-current mode after "
       "it\n",
       ""},
      {"loop_test-unfit_answer.json", 2,
       "ddhost: the script's answers[4], 9, does not fit SelectFromList in loop_test, which takes the index of an "
       "option, from 0 to 4, or \"abort\": it was taken as the user's Abort\n",
       "\"UnfitAnswer\""},
  };
  const std::string prose = Prose(kToolsReadme);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marker);
    const auto example = RunReadmeExample(c.marker);
    EXPECT_EQ(example->exit_code, c.exit_code) << example->lines << example->err;
    EXPECT_EQ(example->err, c.err);
    if (!c.err.empty()) {
      EXPECT_NE(prose.find(c.err.substr(0, c.err.size() - 1)), std::string::npos) << "the guide does not give it";
    }
    if (c.shown.empty()) continue;
    std::string block;
    for (const std::string& line : ReadmeBlock(kToolsReadme, c.shown)) block += line + "\n";
    const auto shown = ddhost::Json::parse("{" + block + "}");
    const auto out = ddhost::Json::parse(example->out);
    for (const auto& [key, value] : shown.items()) {
      EXPECT_EQ(out.contains(key) ? out[key] : out["Outcome"][key], value) << key;
    }
  }
}

// The top README's commands, run as they stand one after the other: each
// ends with 0 and says nothing on stderr, and the run of the self test
// ends with the Outcome that the README shows.
TEST(DdhostExample, TheTopReadmesCommandsRunAsTheyStand) {
  const auto example = RunReadmeExample("ddhost info", {}, kTopReadme);
  EXPECT_EQ(example->exit_code, 0) << example->lines << example->err;
  EXPECT_EQ(example->err, "");
  // The run's document: the object whose first key is the method and
  // whose last line is its only one that begins with '}'.
  const std::size_t begin = example->out.find("{\n  \"Method\"");
  const std::size_t end = example->out.find("\n}\n", begin);
  const std::string run = begin == std::string::npos || end == std::string::npos
                              ? std::string()
                              : example->out.substr(begin, end + 3 - begin);
  ASSERT_FALSE(run.empty()) << example->out;
  std::string block;
  for (const std::string& line : ReadmeBlock(kTopReadme, "\"Outcome\": {")) block += line + "\n";
  EXPECT_EQ(ddhost::Json::parse(run)["Outcome"], ddhost::Json::parse("{" + block + "}")["Outcome"]);
}

// The usage's rows under `section` ("exit status:"), as "left | text" with
// the text's lines joined.
std::vector<std::string> UsageRows(const std::string& usage, std::string_view section) {
  std::vector<std::string> rows;
  std::istringstream lines(usage);
  bool in = false;
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with(" ")) {
      in = line == section;
    } else if (in && line[2] != ' ') {
      const std::size_t gap = line.find("  ", 2);
      rows.push_back(line.substr(2, gap - 2) + " | " + line.substr(line.find_first_not_of(' ', gap)));
    } else if (in && !rows.empty()) {
      rows.back() += " " + line.substr(line.find_first_not_of(' '));
    }
  }
  return rows;
}

// --help and -h print the usage, which begins with the guide's NAME and
// SYNOPSIS and tells the rows of its EXIT STATUS and ENVIRONMENT, word for
// word.
TEST(DdhostExample, TheUsageBeginsWithTheGuidesNameAndSynopsisAndTellsItsExitCodesAndEnvironment) {
  std::string head;
  for (const std::string_view marker : {"ddhost - ", "usage: ddhost"}) {
    for (const std::string& line : ReadmeBlock(kToolsReadme, marker)) head += line + "\n";
  }
  const std::string prose = Prose(kToolsReadme);
  for (const std::string_view flag : {"--help", "-h"}) {
    SCOPED_TRACE(flag);
    TempFolder folder;
    const std::string command =
        "'" + std::string(M4Q_DDHOST) + "' " + std::string(flag) + " >'" + (folder / "usage").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string usage = ReadText(folder / "usage");
    EXPECT_TRUE(usage.starts_with(head)) << usage;
    for (const auto& [section, count] : {std::pair{"exit status:", 4u}, std::pair{"environment:", 4u}}) {
      const std::vector<std::string> rows = UsageRows(usage, section);
      EXPECT_EQ(rows.size(), count) << section;
      for (const std::string& row : rows) {
        EXPECT_NE(prose.find("| " + row + " |"), std::string::npos) << row << " is not in the guide";
      }
    }
  }
}

// A reader that goes: the run writes more than a pipe holds, so a write
// fails once head has taken its 100 bytes; one line says so, and ddhost
// exits with 1.
TEST(DdhostExample, ARunIntoAReaderThatGoesIsToldAsOutputThatCannotBeWritten) {
  const auto example = RunReadmeExample("| head -c 100");
  EXPECT_EQ(example->exit_code, 1) << example->lines;
  EXPECT_EQ(example->err, "ddhost: cannot write the output: Broken pipe\n");
  EXPECT_EQ(example->out.size(), 100u);
}

// A file-size limit: above the library's size the run reaches its output and
// the file stops at the limit; below it, nothing loads. The README's limit
// (4096 blocks of 1 KiB) is above the library of a Release or Debug build; a
// sanitizer build's library may be larger, and the README tells what then
// happens too. The same example with a limit of one block is always below.
TEST(DdhostExample, AFileSizeLimitStopsTheOutputAboveTheLibrarysSizeAndTheLoadBelowIt) {
  constexpr std::uintmax_t kLimit = 4096 * 1024;
  if (!kAddressSanitizer) {
    EXPECT_LT(std::filesystem::file_size(M4Q_COMPONENT_LIBRARY), kLimit)
        << "the README's example no longer reaches the output";
  }
  const std::string load_refused =
      "ddhost: cannot load the component library " + std::string(M4Q_COMPONENT_LIBRARY) + ": File too large\n";
  struct Case {
    std::string_view limit;
    std::uintmax_t bytes;
  };
  for (const Case c : {Case{"ulimit -f 4096", kLimit}, Case{"ulimit -f 1", 1024}}) {
    SCOPED_TRACE(c.limit);
    const auto example = RunReadmeExample("ulimit -f 4096", {"ulimit -f 4096", c.limit});
    EXPECT_EQ(example->exit_code, 1) << example->lines;
    if (std::filesystem::file_size(M4Q_COMPONENT_LIBRARY) < c.bytes) {
      EXPECT_EQ(example->err, "ddhost: cannot write the output: File too large\n");
      EXPECT_EQ(std::filesystem::file_size(example->Made("loop.json")), c.bytes);
    } else {
      EXPECT_EQ(example->err, load_refused);
      EXPECT_EQ(std::filesystem::file_size(example->Made("loop.json")), 0u);
    }
  }
}

// The top README's first command builds ddhost in a folder of its own and
// runs it from there; every ddhost that the READMEs then run is that one,
// so that a newcomer who ran only that command can follow them.
TEST(DdhostExample, EveryDdhostThatTheReadmesRunIsTheOneTheirBuildCommandBuilds) {
  const std::filesystem::path tools_readme = M4Q_TOOLS_README;
  const std::string top = ReadText(tools_readme.parent_path().parent_path() / "README.md");
  const std::regex build(R"(cmake -S \. -B (\S+) [^\n]*&& ninja -C (\S+) ddhost && \./(\S+)/tools/ddhost dump)");
  std::smatch command;
  ASSERT_TRUE(std::regex_search(top, command, build)) << "no command that builds ddhost and runs it";
  EXPECT_EQ(command[2], command[1]);
  EXPECT_EQ(command[3], command[1]);
  const std::regex ddhost(R"(\./(\S+)/tools/ddhost\b)");
  for (const std::string& text : {top, ReadText(tools_readme)}) {
    for (auto it = std::sregex_iterator(text.begin(), text.end(), ddhost); it != std::sregex_iterator(); ++it) {
      EXPECT_EQ((*it)[1], command[1]) << (*it)[0];
    }
  }
}

}  // namespace
}  // namespace m4q::testing
