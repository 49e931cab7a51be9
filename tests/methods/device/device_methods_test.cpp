// Self test, master reset, the abort methods and the edit-action notices: the
// builtins each run calls, in order, for the device's answers and the user's.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "tests/support/method_test_host.h"

namespace m4q::testing {
namespace {

using hart::ScriptAnswer;
using ::testing::ElementsAreArray;

// Short names keep the rows below readable: {C, C, A} is a user who confirms twice and then
// aborts.
const ScriptAnswer C = ScriptAnswer::Confirm();
const ScriptAnswer A = ScriptAnswer::Abort();

// Expected steps hold texts in the quoted, escaped form of the transcript, so plain texts pass
// through here before they are compared or looked up.
std::string Q(std::string_view text) { return hart::Quote(text); }

// The opening warning and the loop-return notice, as the device shows them.
const std::string kOpeningWarning =
    "   -WARNING-   \r\nPressing 'OK' will \r\nchange device output. \r\nPut loop in manual.";
const std::string kLoopReturnNotice = "\r\n   -WARNING-   \r\n\r\nReturn control loop \r\nto automatic control.";

// Maps a quoted text to the short label that replaces it in the steps. A text that differs from
// its key by one character finds no label, so the comparison fails. The two strings above must
// stay ahead of this map, since constants at namespace scope that need run-time construction are
// initialized in the order of their definitions.
const std::map<std::string, std::string> kLabels = {
    {Q(kOpeningWarning), "<warning>"},
    {Q(kLoopReturnNotice), "<loop notice>"},
    {Q(" Self Test\r\n in progress.\r\n   Please wait..."), "<self test wait>"},
    {Q(" Master Reset\r\n in progress.\r\n   Please wait..."), "<master reset wait>"},
    {Q("\r\n   -WARNING-   \r\nProcessor failures\r\ncause High Alarm\r\nregardless of Alarm\r\nDirection choice."),
     "<alarm warning>"},
    {Q("  - NOTICE - \r\n\r\nUser must \"SEND\"  information to the transmitter to update dependent parameters"),
     "<unit notice>"},
};

// Concatenates the parts in the order given, which matters because the expected steps are compared
// position by position.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The four presets come in two orders that differ in the first two calls: self_test and
// master_reset start with SetCommStatusAction, while the two AM_ methods start with
// SetAllResponseCodesAction and are asked for with true.
std::vector<std::string> Presets(const std::string& m, bool all_codes_first) {
  const std::string comm = m + " SetCommStatusAction 255 0";
  const std::string all = m + " SetAllResponseCodesAction 0";
  if (all_codes_first) return {all, comm, m + " SetDeviceStatusAction 255 0", m + " SetNoDeviceAction 0"};
  return {comm, all, m + " SetDeviceStatusAction 255 0", m + " SetNoDeviceAction 0"};
}

// Starts with a space so that a method name can go in front. The two byte arrays carry no serial
// number because Run strips it.
const std::string kRead = " GetMoreStatus HartByteArray HartByteArray";
const std::string kPoll = " Delay 1 \"\" I2:0";

// From the opening warning to the wait, and the first status read unless
// the run is aborted in the wait.
std::vector<std::string> Start(const std::string& m, bool first_read = true) {
  // Any name other than self_test takes the master reset side: command 42 instead of 41, a wait of
  // 5 seconds instead of 6, and another abort method.
  const bool self = m == "self_test";
  // The abort method is added only after the opening warning has been confirmed. That is why the
  // scenarios that abort at the warning expect no abort method to run.
  return Join({{m + " Acknowledge <warning> I2:0",
                m + " AddAbortMethod " + Q(self ? "auto_loop_msg" : "AM_read_active_calibrator_mode")},
               Presets(m, false),
               {m + " SendCommand " + (self ? "41" : "42"),
                m + (self ? " Delay 6 <self test wait> I2:0" : " Delay 5 <master reset wait> I2:0")},
               first_read ? std::vector<std::string>{m + kRead} : std::vector<std::string>{}});
}

// Start already contains the first status read, so n counts the repeats: a device busy twice needs
// Polls(m, 2), and the limit of five reads is Polls(m, 4).
std::vector<std::string> Polls(const std::string& m, int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.insert(out.end(), {m + kPoll, m + kRead});
  return out;
}

// Uses the label if the text has one and the quoted text otherwise, so "Self Test OK" stays
// readable in the row. The count test comes first because at() throws on a missing key.
std::vector<std::string> Ack(const std::string& m, const std::string& text) {
  return {m + " Acknowledge " + (kLabels.count(Q(text)) ? kLabels.at(Q(text)) : Q(text)) + " I2:0"};
}

// The step bears the name auto_loop_msg, which tells the notice shown by the abort method from the
// same text shown by the running method itself.
const std::vector<std::string> kLoopNoticeMethod = {"auto_loop_msg Acknowledge <loop notice> I2:0"};
// One look at the list of abort methods. An aborted run looks before each abort method and once
// more after the last, so a run with none left shows two of these in a row.
std::vector<std::string> Walk(const std::string& m) { return {m + " GetAbortMethods"}; }

// A context whose user presses Abort during the Delay of that many seconds.
class AbortingDelayContext : public hart::ScriptedContextEx {
 public:
  AbortingDelayContext(std::shared_ptr<hart::ScriptedRunState> run, std::string method, std::int32_t seconds)
      : ScriptedContextEx(std::move(run), std::move(method)), seconds_(seconds) {}
  // The base call goes first so that the delay is recorded before the run is aborted; the expected
  // steps end with that delay and then go on to the abort methods. Every delay of the given length
  // aborts, so 6 picks the self test wait and 1 picks the polls.
  void Delay(std::int32_t seconds, const BStr& prompt, Variant& ids) override {
    ScriptedContextEx::Delay(seconds, prompt, ids);
    if (seconds == seconds_) AbortRun();
  }

