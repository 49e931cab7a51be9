// The host's own share of a run: the host calls that the component made,
// recorded once in the call journal, compiled into typed operations, and
// replayed against a new in-memory host without the component. Each object
// the recording made is made again, each object the host handed out is taken
// from the host again, and every call gets the same arguments.
//
// The replay is meant as a floor for the cost of those calls: an operation is
// a small record (which member, on which object, where its arguments are),
// the arguments lie in a few flat arrays built once, and one switch calls the
// member directly with them. Nothing is allocated per call but what the host
// itself allocates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/journal.h"
#include "host/memory/memory_host.h"
#include "host/text.h"
#include "host/variant.h"

namespace bench {

class HostReplay {
 public:
  // Compiles the calls; a call that cannot be replayed raises
  // std::invalid_argument naming it.
  explicit HostReplay(const std::vector<hart::HostCall>& calls);

  // Every object the replay refers to, by slot.
  using Slots = std::vector<hart::Ref<hart::HostObject>>;

  // Readies the slots for replays: one for every object the replay refers
  // to, all empty. Done once; the same slots then serve one replay after
  // another, since Play leaves every slot empty again.
  void Bind(Slots& slots) const;
  // Hands the host's own objects to their slots (the host must be as the
  // recording's was before its first call), makes every call, and releases
  // each object after its last use, as the component lets go of it; returns
  // how many calls it made.
  std::size_t Play(const hart::MemoryHost& host, Slots& slots) const;
  // Play, but holding every object in its slot to the end: for Pass.
  std::size_t PlayHolding(const hart::MemoryHost& host, Slots& slots) const;
  // The same walk with empty operations: each operation reads its object and
  // arguments from the slots (those of a finished PlayHolding, left as they
  // are) and calls, makes and releases nothing. What it costs is the replay's
  // own share of Play.
  std::size_t Pass(Slots& slots) const;

  // The bytes that the operations and their arguments take.
  std::size_t bytes() const noexcept;

  // The compiled form. Which member an operation calls, which class it
  // makes, or that it releases an object:
  enum class Code : std::uint8_t;

  struct Operation {
    std::uint32_t target;     // slot of the object called, made or released
    std::uint32_t args : 24;  // first word of its arguments, then the slot that keeps its result
    std::uint32_t code : 8;   // a Code
  };

  // The arguments of all operations. A word is an argument's value (a whole
  // number or truth value), the slot of an object, or the index of its value
  // in the array of its type.
  struct Arguments {
    struct Span {
      std::uint32_t offset;
      std::uint32_t size;
    };
    std::vector<std::uint32_t> words;
    std::vector<double> numbers;
    std::string characters;   // every text, back to back
    std::vector<Span> texts;  // a text's place in characters
    std::vector<hart::BStr> bstrs;
    std::vector<hart::Variant> variants;
  };

 private:
  struct Root {
    std::uint32_t slot;
    std::size_t object;  // which of the host's own objects
  };

  enum class Mode { kPlay, kHold, kPass };
  template <Mode kMode>
  std::size_t Walk(Slots& slots) const;
  // Puts the host's own objects in their slots.
  void Seat(const hart::MemoryHost& host, Slots& slots) const;

  std::vector<std::string> ids_;  // recorded id of each slot
  std::vector<Root> roots_;
  std::vector<Operation> operations_;
  std::size_t calls_ = 0;  // the operations that are calls
  Arguments arguments_;
};

}  // namespace bench
