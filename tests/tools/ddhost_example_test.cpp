// The READMEs' worked examples of ddhost run: dac_trim, run the way the
// tool runs it (the script read as JSON, the transcript and outcome told as
// JSON), and a run whose reader goes, run as the README's shell lines.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <sstream>
#include <string>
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

// The tools README's example of a reader that goes, its shell lines run as
// they stand (with this build's ddhost): the run writes more than a pipe
// holds, so a write fails once head has taken its 100 bytes; one line says
// so, and ddhost exits with 1.
TEST(DdhostExample, ARunIntoAReaderThatGoesIsToldAsOutputThatCannotBeWritten) {
  // The README's indented block that pipes the run into head.
  std::istringstream readme(ReadText(M4Q_TOOLS_README));
  std::vector<std::string> block;
  bool found = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.starts_with("    ")) {
      block.push_back(line.substr(4));
      found = found || line.find("| head -c 100") != std::string::npos;
    } else if (found) {
      break;
    } else {
      block.clear();
    }
  }
  ASSERT_TRUE(found) << "no example with | head -c 100";
  std::string lines;
  for (std::string line : block) {
    constexpr std::string_view kDdhost = "./build/tools/ddhost";
    if (const std::size_t at = line.find(kDdhost); at != std::string::npos) line.replace(at, kDdhost.size(), M4Q_DDHOST);
    lines += line + "\n";
  }
  TempFolder temp;
  WriteText(temp / "example.sh", lines);
  const std::string command = "cd '" + temp.path().string() + "' && bash -o pipefail example.sh >out 2>err";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << lines;
  EXPECT_EQ(WEXITSTATUS(status), 1) << lines;  // ddhost's, with pipefail
  EXPECT_EQ(ReadText(temp / "err"), "ddhost: cannot write the output: Broken pipe\n");
  EXPECT_EQ(ReadText(temp / "out").size(), 100u);
}

}  // namespace
}  // namespace m4q::testing
