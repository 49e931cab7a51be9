// Self test, master reset, the abort methods and the edit-action notices: the
// builtins each run calls, in order, for the device's answers and the user's.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/journal_text.h"
#include "tests/support/method_run.h"

namespace m4q::testing {
namespace {

using hart::ScriptAnswer;
using ::testing::ElementsAreArray;

// Runs the device methods on a scripted host and compares the lines they leave with tables of
// expected lines. Small helpers build those lines from pieces, StatusRun and NoticeRun pack them
// with a script into a Scenario, and two parameterised suites pass the tables to RunMethod and
// ExpectScenario. Two tests stand apart: one counts the status bits displayed in a transcript, the
// other checks help and label texts. Constants must stay below the ones they are built from,
// because objects at namespace scope are initialised in the order they are defined.
std::string Q(std::string_view text) { return hart::Quote(text); }

// Texts of the device's prompts, as RunLines shows them.
const std::string kSelfTestWait = R"( Self Test\r\n in progress.\r\n   Please wait...)";
const std::string kMasterResetWait = R"( Master Reset\r\n in progress.\r\n   Please wait...)";
// The raw literal keeps \r\n as backslashes and letters, the escaped form in which a line shows
// the text. A real line break here would not match.
const std::string kAlarmWarning =
    R"(\r\n   -WARNING-   \r\nProcessor failures\r\ncause High Alarm\r\nregardless of Alarm\r\nDirection choice.)";
const std::string kUnitNotice =
    R"(  - NOTICE - \r\n\r\nUser must \"SEND\"  information to the transmitter to update dependent parameters)";

const std::string S = "self_test";
const std::string M = "master_reset";
const std::string kAm = "AM_read_active_calibrator_mode";
const std::string kAlarm = "METHOD_Alarm_Select_Code";
const std::string kRemap = "AM_re_read_mapping";

Lines Ack(const std::string& text) { return {"Acknowledge: " + text}; }

// The same four presets come in two orders: the abort methods set the response codes first, the
// self test and master reset set the communication status first. The comparison depends on the
// order, hence the flag.
Lines Presets(bool all_codes_first) {
  const std::string comm = "SetCommStatusAction 255 0";
  const std::string all = "SetAllResponseCodesAction 0";
  return {all_codes_first ? all : comm, all_codes_first ? comm : all, "SetDeviceStatusAction 255 0",
          "SetNoDeviceAction 0"};
}

const std::string kRead = "GetMoreStatus HartByteArray HartByteArray";
// The wait between two status reads. Its length of 1 differs from the opening waits of 6 and 5,
// which lets AbortingDelayContext pick out the poll by seconds alone.
const std::string kPoll = "Delay 1: ";
// The lookup of pending abort methods. An aborted run shows it before and after the lines of those
// methods, so with none pending two of these lines stand next to each other.
const Lines kWalk = {"GetAbortMethods"};
const Lines kLoopNotice = Ack(kLoopReturnNotice);
const Lines kLoopNoticeMethod = AsAbortMethod("auto_loop_msg", kLoopNotice);
// Used in two roles: as the whole run of AM_read_active_calibrator_mode, and wrapped by
// AsAbortMethod when an aborted master reset runs that method.
const Lines kCalibratorMode = Join({Presets(true), {"SendCommand 180"}, kLoopNotice});

// From the opening warning to the wait, and the first status read unless
// the run is aborted in the wait.
Lines Start(const std::string& m, bool first_read = true) {
  // Any name other than self_test gets the master reset lines: command 42 in place of 41, a wait
  // of 5 seconds in place of 6, and the other abort method.
  const bool self = m == S;
  return Join({Ack(kOpeningWarning),
               {"AddAbortMethod " + (self ? std::string("auto_loop_msg") : kAm)},
               Presets(false),
               {self ? "SendCommand 41" : "SendCommand 42",
                self ? "Delay 6: " + kSelfTestWait : "Delay 5: " + kMasterResetWait},
               first_read ? Lines{kRead} : Lines{}});
}

// The lines of n further reads after the one in Start. Polls(2) thus belongs to three reads in
// total, and Polls(4) to the limit of five.
Lines Polls(int n) {
  Lines out;
  for (int i = 0; i < n; ++i) out.insert(out.end(), {kPoll, kRead});
  return out;
}

// A context whose user presses Abort during the Delay of that many seconds:
// the run's abort request says so from then on, as a host's Abort button.
class AbortingDelayContext : public hart::ScriptedContextEx {
 public:
  // The flag is shared with the abort request set on the run, so a press recorded in this context
  // is seen by the host.
  AbortingDelayContext(std::shared_ptr<hart::ScriptedRunState> run, std::string method, std::int32_t seconds,
                       std::shared_ptr<bool> pressed)
      : ScriptedContextEx(std::move(run), std::move(method)), seconds_(seconds), pressed_(std::move(pressed)) {}
  void Delay(std::int32_t seconds, const BStr& prompt, Variant& ids) override {
    // The base class goes first so that the Delay is recorded before the abort shows. The expected
    // lines therefore still end with the wait that was interrupted.
    ScriptedContextEx::Delay(seconds, prompt, ids);
    // The flag is set and not cleared again here, so the request stays on while the abort methods
    // run.
    if (seconds == seconds_) *pressed_ = true;
  }

