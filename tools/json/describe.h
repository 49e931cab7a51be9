// The host's objects as JSON, for ddhost: each key is the name of the host
// property it shows. Code values are given by the names the host gives them
// (Kind "Variable", TypeCode "TypeEnumerated" ...), or as the number where
// the host has no name for one; flag sets as the names of the flags that are
// set. Optional properties that were never set are left out; lists appear in
// the order the host holds them, enumeration entries in ascending code.
#pragma once

#include <nlohmann/json.hpp>

#include "host/hart_objects.h"

namespace ddhost {

using Json = nlohmann::ordered_json;

// {"Name": ..., "Kind": ...}, or null for Nothing; Kind "Variable",
// "Command" ..., the number for a kind without a name.
Json DescribeReference(const hart::Ref<hart::HartItemRef>& ref);
Json DescribeValue(const hart::Variant& value);
// The item's Name and Kind, then its attributes as the host holds them.
Json DescribeItem(const hart::Ref<hart::HartItem>& item);

}  // namespace ddhost
