// Leaving fixed-current mode, return to normal and the loop warning, run on
// their own and as abort methods.
#include <gtest/gtest.h>

#include "tests/support/method_run.h"

namespace m4q::testing {
namespace {

// A device that refuses (32, busy) or does not answer (read as 128, a
// communication error) at every pass.
Lines RefusedToTheBound(bool answered = true) {
  Lines lines = kLeavePresets;
  for (std::int32_t i = 0; i < 10; ++i) {  // the bound: ten passes
    lines = Join({lines, answered ? LeavePass(32) : LeavePass(128, false)});
  }
  lines.push_back(
      "Acknowledge: The field device did not leave fixed current mode: the output may still be fixed.\\r\\n"
      "Check the loop current before returning the loop to automatic control.");
  return lines;
}

const Scenario kLeaveScenarios[] = {
    {"accepted at once: one pass, no status shown, the note", Script({Ok()}),
     Join({kLeavePresets, LeavePass(0), {kLoopNote}})},
    {"refused twice, then accepted: three passes, two status displays", Script({Ok()}, {{40, Replies({11, 11, 0})}}),
     Join({kLeavePresets, LeavePass(11), LeavePass(11), LeavePass(0), {kLoopNote}})},
    {"never accepted: the passes end at the bound with the note that the output may still be fixed",
     Script({Ok()}, {{40, Replies({32})}}), RefusedToTheBound()},
    {"a device that never answers is no success either: the passes end at the bound",
     Script({Ok()}, {{40, {NoDevice()}}}), RefusedToTheBound(false)},
    {"as an abort method it runs to its end, the abort answered at the note included",
     Script({Abort()}, {{40, Replies({11, 0})}}), Primary::Sensor1, true,
     Join({kLeavePresets, LeavePass(11), LeavePass(0), {kLoopNote}})},
};

INSTANTIATE_TEST_SUITE_P(LeaveFixedCurrentMode, ScenarioTest,
                         ::testing::ValuesIn(ScenariosOf("leave_fixed_current_mode", kLeaveScenarios)), ScenarioName);

const Scenario kReturnToNormalScenarios[] = {
    {"shows the loop note", Script({Ok()}), {kLoopNote}},
    {"as an abort method of an aborted run it still shows it", Script({Abort()}), Primary::Sensor1, true, {kLoopNote}},
};
INSTANTIATE_TEST_SUITE_P(ReturnToNormal, ScenarioTest,
                         ::testing::ValuesIn(ScenariosOf("return_to_normal", kReturnToNormalScenarios)), ScenarioName);

const Scenario kWarningScenarios[] = {
    {"shows the warning",
     Script({Ok()}),
     {"Acknowledge: WARN-Remove loop from automatic control before sending. You may return loop to automatic control "
      "after sending."}},
};
INSTANTIATE_TEST_SUITE_P(WarningMessage, ScenarioTest,
                         ::testing::ValuesIn(ScenariosOf("warning_message", kWarningScenarios)), ScenarioName);

// The loop warning's buffer holds 126 bytes and its length local says 125;
// its French section, which stops short after "vous", is shown as it is.
TEST(WarningMessage, BufferOf126BytesAndTheFrenchSectionAsItStands) {
  MethodHost host;
  host.Begin(Script({Ok()}), "fr");
  const RunOutcome out = host.Execute("warning_message");
  ASSERT_TRUE(out.status.ok()) << out.status.text;
  EXPECT_EQ(out.lines,
            (Lines{"Acknowledge: ATTENTION- Sortir la boucle du mode automatique avant de transmettre. vous"}));
  Lines sizes;
  for (const auto& call : host.test().journal().calls()) {
    if (call.member == "Size") sizes.push_back(call.args.back());
  }
  EXPECT_EQ(sizes, (Lines{"126"}));
  for (const auto& s : out.transcript) {
    if (s.builtin == "RegisterLocals") {
      EXPECT_NE(s.arguments[1].find("slen1=I4:125"), std::string::npos) << s.arguments[1];
    }
  }
}

// The notices that keep the user told where the loop current may be left
// fixed, or why an alarm level is not used, in each language the methods
// speak.
TEST(SafetyNotices, ShowInEachLanguage) {
  struct Case {
    std::string language;
    std::string still_fixed;  // leave_fixed_current_mode at its bound
    std::string alarm;        // an alarm level from the device that no current can be made of
  } const cases[] = {
      {"en",
       "The field device did not leave fixed current mode: the output may still be fixed.\r\n"
       "Check the loop current before returning the loop to automatic control.",
       "Alarm level from device out of range"},
      {"fr",
       "L'instrument n'a pas quitté le mode courant constant : la sortie est peut-être encore fixée.\r\n"
       "Vérifier le courant de boucle avant de remettre la boucle en mode automatique.",
       "Niveau d'alarme de l'instrument hors plage"},
      {"de",
       "Das Feldgerät hat den Fest-Stromausgang nicht beendet: der Ausgang ist eventuell noch fest eingestellt.\r\n"
       "Vor dem Einschalten der autom. Steuerung den Strom im Meßkreis prüfen.",
       "Alarmwert vom Feldgerät außerhalb Bereich"},
      {"kt",
       "fwi-rudodebaisuga kotei dennryuumo-dowo owaremasenndesita: syuturyokuha mada koteisareteiru "
       "kanouseigaarimasu.\r\nru-puwo o-tokonntoro-runi modosumaeni ru-puno dennryuuwo kakuninnsitekudasai.",
       "fwi-rudodebaisuno ara-mureberuga hannigaidesu"},
  };
  // The text shown by the last Acknowledge of the method named.
  const auto last_acknowledged = [](const RunOutcome& out, std::string_view method) {
    std::string shown;
    for (const auto& s : out.transcript) {
      if (s.method == method && s.builtin == "Acknowledge") shown = s.shown.value_or("");
    }
    return shown;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    const auto run_in_language = [&c](std::string_view method, hart::Script script) {
      MethodHost host;
      host.Begin(std::move(script), c.language);
      return host.Execute(method);
    };
    hart::Script leave = Script({Ok()}, {{40, Replies({32})}});
    EXPECT_EQ(last_acknowledged(run_in_language("leave_fixed_current_mode", leave), "leave_fixed_current_mode"),
              c.still_fixed);
    hart::Script alarm = Script({Ok(), Pick(2), Ok()}, {},
                                {{"write_protect", Variant::I4(0)}, {"high_alarm_value", Variant::R8(1e300)}});
    EXPECT_EQ(last_acknowledged(run_in_language("loop_test", alarm), "loop_test"), c.alarm);
  }
}

}  // namespace
}  // namespace m4q::testing

