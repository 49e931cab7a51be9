// Code values shared by the host component library and the component.
//
// Each set of code values is one list of names and values; the list gives
// both the constants (HartTypeCode::TypeEnumerated) and the host's name for
// each value (HartTypeCode::kNames), so that a tool prints the same names
// the constants come from. A set of flag indices also tells its Count.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace hart {

using VariantBool = std::int16_t;  // 0 false, any other value true
inline constexpr VariantBool VARIANT_TRUE = -1;
inline constexpr VariantBool VARIANT_FALSE = 0;

// A code value and the host's name for it.
struct CodeName {
  std::int32_t code;
  std::string_view name;
};

// The host's name for the code value, or none.
constexpr std::optional<std::string_view> NameOf(std::span<const CodeName> names, std::int32_t code) {
  for (const CodeName& n : names) {
    if (n.code == code) return n.name;
  }
  return std::nullopt;
}

// One past the largest code value: the number of flags of a flag set.
constexpr std::int32_t FlagCount(std::span<const CodeName> names) {
  std::int32_t count = 0;
  for (const CodeName& n : names) count = n.code + 1 > count ? n.code + 1 : count;
  return count;
}

}  // namespace hart

#define HART_CODE_CONSTANT(name, code) inline constexpr std::int32_t name = code;
#define HART_CODE_NAME(name, code) ::hart::CodeName{code, #name},
// namespace Set { the constants; kNames }
#define HART_CODE_SET(Set, LIST)                                       \
  namespace Set {                                                      \
  LIST(HART_CODE_CONSTANT)                                             \
  inline constexpr ::hart::CodeName kNames[] = {LIST(HART_CODE_NAME)}; \
  }
// The same, with Count: the number of flags.
#define HART_FLAG_SET(Set, LIST)                                   \
  HART_CODE_SET(Set, LIST)                                         \
  namespace Set {                                                  \
  inline constexpr std::int32_t Count = ::hart::FlagCount(kNames); \
  }

#define HART_ITEM_KINDS(X) \
  X(Variable, 0) X(Command, 1) X(Menu, 2) X(EditDisplay, 3) X(Method, 4) X(UnitRelation, 6) X(Array, 8) X(Collection, 9)

// clang-format off
#define HART_TYPE_CODES(X)                                                                        \
  X(TypeFloat, 0) X(TypeUnsigned, 3) X(TypeEnumerated, 4) X(TypeBitEnumerated, 5) X(TypeIndex, 6) \
  X(TypePackedAscii, 8) X(TypeDate, 11)

#define HART_CLASS_INDICES(X)                                                                           \
  X(Class0, 0) X(Class1, 1) X(Class2, 2) X(Class3, 3) X(ClassAnalogOutput, 4) X(Class5, 5) X(Class6, 6) \
  X(ClassHart, 7) X(ClassDevice, 8) X(ClassDynamic, 9) X(ClassDiagnostic, 10) X(Class11, 11) X(ClassLocal, 12)
// clang-format on

#define HART_HANDLING_INDICES(X) X(HandlingWrite, 0) X(HandlingRead, 1)

// clang-format off
#define HART_STATUS_CLASS_INDICES(X)                                                          \
  X(StatusHardware, 0) X(StatusProcess, 2) X(StatusMode, 3) X(StatusData, 4) X(StatusMisc, 5) \
  X(StatusEvent, 6) X(StatusState, 7) X(StatusSelfCorrecting, 8) X(StatusCorrectable, 9)      \
  X(StatusUncorrectable, 10) X(StatusSummary, 11) X(StatusDetail, 12) X(StatusMore, 13)       \
  X(StatusIgnoreInTemporaryMaster, 15)
// clang-format on

#define HART_OUTPUT_KINDS(X) \
  X(OutputKindDynamic, 0) X(OutputKindTransmitter, 1) X(OutputKindAnalogOutput, 2) X(OutputKindAll, 3)

#define HART_OUTPUT_CLASS_FLAGS(X) X(OutputManual, 0) X(OutputBad, 1)

#define HART_OPERATIONS(X) X(Read, 0) X(Write, 1) X(Command, 2)

#define HART_DATA_KINDS(X) X(Constant, 0) X(Reference, 1)

#define HART_RESPONSE_CODE_TYPES(X) \
  X(Success, 0) X(DataEntryWarning, 1) X(MiscWarning, 2) X(DataEntryError, 3) X(ModeError, 4) X(MiscError, 6)

#define HART_MENU_ITEM_QUALIFIERS(X) X(DisplayValue, 0) X(ReadOnly, 1)

#define HART_STATUS_ACTIONS(X) X(Ignore, 0) X(Abort, 1)

namespace hart {

HART_CODE_SET(HartItemKind, HART_ITEM_KINDS)
HART_CODE_SET(HartTypeCode, HART_TYPE_CODES)
HART_FLAG_SET(HartClassIndex, HART_CLASS_INDICES)
HART_FLAG_SET(HartHandlingIndex, HART_HANDLING_INDICES)
HART_FLAG_SET(HartStatusClassIndex, HART_STATUS_CLASS_INDICES)
HART_CODE_SET(HartOutputKind, HART_OUTPUT_KINDS)
HART_FLAG_SET(HartOutputClassFlag, HART_OUTPUT_CLASS_FLAGS)
HART_CODE_SET(HartOperation, HART_OPERATIONS)
HART_CODE_SET(HartDataKind, HART_DATA_KINDS)
HART_CODE_SET(HartResponseCodeType, HART_RESPONSE_CODE_TYPES)
HART_FLAG_SET(HartMenuItemQualifier, HART_MENU_ITEM_QUALIFIERS)
HART_CODE_SET(HartStatusAction, HART_STATUS_ACTIONS)

static_assert(HartClassIndex::Count == 13 && HartStatusClassIndex::Count == 16);

}  // namespace hart
