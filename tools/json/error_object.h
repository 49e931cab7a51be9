// The error of a failed call as ddhost writes it, in the items that dump and
// show write and in a run's outcome: {"Code": "0x80004005", "Text": "..."},
// the code as HexCode writes it (tools/json/hex_code.h).
#pragma once

#include "host/com.h"
#include "tools/json/describe.h"
#include "tools/json/json_text.h"

namespace ddhost {

// The error as a value of a tree.
Json ErrorObject(const hart::Status& error);

// The error written into a document as it is made, taking no tree.
void DescribeError(const hart::Status& error, JsonText& out);

}  // namespace ddhost
