// Self test, master reset, the abort methods and the edit-action notices.
#include "methods/device/device_methods.h"

#include "base/shared_texts.h"
#include "methods/device/device_texts.h"
#include "methods/frame/method_frame.h"

namespace m4q {

namespace {

using device_texts::kLoopReturnNotice;
using device_texts::kOpeningWarning;
using hart::HartStatusAction::Ignore;

// Shown by give_unit_notice and by METHOD_change_sensor_units. Neither of them sends anything
// itself; the text asks the user to do so.
constexpr std::string_view kUnitNotice =
    "  - NOTICE - \r\n\r\nUser must \"SEND\"  information to the transmitter to update dependent parameters";

// METHOD_Alarm_Select_Code shows this for one setting only, when the alarm selection reads 1.
constexpr std::string_view kAlarmWarning =
    "\r\n   -WARNING-   \r\nProcessor failures\r\ncause High Alarm\r\nregardless of Alarm\r\nDirection choice.";

// The attribute routines of these methods set the help first, then the label.
Ref<hart::HartMethod>& HelpThenLabel(Ref<hart::HartMethod>& Obj, std::string_view help, std::string_view label) {
  Obj->Help(help);
  Obj->Label(label);
  return Obj;
}

// The locals of the self test and the master reset.
struct SelfTestLocals {
  // The locals are bound to the frame by name, so the frame has to be constructed first. As both
  // are objects of the method body, the locals are also destroyed before it.
  explicit SelfTestLocals(MethodFrame& m)
      : status(m, "status", 3), xmtr_status(m, "xmtr_status", 25), number_of_tries(m, "number_of_tries") {}
  // Only element 0 is read here, as the response code that tells whether the device is still busy.
  CharArray status;
  // Of the 25 bytes the report evaluates the first five, which pair by index with
  // kStatusVariables.
  CharArray xmtr_status;
  Integer number_of_tries;
};

// Where the self test and the master reset differ up to the end of the
// status report.
struct SelfTestKind {
  // Added before the command goes out. Master reset takes it off again before its own closing
  // steps.
  ItemName<kinds::Method> abort_method;
  std::int32_t command;
  std::int32_t wait_seconds;
  std::string_view wait_prompt;
  std::string_view stuck;
  std::string_view passed;
};

// The values are matched to the fields by position. Command 41 is the HART self test and 42,
// below, the master reset; the next number is the wait in seconds before the first status read.
constexpr SelfTestKind kSelfTest{
    names::auto_loop_msg, 41, 6, " Self Test\r\n in progress.\r\n   Please wait...", "Device may be stuck in selftest.",
    "Self Test OK"};
constexpr SelfTestKind kMasterReset{names::AM_read_active_calibrator_mode,
                                    42,
                                    5,
                                    " Master Reset\r\n in progress.\r\n   Please wait...",
                                    "Device may be stuck in master reset.",
                                    "Master Reset OK"};

// The transmitter-specific status bytes 0 to 4 of the additional status, and
// the variables whose bit entries say what each bit means.
constexpr ItemName<kinds::Var> kStatusVariables[] = {names::xmtr_specific_status_0, names::xmtr_specific_status_1,
                                                     names::xmtr_specific_status_2, names::xmtr_specific_status_3,
                                                     names::xmtr_specific_status_4};
// Compared with the whole of status[0], as a response code and not as a bit mask.
constexpr std::int32_t kBusy = 32;
// Counts the reads after the first one. With a device that stays busy, tries is 0, 1, 2 and 3 for
// four more reads, and at 4 the loop ends: five reads in all.
constexpr std::int32_t kMorePolls = 4;

// The self-test status report: the wait after the command, the busy poll
// (five status reads at most, one second apart) and the outcome: stuck, the
// set status bits, or passed.
void StatusReport(MethodFrame& m, SelfTestLocals& l, const SelfTestKind& kind) {
  m.Delay(kind.wait_seconds, kind.wait_prompt);
  l.number_of_tries = 0;
  m.GetMoreStatus(l.status, l.xmtr_status);
  // Each call counts a try, even the one that ends the loop, so it must be called once per pass
  // and not reused as a plain test.
  auto busy = [&] {
    const std::int32_t tries = l.number_of_tries;
    l.number_of_tries = tries + 1;
    return l.status[0] == kBusy && tries < kMorePolls;
  };
  while (busy()) {
    m.Delay(1, "");
    m.GetMoreStatus(l.status, l.xmtr_status);
  }
  // Tests the status directly because the loop ends both when the device is ready and when the
  // tries run out. The return leaves only this report; the calling method goes on to its closing
  // steps.
  if (l.status[0] == kBusy) {
    m.Acknowledge(kind.stuck);
    return;
  }
  bool all_clear = true;
  // Stops at the first byte that is not zero, as one set bit is enough to rule out the passed
  // message.
  for (std::int32_t i = 0; i < 5 && all_clear; ++i) all_clear = l.xmtr_status[i] == 0;
  if (all_clear) {
    m.Acknowledge(kind.passed);
    return;
  }
  for (std::int32_t i = 0; i < 5; ++i) {
    // Doubles from 1 to 128 and so visits the eight bits of a byte, lowest first. If
    // xmtr_status[1] is 5, bits 1 and 4 are set, and xmtr_specific_status_1 is shown twice, once
    // with each.
    for (std::int32_t bit = 1; bit <= 128; bit <<= 1) {
      if (l.xmtr_status[i] & bit) m.DisplayTransmitterStatus(kStatusVariables[i], bit);
    }
  }
}

// What the self test and the master reset share: the opening warning, their
// abort method, the presets, their command and the status report.
void TestAndReport(MethodFrame& m, SelfTestLocals& l, const SelfTestKind& kind) {
  m.Acknowledge(kOpeningWarning);
  m.AddAbortMethod(kind.abort_method);
  // The mask 255 covers all eight bits. These settings have to precede the command: a testing or
  // resetting device may answer busy or not at all, and StatusReport must get to see the busy code
  // and judge it itself.
  m.SetCommStatusAction(255, Ignore);
  m.SetAllResponseCodesAction(Ignore);
  m.SetDeviceStatusAction(255, Ignore);
  m.SetNoDeviceAction(Ignore);
  m.SendCommand(kind.command);
  StatusReport(m, l, kind);
}

}  // namespace

// --- self_test ---------------------------------------------------------------------

Ref<hart::HartMethod> MethodAttrs_self_test(KernelRef, ModelRef, Ref<hart::HartMethod>& Obj) {
  return HelpThenLabel(Obj,
                       "Self Test- Directs the electronics to perform a selftest. Reports any errors that occured.",
                       "Self test|fr|Autotest|de|Selbsttest|kt|seruhu tesuto");
}

void MethodBody_self_test(KernelRef Kernel, ModelRef ComponentModel, BStr& Name, Ref<hart::HartItem>& Obj,
                          hart::VariantBool& InAbort) {
  MethodFrame m(Kernel, ComponentModel, Obj, InAbort);
  SelfTestLocals locals(m);
  m.Run(Name, [&] {
    TestAndReport(m, locals, kSelfTest);
    // Follows all three outcomes of the report, stuck, errors or passed, since the loop was put in
    // manual in each case.
    m.Acknowledge(kLoopReturnNotice);
  });
}

// --- master_reset ------------------------------------------------------------------

Ref<hart::HartMethod> MethodAttrs_master_reset(KernelRef, ModelRef, Ref<hart::HartMethod>& Obj) {
  return HelpThenLabel(
      Obj, "A Master Reset Commands the electronics to reset and perform a selftest. Reports any errors that occured.",
      "Master Reset");
}

void MethodBody_master_reset(KernelRef Kernel, ModelRef ComponentModel, BStr& Name, Ref<hart::HartItem>& Obj,
                             hart::VariantBool& InAbort) {
  MethodFrame m(Kernel, ComponentModel, Obj, InAbort);
  SelfTestLocals locals(m);
  m.Run(Name, [&] {
    TestAndReport(m, locals, kMasterReset);
    // The abort method itself sends command 180 and shows the return notice. The next two lines do
    // the same for a normal end, so it is removed first, and an abort before this point still gets
    // both steps.
    m.RemoveAbortMethod(kMasterReset.abort_method);
    m.SendCommand(180);
    m.Acknowledge(kLoopReturnNotice);
  });
}

// --- AM_read_active_calibrator_mode ------------------------------------------------

Ref<hart::HartMethod> MethodAttrs_AM_read_active_calibrator_mode(KernelRef, ModelRef, Ref<hart::HartMethod>& Obj) {
  return HelpThenLabel(Obj, "Re-reads the active calibrator mode.", "Re-read ACM");
}

void MethodBody_AM_read_active_calibrator_mode(KernelRef Kernel, ModelRef ComponentModel, BStr& Name,
                                               Ref<hart::HartItem>& Obj, hart::VariantBool& InAbort) {
  MethodFrame m(Kernel, ComponentModel, Obj, InAbort);
  m.Run(Name, [&] {
    // This also runs as the abort method of master_reset, when the device may not be answering
    // properly, so failures are ignored and the notice is still reached.
    m.SetAllResponseCodesAction(Ignore);
    m.SetCommStatusAction(255, Ignore);
    m.SetDeviceStatusAction(255, Ignore);
    m.SetNoDeviceAction(Ignore);
    m.SendCommand(180);
    m.Acknowledge(kLoopReturnNotice);
  });
}

// --- METHOD_Alarm_Select_Code -------------------------------------------------------

Ref<hart::HartMethod> MethodAttrs_METHOD_Alarm_Select_Code(KernelRef, ModelRef, Ref<hart::HartMethod>& Obj) {
  return HelpThenLabel(Obj, "Alarm select code Selection", "Alarm Direction");
}

void MethodBody_METHOD_Alarm_Select_Code(KernelRef Kernel, ModelRef ComponentModel, BStr& Name,
                                         Ref<hart::HartItem>& Obj, hart::VariantBool& InAbort) {
  MethodFrame m(Kernel, ComponentModel, Obj, InAbort);
  m.Run(Name, [&] {
    m.AddAbortMethod(names::auto_loop_msg);
    // Any other value passes without a message. The abort method is registered just for the span
    // of this check.
    if (m.GetIntegerValue(names::ma_analog_output_1_alarm_select) == 1) {
      m.Acknowledge(kAlarmWarning);
    }
    m.RemoveAbortMethod(names::auto_loop_msg);
  });
}

// --- auto_loop_msg -----------------------------------------------------------------

Ref<hart::HartMethod> MethodAttrs_auto_loop_msg(KernelRef, ModelRef, Ref<hart::HartMethod>& Obj) {
  return HelpThenLabel(Obj, "Notify the operator that the control loop should be return to automatic", "Loop Notice");
}

void MethodBody_auto_loop_msg(KernelRef Kernel, ModelRef ComponentModel, BStr& Name, Ref<hart::HartItem>& Obj,
                              hart::VariantBool& InAbort) {
  MethodFrame m(Kernel, ComponentModel, Obj, InAbort);
  m.Run(Name, [&] { m.Acknowledge(kLoopReturnNotice); });
}

// --- give_unit_notice --------------------------------------------------------------

Ref<hart::HartMethod> MethodAttrs_give_unit_notice(KernelRef, ModelRef, Ref<hart::HartMethod>& Obj) {
  return HelpThenLabel(Obj, "Notify the operator that this information must be sent before further editing.",
                       "Edit Notice");
}

void MethodBody_give_unit_notice(KernelRef Kernel, ModelRef ComponentModel, BStr& Name, Ref<hart::HartItem>& Obj,
                                 hart::VariantBool& InAbort) {
  MethodFrame m(Kernel, ComponentModel, Obj, InAbort);
  m.Run(Name, [&] {
    m.SetCommStatusAction(255, Ignore);
    m.SetDeviceStatusAction(255, Ignore);
    m.Acknowledge(kUnitNotice);
  });
}

// --- METHOD_change_sensor_units ----------------------------------------------------

Ref<hart::HartMethod> MethodAttrs_METHOD_change_sensor_units(KernelRef, ModelRef, Ref<hart::HartMethod>& Obj) {
  return HelpThenLabel(Obj, kDigitalUnitsHelp, "Post Units Check");
}

void MethodBody_METHOD_change_sensor_units(KernelRef Kernel, ModelRef ComponentModel, BStr& Name,
                                           Ref<hart::HartItem>& Obj, hart::VariantBool& InAbort) {
  MethodFrame m(Kernel, ComponentModel, Obj, InAbort);
  m.Run(Name, [&] { m.Acknowledge(kUnitNotice); });
}

// --- AM_re_read_mapping ------------------------------------------------------------

Ref<hart::HartMethod> MethodAttrs_AM_re_read_mapping(KernelRef, ModelRef, Ref<hart::HartMethod>& Obj) {
  return HelpThenLabel(Obj, "Re-reads the variable mapping.", "Re-read Var Map");
}

void MethodBody_AM_re_read_mapping(KernelRef Kernel, ModelRef ComponentModel, BStr& Name, Ref<hart::HartItem>& Obj,
                                   hart::VariantBool& InAbort) {
  MethodFrame m(Kernel, ComponentModel, Obj, InAbort);
  m.Run(Name, [&] {
    m.SetAllResponseCodesAction(Ignore);
    m.SetCommStatusAction(255, Ignore);
    m.SetDeviceStatusAction(255, Ignore);
    m.SetNoDeviceAction(Ignore);
    // The mapping is read first, then the output and sensor data of the primary variable, which
    // depend on it. METHOD_variable_remapping keeps this as an abort method until its choices are
    // made, so an abort halfway leaves the host with what the device really holds.
    m.SendCommand(50);
    m.SendCommand(15);
    m.SendCommand(14);
  });
}

}  // namespace m4q
