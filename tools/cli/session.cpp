/*
 * Loads the library at construction and builds the in-memory host once, on the first call that
 * needs it. Registration comes first because values can only be set in registered variables; the
 * delivered values follow, then the user's settings, so that a --set wins over a delivered value.
 */
#include "tools/cli/session.h"

#include "host/memory/value_fit.h"
#include "tools/cli/delivered.h"
#include "tools/io/failure.h"

namespace ddhost {

Session::Session(const Options& options, const std::filesystem::path& default_library)
    : options_(options),
      component_(options.class_id ? FromStore(*options.class_id)
                                  : Component{options.library.value_or(default_library)}),
      library_(component_) {}

void Session::Prepare() {
  if (host_) return;
  description_ = library_.Create<hart::IDDDataModel>(component_.data_model);
  hart::MemoryHost& host = host_.emplace();
  host.Attach(description_);
  Check(host.RegisterAll(), "registering the items");
  Check(SetDelivered(host), "setting the values of a delivered transmitter");
  for (const Setting& s : options_.settings) {
    const hart::Variant value = SettingValue(host, s);
    // Asked before SetValue, so that an unfit value gets its own reason and not the message for an
    // unregistered variable.
    if (const auto refused = hart::VariableRefuses(host, s.variable, value)) throw UsageError("--set: " + *refused);
    if (!host.SetValue(s.variable, value)) throw NotRegistered("variable", s.variable, "--set: ");
  }
}

}  // namespace ddhost