 private:
  std::int32_t seconds_;
};

// Gives the parameterized suites and the single tests below the same view of a run: steps with
// labels in place of long texts, and a way to abort from within a delay.
class DeviceMethodTest : public MethodTest {
 protected:
  // The builtin calls without object serial numbers.
  std::vector<std::string> Run() const {
    // The serial depends on how many objects were made before, so "HartByteArray#7" is cut to
    // "HartByteArray" to keep the expectation independent of it.
    static const std::regex serial("#[0-9]+");
    std::vector<std::string> out;
    for (const auto& line : Steps(kLabels)) out.push_back(std::regex_replace(line, serial, ""));
    return out;
  }
  void AbortOnDelay(std::int32_t seconds) {
    // Reads run at once, so Script has to be called before this. The factory is called later,
    // during Execute, and refers to the run object through r, which therefore must still exist
    // then.
    auto& r = *run;
    t.model()->set_context_factory([&r, seconds](const Ref<hart::HartItem>&, std::string_view name) {
      return Ref<hart::HostObject>(
          hart::MakeHostObject<AbortingDelayContext>(r.state(), std::string(name), seconds));
    });
  }
  // The number_of_tries that the method's last registration held.
  std::string LastTries(const std::string& method) const {
    // Each matching registration overwrites the one before, so the value left is that of the last.
    // It stays empty if the method registered no locals, as after an abort at the opening warning.
    std::string last;
    for (const auto& step : run->transcript()) {
      if (step.method == method && step.builtin == "RegisterLocals") last = step.arguments[1];
    }
    // The name and its equals sign are 16 characters long. The rest of the string is returned
    // uncut, so a result such as "I4:3" relies on this local being the last one in the text.
    const auto at = last.find("number_of_tries=");
    return at == std::string::npos ? "" : last.substr(at + 16);
  }
};

// One run of self_test or master_reset: what the device and the user answer, and the steps and try
// count that must follow.
struct Scenario {
  const char* name;
  std::string method;
  std::vector<std::uint8_t> busy;  // response codes of the status reads before the last
  std::vector<std::uint8_t> bytes;  // additional status of the last read
  std::vector<ScriptAnswer> answers;
  std::int32_t abort_on_delay;  // 0: none
  std::vector<std::string> expected;
  // An empty string means that the count is not checked, which suits runs that end before any
  // locals are registered.
  std::string tries;
  // GoogleTest finds this overload by argument and prints the row's name in a failure instead of
  // its raw bytes.
  friend void PrintTo(const Scenario& c, std::ostream* os) { *os << c.name; }
};

class StatusReportTest : public DeviceMethodTest, public ::testing::WithParamInterface<Scenario> {};

TEST_P(StatusReportTest, RunsAsTheDeviceAndTheUserAnswer) {
  const Scenario& s = GetParam();
  hart::Script script;
  script.answers = s.answers;
  // Command 48 is the status read. Busy codes are queued first and the reply with the status bytes
  // last, so with {32, 32} the third read ends the polling. With five busy codes the last reply is
  // not reached, as the method gives up after its fifth read.
  for (const auto code : s.busy) script.replies[48].push_back(Code(code));
  script.replies[48].push_back(More(s.bytes));
  Script(script);
  // Goes before Execute, since the context that carries out the abort is made by the factory
  // installed here.
  if (s.abort_on_delay) AbortOnDelay(s.abort_on_delay);
  ASSERT_TRUE(Execute(s.method).ok());
  EXPECT_THAT(Run(), ElementsAreArray(s.expected));
  if (!s.tries.empty()) {
    EXPECT_EQ(LastTries(s.method), s.tries);
  }
}

const std::string S = "self_test";
const std::string M = "master_reset";
const std::string kAm = "AM_read_active_calibrator_mode";

// The abort method is removed before command 180 and the closing notice. An abort at that notice
// therefore finds nothing to run, unlike in self_test, where auto_loop_msg is still on the list
// and shows the notice a second time.
std::vector<std::string> MasterResetEnd() {
  return {M + " RemoveAbortMethod " + Q(kAm), M + " SendCommand 180", M + " Acknowledge <loop notice> I2:0"};
}

// Each pair is a byte number and the mask of one bit: {2, 128} becomes the display of
// "xmtr_specific_status_2" with 128.
std::vector<std::string> Displays(std::initializer_list<std::pair<int, int>> bits) {
  std::vector<std::string> out;
  for (const auto& [byte, mask] : bits) {
    out.push_back(S + " DisplayTransmitterStatus \"xmtr_specific_status_" + std::to_string(byte) + "\" " +
                  std::to_string(mask));
  }
  return out;
}

// The tries value equals the number of status reads: 1 without a busy reply, 3 after two, 5 at the
// limit, and 0 when the abort comes in the first wait. In the row with bits, 0x81 in byte 2 is 1 +
// 128 and 0x02 in byte 4 is 2, so three displays are expected, by byte and from the lowest bit up.
// Each acknowledgment uses up one answer, those of abort methods included, so an aborted row needs
// a C for the loop notice.
INSTANTIATE_TEST_SUITE_P(
    SelfTestAndMasterReset, StatusReportTest,
    ::testing::Values(
        Scenario{"PassAtTheFirstRead", S, {}, {0, 0, 0, 0, 0}, {C, C, C}, 0,
                 Join({Start(S), Ack(S, "Self Test OK"), Ack(S, kLoopReturnNotice)}), "I4:1"},
        Scenario{"BusyTwiceThenPass", S, {32, 32}, {}, {C, C, C}, 0,
                 Join({Start(S), Polls(S, 2), Ack(S, "Self Test OK"), Ack(S, kLoopReturnNotice)}),
                 "I4:3"},
        Scenario{"StuckAtAllFiveReads", S, {32, 32, 32, 32, 32}, {}, {C, C, C}, 0,
                 Join({Start(S), Polls(S, 4), Ack(S, "Device may be stuck in selftest."),
                       Ack(S, kLoopReturnNotice)}),
                 "I4:5"},
        Scenario{"BusyFourTimesThenBitsInOrder", S, {32, 32, 32, 32}, {0, 0, 0x81, 0, 0x02}, {C, C}, 0,
                 Join({Start(S), Polls(S, 4), Displays({{2, 1}, {2, 128}, {4, 2}}),
                       Ack(S, kLoopReturnNotice)}),
                 "I4:5"},
        Scenario{"OnlyBytesBeyondTheFifthSetIsAPass", S, {}, {0, 0, 0, 0, 0, 0xFF, 0xFF}, {C, C, C}, 0,
                 Join({Start(S), Ack(S, "Self Test OK"), Ack(S, kLoopReturnNotice)}), "I4:1"},
        Scenario{"AbortAtTheOpeningWarningRunsNothing", S, {}, {}, {A}, 0,
                 Join({{S + " Acknowledge <warning> I2:0"}, Walk(S), Walk(S)}), ""},
        Scenario{"AbortDuringTheWaitRunsTheLoopNotice", S, {}, {}, {C, C}, 6,
                 Join({Start(S, false), Walk(S), kLoopNoticeMethod,
                       Walk(S)}),
                 "I4:0"},
        Scenario{"AbortDuringThePoll", S, {32}, {}, {C, C}, 1,
                 Join({Start(S), {S + kPoll}, Walk(S), kLoopNoticeMethod, Walk(S)}), "I4:1"},
        Scenario{"AbortAtTheClosingNoticeShowsItTwice", S, {}, {}, {C, C, A, C}, 0,
                 Join({Start(S), Ack(S, "Self Test OK"), Ack(S, kLoopReturnNotice), Walk(S),
                       kLoopNoticeMethod, Walk(S)}),
                 "I4:1"},
        Scenario{"MasterResetPass", M, {}, {}, {C, C, C}, 0,
                 Join({Start(M), Ack(M, "Master Reset OK"), MasterResetEnd()}), "I4:1"},
        Scenario{"MasterResetStuck", M, {32, 32, 32, 32, 32}, {}, {C, C, C}, 0,
                 Join({Start(M), Polls(M, 4), Ack(M, "Device may be stuck in master reset."), MasterResetEnd()}),
                 "I4:5"},
        Scenario{"MasterResetAbortDuringThePollRereadsTheCalibratorMode", M, {32}, {}, {C, C}, 1,
                 Join({Start(M), {M + kPoll}, Walk(M), Presets(kAm, true),
                       {kAm + " SendCommand 180", kAm + " Acknowledge <loop notice> I2:0"}, Walk(M)}),
                 "I4:1"},
        Scenario{"MasterResetAbortAtTheOpeningWarning", M, {}, {}, {A}, 0,
                 Join({{M + " Acknowledge <warning> I2:0"}, Walk(M), Walk(M)}), ""},
        Scenario{"MasterResetAbortAtTheClosingNoticeRunsNoAbortMethod", M, {}, {}, {C, C, A}, 0,
                 Join({Start(M), Ack(M, "Master Reset OK"), MasterResetEnd(), Walk(M), Walk(M)}), "I4:1"}),
    [](const auto& info) { return std::string(info.param.name); });

// Sets all bits of the five bytes, which reaches every display the method can make for them, and
// looks at the raw transcript because the check after each display does not appear in the steps of
// Run.
TEST_F(DeviceMethodTest, EveryStatusBitIsShownByteByByteEachFollowedByTheCheck) {
  hart::Script script;
  script.answers = {C, C};
  script.replies[48].push_back(More({0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  Script(script);
  ASSERT_TRUE(Execute("self_test").ok());
  std::vector<std::string> shown;
  std::size_t checks_after = 0;
  const auto& steps = run->transcript();
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].builtin != "DisplayTransmitterStatus") continue;
    shown.push_back(steps[i].arguments[0] + " " + steps[i].arguments[1]);
    // Counts a display only if the very next step is the abort check; the bound covers a display
    // that ends the transcript.
    if (i + 1 < steps.size() && steps[i + 1].builtin == "IsAborted") ++checks_after;
  }
  // Five bytes of eight bits make 40 displays. Stopping here on another count keeps the index 8
  // below within range, and that index is the lowest bit of the second byte.
  ASSERT_EQ(shown.size(), 40u);
  EXPECT_EQ(shown.front(), "\"xmtr_specific_status_0\" 1");
  EXPECT_EQ(shown[8], "\"xmtr_specific_status_1\" 1");
  EXPECT_EQ(shown.back(), "\"xmtr_specific_status_4\" 128");
  EXPECT_EQ(checks_after, 40u);
  // Each bit test reads its byte anew: 5 all-clear reads stop at the first
  // set byte, then 40 bit tests.
  EXPECT_EQ(t.journal().count("Element"), 1u + 1u + 1u + 40u);
}

// The abort methods and the edit-action notices.
struct NoticeCase {
  const char* name;
  std::string method;
  // The rows give 0 or -1, the two values of a COM boolean, where true is -1 and not 1.
  hart::VariantBool in_abort;
  bool aborted_before;  // the run is aborted when the body starts
  std::vector<ScriptAnswer> answers;
  // Left empty for methods that do not read the alarm selection; the script then sets no value for
  // it.
  std::optional<std::int32_t> alarm_select;
  std::vector<std::string> expected;
  std::size_t checks;  // IsAborted calls
  friend void PrintTo(const NoticeCase& c, std::ostream* os) { *os << c.name; }
};

class NoticeTest : public DeviceMethodTest, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(NoticeTest, RunsItsSequence) {
  const NoticeCase& c = GetParam();
  hart::Script script;
  script.answers = c.answers;
  if (c.alarm_select) script.values.emplace_back("ma_analog_output_1_alarm_select", Variant::I4(*c.alarm_select));
  Script(script);
  // Marks the run as aborted before the body starts, so the very first check finds it so. With
  // in_abort at 0 the method stops there; with -1 it carries on to its end.
  if (c.aborted_before) run->Abort();
  ASSERT_TRUE(Execute(c.method, c.in_abort).ok());
  EXPECT_THAT(Run(), ElementsAreArray(c.expected));
  // The expected steps contain no IsAborted lines, so the number of checks is taken from the
  // journal instead.
  EXPECT_EQ(t.journal().count("IsAborted"), c.checks);
}

const std::string kAlarm = "METHOD_Alarm_Select_Code";
// Common to all alarm rows: the abort method is added before the selection is read, so it is
// already on the list if the user aborts at the warning.
const std::vector<std::string> kAlarmRead = {kAlarm + " AddAbortMethod \"auto_loop_msg\"",
                                             kAlarm + " GetIntegerValue \"ma_analog_output_1_alarm_select\""};
const std::string kRemap = "AM_re_read_mapping";

// Of the alarm values 0, 1 and 2 only 1 brings up the warning. If the user aborts there, the
// removal step is not reached, so auto_loop_msg still runs, and its own check makes the count 2.
// Run as an abort method, the same alarm method goes on to the removal. The mapping rows show the
// same contrast: three commands with three checks when in_abort is -1, but only command 50 and one
// check when it is 0 on an aborted run.
INSTANTIATE_TEST_SUITE_P(
    AbortMethodsAndNotices, NoticeTest,
    ::testing::Values(
        NoticeCase{"LoopNotice", "auto_loop_msg", 0, false, {C}, {}, kLoopNoticeMethod, 1},
        NoticeCase{"LoopNoticeAsAbortMethod", "auto_loop_msg", -1, true, {C}, {}, kLoopNoticeMethod, 1},
        NoticeCase{"ReadCalibratorMode", kAm, 0, false, {C}, {},
                   Join({Presets(kAm, true), {kAm + " SendCommand 180", kAm + " Acknowledge <loop notice> I2:0"}}), 2},
        NoticeCase{"ReadCalibratorModeFoundAbortedAfterTheCommand", kAm, 0, true, {}, {},
                   Join({Presets(kAm, true), {kAm + " SendCommand 180"}, Walk(kAm), Walk(kAm)}), 1},
        NoticeCase{"RereadMappingAsAbortMethodSendsAllThree", kRemap, -1, true, {}, {},
                   Join({Presets(kRemap, true), {kRemap + " SendCommand 50", kRemap + " SendCommand 15",
                                                 kRemap + " SendCommand 14"}}),
                   3},
        NoticeCase{"RereadMappingFoundAbortedAfterFifty", kRemap, 0, true, {}, {},
                   Join({Presets(kRemap, true), {kRemap + " SendCommand 50"}, Walk(kRemap), Walk(kRemap)}), 1},
        NoticeCase{"AlarmSelectHigh", kAlarm, 0, false, {}, 0,
                   Join({kAlarmRead, {kAlarm + " RemoveAbortMethod \"auto_loop_msg\""}}), 0},
        NoticeCase{"AlarmSelectOther", kAlarm, 0, false, {}, 2,
                   Join({kAlarmRead, {kAlarm + " RemoveAbortMethod \"auto_loop_msg\""}}), 0},
        NoticeCase{"AlarmSelectLowWarns", kAlarm, 0, false, {C}, 1,
                   Join({kAlarmRead, {kAlarm + " Acknowledge <alarm warning> I2:0",
                                      kAlarm + " RemoveAbortMethod \"auto_loop_msg\""}}),
                   1},
        NoticeCase{"AlarmSelectLowAbortedKeepsItsAbortMethod", kAlarm, 0, false, {A, C}, 1,
                   Join({kAlarmRead, {kAlarm + " Acknowledge <alarm warning> I2:0"}, Walk(kAlarm), kLoopNoticeMethod,
                         Walk(kAlarm)}),
                   2},
        NoticeCase{"AlarmSelectLowInAbortGoesOn", kAlarm, -1, true, {C}, 1,
                   Join({kAlarmRead, {kAlarm + " Acknowledge <alarm warning> I2:0",
                                      kAlarm + " RemoveAbortMethod \"auto_loop_msg\""}}),
                   1},
        NoticeCase{"UnitNotice", "give_unit_notice", 0, false, {C}, {},
                   {"give_unit_notice SetCommStatusAction 255 0", "give_unit_notice SetDeviceStatusAction 255 0",
                    "give_unit_notice Acknowledge <unit notice> I2:0"},
                   1},
        NoticeCase{"SensorUnitsNotice", "METHOD_change_sensor_units", 0, false, {C}, {},
                   {"METHOD_change_sensor_units Acknowledge <unit notice> I2:0"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceMethodTest, AttributesSetHelpThenLabel) {
  struct Texts {
    const char* method;
    std::string help;
    std::string label;
  };
  // Where a text has several languages, the untagged section comes first and each further one
  // follows its code between bars, as in "|fr|". The whole string is compared, so every section
  // counts.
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
    // Drops the entries of the previous method and of the set-up, so the comparison below sees
    // only what this turn of the loop wrote.
    t.journal().Clear();
    BStr name(x.method);
    Ref<hart::HartMethod> obj = t.Item<hart::HartMethod>(x.method, hart::HartItemKind::Method);
    Ref<hart::HartMethod> result;
    ASSERT_TRUE(t.dd().ComputeMethodAttrs(t.kernel(), t.model(), name, obj, result).ok());
    // The method object passed in must come back as the result, not a new one, so the attributes
    // are set on the object the host already holds.
    EXPECT_EQ(result, obj);
    // Exactly two writes are allowed, Help before Label; a further property write or a swapped
    // order fails the match.
    EXPECT_THAT(NormalizedLines(t.journal()),
                ElementsAreArray({"HartMethod#1.Help = " + Q(x.help), "HartMethod#1.Label = " + Q(x.label)}));
  }
}

}  // namespace
}  // namespace m4q::testing
