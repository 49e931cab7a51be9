// A test's way into a scripted run (host/memory/scripted_context.h): contexts
// of the run that a test makes itself, in place of the ones the run gives
// out, to play a host that meddles or offers less.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "host/memory/scripted_context.h"

namespace hart {

class ScriptedRunSeam {
 public:
  // What a test's context of the run is made with.
  static std::shared_ptr<ScriptedRunState> State(const ScriptedRun& run) { return run.state_; }

  // From now on, the run's contexts offer HartMethodContext only, not
  // HartMethodContextEx.
  static void OfferNoEx(ScriptedRun& run) {
    run.host_.model()->set_context_factory(
        [state = run.state_](const Ref<HartItem>&, std::string_view name) -> Ref<HostObject> {
          return MakeHostObject<ScriptedContext>(state, std::string(name));
        });
  }
};

}  // namespace hart
