// The README's worked example of ddhost run dac_trim, run the way the tool
// runs it: the script read as JSON, the transcript and outcome told as JSON.
#include <gtest/gtest.h>

#include "server/dd_data_model.h"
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

}  // namespace
}  // namespace m4q::testing
