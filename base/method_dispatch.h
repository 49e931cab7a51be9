// The method dispatcher, as method bodies see it. A body runs its pending
// abort methods by name through the server's dispatcher, which runs the body
// of the method of that exact name and nothing for a name it does not know.
// The bodies lie below the server and take only the host's five arguments,
// so the server hands its dispatcher down once, as it is loaded
// (server/dispatch.cpp), and the frame of every body takes it from here when
// the body starts. So the items depend on nothing above them.
#pragma once

#include "base/routines.h"

namespace m4q {

// The dispatcher that the server handed down; null in a program without
// the server.
MethodBodyRoutine HandedDownDispatcher() noexcept;

// Hands the server's dispatcher down: the server makes one, as a constant of
// its own, before anything of it runs.
class MethodDispatcherHandedDown {
 public:
  explicit MethodDispatcherHandedDown(MethodBodyRoutine dispatch) noexcept;
  MethodDispatcherHandedDown(const MethodDispatcherHandedDown&) = delete;
  MethodDispatcherHandedDown& operator=(const MethodDispatcherHandedDown&) = delete;
};

}  // namespace m4q
