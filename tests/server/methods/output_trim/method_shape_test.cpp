// What the output trim methods and variable re-mapping hand the host besides
// their runs: their attributes, their locals, and the error of a failing host
// call at any point of a run.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "tests/support/journal_text.h"
#include "tests/support/method_run.h"

namespace m4q::testing {
namespace {

// The attribute routine's calls on the method object, the texts cut after
// their English section.
TEST(MethodShape, AttributesInTheOrderOfEachMethod) {
  struct Case {
    std::string_view method;
    Lines calls;
  } const cases[] = {
      {"dac_trim",
       {"Label = D/A trim",
        "Help = Digital to Analog Trim- Allows the calibration of a selected Analog "
        "Output with an external reference at the operating endpoints of the Analog "
        "Output."}},
      {"loop_test",
       {"Label = Loop test",
        "Help = Loop test- Allows the User to manually manipulate the Analog Output "
        "to a selected constant output value."}},
      {"leave_fixed_current_mode",
       {"Label = Leaving fixed crnt mode",
        "Help = Leaving Fixed Current Mode- Takes the Analog Output out of a mode where the output was a constant "
        "value, and returns the output to a mode where the output the tracks the input."}},
      {"scaled_dac_trim",
       {"Label = Scaled D/A trim",
        "Help = Digital to Analog Scaled Trim- Allows the calibration of "
        "the Analog Output with an external reference at the operating "
        "endpoints of the Analog Output."}},
      {"return_to_normal", {"Label = Aborting return to normal"}},
      {"warning_message", {"Label = Set loop to manual"}},
      {"METHOD_variable_remapping",
       {"Help = Variable re-mapping - Re-map the device variables into PV, and SV", "Label = Variable re-map"}},
  };
  TestHost t;
  t.RegisterAll();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    t.journal().Clear();
    BStr name(c.method);
    Ref<hart::HartMethod> obj = t.Item<hart::HartMethod>(c.method, hart::HartItemKind::Method);
    Ref<hart::HartMethod> result;
    ASSERT_TRUE(t.dd().ComputeMethodAttrs(t.kernel(), t.model(), name, obj, result).ok());
    EXPECT_EQ(result, obj);
    Lines calls;
    for (const auto& call : t.journal().calls()) {
      ASSERT_EQ(call.target, obj->id());
      const std::string& quoted = call.args.back();
      const std::string value = quoted.substr(1, quoted.size() - 2);
      calls.push_back(call.member + " = " + value.substr(0, value.find("|fr|")));
    }
    EXPECT_EQ(calls, c.calls);
  }
}

// The character arrays sized before the context is obtained, in declaration
// order, and the locals that every registration of a run holds, in order.
TEST(MethodShape, LocalsInDeclarationOrder) {
  struct Case {
    std::string_view method;
    hart::Script script;
    Lines sizes;
    std::string keys;
    std::string first_values;  // what the first registration holds of the locals set at the start
  } const cases[] = {
      {"dac_trim",
       Script({Abort()}),
       {"3", "60", "60"},
       "retry status var_ids disp_string1 disp_string2 slen1 slen2",
       "slen1=I4:60, slen2=I4:60"},
      {"loop_test",
       Script({Abort()}),
       {"3", "60", "60"},
       "status choice var_id use_abort_method disp_string1 disp_string2 slen1",
       "slen1=I4:60"},
      {"leave_fixed_current_mode", Script({Abort()}), {"3", "60"}, "status var_id disp_string1 slen1", "slen1=I4:60"},
      {"scaled_dac_trim",
       Script({Abort()}),
       {"3", "60", "60"},
       "retry status low high tmp_av disp_string1 disp_string2 slen1 slen2",
       "low=R4:4, high=R4:20"},
      {"return_to_normal", Script({Abort()}), {"60"}, "disp_string1 slen1", "slen1=I4:60"},
      {"warning_message", Script({Abort()}), {"126"}, "disp_string1 slen1", "slen1=I4:125"},
      {"METHOD_variable_remapping",
       Script({Ok(), Pick(0), Abort()}),
       {"3"},
       "v_id usrInput inputOffset notUsedIndex i status",
       "v_id=Array:[0,0], usrInput=I4:0"},
  };
  static const std::regex key(R"((?:^|, )(\w+)=)");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    MethodHost host;
    const RunOutcome out = host.Run(c.method, c.script);
    ASSERT_TRUE(out.status.ok()) << out.status.text;

    Lines sizes;
    for (const auto& call : host.test().journal().calls()) {
      if (call.member == "GetMethodContext") break;
      if (call.member == "Size") sizes.push_back(call.args.back());
    }
    EXPECT_EQ(sizes, c.sizes);

    int registrations = 0;
    for (const auto& s : out.transcript) {
      if (s.builtin != "RegisterLocals" || s.method != c.method) continue;
      const std::string& entries = s.arguments[1];
      std::string keys;
      for (auto it = std::sregex_iterator(entries.begin(), entries.end(), key); it != std::sregex_iterator(); ++it) {
        keys += (keys.empty() ? "" : " ") + (*it)[1].str();
      }
      EXPECT_EQ(keys, c.keys);
      if (registrations++ == 0) {
        std::string values = c.first_values;
        for (std::size_t at = 0, end; at < values.size(); at = end + 2) {
          end = std::min(values.find(", ", at), values.size());
          EXPECT_NE(entries.find(values.substr(at, end - at)), std::string::npos) << entries;
        }
      }
    }
    EXPECT_GT(registrations, 0);
  }
}

