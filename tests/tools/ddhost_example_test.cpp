// The READMEs' worked examples of ddhost run: dac_trim, run the way the
// tool runs it (the script read as JSON, the transcript and outcome told as
// JSON), and the shell examples (a reader that goes, a file-size limit), run
// as the README's lines stand.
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
#include "tests/support/library_files.h"
#include "tests/support/written_run.h"
#include "tools/script.h"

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

// One of the tools README's shell examples, run as it stands in a folder of
// its own, with this build's ddhost in place of the one the README builds.
struct ShellExample {
  TempFolder folder;
  std::string lines;
  int exit_code = -1;
  std::string out;  // its standard output
  std::string err;  // its standard error
};

// The README's indented block that holds `marker`, with `edit` applied to it
// (from, to: a change to one of its lines).
std::unique_ptr<ShellExample> RunReadmeExample(std::string_view marker,
                                               std::pair<std::string_view, std::string_view> edit = {}) {
  std::istringstream readme(ReadText(M4Q_TOOLS_README));
  std::vector<std::string> block;
  bool found = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.starts_with("    ")) {
      block.push_back(line.substr(4));
      found = found || line.find(marker) != std::string::npos;
    } else if (found) {
      break;
    } else {
      block.clear();
    }
  }
  auto example = std::make_unique<ShellExample>();
  EXPECT_TRUE(found) << "no example with " << marker;
  for (std::string line : block) {
    constexpr std::string_view kDdhost = "./build-release/tools/ddhost";
    if (const std::size_t at = line.find(kDdhost); at != std::string::npos) line.replace(at, kDdhost.size(), M4Q_DDHOST);
    if (const auto [from, to] = edit; !from.empty()) {
      const std::size_t at = line.find(from);
      if (at != std::string::npos) line.replace(at, from.size(), to);
    }
    example->lines += line + "\n";
  }
  WriteText(example->folder / "example.sh", example->lines);
  const std::string command =
      "cd '" + example->folder.path().string() + "' && bash -o pipefail example.sh >example.out 2>example.err";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status)) << example->lines;
  if (WIFEXITED(status)) example->exit_code = WEXITSTATUS(status);  // ddhost's, with pipefail
  example->out = ReadText(example->folder / "example.out");
  example->err = ReadText(example->folder / "example.err");
  return example;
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

// Whether this build has AddressSanitizer, whose library is several times
// the size of a plain build's.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// A file-size limit: above the library's size the run reaches its output and
// the file stops at the limit; below it, nothing loads. The README's limit
// (4096 blocks of 1 KiB) is above the library of a Release or Debug build; a
// sanitizer build's library may be larger, and the README tells what then
// happens too. The same example with a limit of one block is always below.
TEST(DdhostExample, AFileSizeLimitStopsTheOutputAboveTheLibrarysSizeAndTheLoadBelowIt) {
  constexpr std::uintmax_t kLimit = 4096 * 1024;
  if (!kAddressSanitizer) {
    EXPECT_LT(std::filesystem::file_size(M4Q_COMPONENT_LIBRARY), kLimit) << "the README's example no longer reaches the output";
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
      EXPECT_EQ(std::filesystem::file_size(example->folder / "loop.json"), c.bytes);
    } else {
      EXPECT_EQ(example->err, load_refused);
      EXPECT_EQ(std::filesystem::file_size(example->folder / "loop.json"), 0u);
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
