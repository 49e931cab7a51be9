// The common-practice and device-specific HART commands, each one definition
// for the command engine. Fields stand in wire order, first field first.
#include "commands/device/device_commands.h"

#include <array>

#include "commands/engine/command_engine.h"
#include "commands/engine/response_codes.h"
#include "commands/engine/response_texts.h"

namespace m4q {
namespace definition {
namespace {

using namespace ::m4q::commands;
using namespace ::m4q::commands::codes;
namespace texts = ::m4q::commands::texts;
namespace op = ::hart::HartOperation;
namespace type = ::hart::HartResponseCodeType;
namespace measurement = ::m4q::members::measurement;
namespace sensor_1_variables = ::m4q::members::sensor_1_variables;

// The source of the common-practice commands, which their reports name.
constexpr std::string_view kCommon7 = "00\\\\03\\\\0701\\\\COMMON7";

// Response codes that several of these commands carry alike, besides those
// that all commands share.
constexpr ResponseCode kInvalidSelectionEntry{2, type::DataEntryError, texts::kInvalidSelection};
// Same number and text as kInvalidSelectionEntry, but typed as a miscellaneous error. Commands 33,
// 54 and 181 use this one; 35, 44, 51, 55, 151 and 195 use the data entry form. Choose by type
// when adding a command, since the number alone does not tell them apart.
constexpr ResponseCode kInvalidSelectionMisc{2, type::MiscError, texts::kInvalidSelection};
constexpr ResponseCode kTooHigh{3, type::DataEntryError, texts::kValueTooHigh};
constexpr ResponseCode kTooLow{4, type::DataEntryError, texts::kValueTooLow};
// A warning where the two codes above are errors. Only the damping writes, 34 and 55, list it. The
// number 8 means something else in commands 33 and 48, which define their own entry for it, so
// this constant must not join those lists.
constexpr ResponseCode kSetToNearest{8, type::DataEntryWarning, texts::kSetToNearestValue};
// The number 11 is a mode error only for commands 40, 45 and 46. Commands 35, 53 and 155 give 11 a
// meaning of their own, so a list can hold this constant or such an entry, not both.
constexpr ResponseCode kMultidrop{11, type::ModeError, texts::kInMultidropMode};

// The reply of a command that only acknowledges.
constexpr std::array kStatusOnly{kResponseCode, kDeviceStatus};
// The reply of a command that returns one field after the status fields.
constexpr std::array<Field, 3> StatusAnd(const Field& field) { return {kResponseCode, kDeviceStatus, field}; }

using PvMember = MemberName<element_members::dynamic_variables>;

// A member of the primary variable that the request carries and the reply
// echoes; in the source the request field stands at column 48 of its line,
// the reply field at column 78.
constexpr std::array<Field, 1> PvRequest(PvMember member, int line) { return {DynamicMember(1, member, line, 48)}; }
constexpr std::array<Field, 3> PvReply(PvMember member, int line) {
  return StatusAnd(DynamicMember(1, member, line, 78));
}

// ---------------------------------------------------------------------------
// Command 33: four transmitter variables chosen by their codes.

constexpr std::array kReadVariablesRequest{
    Var(names::transmitter_variable_code_1).InfoIndex(),
    Var(names::transmitter_variable_code_2).InfoIndex(),
    Var(names::transmitter_variable_code_3).InfoIndex(),
    Var(names::transmitter_variable_code_4).InfoIndex(),
};
// After the status fields come four groups of three: a code, then the units and the value of the
// variable which that code selects. Each member names the code variable of its own group, so the
// names must change together when a group is copied. The codes are plain here, while the request
// marks them info and index. The source lines advance by three a group: 94 and 95, then 97 and 98.
constexpr std::array kReadVariablesReply{
    kResponseCode,
    kDeviceStatus,
    Var(names::transmitter_variable_code_1),
    TransmitterMember(names::transmitter_variable_code_1, measurement::DIGITAL_UNITS, 94, 76),
    TransmitterMember(names::transmitter_variable_code_1, measurement::DIGITAL_VALUE, 95, 76),
    Var(names::transmitter_variable_code_2),
    TransmitterMember(names::transmitter_variable_code_2, measurement::DIGITAL_UNITS, 97, 76),
    TransmitterMember(names::transmitter_variable_code_2, measurement::DIGITAL_VALUE, 98, 76),
    Var(names::transmitter_variable_code_3),
    TransmitterMember(names::transmitter_variable_code_3, measurement::DIGITAL_UNITS, 100, 76),
    TransmitterMember(names::transmitter_variable_code_3, measurement::DIGITAL_VALUE, 101, 76),
    Var(names::transmitter_variable_code_4),
    TransmitterMember(names::transmitter_variable_code_4, measurement::DIGITAL_UNITS, 103, 76),
    TransmitterMember(names::transmitter_variable_code_4, measurement::DIGITAL_VALUE, 104, 76),
};
constexpr std::array kReadVariablesTransactions{Transaction{0, kReadVariablesRequest, kReadVariablesReply}};
// Code 8 is spelled out because here it is a miscellaneous warning about a failed update, not the
// data entry warning kSetToNearest. This list and the one for command 48 are the only ones here
// without kAccessRestricted.
constexpr std::array kReadVariablesCodes{
    kSuccess,
    kInvalidSelectionMisc,
    kTooFewDataBytes,
    ResponseCode{8, type::MiscWarning, texts::kUpdateFail},
};

// ---------------------------------------------------------------------------
// Commands 34, 35, 44: the primary variable's damping, range and units.

constexpr auto kPvDampingRequest = PvRequest(measurement::DAMPING_VALUE, 129);
constexpr auto kPvDampingReply = PvReply(measurement::DAMPING_VALUE, 134);
constexpr std::array kPvDampingTransactions{Transaction{0, kPvDampingRequest, kPvDampingReply}};
// The new damping value can be refused as too high or too low, or accepted with the warning that
// it was set to the nearest value. Command 55 lists the same outcomes and adds an invalid
// selection, since its request also carries a variable code.
constexpr std::array kPvDampingCodes{
    kSuccess,      kTooHigh,          kTooLow, kTooFewDataBytes, kFieldDeviceError, kInWriteProtectMode,
    kSetToNearest, kAccessRestricted,
};

constexpr std::array kPvRangeRequest{
    DynamicMember(1, measurement::RANGE_UNITS, 161, 48).Info(),
    DynamicMember(1, measurement::UPPER_RANGE_VALUE, 161, 90),
    DynamicMember(1, measurement::LOWER_RANGE_VALUE, 161, 132),
};
// Repeats the request's fields in the same order after the status fields. The columns are the
// request's too, starting at 48 and not at the 78 that PvReply uses, so only the line changes,
// from 161 to 167.
constexpr std::array kPvRangeReply{
    kResponseCode,
    kDeviceStatus,
    DynamicMember(1, measurement::RANGE_UNITS, 167, 48).Info(),
    DynamicMember(1, measurement::UPPER_RANGE_VALUE, 167, 90),
    DynamicMember(1, measurement::LOWER_RANGE_VALUE, 167, 132),
};
constexpr std::array kPvRangeTransactions{Transaction{0, kPvRangeRequest, kPvRangeReply}};
// Codes 9 to 14 belong to this command: 9 and 10 for the lower value, 11 and 12 for the upper, 13
// for a range outside the limits and 14 for too small a span. Several numbers recur elsewhere with
// other meanings; 9 is a mode error for the trims, and 11 is kMultidrop for command 40.
constexpr std::array kPvRangeCodes{
    kSuccess,
    kInvalidSelectionEntry,
    kTooFewDataBytes,
    kInWriteProtectMode,
    ResponseCode{9, type::DataEntryError, texts::kLowerRangeTooHigh},
    ResponseCode{10, type::DataEntryError, texts::kLowerRangeTooLow},
    ResponseCode{11, type::DataEntryError, texts::kUpperRangeTooHigh},
    ResponseCode{12, type::DataEntryError, texts::kUpperRangeTooLow},
    ResponseCode{13, type::DataEntryError, texts::kRangeOutOfLimits},
    ResponseCode{14, type::DataEntryError, texts::kSpanTooSmall},
    kAccessRestricted,
};

constexpr auto kPvUnitsRequest = PvRequest(measurement::DIGITAL_UNITS, 439);
constexpr auto kPvUnitsReply = PvReply(measurement::DIGITAL_UNITS, 444);
constexpr std::array kPvUnitsTransactions{Transaction{0, kPvUnitsRequest, kPvUnitsReply}};
// A unit that does not fit is reported as an invalid selection, code 2. The too high and too low
// codes of the damping write have no place here, because the field is a choice from a set and not
// a measured quantity.
constexpr std::array kPvUnitsCodes{
    kSuccess, kInvalidSelectionEntry, kTooFewDataBytes, kFieldDeviceError, kInWriteProtectMode, kAccessRestricted,
};

// ---------------------------------------------------------------------------
// Commands 38, 40, 41, 42: device actions.

constexpr std::array kStatusOnlyTransactions{Transaction{0, {}, kStatusOnly}};
// Differs from kActionCodes by kInWriteProtectMode alone: resetting the flag can be refused under
// write protection, while the self test and the master reset do not list that refusal.
constexpr std::array kResetFlagCodes{kSuccess, kFieldDeviceError, kInWriteProtectMode, kAccessRestricted};
// Shared by commands 41 and 42 and also by the read command 50, so a code added for an action
// appears in that read as well.
constexpr std::array kActionCodes{kSuccess, kFieldDeviceError, kAccessRestricted};

// The analog value is the whole request, so one field has to serve both for entering the fixed
// current mode and for leaving it; there is no separate flag.
constexpr auto kFixedCurrentRequest = PvRequest(measurement::ANALOG_VALUE, 330);
constexpr auto kFixedCurrentReply = PvReply(measurement::ANALOG_VALUE, 334);
constexpr std::array kFixedCurrentTransactions{Transaction{0, kFixedCurrentRequest, kFixedCurrentReply}};
// Besides the limits on the value, the command can be refused because of the device's state: write
// protection, multidrop mode or restricted access.
constexpr std::array kFixedCurrentCodes{
    kSuccess,   kTooHigh,          kTooLow, kTooFewDataBytes, kFieldDeviceError, kInWriteProtectMode,
    kMultidrop, kAccessRestricted,
};

// ---------------------------------------------------------------------------
// Commands 45, 46: output current trim, zero and gain.

constexpr auto kTrimZeroRequest = PvRequest(measurement::ANALOG_VALUE, 469);
constexpr auto kTrimZeroReply = PvReply(measurement::ANALOG_VALUE, 474);
constexpr std::array kTrimZeroTransactions{Transaction{0, kTrimZeroRequest, kTrimZeroReply}};
constexpr auto kTrimGainRequest = PvRequest(measurement::ANALOG_VALUE, 502);
constexpr auto kTrimGainReply = PvReply(measurement::ANALOG_VALUE, 507);
constexpr std::array kTrimGainTransactions{Transaction{0, kTrimGainRequest, kTrimGainReply}};
// Used by both trims. Code 9 ties them to command 40: the device must already be in fixed current
// mode, or the trim is refused with a mode error. In the range write the same number is a data
// entry error about the lower range value.
constexpr std::array kTrimCodes{
    kSuccess,
    kTooHigh,
    kTooLow,
    kTooFewDataBytes,
    kFieldDeviceError,
    kInWriteProtectMode,
    ResponseCode{9, type::ModeError, texts::kNotInFixedCurrentMode},
    kMultidrop,
    kAccessRestricted,
};

// ---------------------------------------------------------------------------
// Commands 48, 50, 51: additional status and variable assignments.

constexpr std::array kAdditionalStatusReply{
    kResponseCode,
    kDeviceStatus,
    Var(names::xmtr_specific_status_0),
    Var(names::xmtr_specific_status_1),
    Var(names::xmtr_specific_status_2),
    Var(names::xmtr_specific_status_3),
    Var(names::xmtr_specific_status_4),
};
constexpr std::array kAdditionalStatusTransactions{Transaction{0, {}, kAdditionalStatusReply}};
// Code 8 is a warning, so a reply that carries it reports an update in progress and not a failed
// command. It has its own text and is not interchangeable with the code 8 of command 33.
constexpr std::array kAdditionalStatusCodes{
    kSuccess,
    ResponseCode{8, type::MiscWarning, texts::kUpdateInProgress},
};

// One array serves as the request of command 51 and supplies the fields of the reply that 50 and
// 51 share. Reordering it therefore changes the wire order of the write and of both replies
// together.
constexpr std::array kAssignments{
    Var(names::primary_variable_code),
    Var(names::secondary_variable_code),
    Var(names::tertiary_variable_code),
    Var(names::fourth_variable_code),
};
// The elements are copied by index, so a fifth assignment added to kAssignments would reach the
// request of command 51 at once but be absent from this reply until it is listed here too.
constexpr std::array kAssignmentsReply{
    kResponseCode, kDeviceStatus, kAssignments[0], kAssignments[1], kAssignments[2], kAssignments[3],
};
constexpr std::array kReadAssignmentsTransactions{Transaction{0, {}, kAssignmentsReply}};
// The read above sends nothing and the write sends the four codes, yet both get the same reply, so
// a write returns the assignments in the form a read would.
constexpr std::array kWriteAssignmentsTransactions{Transaction{0, kAssignments, kAssignmentsReply}};
constexpr std::array kWriteAssignmentsCodes{
    kSuccess, kInvalidSelectionEntry, kTooFewDataBytes, kFieldDeviceError, kInWriteProtectMode, kAccessRestricted,
};

// ---------------------------------------------------------------------------
// Commands 53, 54, 55: one transmitter variable chosen by its code.

constexpr ItemName<kinds::Var> kCode = names::transmitter_variable_code;

using CodedMember = MemberName<element_members::transmitter_variables>;

// The writes 53 and 55: the code (info and index in both lists) and one
// member of the variable it selects, at column 74 of its line.
constexpr std::array<Field, 2> CodedRequest(CodedMember member, int line) {
  return {Var(kCode).InfoIndex(), TransmitterMember(kCode, member, line, 74)};
}
constexpr std::array<Field, 4> CodedReply(CodedMember member, int line) {
  // Keeps InfoIndex on the code, unlike the replies of commands 33 and 54, where the echoed code
  // is plain. A caller passes the same member as to CodedRequest, with the reply's own line.
  return {kResponseCode, kDeviceStatus, Var(kCode).InfoIndex(), TransmitterMember(kCode, member, line, 74)};
}

constexpr auto kVariableUnitsRequest = CodedRequest(measurement::DIGITAL_UNITS, 1424);
constexpr auto kVariableUnitsReply = CodedReply(measurement::DIGITAL_UNITS, 1430);
constexpr std::array kVariableUnitsTransactions{Transaction{0, kVariableUnitsRequest, kVariableUnitsReply}};
// A bad variable code and a bad unit are told apart here, as 11 and 12, where command 55 has only
// the general invalid selection. This 11 is a data entry error and must not be replaced by
// kMultidrop.
constexpr std::array kVariableUnitsCodes{
    kSuccess,
    kTooFewDataBytes,
    kFieldDeviceError,
    kInWriteProtectMode,
    ResponseCode{11, type::DataEntryError, texts::kInvalidVariableCode},
    ResponseCode{12, type::DataEntryError, texts::kInvalidUnit},
    kAccessRestricted,
};

constexpr std::array kVariableInfoRequest{Var(kCode).InfoIndex()};
// The request sends only the code; the reply returns it followed by six members of the variable it
// selects. The units precede the limits, the damping and the span. The members stand on
// consecutive source lines, 1462 to 1467, so an insertion in the middle shifts the positions after
// it.
constexpr std::array kVariableInfoReply{
    kResponseCode,
    kDeviceStatus,
    Var(kCode),
    TransmitterMember(kCode, measurement::SENSOR_SERIAL_NUMBER, 1462, 74),
    TransmitterMember(kCode, measurement::SENSOR_UNITS, 1463, 74),
    TransmitterMember(kCode, measurement::UPPER_SENSOR_LIMIT, 1464, 74),
    TransmitterMember(kCode, measurement::LOWER_SENSOR_LIMIT, 1465, 74),
    TransmitterMember(kCode, measurement::DAMPING_VALUE, 1466, 74),
    TransmitterMember(kCode, measurement::MINIMUM_SPAN, 1467, 74),
};
constexpr std::array kVariableInfoTransactions{Transaction{0, kVariableInfoRequest, kVariableInfoReply}};
constexpr std::array kVariableInfoCodes{kSuccess, kInvalidSelectionMisc, kTooFewDataBytes, kFieldDeviceError,
                                        kAccessRestricted};

constexpr auto kVariableDampingRequest = CodedRequest(measurement::DAMPING_VALUE, 1492);
constexpr auto kVariableDampingReply = CodedReply(measurement::DAMPING_VALUE, 1498);
constexpr std::array kVariableDampingTransactions{Transaction{0, kVariableDampingRequest, kVariableDampingReply}};
// The longest list of the coded commands: the code can be invalid, the value too high or too low,
// and an accepted value may still have been rounded, which kSetToNearest reports as a warning.
constexpr std::array kVariableDampingCodes{
    kSuccess,          kInvalidSelectionEntry, kTooHigh,      kTooLow,           kTooFewDataBytes,
    kFieldDeviceError, kInWriteProtectMode,    kSetToNearest, kAccessRestricted,
};

// ---------------------------------------------------------------------------
// Commands 136, 140, 150, 151: sensor 1 and the A/D conversion.

constexpr std::array kSensorNumber{Const(0)};
// The constant 0 after the status fields repeats the sensor number that the request sent, and must
// stay equal to the one in kSensorNumber. The sensor 1 members take no line or column, unlike the
// members of the common-practice commands.
constexpr std::array kLeadCorrectionReply{
    kResponseCode,
    kDeviceStatus,
    Const(0),
    Sensor1Member(sensor_1_variables::TWO_WIRE_OFFSET),
};
constexpr std::array kLeadCorrectionTransactions{Transaction{0, kSensorNumber, kLeadCorrectionReply}};
constexpr std::array kStaticDataReply{
    kResponseCode,
    kDeviceStatus,
    Const(0),
    Sensor1Member(sensor_1_variables::SENSOR_TYPE),
    Sensor1Member(sensor_1_variables::SENSOR_CONN),
};
constexpr std::array kStaticDataTransactions{Transaction{0, kSensorNumber, kStaticDataReply}};
// Shared by commands 136 and 140, which send the same request. The entry for code 9 concerns the
// sensor number, the only thing that request carries.
constexpr std::array kSensorCodes{
    kSuccess,
    kTooFewDataBytes,
    ResponseCode{9, type::DataEntryError, texts::kInvalidSensorNumber},
    kAccessRestricted,
};

// Held once because it appears in three places: the reply of the read, and the request and reply
// of the write. A qualifier added here would apply to all three.
constexpr Field kConversionInfo = Var(names::a_to_d_conversion_info);
constexpr std::array kConversionInfoRequest{kConversionInfo};
constexpr auto kConversionInfoReply = StatusAnd(kConversionInfo);
constexpr std::array kReadConversionInfoTransactions{Transaction{0, {}, kConversionInfoReply}};
constexpr std::array kWriteConversionInfoTransactions{
    Transaction{0, kConversionInfoRequest, kConversionInfoReply},
};
// The codes of a plain write, kWriteCodes, plus an invalid selection.
constexpr std::array kWriteConversionInfoCodes{
    kSuccess, kInvalidSelectionEntry, kTooFewDataBytes, kInWriteProtectMode, kAccessRestricted,
};

// The codes of a plain read: 150, 180, 189.
constexpr std::array kReadCodes{kSuccess, kAccessRestricted};

// ---------------------------------------------------------------------------
// Command 139: six pieces of additional information, one transaction each,
// told apart by the third constant.

constexpr std::array<Field, 3> InfoRequest(std::int16_t selector) { return {Const(1), Const(0), Const(selector)}; }
// Repeats the three constants of InfoRequest before the variable, so the reply shows which piece
// it answers. InfoReply(74, absolute_accuracy) gives the two status fields, then 1, 0, 74 and
// absolute_accuracy: six fields.
constexpr std::array<Field, 6> InfoReply(std::int16_t selector, ItemName<kinds::Var> variable) {
  return {kResponseCode, kDeviceStatus, Const(1), Const(0), Const(selector), Var(variable)};
}
constexpr auto kAccuracyRequest = InfoRequest(74);
// The selector is written twice for each piece, once in the request and once in the reply, and
// nothing checks that the two agree; change them as a pair.
constexpr auto kAccuracyReply = InfoReply(74, names::absolute_accuracy);
constexpr auto kApprovalRequest = InfoRequest(75);
constexpr auto kApprovalReply = InfoReply(75, names::approval_versions);
constexpr auto kProtectionRequest = InfoRequest(76);
constexpr auto kProtectionReply = InfoReply(76, names::protection_fitting);
constexpr auto kIssueDateRequest = InfoRequest(77);
constexpr auto kIssueDateReply = InfoReply(77, names::issue_date);
// The selectors are not consecutive: after 77 come 108 and 110. They are independent of the
// transaction numbers below, where these two pieces are 4 and 5.
constexpr auto kModelRequest = InfoRequest(108);
constexpr auto kModelReply = InfoReply(108, names::trans_model);
constexpr auto kMountLengthRequest = InfoRequest(110);
constexpr auto kMountLengthReply = InfoReply(110, names::mount_length);
// The only command here with more than one transaction, so the only one whose transaction numbers
// go beyond 0. A further piece needs the next number, 6, and a selector not yet taken.
constexpr std::array kAdditionalInfoTransactions{
    Transaction{0, kAccuracyRequest, kAccuracyReply},     Transaction{1, kApprovalRequest, kApprovalReply},
    Transaction{2, kProtectionRequest, kProtectionReply}, Transaction{3, kIssueDateRequest, kIssueDateReply},
    Transaction{4, kModelRequest, kModelReply},           Transaction{5, kMountLengthRequest, kMountLengthReply},
};
constexpr std::array kAdditionalInfoCodes{kSuccess, kTooFewDataBytes, kAccessRestricted};

// ---------------------------------------------------------------------------
// Commands 155, 162, 180, 181, 189, 195: alarm levels and selection,
// calibrator mode, write protection.

constexpr std::array kAlarmLevels{
    Var(names::high_alarm_value),
    Var(names::low_alarm_value),
    Var(names::high_sat_value),
    Var(names::low_sat_value),
};
// Taken from kAlarmLevels by index so that the read 189 and the write 155 return the levels in the
// order in which the write sends them: both alarm values, then both saturation values.
constexpr std::array kAlarmLevelsReply{
    kResponseCode, kDeviceStatus, kAlarmLevels[0], kAlarmLevels[1], kAlarmLevels[2], kAlarmLevels[3],
};
constexpr std::array kWriteAlarmLevelsTransactions{Transaction{0, kAlarmLevels, kAlarmLevelsReply}};
constexpr std::array kReadAlarmLevelsTransactions{Transaction{0, {}, kAlarmLevelsReply}};
// The codes do not follow the field order. The fields run high alarm, low alarm, high saturation,
// low saturation, but 10 and 11 cover the two high values and 12 and 13 the two low ones. So 11
// refers to the third field and 12 to the second.
constexpr std::array kWriteAlarmLevelsCodes{
    kSuccess,
    kTooFewDataBytes,
    kInWriteProtectMode,
    ResponseCode{10, type::DataEntryError, texts::kInvalidHighAlarm},
    ResponseCode{11, type::DataEntryError, texts::kInvalidHighSaturation},
    ResponseCode{12, type::DataEntryError, texts::kInvalidLowAlarm},
    ResponseCode{13, type::DataEntryError, texts::kInvalidLowSaturation},
    kAccessRestricted,
};

constexpr Field kAlarmSelect = Var(names::ma_analog_output_1_alarm_select);
constexpr std::array kAlarmSelectRequest{kAlarmSelect};
constexpr auto kAlarmSelectReply = StatusAnd(kAlarmSelect);
// Command 162 has no matching read among these definitions; its own reply is where the selection
// comes back.
constexpr std::array kAlarmSelectTransactions{Transaction{0, kAlarmSelectRequest, kAlarmSelectReply}};
// The codes of a plain write: 162.
constexpr std::array kWriteCodes{kSuccess, kTooFewDataBytes, kInWriteProtectMode, kAccessRestricted};

constexpr Field kCalibratorMode = Var(names::calibrator_mode);
constexpr std::array kCalibratorModeRequest{kCalibratorMode};
constexpr auto kCalibratorModeReply = StatusAnd(kCalibratorMode);
constexpr std::array kReadCalibratorModeTransactions{Transaction{0, {}, kCalibratorModeReply}};
constexpr std::array kWriteCalibratorModeTransactions{Transaction{0, kCalibratorModeRequest, kCalibratorModeReply}};
// The one write here that reports an invalid selection as a miscellaneous error and not as a data
// entry error.
constexpr std::array kWriteCalibratorModeCodes{
    kSuccess, kInvalidSelectionMisc, kTooFewDataBytes, kInWriteProtectMode, kAccessRestricted,
};

// The password is marked info in the request only.
constexpr std::array kWriteProtectRequest{Var(names::write_protect_passwd).Info(), Var(names::write_protect)};
// The order is that of the request, password before flag. The list is written out because the
// password field differs between the two: marked info there, plain here.
constexpr std::array kWriteProtectReply{
    kResponseCode,
    kDeviceStatus,
    Var(names::write_protect_passwd),
    Var(names::write_protect),
};
constexpr std::array kWriteProtectTransactions{Transaction{0, kWriteProtectRequest, kWriteProtectReply}};
// The only op::Write command here whose codes leave out kInWriteProtectMode; it is the command
// that sets the write protection itself.
constexpr std::array kWriteProtectCodes{kSuccess, kInvalidSelectionEntry, kTooFewDataBytes, kAccessRestricted};

}  // namespace

// ---------------------------------------------------------------------------
// The definitions, in registration order.

constexpr Command read_transmitter_variables{33, op::Read, kReadVariablesTransactions, kReadVariablesCodes, kCommon7};
// The last argument names the source. Commands whose members record a line and column, such as 33
// to 35 and 53 to 55, pass kCommon7; the others pass an empty name, even where they are
// common-practice commands like 38 or 48. A new command with source positions needs the name to go
// with them.
constexpr Command write_pv_damping_value{34, op::Write, kPvDampingTransactions, kPvDampingCodes, kCommon7};
constexpr Command write_pv_range_values{35, op::Write, kPvRangeTransactions, kPvRangeCodes, kCommon7};
// Commands 38, 41 and 42 share one transaction, an empty request with a status-only reply, and
// differ in number and codes. Giving one of them a field means giving it transactions of its own.
constexpr Command reset_configuration_change_flag{38, op::Command, kStatusOnlyTransactions, kResetFlagCodes, {}};
constexpr Command enter_exit_fixed_pv_current_mode{40, op::Command, kFixedCurrentTransactions, kFixedCurrentCodes,
                                                   kCommon7};
constexpr Command perform_transmitter_self_test{41, op::Command, kStatusOnlyTransactions, kActionCodes, {}};
constexpr Command perform_master_reset{42, op::Command, kStatusOnlyTransactions, kActionCodes, {}};
constexpr Command write_pv_units{44, op::Write, kPvUnitsTransactions, kPvUnitsCodes, kCommon7};
constexpr Command trim_pv_current_dac_zero{45, op::Command, kTrimZeroTransactions, kTrimCodes, kCommon7};
constexpr Command trim_pv_current_dac_gain{46, op::Command, kTrimGainTransactions, kTrimCodes, kCommon7};
constexpr Command read_additional_transmitter_status{
    48, op::Read, kAdditionalStatusTransactions, kAdditionalStatusCodes, {}};
// A read that borrows kActionCodes and not kReadCodes, because it can also report a field device
// error.
constexpr Command read_transmitter_variable_assignments{50, op::Read, kReadAssignmentsTransactions, kActionCodes, {}};
constexpr Command write_transmitter_variable_assignments{
    51, op::Write, kWriteAssignmentsTransactions, kWriteAssignmentsCodes, {}};
constexpr Command write_transmitter_variable_units{53, op::Write, kVariableUnitsTransactions, kVariableUnitsCodes,
                                                   kCommon7};
constexpr Command read_transmitter_variable_information{54, op::Read, kVariableInfoTransactions, kVariableInfoCodes,
                                                        kCommon7};
constexpr Command write_transmitter_variable_damping_value{55, op::Write, kVariableDampingTransactions,
                                                           kVariableDampingCodes, kCommon7};
constexpr Command read_2_wire_ohms_lead_correction{136, op::Read, kLeadCorrectionTransactions, kSensorCodes, {}};
// Registered as a read: its six requests carry constants only and no variable.
constexpr Command read_write_additional_info{139, op::Read, kAdditionalInfoTransactions, kAdditionalInfoCodes, {}};
constexpr Command read_static_data_configuration{140, op::Read, kStaticDataTransactions, kSensorCodes, {}};
constexpr Command read_a_to_d_conversion_info{150, op::Read, kReadConversionInfoTransactions, kReadCodes, {}};
constexpr Command write_a_to_d_conversion_info{
    151, op::Write, kWriteConversionInfoTransactions, kWriteConversionInfoCodes, {}};
constexpr Command write_alarm_levels{155, op::Write, kWriteAlarmLevelsTransactions, kWriteAlarmLevelsCodes, {}};
constexpr Command write_alarm_select_code{162, op::Write, kAlarmSelectTransactions, kWriteCodes, {}};
constexpr Command read_calibrator_mode{180, op::Read, kReadCalibratorModeTransactions, kReadCodes, {}};
constexpr Command write_calibrator_mode{
    181, op::Write, kWriteCalibratorModeTransactions, kWriteCalibratorModeCodes, {}};
constexpr Command read_alarm_levels{189, op::Read, kReadAlarmLevelsTransactions, kReadCodes, {}};
constexpr Command write_write_protect_flag{195, op::Write, kWriteProtectTransactions, kWriteProtectCodes, {}};

}  // namespace definition

// Stands after the definition namespace has closed, so what it expands to lands in m4q itself, at
// a point where the commands above are already declared.
M4Q_DEVICE_COMMANDS(M4Q_DEFINE_CMD_ATTRS)

}  // namespace m4q
