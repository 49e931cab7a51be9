/*
 * Sets up what a run needs: the constructor picks the component and its library, and Prepare
 * creates the data model, attaches it to an in-memory host and fills in the values. The order
 * counts, since items must be registered before values can be set on them.
 */
#include "tools/session.h"

#include <optional>
#include <string>

#include "host/memory/excerpt.h"
#include "host/memory/value_fit.h"
#include "tools/delivered.h"
#include "tools/failure.h"

namespace ddhost {

// A class id wins over a library path, and the default library serves where neither is given.
// library_ is built from component_, so component_ has to be declared before it.
Session::Session(const Options& options, const std::filesystem::path& default_library)
    : options_(options),
      component_(options.class_id ? FromStore(*options.class_id)
                                  : Component{options.library.value_or(default_library)}),
      library_(component_.library) {}

void Session::Prepare() {
  if (host_) return;
  description_ = library_.Create<hart::IDDDataModel>(component_.data_model);
  hart::MemoryHost& host = host_.emplace();
  host.Attach(description_);
  Check(host.RegisterAll(), "registering the items");
  Check(SetDelivered(host), "setting the values of a delivered transmitter");
  // Applied after the delivered values, so that the user's settings have the last word.
  for (const Setting& s : options_.settings) {
    // Reading the variable's type asks the description for the variable,
    // which can fail: the line then names the variable.
    std::optional<std::string> refused;
    bool set = false;
    try {
      const hart::Variant value = SettingValue(host, s);
      refused = hart::VariableRefuses(host, s.variable, value);
      if (!refused) set = host.SetValue(s.variable, value);
    } catch (const hart::HostError& e) {
      Check({e.code(), e.what()}, "--set: computing " + hart::NameExcerpt(s.variable));
    }
    // A refused value was never set, so this comes before the check of `set`, which would
    // otherwise blame a missing variable.
    if (refused) throw UsageError("--set: " + *refused);
    if (!set) Fail("--set: no variable " + hart::NameExcerpt(s.variable) + " is registered");
  }
}

}  // namespace ddhost