namespace m4q::testing {
namespace {

// Showing a response status reads the command's texts as the description
// makes them now; the command the host holds is left as it was, however
// many times a run shows its status.
TEST(LeaveFixedCurrentMode, ShowingResponseStatusLeavesTheHostsCommandAsItWas) {
  MethodHost host;
  const auto command =
      host.test().Item<hart::HartCommand>("enter_exit_fixed_pv_current_mode", hart::HartItemKind::Command);
  ASSERT_TRUE(command);
  ASSERT_TRUE(host.test().host().Compute(command->AsItem()).ok());
  const auto transactions = command->transactions() ? command->transactions()->elements().size() : 0;
  const auto codes = command->response_codes() ? command->response_codes()->elements().size() : 0;
  const RunOutcome run = host.Run("leave_fixed_current_mode", Script({Ok()}, {{40, Replies({32})}}));
  ASSERT_TRUE(run.status.ok()) << run.status.text;
  ASSERT_EQ(std::count_if(run.lines.begin(), run.lines.end(),
                          [](const std::string& l) { return l == "DisplayResponseStatus 40 32"; }),
            10);
  EXPECT_EQ(command->transactions() ? command->transactions()->elements().size() : 0, transactions);
  EXPECT_EQ(command->response_codes() ? command->response_codes()->elements().size() : 0, codes);
}

}  // namespace
}  // namespace m4q::testing
