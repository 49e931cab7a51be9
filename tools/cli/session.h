// What a ddhost command works with: the library, and the in-memory host
// with the description registered and the current values set.
#pragma once

#include <filesystem>
#include <optional>

#include "host/dd_data_model_interface.h"
#include "host/memory/memory_host.h"
#include "tools/cli/options.h"
#include "tools/library/library.h"
#include "tools/library/store_lookup.h"

namespace ddhost {

// The library is the one that the registration store names for --clsid,
// else the --library given, else `default_library`; it is loaded at once.
// The host is prepared when first asked for: the description registered,
// the values of a delivered transmitter set, then those of --set, in order,
// each read by the type of its variable (SettingValue). A --set value that
// its variable cannot read or hold is a UsageError; one for a variable that
// is not registered, an InputError (NotRegistered).
class Session {
 public:
  Session(const Options& options, const std::filesystem::path& default_library);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const Options& options() const noexcept { return options_; }
  const Component& component() const noexcept { return component_; }
  const Library& library() const noexcept { return library_; }
  hart::MemoryHost& host() {
    Prepare();
    return *host_;
  }
  // The description that the host computes its items through.
  hart::IDDDataModel& description() {
    Prepare();
    return *description_.get();
  }

 private:
  void Prepare();

  const Options& options_;
  const Component component_;
  const Library library_;
  // Declared after the library, so that both go before it.
  hart::ComPtr<hart::IDDDataModel> description_;
  std::optional<hart::MemoryHost> host_;
};

}  // namespace ddhost