// A host call that fails ends the run with that error, through the abort
// methods that were running; nothing after it runs. Each kind of host call of
// a run (each member of each class: every builtin, every lookup of a
// resolution, every character-array access) is made to fail once, at its
// first call.
TEST(MethodShape, AFailingHostCallOfAnyKindEndsTheRunWithItsError) {
  struct Case {
    std::string_view method;
    hart::Script script;
  } const cases[] = {
      {"dac_trim", Script({Ok(), Ok(), Ok(), Enter(4.2), Enter(4), Pick(0), Ok(), Enter(20), Pick(0), Ok()},
                          {{45, Replies({3, 0})}})},
      {"loop_test", Script({Ok(), Pick(2), Ok(), Pick(3), Enter(12), Ok(), Pick(4), Ok()})},
      {"scaled_dac_trim", Script({Ok(), Pick(1), Enter(0), Enter(100), Pick(0), Ok(), Ok(), Enter(50), Pick(0), Ok(),
                                  Enter(100), Pick(0), Ok()})},
      {"leave_fixed_current_mode", Script({Ok()}, {{40, Replies({11, 0})}})},
      {"warning_message", Script({Ok()})},
      {"METHOD_variable_remapping", Script({Ok(), Pick(1), Pick(0), Pick(1), Pick(2), Ok(), Ok()},
                                           {{51, Replies({6, 0})}}, {{"sensor_1_type", Variant::I4(1)}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    MethodHost host;
    host.test().journal().Clear();
    ASSERT_TRUE(host.Run(c.method, c.script).status.ok());
    std::set<std::string> kinds;
    std::vector<std::size_t> firsts;
    for (std::size_t n = 1; n <= host.test().journal().calls().size(); ++n) {
      const hart::HostCall& call = host.test().journal().calls()[n - 1];
      if (kinds.insert(call.target.substr(0, call.target.find('#')) + "." + call.member).second) firsts.push_back(n);
    }
    const std::size_t calls = host.test().journal().calls().size();
    for (const std::size_t n : firsts) {
      host.test().journal().Clear();
      host.test().journal().FailAt(n);
      const RunOutcome out = host.Run(c.method, c.script);
      ASSERT_FALSE(out.status.ok()) << "call " << n << " of " << calls;
      EXPECT_EQ(out.status.text.rfind("host call failed: ", 0), 0u) << out.status.text;
      const auto& recorded = host.test().journal().calls();
      ASSERT_FALSE(recorded.empty());
      EXPECT_TRUE(recorded.back().failed) << "a call was made after the failing one: " << recorded.back().text();
    }
  }
}

// The value the user enters goes out with the next command: between the
// entry's abort check and the command that the body sends next there is no
// host call, on every path (a retried reading, an unresolved output).
TEST(MethodShape, AnEntryIsFollowedByItsCheckThenTheCommand) {
  struct Case {
    const char* name;
    std::string_view method;
    hart::Script script;
    Primary primary;
    std::vector<std::int32_t> commands;  // the command after each entry, in order
  } const cases[] = {
      {"dac_trim, a reading too high asked again",
       "dac_trim",
       Script({Ok(), Ok(), Ok(), Enter(4.2), Enter(4.01), Pick(0), Ok(), Enter(20.02), Pick(0), Ok()},
              {{45, Replies({3, 0})}}),
       Primary::Sensor1,
       {45, 45, 46}},
      {"dac_trim, primary variable not used",
       "dac_trim",
       Script({Ok(), Ok(), Ok(), Enter(4.01), Pick(0), Ok(), Enter(20.02), Pick(0), Ok()}),
       Primary::NotUsed,
       {45, 46}},
      {"loop_test, Other twice",
       "loop_test",
       Script({Ok(), Pick(3), Enter(12.5), Ok(), Pick(3), Enter(7), Ok(), Pick(4), Ok()}),
       Primary::Sensor1,
       {40, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunOutcome out = RunMethod(c.method, c.script, c.primary);
    ASSERT_TRUE(out.status.ok()) << out.status.text;
    std::vector<std::int32_t> commands;
    for (std::size_t i = 0; i < out.transcript.size(); ++i) {
      if (out.transcript[i].builtin != "EditDeviceVariable") continue;
      ASSERT_LT(i + 2, out.transcript.size());
      EXPECT_EQ(out.transcript[i + 1].builtin, "IsAborted");
      const hart::TranscriptStep& next = out.transcript[i + 2];
      EXPECT_EQ(next.builtin, "SendCommandWithStatus");
      commands.push_back(next.command.value_or(-1));
    }
    EXPECT_EQ(commands, c.commands);
  }
}

}  // namespace
}  // namespace m4q::testing
