// D/A trim, loop test, scaled D/A trim, leaving fixed-current mode, return to
// normal and the loop warning.
//
// D/A trim, loop test and scaled D/A trim fix the loop current with command
// 40. Until the first command 40 succeeds their abort method is
// return_to_normal, which only shows a note; from then on it is
// leave_fixed_current_mode, which takes the output out of fixed-current mode.
// Each of the three ends by aborting its own run, so that the abort method
// then pending runs as its clean-up.
//
// What the user enters is a value that the host's edit took, so it fits its
// variable or local. No current is made of a value that the body itself
// forms and that does not fit a single: a scaled reading whose current
// overflows a single ends the body with a floating-point error, as a failing
// host call does, before it is assigned (the host then runs the pending
// abort method, as on Abort); an alarm level from the device takes the abort
// path, so that the pending abort method returns the loop.
#include "methods/output_trim/output_trim_methods.h"

#include <initializer_list>

#include "methods/frame/method_frame.h"
#include "methods/output_trim/output_arithmetic.h"
#include "methods/output_trim/output_trim_texts.h"

namespace m4q {

namespace {

using namespace output_trim;
using hart::HartStatusAction::Ignore;

constexpr std::int32_t kFixCurrent = 40;  // enter_exit_fixed_pv_current_mode
constexpr std::int32_t kTrimZero = 45;    // trim_pv_current_dac_zero
constexpr std::int32_t kTrimGain = 46;    // trim_pv_current_dac_gain
constexpr std::int32_t kReadOutputInfo = 15;
constexpr std::int32_t kReadAlarmLevels = 189;

// Response codes of the trim commands that ask for the reading again: the
// value was too high, or too low.
constexpr std::int32_t kValueTooHigh = 3;
constexpr std::int32_t kValueTooLow = 4;

// The common-practice library file of leave_fixed_current_mode's reference;
// its parts are separated by two backslash characters. The other references
// stand in the device's own source file (kDeviceSourceFile).
constexpr std::string_view kCommonPracticeSource = R"(00\\03\\0702\\CMN7_2)";

namespace measurement = members::measurement;

// dynamic_variables[1].MEMBER, the member of the primary variable's
// collection, where it stands in the source.
constexpr MemberReference PrimaryMember(MemberName<element_members::dynamic_variables> member, std::string_view file,
                                        int line, int array_column, int member_column) {
  return {names::dynamic_variables, 1, member, file, line, array_column, member_column};
}
constexpr MemberReference AnalogValue(int line, int array_column, int member_column) {
  return PrimaryMember(measurement::ANALOG_VALUE, kDeviceSourceFile, line, array_column, member_column);
}

// Byte 0 of the status, read anew for each value it is compared with (every
// comparison is made): whether it equals one of the values.
bool ResponseCodeIsOneOf(CharArray& status, std::initializer_list<std::int32_t> codes) {
  bool found = false;
  for (const std::int32_t code : codes) {
    if (status[0] == code) found = true;
  }
  return found;
}

// The error exit: the abort message for two seconds, then the run aborts
// itself, so that the pending abort method runs.
void AbortForLastError(MethodFrame& m, CharArray& disp_string1) {
  m.GetDictionaryString(kAbortingDueToLastError, disp_string1);
  m.Delay(2, disp_string1);
  m.ProcessAbort();
}

// The start that the trim and loop methods share once the user has been
// warned: return_to_normal becomes their abort method, command 15 brings the
// device's write protection, and a write-protected device ends the run with
// the refusal.
void RefuseIfWriteProtected(MethodFrame& m, std::string_view refusal) {
  m.AddAbortMethod(names::return_to_normal);
  m.SendCommand(kReadOutputInfo);
  if (m.GetIntegerValue(names::write_protect) == 1) {
    m.Acknowledge(refusal);
    m.ProcessAbort();
  }
}

// Shows the notice, assigns the end value to the analog output named at the
// site and fixes the output there with command 40; any answer but 0 takes the
// error exit.
void FixOutput(MethodFrame& m, CharArray& status, CharArray& disp_string1, std::string_view notice,
               const MemberReference& site, float value) {
  m.GetDictionaryString(notice, disp_string1);
  m.Acknowledge(disp_string1);
  m.AssignFloat(m.ResolveMemberVariableName(site), value);
  m.SendCommandWithStatus(kFixCurrent, status);
  if (status[0] != 0) {
    m.DisplayResponseStatus(kFixCurrent, status[0]);
    AbortForLastError(m, disp_string1);
  }
}

// The answer to a trim command: a value too high or too low asks for the
// reading again, another refusal takes the error exit, success asks whether
// the output now matches the meter ("Yes" ends the trim loop).
void JudgeTrim(MethodFrame& m, CharArray& status, CharArray& disp_string1, CharArray& disp_string2, Integer& retry,
               std::int32_t command, std::string_view question, const Ids& ids = {}) {
  if (ResponseCodeIsOneOf(status, {kValueTooHigh, kValueTooLow})) {
    m.DisplayResponseStatus(command, status[0]);
    retry = 1;
  } else if (status[0] != 0) {
    m.DisplayResponseStatus(command, status[0]);
    AbortForLastError(m, disp_string1);
  } else {
    m.GetDictionaryString(question, disp_string1);
    m.GetDictionaryString(kYesNo, disp_string2);
    retry = m.SelectFromList(disp_string1, disp_string2, ids);
  }
}

// Sets the label, then the help where there is one.
Ref<hart::HartMethod> LabelThenHelp(Ref<hart::HartMethod>& Obj, std::string_view label, std::string_view help = {}) {
  Obj->Label(label);
  if (!help.empty()) Obj->Help(help);
  return Obj;
}

// --- D/A trim ------------------------------------------------------------------------

// One end of the range: the notice, the end value, the trim command and the
// places where the body names the analog output value.
struct TrimHalf {
  std::string_view notice;
  float end_value;
  std::int32_t trim_command;
  bool fixes_output;  // the first half swaps the abort method and reads the variable's id
  MemberReference level;
  MemberReference id;
  MemberReference entry;
  MemberReference reassignment;
};

// The 20 mA half reads no id.
constexpr MemberReference kNoSite{};

constexpr TrimHalf kDacTrimHalves[] = {
    {kSetting4mA, 4.0f, kTrimZero, true, AnalogValue(582, 63, 69), AnalogValue(595, 69, 75), AnalogValue(599, 95, 101),
     AnalogValue(601, 71, 77)},
    {kSetting20mA, 20.0f, kTrimGain, false, AnalogValue(621, 63, 69), kNoSite, AnalogValue(633, 95, 101),
     AnalogValue(635, 71, 77)},
};

// --- Loop test -------------------------------------------------------------------------

constexpr MemberReference kLoopTest4mA = AnalogValue(841, 55, 61);
constexpr MemberReference kLoopTest20mA = AnalogValue(845, 55, 61);
constexpr MemberReference kLoopTestAlarmCode = PrimaryMember(measurement::ALARM_CODE, kDeviceSourceFile, 852, 56, 62);
constexpr MemberReference kLoopTestHighAlarm = AnalogValue(855, 58, 64);
constexpr MemberReference kLoopTestLowAlarm = AnalogValue(859, 58, 64);
constexpr MemberReference kLoopTestOther = AnalogValue(866, 79, 85);
constexpr MemberReference kLoopTestFixed = AnalogValue(907, 57, 63);

enum LoopTestChoice : std::int32_t { k4mA = 0, k20mA = 1, kSimulateAlarm = 2, kOther = 3, kExit = 4 };

// --- Scaled D/A trim ---------------------------------------------------------------------

// One trim point: its notice, the current fixed there, the scale end that
// each reading starts from, the trim command and its question.
struct ScaledTrimPoint {
  std::string_view notice;
  float current;
  bool fixes_output;  // the first point swaps the abort method
  MemberReference fix;
  bool reading_starts_high;
  MemberReference reading;
  std::int32_t trim_command;
  std::string_view question;
};

constexpr ScaledTrimPoint kScaledTrimPoints[] = {
    {kSetting4mA, 4.0f, true, AnalogValue(727, 63, 69), false, AnalogValue(743, 71, 77), kTrimZero,
     kScaledTrimZeroCheck},
    {kSetting20mA, 20.0f, false, AnalogValue(764, 63, 69), true, AnalogValue(777, 71, 77), kTrimGain,
     kScaledTrimGainCheck},
};

// --- Leaving fixed-current mode -------------------------------------------------------------

constexpr MemberReference kLeaveFixedCurrentModeOutput =
    PrimaryMember(measurement::ANALOG_VALUE, kCommonPracticeSource, 433, 63, 69);

// --- The two notices -------------------------------------------------------------------------

struct Notice {
  std::int32_t buffer_size;
  std::int32_t text_length;
  std::string_view text;
};

constexpr Notice kReturnToNormalNotice{60, 60, kLoopMayBeReturned};
constexpr Notice kWarningMessageNotice{126, 125, kWarningMessage};

void NoticeBody(KernelRef& Kernel, ModelRef& ComponentModel, BStr& Name, Ref<hart::HartItem>& Obj,
                hart::VariantBool& InAbort, const Notice& notice) {
  MethodFrame m(Kernel, ComponentModel, Obj, InAbort);
  CharArray disp_string1(m, "disp_string1", notice.buffer_size);
  Integer slen1(m, "slen1");
  m.Run(Name, [&] {
    slen1 = notice.text_length;
    m.GetDictionaryString(notice.text, disp_string1);
    m.Acknowledge(disp_string1);
  });
}

}  // namespace

// --- dac_trim ------------------------------------------------------------------------------

Ref<hart::HartMethod> MethodAttrs_dac_trim(KernelRef, ModelRef, Ref<hart::HartMethod>& Obj) {
  return LabelThenHelp(Obj, kDacTrimLabel, kDacTrimHelp);
}

void MethodBody_dac_trim(KernelRef Kernel, ModelRef ComponentModel, BStr& Name, Ref<hart::HartItem>& Obj,
                         hart::VariantBool& InAbort) {
  MethodFrame m(Kernel, ComponentModel, Obj, InAbort);
  Integer retry(m, "retry");
  CharArray status(m, "status", 3);
  IntegerArray var_ids(m, "var_ids", 2);
  CharArray disp_string1(m, "disp_string1", 60);
  CharArray disp_string2(m, "disp_string2", 60);
  Integer slen1(m, "slen1");
  Integer slen2(m, "slen2");
  m.Run(Name, [&] {
    slen1 = 60;
    slen2 = 60;
    m.GetDictionaryString(kAutomaticControlWarning, disp_string1);
    m.Acknowledge(disp_string1);
    RefuseIfWriteProtected(m, kDacTrimWriteProtected);
    m.GetDictionaryString(kConnectReferenceMeter, disp_string1);
    m.Acknowledge(disp_string1);
    m.SetCommStatusAction(255, Ignore);
    m.SetAllResponseCodesAction(Ignore);
    m.SetDeviceStatusAction(255, Ignore);
    m.SetNoDeviceAction(Ignore);

    for (const TrimHalf& half : kDacTrimHalves) {
      FixOutput(m, status, disp_string1, half.notice, half.level, half.end_value);
      if (half.fixes_output) {
        m.RemoveAbortMethod(names::return_to_normal);
        m.AddAbortMethod(names::leave_fixed_current_mode);
        const ResolvedVariable output = m.ResolveMemberVariableName(half.id);
        var_ids[0] = m.GetVariableId(output);
      }
      do {
        m.GetDictionaryString(kEnterMeterValue, disp_string1);
        const ResolvedVariable output = m.ResolveMemberVariableName(half.entry);
        m.EditDeviceVariable(disp_string1, output);
        m.SendCommandWithStatus(half.trim_command, status);
        m.AssignFloat(m.ResolveMemberVariableName(half.reassignment), half.end_value);
        JudgeTrim(m, status, disp_string1, disp_string2, retry, half.trim_command, kDacTrimMatchQuestion, var_ids);
      } while (retry != 0);
    }
    m.ProcessAbort();
  });
}

// --- loop_test -----------------------------------------------------------------------------

Ref<hart::HartMethod> MethodAttrs_loop_test(KernelRef, ModelRef, Ref<hart::HartMethod>& Obj) {
  return LabelThenHelp(Obj, kLoopTestLabel, kLoopTestHelp);
}

void MethodBody_loop_test(KernelRef Kernel, ModelRef ComponentModel, BStr& Name, Ref<hart::HartItem>& Obj,
                          hart::VariantBool& InAbort) {
  MethodFrame m(Kernel, ComponentModel, Obj, InAbort);
  CharArray status(m, "status", 3);
  Integer choice(m, "choice");
  IntegerArray var_id(m, "var_id", 1);
  Integer use_abort_method(m, "use_abort_method");
  CharArray disp_string1(m, "disp_string1", 60);
  CharArray disp_string2(m, "disp_string2", 60);
  Integer slen1(m, "slen1");
  m.Run(Name, [&] {
    slen1 = 60;
    m.Acknowledge(kLoopTestWarning);
    RefuseIfWriteProtected(m, kLoopTestWriteProtected);
    m.SetAllResponseCodesAction(Ignore);
    m.SetCommStatusAction(255, Ignore);
    m.SetDeviceStatusAction(255, Ignore);
    m.SetNoDeviceAction(Ignore);
    use_abort_method = 0;

    do {
      choice = m.SelectFromList(kLoopTestSelection, kLoopTestOptions);
      switch (choice) {
        case k4mA: m.AssignFloat(m.ResolveMemberVariableName(kLoopTest4mA), 4.0f); break;
        case k20mA: m.AssignFloat(m.ResolveMemberVariableName(kLoopTest20mA), 20.0f); break;
        case kSimulateAlarm: {
          m.SendCommand(kReadOutputInfo);
          m.SendCommand(kReadAlarmLevels);
          const ResolvedVariable alarm_code = m.ResolveMemberVariableName(kLoopTestAlarmCode);
          const bool high_alarm = m.GetIntegerValue(alarm_code) == 0;
          const ResolvedVariable output =
              m.ResolveMemberVariableName(high_alarm ? kLoopTestHighAlarm : kLoopTestLowAlarm);
          const double level = m.GetFloatValue(high_alarm ? names::high_alarm_value : names::low_alarm_value);
          if (!FitsSingle(level)) {
            m.GetDictionaryString(kAlarmLevelOutOfRange, disp_string1);
            m.Acknowledge(disp_string1);
            AbortForLastError(m, disp_string1);
            continue;  // run as an abort method: nothing is sent, the user picks again
          }
          m.AssignFloat(output, NarrowToSingle(level));
          break;
        }
        case kOther: {
          m.GetDictionaryString(kLoopTestValuePrompt, disp_string1);
          const ResolvedVariable output = m.ResolveMemberVariableName(kLoopTestOther);
          m.EditDeviceVariable(disp_string1, output);
          break;
        }
        default:  // Exit, or an index outside the list
          m.ProcessAbort();
          break;
      }
      m.SendCommandWithStatus(kFixCurrent, status);

      if (use_abort_method == 0) {
        if (!ResponseCodeIsOneOf(status, {0, kValueTooHigh, kValueTooLow})) {
          m.DisplayResponseStatus(kFixCurrent, status[0]);
          AbortForLastError(m, disp_string1);
        }
        if (status[0] == 0) {
          m.RemoveAbortMethod(names::return_to_normal);
          m.AddAbortMethod(names::leave_fixed_current_mode);
          use_abort_method = 1;
        }
      }
      if (status[0] != 0) {
        m.DisplayResponseStatus(kFixCurrent, status[0]);
        if (!ResponseCodeIsOneOf(status, {kValueTooHigh, kValueTooLow})) AbortForLastError(m, disp_string1);
      }
      if (status[0] == 0) {
        const ResolvedVariable output = m.ResolveMemberVariableName(kLoopTestFixed);
        var_id[0] = m.GetVariableId(output);
        m.GetDictionaryString(kLoopTestFixedNotice, disp_string1);
        m.Acknowledge(disp_string1, var_id);
      }
    } while (choice < kExit);
    m.ProcessAbort();
  });
}

// --- leave_fixed_current_mode ----------------------------------------------------------------

Ref<hart::HartMethod> MethodAttrs_leave_fixed_current_mode(KernelRef, ModelRef, Ref<hart::HartMethod>& Obj) {
  return LabelThenHelp(Obj, kLeaveFixedCurrentModeLabel, kLeaveFixedCurrentModeHelp);
}

void MethodBody_leave_fixed_current_mode(KernelRef Kernel, ModelRef ComponentModel, BStr& Name,
                                         Ref<hart::HartItem>& Obj, hart::VariantBool& InAbort) {
  MethodFrame m(Kernel, ComponentModel, Obj, InAbort);
  CharArray status(m, "status", 3);
  IntegerArray var_id(m, "var_id", 1);
  CharArray disp_string1(m, "disp_string1", 60);
  Integer slen1(m, "slen1");
  m.Run(Name, [&] {
    slen1 = 60;
    m.AssignFloat(m.ResolveMemberVariableName(kLeaveFixedCurrentModeOutput), 0.0f);
    m.SetAllResponseCodesAction(Ignore);
    m.SetNoDeviceAction(Ignore);
    m.SetCommStatusAction(255, Ignore);
    m.SetDeviceStatusAction(255, Ignore);
    // As an abort method nothing else ends the repetition, so it is bounded;
    // a device that never accepts may leave the output fixed, and the user is
    // told so instead of the note that the loop may go back to automatic.
    std::int32_t passes = 0;
    bool left = false;
    do {
      m.GetDictionaryString(kReturningToOriginalOutput, disp_string1);
      m.Delay(3, disp_string1);
      m.SendCommandWithStatus(kFixCurrent, status);
      if (status[0] != 0) m.DisplayResponseStatus(kFixCurrent, status[0]);
      left = status[0] == 0;
      ++passes;
    } while (!left && passes < kMaxLeaveFixedCurrentPasses);
    if (!left) {
      m.Acknowledge(kOutputMayStillBeFixed);
      return;
    }
    m.GetDictionaryString(kLoopMayBeReturned, disp_string1);
    m.Acknowledge(disp_string1);
  });
}

// --- scaled_dac_trim -------------------------------------------------------------------------

Ref<hart::HartMethod> MethodAttrs_scaled_dac_trim(KernelRef, ModelRef, Ref<hart::HartMethod>& Obj) {
  return LabelThenHelp(Obj, kScaledDacTrimLabel, kScaledDacTrimHelp);
}

void MethodBody_scaled_dac_trim(KernelRef Kernel, ModelRef ComponentModel, BStr& Name, Ref<hart::HartItem>& Obj,
                                hart::VariantBool& InAbort) {
  MethodFrame m(Kernel, ComponentModel, Obj, InAbort);
  Integer retry(m, "retry");
  CharArray status(m, "status", 3);
  Float low(m, "low");
  Float high(m, "high");
  Float tmp_av(m, "tmp_av");
  CharArray disp_string1(m, "disp_string1", 60);
  CharArray disp_string2(m, "disp_string2", 60);
  Integer slen1(m, "slen1");
  Integer slen2(m, "slen2");
  m.Run(Name, [&] {
    slen1 = 60;
    slen2 = 60;
    m.SetCommStatusAction(255, Ignore);
    m.SetDeviceStatusAction(255, Ignore);
    m.SetAllResponseCodesAction(Ignore);
    m.SetNoDeviceAction(Ignore);
    low = 4.0f;
    high = 20.0f;
    m.GetDictionaryString(kAutomaticControlWarning, disp_string1);
    m.Acknowledge(disp_string1);
    RefuseIfWriteProtected(m, kScaledTrimWriteProtected);

    do {
      m.GetDictionaryString(kScaledTrimScale, disp_string1);
      m.GetDictionaryString(kScaledTrimScaleOptions, disp_string2);
      retry = m.SelectFromList(disp_string1, disp_string2);
      if (retry != 0) {
        do {
          m.GetDictionaryString(kScaledTrimLow, disp_string1);
          m.EditLocalVariable(disp_string1, low);
          m.GetDictionaryString(kScaledTrimHigh, disp_string1);
          m.EditLocalVariable(disp_string1, high);
          if (ScaleSpanIsZero(low, high)) {
            m.GetDictionaryString(kScaledTrimInvalidScale, disp_string1);
            m.Acknowledge(disp_string1);
          }
        } while (ScaleSpanIsZero(low, high));
      }
    } while (retry != 0);
    m.GetDictionaryString(kConnectReferenceMeter, disp_string1);
    m.Acknowledge(disp_string1);

    for (const ScaledTrimPoint& point : kScaledTrimPoints) {
      FixOutput(m, status, disp_string1, point.notice, point.fix, point.current);
      if (point.fixes_output) {
        m.RemoveAbortMethod(names::return_to_normal);
        m.AddAbortMethod(names::leave_fixed_current_mode);
      }
      do {
        const float scale_end = point.reading_starts_high ? high : low;
        tmp_av = scale_end;
        m.GetDictionaryString(kEnterMeterValue, disp_string1);
        m.EditLocalVariable(disp_string1, tmp_av);
        const ResolvedVariable output = m.ResolveMemberVariableName(point.reading);
        m.AssignFloat(output, ScaledCurrent(low, high, tmp_av));
        m.SendCommandWithStatus(point.trim_command, status);
        JudgeTrim(m, status, disp_string1, disp_string2, retry, point.trim_command, point.question);
      } while (retry != 0);
    }
    m.ProcessAbort();
  });
}

// --- return_to_normal and warning_message --------------------------------------------------------

Ref<hart::HartMethod> MethodAttrs_return_to_normal(KernelRef, ModelRef, Ref<hart::HartMethod>& Obj) {
  return LabelThenHelp(Obj, kReturnToNormalLabel);
}

void MethodBody_return_to_normal(KernelRef Kernel, ModelRef ComponentModel, BStr& Name, Ref<hart::HartItem>& Obj,
                                 hart::VariantBool& InAbort) {
  NoticeBody(Kernel, ComponentModel, Name, Obj, InAbort, kReturnToNormalNotice);
}

Ref<hart::HartMethod> MethodAttrs_warning_message(KernelRef, ModelRef, Ref<hart::HartMethod>& Obj) {
  return LabelThenHelp(Obj, kWarningMessageLabel);
}

void MethodBody_warning_message(KernelRef Kernel, ModelRef ComponentModel, BStr& Name, Ref<hart::HartItem>& Obj,
                                hart::VariantBool& InAbort) {
  NoticeBody(Kernel, ComponentModel, Name, Obj, InAbort, kWarningMessageNotice);
}

}  // namespace m4q
