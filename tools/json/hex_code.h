// Result codes as ddhost writes them.
#pragma once

#include <string>

#include "host/com.h"

namespace ddhost {

// "0x80040111"
std::string HexCode(hart::HResult hr);

}  // namespace ddhost
