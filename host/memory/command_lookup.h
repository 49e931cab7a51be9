// The registered commands by number, as the host reads them for itself: the
// texts of a command's response codes, the current that command 40 carries.
// Which registered command has which number is found once, by having the
// description make each of them; from then on a command is found by its
// number and only that one is made, as the description makes it at the
// time (what it holds may follow current values). All of it is the host's
// own work (HostWork): unjournaled, its objects numbered aside, its
// messages kept from the component model's sink. Memory that runs out
// while a command is made is no command that cannot be made: the lookup
// then throws std::bad_alloc, and nothing of it is kept.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "host/hart_objects.h"

namespace hart {

class MemoryHost;

class CommandLookup {
 public:
  // The registered command of that number (the first registered, where
  // several have it), or Nothing. The first call reads the number of every
  // registered command: as the description makes it, or as the command
  // stands where it cannot be made.
  Ref<HartItem> Registered(MemoryHost& host, std::int32_t number);
  // The registered command of that number as the description makes it now,
  // into a new object of its own (a command made twice into one object holds
  // its transactions twice, and the registered items stay as the host holds
  // them); Nothing where none is registered or it cannot be made.
  Ref<HartCommand> Made(MemoryHost& host, std::int32_t number);

 private:
  std::optional<std::map<std::int32_t, Ref<HartItem>>> by_number_;
};

}  // namespace hart
