// Self test, master reset, the abort methods and the edit-action notices.
#include "methods/device/device_methods.h"

#include "methods/device/device_texts.h"
#include "methods/frame/method_frame.h"

namespace m4q {

namespace {

using device_texts::kLoopReturnNotice;
using device_texts::kOpeningWarning;
using hart::HartStatusAction::Ignore;

constexpr std::string_view kUnitNotice =
    "  - NOTICE - \r\n\r\nUser must \"SEND\"  information to the transmitter to update dependent parameters";

constexpr std::string_view kAlarmWarning =
    "\r\n   -WARNING-   \r\nProcessor failures\r\ncause High Alarm\r\nregardless of Alarm\r\nDirection choice.";

// What the self test and the master reset hand to the status report.
struct StatusReportTexts {
  std::int32_t wait_seconds;
  std::string_view wait_prompt;
  std::string_view stuck;
  std::string_view passed;
};

constexpr StatusReportTexts kSelfTestReport{
    6, " Self Test\r\n in progress.\r\n   Please wait...", "Device may be stuck in selftest.", "Self Test OK"};
constexpr StatusReportTexts kMasterResetReport{
    5, " Master Reset\r\n in progress.\r\n   Please wait...", "Device may be stuck in master reset.",
    "Master Reset OK"};

// The transmitter-specific status bytes 0 to 4 of the additional status, and
// the variables whose bit entries say what each bit means.
constexpr std::string_view kStatusVariables[] = {"xmtr_specific_status_0", "xmtr_specific_status_1",
                                                 "xmtr_specific_status_2", "xmtr_specific_status_3",
                                                 "xmtr_specific_status_4"};
constexpr std::int32_t kBusy = 32;
constexpr std::int32_t kMorePolls = 4;

// The wait after the command, the busy poll (five status reads at most, one
// second apart) and the outcome: stuck, the set status bits, or passed.
void StatusReport(MethodFrame& m, CharArray& status, CharArray& xmtr_status, Integer& number_of_tries,
                  const StatusReportTexts& texts) {
  m.Delay(texts.wait_seconds, texts.wait_prompt);
  number_of_tries = 0;
  m.GetMoreStatus(status, xmtr_status);
  auto busy = [&] {
    const std::int32_t tries = number_of_tries;
    number_of_tries = tries + 1;
    return status[0] == kBusy && tries < kMorePolls;
  };
  while (busy()) {
    m.Delay(1, "");
    m.GetMoreStatus(status, xmtr_status);
  }
  if (status[0] == kBusy) {
    m.Acknowledge(texts.stuck);
    return;
  }
  bool all_clear = true;
  for (std::int32_t i = 0; i < 5 && all_clear; ++i) all_clear = xmtr_status[i] == 0;
  if (all_clear) {
    m.Acknowledge(texts.passed);
    return;
  }
  for (std::int32_t i = 0; i < 5; ++i) {
    for (std::int32_t bit = 1; bit <= 128; bit <<= 1) {
      if (xmtr_status[i] & bit) m.DisplayTransmitterStatus(kStatusVariables[i], bit);
    }
  }
}

}  // namespace

// --- self_test ---------------------------------------------------------------------

Ref<hart::HartMethod> MethodAttrs_self_test(KernelRef, ModelRef, Ref<hart::HartMethod>& Obj) {
  Obj->Help("Self Test- Directs the electronics to perform a selftest. Reports any errors that occured.");
  Obj->Label("Self test|fr|Autotest|de|Selbsttest|kt|seruhu tesuto");
  return Obj;
}

void MethodBody_self_test(KernelRef Kernel, ModelRef ComponentModel, BStr& Name, Ref<hart::HartItem>& Obj,
                          hart::VariantBool& InAbort) {
  MethodFrame m(Kernel, ComponentModel, Obj, InAbort);
  CharArray status(m, "status", 3);
  CharArray xmtr_status(m, "xmtr_status", 25);
  Integer number_of_tries(m, "number_of_tries");
  m.Run(Name, [&] {
    m.Acknowledge(kOpeningWarning);
    m.AddAbortMethod("auto_loop_msg");
    m.SetCommStatusAction(255, Ignore);
    m.SetAllResponseCodesAction(Ignore);
    m.SetDeviceStatusAction(255, Ignore);
    m.SetNoDeviceAction(Ignore);
    m.SendCommand(41);
    StatusReport(m, status, xmtr_status, number_of_tries, kSelfTestReport);
    m.Acknowledge(kLoopReturnNotice);
  });
}

// --- master_reset ------------------------------------------------------------------

Ref<hart::HartMethod> MethodAttrs_master_reset(KernelRef, ModelRef, Ref<hart::HartMethod>& Obj) {
  Obj->Help(
      "A Master Reset Commands the electronics to reset and perform a selftest. Reports any errors that occured.");
  Obj->Label("Master Reset");
  return Obj;
}

void MethodBody_master_reset(KernelRef Kernel, ModelRef ComponentModel, BStr& Name, Ref<hart::HartItem>& Obj,
                             hart::VariantBool& InAbort) {
  MethodFrame m(Kernel, ComponentModel, Obj, InAbort);
  CharArray status(m, "status", 3);
  CharArray xmtr_status(m, "xmtr_status", 25);
  Integer number_of_tries(m, "number_of_tries");
  m.Run(Name, [&] {
    m.Acknowledge(kOpeningWarning);
    m.AddAbortMethod("AM_read_active_calibrator_mode");
    m.SetCommStatusAction(255, Ignore);
    m.SetAllResponseCodesAction(Ignore);
    m.SetDeviceStatusAction(255, Ignore);
    m.SetNoDeviceAction(Ignore);
    m.SendCommand(42);
    StatusReport(m, status, xmtr_status, number_of_tries, kMasterResetReport);
    m.RemoveAbortMethod("AM_read_active_calibrator_mode");
    m.SendCommand(180);
    m.Acknowledge(kLoopReturnNotice);
  });
}

// --- AM_read_active_calibrator_mode ------------------------------------------------

Ref<hart::HartMethod> MethodAttrs_AM_read_active_calibrator_mode(KernelRef, ModelRef, Ref<hart::HartMethod>& Obj) {
  Obj->Help("Re-reads the active calibrator mode.");
  Obj->Label("Re-read ACM");
  return Obj;
}

void MethodBody_AM_read_active_calibrator_mode(KernelRef Kernel, ModelRef ComponentModel, BStr& Name,
                                               Ref<hart::HartItem>& Obj, hart::VariantBool& InAbort) {
  MethodFrame m(Kernel, ComponentModel, Obj, InAbort);
  m.Run(Name, [&] {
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
  Obj->Help("Alarm select code Selection");
  Obj->Label("Alarm Direction");
  return Obj;
}

void MethodBody_METHOD_Alarm_Select_Code(KernelRef Kernel, ModelRef ComponentModel, BStr& Name,
                                         Ref<hart::HartItem>& Obj, hart::VariantBool& InAbort) {
  MethodFrame m(Kernel, ComponentModel, Obj, InAbort);
  m.Run(Name, [&] {
    m.AddAbortMethod("auto_loop_msg");
    if (m.GetIntegerValue("ma_analog_output_1_alarm_select") == 1) {
      m.Acknowledge(kAlarmWarning);
    }
    m.RemoveAbortMethod("auto_loop_msg");
  });
}

// --- auto_loop_msg -----------------------------------------------------------------

Ref<hart::HartMethod> MethodAttrs_auto_loop_msg(KernelRef, ModelRef, Ref<hart::HartMethod>& Obj) {
  Obj->Help("Notify the operator that the control loop should be return to automatic");
  Obj->Label("Loop Notice");
  return Obj;
}

void MethodBody_auto_loop_msg(KernelRef Kernel, ModelRef ComponentModel, BStr& Name, Ref<hart::HartItem>& Obj,
                              hart::VariantBool& InAbort) {
  MethodFrame m(Kernel, ComponentModel, Obj, InAbort);
  m.Run(Name, [&] { m.Acknowledge(kLoopReturnNotice); });
}

// --- give_unit_notice --------------------------------------------------------------

Ref<hart::HartMethod> MethodAttrs_give_unit_notice(KernelRef, ModelRef, Ref<hart::HartMethod>& Obj) {
  Obj->Help("Notify the operator that this information must be sent before further editing.");
  Obj->Label("Edit Notice");
  return Obj;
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
  Obj->Help(
      "Field Device Variable Unit- Engineering unit to be displayed with the Digital Value representation, Minimum "
      "Span, Upper Range Value, Lower Range Value, Lower Sensor Limit, and Upper Sensor Limit."
      "|fr|Unité de variable d'instrument- Unité physique à afficher avec la représentation numérique, l'étendue de "
      "mesure réglée minimum, la valeur haute d'échelle, la valeur basse d'échelle, le maxi de gamme et le mini de "
      "gamme."
      "|de|Einheit Variable Feldgerät- Physikal.Einheit angezeigt mit dem digitalen Wert für min.Meßspanne, Meßende, "
      "Meßanfang, untere Meßbereichsgrenze und obere Meßbereichsgrenze."
      "|kt|fwi-rudodebaisu bariaburu tanni - tanniha dezitaruti, saisyousupann, .b.Upper .e.rennziti, .b.Lower "
      ".e.rennziti, .b.Lower .e.sennsa-rimiltuto, .b.Upper .e.sennsa-rimiltutono hyouzini siyousaremasu.");
  Obj->Label("Post Units Check");
  return Obj;
}

void MethodBody_METHOD_change_sensor_units(KernelRef Kernel, ModelRef ComponentModel, BStr& Name,
                                           Ref<hart::HartItem>& Obj, hart::VariantBool& InAbort) {
  MethodFrame m(Kernel, ComponentModel, Obj, InAbort);
  m.Run(Name, [&] { m.Acknowledge(kUnitNotice); });
}

// --- AM_re_read_mapping ------------------------------------------------------------

Ref<hart::HartMethod> MethodAttrs_AM_re_read_mapping(KernelRef, ModelRef, Ref<hart::HartMethod>& Obj) {
  Obj->Help("Re-reads the variable mapping.");
  Obj->Label("Re-read Var Map");
  return Obj;
}

void MethodBody_AM_re_read_mapping(KernelRef Kernel, ModelRef ComponentModel, BStr& Name, Ref<hart::HartItem>& Obj,
                                   hart::VariantBool& InAbort) {
  MethodFrame m(Kernel, ComponentModel, Obj, InAbort);
  m.Run(Name, [&] {
    m.SetAllResponseCodesAction(Ignore);
    m.SetCommStatusAction(255, Ignore);
    m.SetDeviceStatusAction(255, Ignore);
    m.SetNoDeviceAction(Ignore);
    m.SendCommand(50);
    m.SendCommand(15);
    m.SendCommand(14);
  });
}

}  // namespace m4q
