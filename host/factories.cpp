// The one place where the objects that a component asks for are made: here,
// in the host library.
#include "host/hart_objects.h"
#include "host/host_classes.h"
#include "host/variant.h"

namespace hart::detail {

template <class T>
Ref<T> Construct() {
  return MakeHostObject<T>();
}

#define HART_CONSTRUCT(Name) template HART_API Ref<Name> Construct<Name>();
HART_HOST_CLASSES(HART_CONSTRUCT)
#undef HART_CONSTRUCT

}  // namespace hart::detail

namespace hart {

IntArray NewIntArray(std::vector<std::int32_t> elements) {
  return std::make_shared<std::vector<std::int32_t>>(std::move(elements));
}

}  // namespace hart
