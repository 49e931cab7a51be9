// Code values shared by the host component library and the component.
#pragma once

#include <cstdint>

namespace hart {

using VariantBool = std::int16_t;  // 0 false, any other value true
inline constexpr VariantBool VARIANT_TRUE = -1;
inline constexpr VariantBool VARIANT_FALSE = 0;

namespace HartItemKind {
inline constexpr std::int32_t Variable = 0;
inline constexpr std::int32_t Command = 1;
inline constexpr std::int32_t Menu = 2;
inline constexpr std::int32_t EditDisplay = 3;
inline constexpr std::int32_t Method = 4;
inline constexpr std::int32_t UnitRelation = 6;
inline constexpr std::int32_t Array = 8;
inline constexpr std::int32_t Collection = 9;
}  // namespace HartItemKind

namespace HartTypeCode {
inline constexpr std::int32_t TypeFloat = 0;
inline constexpr std::int32_t TypeUnsigned = 3;
inline constexpr std::int32_t TypeEnumerated = 4;
inline constexpr std::int32_t TypeBitEnumerated = 5;
inline constexpr std::int32_t TypeIndex = 6;
inline constexpr std::int32_t TypePackedAscii = 8;
inline constexpr std::int32_t TypeDate = 11;
}  // namespace HartTypeCode

namespace HartClassIndex {
inline constexpr std::int32_t Class0 = 0;
inline constexpr std::int32_t Class1 = 1;
inline constexpr std::int32_t Class2 = 2;
inline constexpr std::int32_t Class3 = 3;
inline constexpr std::int32_t ClassAnalogOutput = 4;
inline constexpr std::int32_t Class5 = 5;
inline constexpr std::int32_t Class6 = 6;
inline constexpr std::int32_t ClassHart = 7;
inline constexpr std::int32_t ClassDevice = 8;
inline constexpr std::int32_t ClassDynamic = 9;
inline constexpr std::int32_t ClassDiagnostic = 10;
inline constexpr std::int32_t Class11 = 11;
inline constexpr std::int32_t ClassLocal = 12;
inline constexpr std::int32_t Count = 13;
}  // namespace HartClassIndex

namespace HartHandlingIndex {
inline constexpr std::int32_t HandlingWrite = 0;
inline constexpr std::int32_t HandlingRead = 1;
inline constexpr std::int32_t Count = 2;
}  // namespace HartHandlingIndex

namespace HartStatusClassIndex {
inline constexpr std::int32_t StatusHardware = 0;
inline constexpr std::int32_t StatusProcess = 2;
inline constexpr std::int32_t StatusMode = 3;
inline constexpr std::int32_t StatusData = 4;
inline constexpr std::int32_t StatusMisc = 5;
inline constexpr std::int32_t StatusEvent = 6;
inline constexpr std::int32_t StatusState = 7;
inline constexpr std::int32_t StatusSelfCorrecting = 8;
inline constexpr std::int32_t StatusCorrectable = 9;
inline constexpr std::int32_t StatusUncorrectable = 10;
inline constexpr std::int32_t StatusSummary = 11;
inline constexpr std::int32_t StatusDetail = 12;
inline constexpr std::int32_t StatusMore = 13;
inline constexpr std::int32_t StatusIgnoreInTemporaryMaster = 15;
inline constexpr std::int32_t Count = 16;
}  // namespace HartStatusClassIndex

namespace HartOutputKind {
inline constexpr std::int32_t OutputKindDynamic = 0;
inline constexpr std::int32_t OutputKindTransmitter = 1;
inline constexpr std::int32_t OutputKindAnalogOutput = 2;
inline constexpr std::int32_t OutputKindAll = 3;
}  // namespace HartOutputKind

namespace HartOutputClassFlag {
inline constexpr std::int32_t OutputManual = 0;
inline constexpr std::int32_t OutputBad = 1;
inline constexpr std::int32_t Count = 2;
}  // namespace HartOutputClassFlag

namespace HartOperation {
inline constexpr std::int32_t Read = 0;
inline constexpr std::int32_t Write = 1;
inline constexpr std::int32_t Command = 2;
}  // namespace HartOperation

namespace HartDataKind {
inline constexpr std::int32_t Constant = 0;
inline constexpr std::int32_t Reference = 1;
}  // namespace HartDataKind

namespace HartResponseCodeType {
inline constexpr std::int32_t Success = 0;
inline constexpr std::int32_t DataEntryWarning = 1;
inline constexpr std::int32_t MiscWarning = 2;
inline constexpr std::int32_t DataEntryError = 3;
inline constexpr std::int32_t ModeError = 4;
inline constexpr std::int32_t MiscError = 6;
}  // namespace HartResponseCodeType

namespace HartMenuItemQualifier {
inline constexpr std::int32_t DisplayValue = 0;
inline constexpr std::int32_t ReadOnly = 1;
inline constexpr std::int32_t Count = 2;
}  // namespace HartMenuItemQualifier

namespace HartStatusAction {
inline constexpr std::int32_t Ignore = 0;
inline constexpr std::int32_t Abort = 1;
}  // namespace HartStatusAction

}  // namespace hart
