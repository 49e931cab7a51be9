// The universal HART commands as definitions of the command engine.
#include "commands/universal/universal_commands.h"

#include <array>

#include "commands/engine/command_engine.h"
#include "commands/engine/response_codes.h"
#include "commands/engine/response_texts.h"

namespace m4q {

namespace {

using commands::Command;
using commands::Const;
using commands::DynamicMember;
using commands::Field;
using commands::kDeviceStatus;
using commands::kResponseCode;
using commands::ResponseCode;
using commands::Transaction;
using commands::Var;
namespace op = hart::HartOperation;
namespace rc = hart::HartResponseCodeType;
namespace texts = commands::texts;
namespace measurement = members::measurement;

// The file that the reports of the universal commands name.
constexpr std::string_view kSource = "00\\\\02\\\\0501\\\\UNIV5";

// --- Response codes ------------------------------------------------------------

using commands::codes::kAccessRestricted;
using commands::codes::kFieldDeviceError;
using commands::codes::kInWriteProtectMode;
using commands::codes::kSuccess;
using commands::codes::kTooFewDataBytes;
// Defined here and not among the shared codes because code 8 has different texts in different
// commands.
constexpr ResponseCode kUpdateFail{8, rc::MiscWarning, texts::kUpdateFail};

// The spans in Transaction and Command do not own their rows, so these arrays stand at namespace
// scope, where they last as long as the program. Codes have to ascend, here 0, 6, 16, or
// CheckCommand stops the build.
constexpr auto kReadCodes = std::to_array<ResponseCode>({kSuccess, kFieldDeviceError, kAccessRestricted});
// Adds code 5 to the plain read codes: this command sends a tag, so its request can arrive short,
// while the other reads send no fields.
constexpr auto kIdentifierWithTagCodes =
    std::to_array<ResponseCode>({kSuccess, kTooFewDataBytes, kFieldDeviceError, kAccessRestricted});
// Code 8 goes between 6 and 16 to keep the order ascending. Commands 1 to 3 use this list; 14 and
// 15 also read dynamic variables but do not have the code.
constexpr auto kDynamicReadCodes =
    std::to_array<ResponseCode>({kSuccess, kFieldDeviceError, kUpdateFail, kAccessRestricted});
constexpr auto kSuccessOnly = std::to_array<ResponseCode>({kSuccess});
// Code 7, for write protection, occurs only in this list and the polling address list, both used
// by write commands.
constexpr auto kWriteCodes = std::to_array<ResponseCode>(
    {kSuccess, kTooFewDataBytes, kFieldDeviceError, kInWriteProtectMode, kAccessRestricted});
// The write codes plus code 2, giving 0, 2, 5, 6, 7, 16.
constexpr auto kPollingAddressCodes = std::to_array<ResponseCode>({kSuccess,
                                                                   {2, rc::DataEntryError, texts::kInvalidSelection},
                                                                   kTooFewDataBytes,
                                                                   kFieldDeviceError,
                                                                   kInWriteProtectMode,
                                                                   kAccessRestricted});

// --- Fields ----------------------------------------------------------------------

constexpr auto kIdentityReply = std::to_array<Field>({
    kResponseCode,
    kDeviceStatus,
    Const(254),
    Var(names::manufacturer_id),
    Var(names::device_type),
    Var(names::request_preambles),
    Var(names::universal_revision),
    Var(names::transmitter_revision),
    Var(names::software_revision),
    Var(names::hardware_revision, 248),
    Var(names::physical_signaling_code, 7),
    Var(names::device_flags),
    Var(names::device_id),
});
// The tag is not echoed: command 11 answers with kIdentityReply, which has no tag field, whereas
// the write replies repeat what was sent.
constexpr auto kTagRequest = std::to_array<Field>({Var(names::tag)});

// FillList takes these rows from the bottom up and puts each in front: DIGITAL_VALUE first, then
// DIGITAL_UNITS, the status and the response code, which leaves the list in the order written
// here. The lookup placed at 668, 132 therefore runs before the one at 668, 94.
constexpr auto kPvReply = std::to_array<Field>({
    kResponseCode,
    kDeviceStatus,
    DynamicMember(1, measurement::DIGITAL_UNITS, 668, 94),
    DynamicMember(1, measurement::DIGITAL_VALUE, 668, 132),
});
constexpr auto kPvCurrentReply = std::to_array<Field>({
    kResponseCode,
    kDeviceStatus,
    DynamicMember(1, measurement::ANALOG_VALUE, 694, 94),
    DynamicMember(1, measurement::PERCENT_RANGE, 694, 131),
});
// After the analog value of element 1 come units and value pairs for elements 1 to 4. Nothing is
// reused between rows, so element 1 is looked up three times in one fill. The pairs are not
// optional: all four elements are looked up on each request.
constexpr auto kDynamicVariablesReply = std::to_array<Field>({
    kResponseCode,
    kDeviceStatus,
    DynamicMember(1, measurement::ANALOG_VALUE, 721, 64),
    DynamicMember(1, measurement::DIGITAL_UNITS, 722, 64),
    DynamicMember(1, measurement::DIGITAL_VALUE, 722, 102),
    DynamicMember(2, measurement::DIGITAL_UNITS, 723, 64),
    DynamicMember(2, measurement::DIGITAL_VALUE, 723, 102),
    DynamicMember(3, measurement::DIGITAL_UNITS, 724, 64),
    DynamicMember(3, measurement::DIGITAL_VALUE, 724, 102),
    DynamicMember(4, measurement::DIGITAL_UNITS, 725, 65),
    DynamicMember(4, measurement::DIGITAL_VALUE, 725, 104),
});
// The row order is the wire layout, and CheckCommand cannot verify it. Swapping the upper and
// lower limit would still compile, but each would then take the other's data.
constexpr auto kPvSensorReply = std::to_array<Field>({
    kResponseCode,
    kDeviceStatus,
    DynamicMember(1, measurement::SENSOR_SERIAL_NUMBER, 929, 64),
    DynamicMember(1, measurement::SENSOR_UNITS, 929, 109),
    DynamicMember(1, measurement::UPPER_SENSOR_LIMIT, 930, 64),
    DynamicMember(1, measurement::LOWER_SENSOR_LIMIT, 930, 107),
    DynamicMember(1, measurement::MINIMUM_SPAN, 931, 64),
});
// Mixes both kinds of reference. The last two variables are named directly and must have no line
// and column, while a member row without them fails the check.
constexpr auto kPvOutputReply = std::to_array<Field>({
    kResponseCode,
    kDeviceStatus,
    DynamicMember(1, measurement::ALARM_CODE, 998, 64),
    DynamicMember(1, measurement::TRANSFER_FUNCTION, 998, 99),
    DynamicMember(1, measurement::RANGE_UNITS, 999, 64),
    DynamicMember(1, measurement::UPPER_RANGE_VALUE, 999, 100),
    DynamicMember(1, measurement::LOWER_RANGE_VALUE, 999, 142),
    DynamicMember(1, measurement::DAMPING_VALUE, 1000, 64),
    Var(names::write_protect),
    Var(names::private_label_distributor),
});

// The identification data, written and read back: the reply is the response
// code, the device status and the request's fields again.
constexpr auto kPollingAddress = std::to_array<Field>({Var(names::polling_address)});
// Request and reply are separate arrays that nothing compares, so a field added to one has to be
// added to the other by hand.
constexpr auto kPollingAddressReply = std::to_array<Field>({kResponseCode, kDeviceStatus, Var(names::polling_address)});
constexpr auto kMessage = std::to_array<Field>({Var(names::message)});
// Shared by the read and the write of the same data, here commands 12 and 17; likewise the tag,
// descriptor and date reply serves 13 and 18, and the final assembly reply 16 and 19. A change to
// one of these lists alters both commands.
constexpr auto kMessageReply = std::to_array<Field>({kResponseCode, kDeviceStatus, Var(names::message)});
constexpr auto kTagDescriptorDate = std::to_array<Field>({Var(names::tag), Var(names::descriptor), Var(names::date)});
constexpr auto kTagDescriptorDateReply =
    std::to_array<Field>({kResponseCode, kDeviceStatus, Var(names::tag), Var(names::descriptor), Var(names::date)});
constexpr auto kFinalAssemblyNumber = std::to_array<Field>({Var(names::final_assembly_number)});
constexpr auto kFinalAssemblyNumberReply =
    std::to_array<Field>({kResponseCode, kDeviceStatus, Var(names::final_assembly_number)});

// --- Transactions --------------------------------------------------------------

constexpr auto kReadUniqueIdentifier = std::to_array<Transaction>({{0, {}, kIdentityReply}});
constexpr auto kReadUniqueIdentifierWithTag = std::to_array<Transaction>({{0, kTagRequest, kIdentityReply}});
constexpr auto kReadPv = std::to_array<Transaction>({{0, {}, kPvReply}});
constexpr auto kReadPvCurrent = std::to_array<Transaction>({{0, {}, kPvCurrentReply}});
constexpr auto kReadDynamicVariables = std::to_array<Transaction>({{0, {}, kDynamicVariablesReply}});
constexpr auto kReadPvSensor = std::to_array<Transaction>({{0, {}, kPvSensorReply}});
constexpr auto kReadPvOutput = std::to_array<Transaction>({{0, {}, kPvOutputReply}});
constexpr auto kReadMessage = std::to_array<Transaction>({{0, {}, kMessageReply}});
constexpr auto kReadTagDescriptorDate = std::to_array<Transaction>({{0, {}, kTagDescriptorDateReply}});
constexpr auto kReadFinalAssemblyNumber = std::to_array<Transaction>({{0, {}, kFinalAssemblyNumberReply}});
// The request comes before the reply. Both are spans of the same type, so swapped lists would
// compile and pass CheckCommand.
constexpr auto kWritePollingAddress = std::to_array<Transaction>({{0, kPollingAddress, kPollingAddressReply}});
constexpr auto kWriteMessage = std::to_array<Transaction>({{0, kMessage, kMessageReply}});
constexpr auto kWriteTagDescriptorDate = std::to_array<Transaction>({{0, kTagDescriptorDate, kTagDescriptorDateReply}});
constexpr auto kWriteFinalAssemblyNumber =
    std::to_array<Transaction>({{0, kFinalAssemblyNumber, kFinalAssemblyNumberReply}});

// --- The commands, by item name ------------------------------------------------

namespace definition {
// Has no source file because none of its fields is a checked member; passing kSource here would
// fail the check, just as leaving it out of read_pv would.
constexpr Command read_unique_identifier{0, op::Read, kReadUniqueIdentifier, kReadCodes};
constexpr Command read_pv{1, op::Read, kReadPv, kDynamicReadCodes, kSource};
constexpr Command read_pv_current_and_percent_range{2, op::Read, kReadPvCurrent, kDynamicReadCodes, kSource};
constexpr Command read_dynamic_variables_and_pv_current{3, op::Read, kReadDynamicVariables, kDynamicReadCodes, kSource};
constexpr Command write_polling_address{6, op::Write, kWritePollingAddress, kPollingAddressCodes};
// Shares its reply list with command 0, so a change to the identity fields reaches both commands.
constexpr Command read_unique_identifier_with_tag{11, op::Command, kReadUniqueIdentifierWithTag,
                                                  kIdentifierWithTagCodes};
constexpr Command read_message{12, op::Read, kReadMessage, kReadCodes};
constexpr Command read_tag_descriptor_date{13, op::Read, kReadTagDescriptorDate, kReadCodes};
constexpr Command read_pv_sensor_info{14, op::Read, kReadPvSensor, kReadCodes, kSource};
// Only code 0 has a description in this command, so the host gets none for a device error or
// restricted access.
constexpr Command read_pv_output_info{15, op::Read, kReadPvOutput, kSuccessOnly, kSource};
constexpr Command read_final_assembly_number{16, op::Read, kReadFinalAssemblyNumber, kReadCodes};
constexpr Command write_message{17, op::Write, kWriteMessage, kWriteCodes};
constexpr Command write_tag_descriptor_date{18, op::Write, kWriteTagDescriptorDate, kWriteCodes};
constexpr Command write_final_assembly_number{19, op::Write, kWriteFinalAssemblyNumber, kWriteCodes};
}  // namespace definition

}  // namespace

// Each name in the list needs a constant of the same name in `definition`, or the build fails; a
// constant without a row compiles but gets no routine. For read_pv the expansion first checks
// definition::read_pv at compile time, then defines CmdAttrs_read_pv, which runs FillCommand on
// it. The constants sit in an unnamed namespace, so another source file can have its own
// `definition` without a clash.
M4Q_UNIVERSAL_COMMANDS(M4Q_DEFINE_CMD_ATTRS)

}  // namespace m4q
