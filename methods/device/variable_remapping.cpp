// Variable re-mapping: the user maps the primary and the secondary variable
// to the terminal temperature, sensor 1 or (the secondary only) none; each
// choice goes to the device at once with command 51, and a refusal offers a
// retry.
#include <array>
#include <cstddef>

#include "methods/device/device_methods.h"
#include "methods/device/device_texts.h"
#include "methods/frame/method_frame.h"

namespace m4q {

namespace {

using device_texts::kLoopReturnNotice;
using device_texts::kOpeningWarning;
using hart::HartStatusAction::Abort;
using hart::HartStatusAction::Ignore;

constexpr std::int32_t kReadPvSensorInfo = 14;
constexpr std::int32_t kReadPvOutputInfo = 15;
constexpr std::int32_t kReadAssignments = 50;
constexpr std::int32_t kWriteAssignments = 51;
constexpr std::int32_t kReadStaticData = 140;

// Response codes that abort the run: too few data bytes received, invalid
// sensor number.
constexpr std::int32_t kTooFewDataBytes = 5;
constexpr std::int32_t kInvalidSensorNumber = 9;

// sensor_1_type of a transmitter without sensor 1.
constexpr std::int16_t kSensorNotUsed = 250;

constexpr std::string_view kMappingDisplay = "Variable mapping:\r\n  PV is %{0}\r\n  SV is %{1}\r\n";
constexpr std::string_view kRetryQuestion = "Do you wish to correct the problem and try again?";
constexpr std::string_view kRetryOptions = "Yes;No- Abort method";

// A selection list and the transmitter variable code of each choice; a
// choice past the last option takes the last code.
struct MappingList {
  std::string_view options;
  std::array<std::int32_t, 3> codes;
  std::size_t count;

  std::int32_t CodeFor(std::int32_t choice) const {
    const bool listed = choice >= 0 && static_cast<std::size_t>(choice) < count;
    return codes[listed ? static_cast<std::size_t>(choice) : count - 1];
  }
};

// One step of the mapping: its prompt, the variable it assigns, and its list
// with and without sensor 1.
struct MappingStep {
  std::string_view prompt;
  ItemName<kinds::Var> variable;
  MappingList with_sensor;
  MappingList without_sensor;
};

// Transmitter variable codes: 1 terminal temperature, 2 sensor 1, 250 not used.
constexpr MappingStep kMappingSteps[] = {
    {"Select PV", names::primary_variable_code, {"TermTemp;Snsr 1", {1, 2}, 2}, {"TermTemp", {1}, 1}},
    {"Select SV",
     names::secondary_variable_code,
     {"TermTemp;Snsr 1;Not Used", {1, 2, 250}, 3},
     {"TermTemp;Not Used", {1, 250}, 2}},
};

}  // namespace

Ref<hart::HartMethod> MethodAttrs_METHOD_variable_remapping(KernelRef, ModelRef, Ref<hart::HartMethod>& Obj) {
  Obj->Help("Variable re-mapping - Re-map the device variables into PV, and SV");
  Obj->Label("Variable re-map");
  return Obj;
}

void MethodBody_METHOD_variable_remapping(KernelRef Kernel, ModelRef ComponentModel, BStr& Name,
                                          Ref<hart::HartItem>& Obj, hart::VariantBool& InAbort) {
  MethodFrame m(Kernel, ComponentModel, Obj, InAbort);
  IntegerArray v_id(m, "v_id", 2);
  Integer usrInput(m, "usrInput");
  Integer inputOffset(m, "inputOffset");
  Integer notUsedIndex(m, "notUsedIndex");
  Integer i(m, "i");
  CharArray status(m, "status", 3);
  m.Run(Name, [&] {
    m.SetCommStatusAction(255, Ignore);
    m.SetAllResponseCodesAction(Ignore);
    m.SetResponseCodeAction(kTooFewDataBytes, Abort);
    m.SetResponseCodeAction(kInvalidSensorNumber, Abort);
    m.SetDeviceStatusAction(255, Ignore);
    m.Acknowledge(kOpeningWarning);
    m.AddAbortMethod(names::AM_re_read_mapping);
    m.AddAbortMethod(names::auto_loop_msg);
    m.SendCommand(kReadStaticData);
    m.SendCommand(kReadAssignments);

    for (i = 0; i < 2; i = i + 1) {
      const MappingStep& step = kMappingSteps[i];
      const bool no_sensor = m.GetIntegerValue(names::sensor_1_type) == kSensorNotUsed;
      const MappingList& list = no_sensor ? step.without_sensor : step.with_sensor;
      usrInput = m.SelectFromList(step.prompt, list.options);
      m.AssignInteger(step.variable, list.CodeFor(usrInput));
      m.SendCommandWithStatus(kWriteAssignments, status);
      m.Delay(2, "");
      if (i == 0) {
        m.SendCommand(kReadPvOutputInfo);
        m.SendCommand(kReadPvSensorInfo);
      }
      if (status[0] != 0) {
        m.DisplayResponseStatus(kWriteAssignments, status[0]);
        if (m.SelectFromList(kRetryQuestion, kRetryOptions) == 0) {
          i = i - 1;
        } else {
          m.ProcessAbort();
        }
      }
    }

    m.RemoveAbortMethod(names::AM_re_read_mapping);
    m.SendCommand(kReadAssignments);
    v_id[0] = m.GetVariableId(names::primary_variable_code);
    v_id[1] = m.GetVariableId(names::secondary_variable_code);
    m.Acknowledge(kMappingDisplay, v_id);
    m.RemoveAbortMethod(names::auto_loop_msg);
    m.Acknowledge(kLoopReturnNotice);
  });
}

}  // namespace m4q
