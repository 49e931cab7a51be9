// The two changes of a registration store that the store's tests run alike:
// register and unregister of one class, each a call that gives its status.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <vector>

#include "host/error.h"
#include "server/registration_store.h"

namespace m4q::testing {

inline const hart::Guid kOurs = *hart::Guid::Parse("{AAAAAAAA-0000-0000-0000-000000000001}");

struct StoreChange {
  const char* name;
  std::function<hart::Status()> run;
};

// Register `records` in `store`, and unregister kOurs from it.
inline std::array<StoreChange, 2> StoreChanges(const std::filesystem::path& store,
                                               const std::vector<registration::ClassRecord>& records) {
  return {{{"register", [store, records] { return registration::Register(store, records); }},
           {"unregister", [store] { return registration::Unregister(store, std::vector{kOurs}); }}}};
}

}  // namespace m4q::testing