 private:
  std::int32_t seconds_;
  std::shared_ptr<bool> pressed_;
};

class DeviceMethodTest : public MethodTest {};

// A self test or master reset: the response codes of the status reads
// before the last, the additional status of the last, the user's answers,
// the Delay of that many seconds at which the user presses Abort (0: none),
// the run, and the number_of_tries at its end ("": no registration).
Scenario StatusRun(std::string_view name, const std::vector<std::uint8_t>& busy, std::vector<std::uint8_t> bytes,
                   std::vector<ScriptAnswer> answers, std::int32_t abort_on_delay, Lines expected,
                   const std::string& tries) {
  hart::Script script;
  script.answers = std::move(answers);
  for (const auto code : busy) script.replies[48].push_back(Reply(code));
  // The reply that ends the busy series has code 0 and carries the additional status. After five
  // busy codes it stays unread, because the methods give up at the fifth read.
  script.replies[48].push_back(Reply(0, std::move(bytes)));
  Scenario s(name, std::move(script), std::move(expected));
  if (abort_on_delay) {
    s.prepare = [abort_on_delay](MethodHost& host) {
      // Created when prepare is called, not when the table is built, so a press in one run cannot
      // leak into another. Both lambdas hold a share of it and keep it alive after prepare
      // returns.
      const auto pressed = std::make_shared<bool>(false);
      host.run().set_abort_request([pressed] { return *pressed; });
      // Replaces the contexts the run creates with ones that press Abort at the chosen Delay; the
      // method name is copied into a string because the view need not outlive the call.
      host.run().UseContexts([abort_on_delay, pressed](const auto& run, std::string_view method) {
        return Ref<hart::HostObject>(
            hart::MakeHostObject<AbortingDelayContext>(run, std::string(method), abort_on_delay, pressed));
      });
    };
  }
  if (!tries.empty()) s.local = "number_of_tries=" + tries;
  return s;
}

// The abort method is taken off before command 180 and the notice, so an abort at that notice
// finds nothing to run.
Lines MasterResetEnd() { return Join({{"RemoveAbortMethod " + kAm, "SendCommand 180"}, kLoopNotice}); }

// Takes pairs of byte index and bit mask: {2, 128} becomes "DisplayTransmitterStatus
// xmtr_specific_status_2 128".
Lines Displays(std::initializer_list<std::pair<int, int>> bits) {
  Lines out;
  for (const auto& [byte, mask] : bits) {
    out.push_back("DisplayTransmitterStatus xmtr_specific_status_" + std::to_string(byte) + " " + std::to_string(mask));
  }
  return out;
}

// The answers must match the prompts one by one. A displayed bit replaces the "Self Test OK"
// prompt, so that run needs two answers, not three. In it, 0x81 in byte 2 gives masks 1 and 128,
// and 0x02 in byte 4 gives mask 2. The self test keeps auto_loop_msg registered to its end, so an
// abort at the closing notice shows the notice again and needs a fourth answer.
const Scenario kSelfTest[] = {
    StatusRun("PassAtTheFirstRead", {}, {0, 0, 0, 0, 0}, {Ok(), Ok(), Ok()}, 0,
              Join({Start(S), Ack("Self Test OK"), kLoopNotice}), "I4:1"),
    StatusRun("BusyTwiceThenPass", {32, 32}, {}, {Ok(), Ok(), Ok()}, 0,
              Join({Start(S), Polls(2), Ack("Self Test OK"), kLoopNotice}), "I4:3"),
    StatusRun("StuckAtAllFiveReads", {32, 32, 32, 32, 32}, {}, {Ok(), Ok(), Ok()}, 0,
              Join({Start(S), Polls(4), Ack("Device may be stuck in selftest."), kLoopNotice}), "I4:5"),
    StatusRun("BusyFourTimesThenBitsInOrder", {32, 32, 32, 32}, {0, 0, 0x81, 0, 0x02}, {Ok(), Ok()}, 0,
              Join({Start(S), Polls(4), Displays({{2, 1}, {2, 128}, {4, 2}}), kLoopNotice}), "I4:5"),
    StatusRun("OnlyBytesBeyondTheFifthSetIsAPass", {}, {0, 0, 0, 0, 0, 0xFF, 0xFF}, {Ok(), Ok(), Ok()}, 0,
              Join({Start(S), Ack("Self Test OK"), kLoopNotice}), "I4:1"),
    StatusRun("AbortAtTheOpeningWarningRunsNothing", {}, {}, {Abort()}, 0, Join({Ack(kOpeningWarning), kWalk, kWalk}),
              ""),
    StatusRun("AbortDuringTheWaitRunsTheLoopNotice", {}, {}, {Ok(), Ok()}, 6,
              Join({Start(S, false), kWalk, kLoopNoticeMethod, kWalk}), "I4:0"),
    StatusRun("AbortDuringThePoll", {32}, {}, {Ok(), Ok()}, 1,
              Join({Start(S), {kPoll}, kWalk, kLoopNoticeMethod, kWalk}), "I4:1"),
    StatusRun("AbortAtTheClosingNoticeShowsItTwice", {}, {}, {Ok(), Ok(), Abort(), Ok()}, 0,
              Join({Start(S), Ack("Self Test OK"), kLoopNotice, kWalk, kLoopNoticeMethod, kWalk}), "I4:1"),
};

// Differs from the self test in its ending: an abort in the poll still finds the calibrator method
// registered and runs it, its notice taking the second answer, while an abort at the closing
// notice comes after the removal and shows two bare lookups.
const Scenario kMasterReset[] = {
    StatusRun("MasterResetPass", {}, {}, {Ok(), Ok(), Ok()}, 0,
              Join({Start(M), Ack("Master Reset OK"), MasterResetEnd()}), "I4:1"),
    StatusRun("MasterResetStuck", {32, 32, 32, 32, 32}, {}, {Ok(), Ok(), Ok()}, 0,
              Join({Start(M), Polls(4), Ack("Device may be stuck in master reset."), MasterResetEnd()}), "I4:5"),
    StatusRun("MasterResetAbortDuringThePollRereadsTheCalibratorMode", {32}, {}, {Ok(), Ok()}, 1,
              Join({Start(M), {kPoll}, kWalk, AsAbortMethod(kAm, kCalibratorMode), kWalk}), "I4:1"),
    StatusRun("MasterResetAbortAtTheOpeningWarning", {}, {}, {Abort()}, 0, Join({Ack(kOpeningWarning), kWalk, kWalk}),
              ""),
    StatusRun("MasterResetAbortAtTheClosingNoticeRunsNoAbortMethod", {}, {}, {Ok(), Ok(), Abort()}, 0,
              Join({Start(M), Ack("Master Reset OK"), MasterResetEnd(), kWalk, kWalk}), "I4:1"),
};

// An empty subclass, so that these tables get a test body and suite of their own while the
// parameter type is inherited.
class StatusReportTest : public ScenarioTest {};

TEST_P(StatusReportTest, RunsAsTheDeviceAndTheUserAnswer) {
  const auto& [method, s] = GetParam();
  ExpectScenario(RunMethod(method, *s, kFullLines), method, *s);
}

// GoogleTest wants parameter names that are unique within a suite and made of letters, digits and
// underscores. The two tables share one suite, so keep their scenario names distinct.
INSTANTIATE_TEST_SUITE_P(SelfTestAndMasterReset, StatusReportTest,
                         ::testing::ValuesIn(Join<MethodScenario>({ScenariosOf(S, kSelfTest),
                                                                   ScenariosOf(M, kMasterReset)})),
                         ScenarioOwnName);

TEST_F(DeviceMethodTest, EveryStatusBitIsShownByteByByteEachFollowedByTheCheck) {
  hart::Script script;
  script.answers = {Ok(), Ok()};
  // Five bytes with all eight bits set make 40 displays, the most that the five status bytes can
  // give.
  script.replies[48].push_back(Reply(0, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  const RunOutcome out = host.Run("self_test", script);
  ASSERT_TRUE(out.status.ok());
  std::vector<std::string> shown;
  std::size_t checks_after = 0;
  const auto& steps = out.transcript;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].builtin != "DisplayTransmitterStatus") continue;
    shown.push_back(steps[i].arguments[0] + " " + steps[i].arguments[1]);
    // Counts a display when the very next step is the abort check. The bound test keeps the last
    // step from reading past the end.
    if (i + 1 < steps.size() && steps[i + 1].builtin == "IsAborted") ++checks_after;
  }
  // Asserts rather than expects, because front(), back() and index 8 below need the elements to
  // exist.
  ASSERT_EQ(shown.size(), 40u);
  EXPECT_EQ(shown.front(), "\"xmtr_specific_status_0\" 1");
  // Eight masks per byte, so index 8 is the first bit of the second byte.
  EXPECT_EQ(shown[8], "\"xmtr_specific_status_1\" 1");
  EXPECT_EQ(shown.back(), "\"xmtr_specific_status_4\" 128");
  EXPECT_EQ(checks_after, 40u);
  // Each bit test reads its byte anew: 5 all-clear reads stop at the first
  // set byte, then 40 bit tests.
  EXPECT_EQ(t.journal().count("Element"), 1u + 1u + 1u + 40u);
}

// The abort methods and the edit-action notices: InAbort, the run aborted
// when the body starts or not, the answers, the alarm select code, the run,
// and its number of abort checks.
Scenario NoticeRun(std::string_view name, bool in_abort, bool aborted_before, std::vector<ScriptAnswer> answers,
                   std::optional<std::int32_t> alarm_select, Lines expected, std::size_t checks) {
  hart::Script script;
  script.answers = std::move(answers);
  // Tests whether a code was given, not whether it is nonzero: AlarmSelectHigh passes 0 and must
  // still have it scripted.
  if (alarm_select) script.values.emplace_back("ma_analog_output_1_alarm_select", Variant::I4(*alarm_select));
  Scenario s(name, std::move(script), Primary::Sensor1, in_abort, std::move(expected));
  // Aborts before the body starts, so the method's first abort check already finds the run
  // aborted.
  if (aborted_before) s.prepare = [](MethodHost& host) { host.run().Abort(); };
  s.abort_checks = checks;
  return s;
}

// The abort method is registered before the code is read, so it is pending by the time the warning
// for code 1 can be aborted.
Lines AlarmRead(int code) {
  return {"AddAbortMethod auto_loop_msg", "GetIntegerValue ma_analog_output_1_alarm_select = " + std::to_string(code)};
}
const Lines kAlarmDone = {"RemoveAbortMethod auto_loop_msg"};

// Both runs expect the same lines: as an abort method the notice is shown in full although the run
// is already aborted.
const Scenario kLoopNotices[] = {
    NoticeRun("LoopNotice", false, false, {Ok()}, {}, kLoopNotice, 1),
    NoticeRun("LoopNoticeAsAbortMethod", true, true, {Ok()}, {}, kLoopNotice, 1),
};
// The first abort check comes after command 180. A run aborted beforehand therefore still sends
// the presets and the command, then stops before the notice, with one check in place of two and no
// answer used.
const Scenario kCalibratorModeReads[] = {
    NoticeRun("ReadCalibratorMode", false, false, {Ok()}, {}, kCalibratorMode, 2),
    NoticeRun("ReadCalibratorModeFoundAbortedAfterTheCommand", false, true, {}, {},
              Join({Presets(true), {"SendCommand 180"}, kWalk, kWalk}), 1),
};
// As an abort method the run passes its three checks and sends commands 50, 15 and 14. Outside
// one, the same aborted state stops it at the first check, after command 50.
const Scenario kMappingRereads[] = {
    NoticeRun("RereadMappingAsAbortMethodSendsAllThree", true, true, {}, {},
              Join({Presets(true), {"SendCommand 50", "SendCommand 15", "SendCommand 14"}}), 3),
    NoticeRun("RereadMappingFoundAbortedAfterFifty", false, true, {}, {},
              Join({Presets(true), {"SendCommand 50"}, kWalk, kWalk}), 1),
};
// Code 1 brings up the warning; 0 and 2 go straight to the removal. Aborting at the warning skips
// the removal, so auto_loop_msg runs and uses the second answer, and its own check makes the count
// 2. In an abort the method goes on and removes it as usual.
const Scenario kAlarmSelects[] = {
    NoticeRun("AlarmSelectHigh", false, false, {}, 0, Join({AlarmRead(0), kAlarmDone}), 0),
    NoticeRun("AlarmSelectOther", false, false, {}, 2, Join({AlarmRead(2), kAlarmDone}), 0),
    NoticeRun("AlarmSelectLowWarns", false, false, {Ok()}, 1, Join({AlarmRead(1), Ack(kAlarmWarning), kAlarmDone}), 1),
    NoticeRun("AlarmSelectLowAbortedKeepsItsAbortMethod", false, false, {Abort(), Ok()}, 1,
              Join({AlarmRead(1), Ack(kAlarmWarning), kWalk, kLoopNoticeMethod, kWalk}), 2),
    NoticeRun("AlarmSelectLowInAbortGoesOn", true, true, {Ok()}, 1,
              Join({AlarmRead(1), Ack(kAlarmWarning), kAlarmDone}), 1),
};
const Scenario kUnitNotices[] = {
    NoticeRun("UnitNotice", false, false, {Ok()}, {},
              Join({{"SetCommStatusAction 255 0", "SetDeviceStatusAction 255 0"}, Ack(kUnitNotice)}), 1),
};
// The same text as give_unit_notice, but without the two status presets before it.
const Scenario kSensorUnitsNotices[] = {
    NoticeRun("SensorUnitsNotice", false, false, {Ok()}, {}, Ack(kUnitNotice), 1),
};

// Separate from StatusReportTest so that the notice tables form a suite of their own.
class NoticeTest : public ScenarioTest {};

TEST_P(NoticeTest, RunsItsSequence) {
  const auto& [method, s] = GetParam();
  ExpectScenario(RunMethod(method, *s, kFullLines), method, *s);
}

// Each table is paired with the method it is meant for. A new table has to be added here, or it is
// not run.
INSTANTIATE_TEST_SUITE_P(AbortMethodsAndNotices, NoticeTest,
                         ::testing::ValuesIn(Join<MethodScenario>({
                             ScenariosOf("auto_loop_msg", kLoopNotices),
                             ScenariosOf(kAm, kCalibratorModeReads),
                             ScenariosOf(kRemap, kMappingRereads),
                             ScenariosOf(kAlarm, kAlarmSelects),
                             ScenariosOf("give_unit_notice", kUnitNotices),
                             ScenariosOf("METHOD_change_sensor_units", kSensorUnitsNotices),
                         })),
                         ScenarioOwnName);

TEST_F(DeviceMethodTest, AttributesSetHelpThenLabel) {
  struct Texts {
    const char* method;
    std::string help;
    std::string label;
  };
  // The whole text is compared, with the language sections after |fr|, |de| and |kt|, so a change
  // to any one translation fails the test.
  const Texts texts[] = {
      {"self_test", "Self Test- Directs the electronics to perform a selftest. Reports any errors that occured.",
       "Self test|fr|Autotest|de|Selbsttest|kt|seruhu tesuto"},
      {"master_reset",
       "A Master Reset Commands the electronics to reset and perform a selftest. Reports any errors that occured.",
       "Master Reset"},
      {"AM_read_active_calibrator_mode", "Re-reads the active calibrator mode.", "Re-read ACM"},
      {"METHOD_Alarm_Select_Code", "Alarm select code Selection", "Alarm Direction"},
      {"auto_loop_msg", "Notify the operator that the control loop should be return to automatic", "Loop Notice"},
      {"give_unit_notice", "Notify the operator that this information must be sent before further editing.",
       "Edit Notice"},
      {"METHOD_change_sensor_units",
       "Field Device Variable Unit- Engineering unit to be displayed with the Digital Value representation, Minimum "
       "Span, Upper Range Value, Lower Range Value, Lower Sensor Limit, and Upper Sensor Limit.|fr|Unité de variable "
       "d'instrument- Unité physique à afficher avec la représentation numérique, l'étendue de mesure réglée minimum, "
       "la valeur haute d'échelle, la valeur basse d'échelle, le maxi de gamme et le mini de gamme.|de|Einheit "
       "Variable Feldgerät- Physikal.Einheit angezeigt mit dem digitalen Wert für min.Meßspanne, Meßende, Meßanfang, "
       "untere Meßbereichsgrenze und obere Meßbereichsgrenze.|kt|fwi-rudodebaisu bariaburu tanni - tanniha "
       "dezitaruti, saisyousupann, .b.Upper .e.rennziti, .b.Lower .e.rennziti, .b.Lower .e.sennsa-rimiltuto, "
       ".b.Upper .e.sennsa-rimiltutono hyouzini siyousaremasu.",
       "Post Units Check"},
      {"AM_re_read_mapping", "Re-reads the variable mapping.", "Re-read Var Map"},
  };
  for (const Texts& x : texts) {
    SCOPED_TRACE(x.method);
    // Drops what the previous method recorded, so the exact match below sees the two assignments
    // of this method alone.
    t.journal().Clear();
    BStr name(x.method);
    Ref<hart::HartMethod> obj = t.Item<hart::HartMethod>(x.method, hart::HartItemKind::Method);
    Ref<hart::HartMethod> result;
    ASSERT_TRUE(t.dd().ComputeMethodAttrs(t.kernel(), t.model(), name, obj, result).ok());
    // The attributes must be set on the object passed in, not on a new one.
    EXPECT_EQ(result, obj);
    EXPECT_THAT(NormalizedLines(t.journal()),
                ElementsAreArray({"HartMethod#1.Help = " + Q(x.help), "HartMethod#1.Label = " + Q(x.label)}));
  }
}

}  // namespace
}  // namespace m4q::testing
