// A host object of a registered item's class that bears the item's
// reference but is not registered itself: a request on it starts from an
// untouched object while the kernel still resolves the registered items.
#pragma once

#include <stdexcept>

#include "host/hart_objects.h"
#include "host/journal.h"

namespace m4q::testing {

inline hart::Ref<hart::HartItem> FreshObject(const hart::Ref<hart::HartItem>& registered) {
  hart::JournalPause pause;
  hart::Ref<hart::HartItem> obj;
  switch (registered->item_ref()->kind()) {
    case hart::HartItemKind::Variable: obj = hart::MakeHostObject<hart::HartVariable>(); break;
    case hart::HartItemKind::Command: obj = hart::MakeHostObject<hart::HartCommand>(); break;
    case hart::HartItemKind::Menu: obj = hart::MakeHostObject<hart::HartMenu>(); break;
    case hart::HartItemKind::Method: obj = hart::MakeHostObject<hart::HartMethod>(); break;
    case hart::HartItemKind::UnitRelation: obj = hart::MakeHostObject<hart::HartRelation>(); break;
    case hart::HartItemKind::Array: obj = hart::MakeHostObject<hart::HartArray>(); break;
    case hart::HartItemKind::Collection: obj = hart::MakeHostObject<hart::HartCollection>(); break;
    default: throw std::invalid_argument("no host class for an item of this kind");
  }
  obj->ItemRef(registered->item_ref());
  return obj;
}

}  // namespace m4q::testing
