// The identities of the component's classes, their default interfaces and
// their type library: what a host needs to ask for a class, without the
// classes themselves.
#pragma once

#include <string_view>

#include "host/com.h"

namespace m4q::class_ids {

inline constexpr hart::Guid kKernelInformation{
    0x6C2D9F42, 0x8A1B, 0x4C3E, {0xB5, 0x7D, 0x1E, 0x2F, 0x30, 0x41, 0x52, 0x63}};
inline constexpr hart::Guid kKernelInformationInterface{
    0x6C2D9F43, 0x8A1B, 0x4C3E, {0xB5, 0x7D, 0x1E, 0x2F, 0x30, 0x41, 0x52, 0x63}};
inline constexpr hart::Guid kDDDataModel{0x6C2D9F40, 0x8A1B, 0x4C3E, {0xB5, 0x7D, 0x1E, 0x2F, 0x30, 0x41, 0x52, 0x63}};
inline constexpr hart::Guid kDDDataModelInterface{
    0x6C2D9F41, 0x8A1B, 0x4C3E, {0xB5, 0x7D, 0x1E, 0x2F, 0x30, 0x41, 0x52, 0x63}};
inline constexpr hart::Guid kTypeLibrary{0x6C2D9F4F, 0x8A1B, 0x4C3E, {0xB5, 0x7D, 0x1E, 0x2F, 0x30, 0x41, 0x52, 0x63}};

// The names under which the classes are registered.
inline constexpr std::string_view kKernelInformationName = "KernelInformation";
inline constexpr std::string_view kDDDataModelName = "DDDataModel";

}  // namespace m4q::class_ids
