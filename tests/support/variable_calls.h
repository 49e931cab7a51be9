// Expected journal lines of a variable request, piece by piece, for the
// variable #1 being filled: the type steps, the class flags after their
// reset, the handling after its reset.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "tests/support/lines.h"

namespace m4q::testing {

// Each setting on the type object, fetched anew before it.
inline Lines OnType(const std::string& type, std::initializer_list<std::string_view> settings) {
  Lines out;
  for (const std::string_view setting : settings) {
    out.push_back("HartVariable#1.VarType");
    out.push_back(type + "." + std::string(setting));
  }
  return out;
}

// ResetClassFlags on the set that HartVariable.Class gives, then each flag
// True on the set fetched anew.
inline Lines ClassFlags(const std::string& flags, std::initializer_list<int> set) {
  Lines out{"HartVariable#1.Class"};
  for (int index = 0; index <= 12; ++index) out.push_back(flags + ".Flag(" + std::to_string(index) + ") = False");
  for (const int index : set) {
    out.push_back("HartVariable#1.Class");
    out.push_back(flags + ".Flag(" + std::to_string(index) + ") = True");
  }
  return out;
}

// ResetHandlingFlags, then each handling flag True.
inline Lines Handling(std::initializer_list<int> set) {
  Lines out{"HartVariable#1.Handling(0) = False", "HartVariable#1.Handling(1) = False"};
  for (const int index : set) out.push_back("HartVariable#1.Handling(" + std::to_string(index) + ") = True");
  return out;
}

}  // namespace m4q::testing
