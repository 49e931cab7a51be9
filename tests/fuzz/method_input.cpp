/*
 * Turns fuzz bytes into a scripted method run and such a run back into bytes. Decoding never
 * rejects: each selector is reduced modulo the number of its choices, and records are read until
 * the input ends. Encoding is strict instead and throws for whatever would not read back the same.
 * The two functions must change together, field by field and in the same order, because the stored
 * seeds are compared with the encoder's output byte for byte.
 */
#include "tests/fuzz/method_input.h"

#include <iterator>
#include <stdexcept>
#include <string>

#include "server/item_lists.h"
#include "server/name_index.h"
#include "tests/fuzz/fuzz_bytes.h"

namespace m4q::fuzz {

namespace {

using testing::Intent;

constexpr const char* kLanguages[] = {"en", "fr", "de", "kt"};

// These numbers are part of the input format: the encoder writes them as they are and the decoder
// compares them after modulo 3. Changing one makes the stored seeds out of date.
enum Record : std::uint8_t { kAnswer = 0, kReply = 1, kValue = 2 };
// Separate bits, so both can be set: a reply with no device that also sets a variable has flags 3.
enum ReplyFlags : std::uint8_t { kNoDevice = 1, kSetsValue = 2 };
// The decoder takes the count modulo 8. A count of 9 would read back as 1 and the other 8 bytes
// would be taken for what follows, so the encoder refuses more than 7.
constexpr std::size_t kMaxMoreStatus = 7;

// Two bytes reach past the first 256 variables; the modulo wraps an index equal to the table's
// length to the first entry.
std::string AnyVariable(Reader& in) {
  return std::string(kVariables[in.value<std::uint16_t>() % std::size(kVariables)].name);
}

// The place in the item table of the entry of that name.
template <const auto& Table>
std::size_t ItemIndex(std::string_view name, const char* what) {
  // The lookup must give a pointer into Table itself, since the index is its distance from the
  // start: the third entry gives 2.
  const auto* found = Lookup<Table>(hart::BStr(name));
  if (found == nullptr) throw std::invalid_argument(std::string(name) + " is no " + what);
  return static_cast<std::size_t>(found - std::begin(Table));
}

void WriteVariable(Writer& out, std::string_view name) {
  out.value(static_cast<std::uint16_t>(ItemIndex<kVariables>(name, "variable of the device")));
}

template <class Table>
std::uint8_t IndexIn(const Table& table, std::string_view name, const char* what) {
  // Compares by content, not by pointer: "de" gives 2. The index is returned as a byte, so a table
  // may have at most 256 entries.
  for (std::size_t i = 0; i < std::size(table); ++i) {
    if (table[i] == name) return static_cast<std::uint8_t>(i);
  }
  throw std::invalid_argument(std::string(name) + " is no " + what);
}

}  // namespace

testing::MethodPath DecodeMethodInput(std::span<const std::uint8_t> data) {
  Reader in(data);
  testing::MethodPath path;
  path.method = kMethods[in.byte() % std::size(kMethods)].name;
  path.language = kLanguages[in.byte() % std::size(kLanguages)];
  // Each pass reads at least the record's lead byte, so the loop ends even when a record is cut
  // short.
  while (!in.done()) {
    switch (in.byte() % 3) {
      case kAnswer:
        // The encoder writes intent.kind as this byte, so the case numbers must match the values
        // of Intent::Kind.
        switch (in.byte() % 5) {
          case 0: path.intents.push_back(Intent::Confirm()); break;
          case 1: path.intents.push_back(Intent::Pick(in.byte())); break;
          case 2: path.intents.push_back(Intent::Number(in.value<float>())); break;
          case 3: path.intents.push_back(Intent::Text(in.text())); break;
          default: path.intents.push_back(Intent::Abort()); break;
        }
        break;
      case kReply: {
        const std::int32_t command = in.byte();
        hart::ScriptReply reply;
        reply.response_code = in.byte();
        reply.device_status = in.byte();
        reply.comm_status = in.byte();
        const std::uint8_t flags = in.byte();
        reply.no_device = (flags & kNoDevice) != 0;
        // A byte of 10 gives 2 status bytes.
        reply.more_status.resize(in.byte() % (kMaxMoreStatus + 1));
        for (auto& b : reply.more_status) b = in.byte();
        if (flags & kSetsValue) {
          // Read in a statement of its own: the order in which arguments are evaluated is not
          // fixed, and the variable's bytes come before the value's.
          std::string variable = AnyVariable(in);
          reply.values.emplace_back(std::move(variable), AnyValue(in));
        }
        // Replies to the same command queue up in input order.
        path.script.replies[command].push_back(std::move(reply));
        break;
      }
      default: {
        std::string variable = AnyVariable(in);
        path.script.values.emplace_back(std::move(variable), AnyValue(in));
        break;
      }
    }
  }
  return path;
}

std::vector<std::uint8_t> EncodeMethodInput(const testing::MethodPath& path) {
  Writer out;
  out.byte(static_cast<std::uint8_t>(ItemIndex<kMethods>(path.method, "method of the device")));
  out.byte(IndexIn(kLanguages, path.language, "language of the host"));
  // The decoder takes records in any order; this fixed order of values, replies and answers is
  // what keeps the seeds reproducible.
  for (const auto& [name, value] : path.script.values) {
    out.byte(kValue);
    WriteVariable(out, name);
    WriteValue(out, value);
  }
  for (const auto& [command, replies] : path.script.replies) {
    // The cast below would turn command 256 into 0.
    if (command < 0 || command > 255) throw std::invalid_argument("a command number of a fuzz input is a byte");
    for (const hart::ScriptReply& reply : replies) {
      if (reply.more_status.size() > kMaxMoreStatus || reply.values.size() > 1) {
        throw std::invalid_argument("a reply of a fuzz input has at most 7 status bytes and sets one variable");
      }
      out.byte(kReply);
      out.byte(static_cast<std::uint8_t>(command));
      out.byte(reply.response_code);
      out.byte(reply.device_status);
      out.byte(reply.comm_status);
      out.byte(static_cast<std::uint8_t>((reply.no_device ? kNoDevice : 0) | (reply.values.empty() ? 0 : kSetsValue)));
      out.byte(static_cast<std::uint8_t>(reply.more_status.size()));
      for (const std::uint8_t b : reply.more_status) out.byte(b);
      for (const auto& [name, value] : reply.values) {
        WriteVariable(out, name);
        WriteValue(out, value);
      }
    }
  }
  for (const Intent& intent : path.intents) {
    out.byte(kAnswer);
    out.byte(static_cast<std::uint8_t>(intent.kind));
    switch (intent.kind) {
      case Intent::Kind::Pick: out.byte(intent.index); break;
      case Intent::Kind::Number: out.value(intent.number); break;
      case Intent::Kind::Text: out.text(intent.text); break;
      // Confirm and abort carry nothing beyond their kind.
      default: break;
    }
  }
  // bytes() gives a reference, so without the move the vector would be copied.
  return std::move(out.bytes());
}

// The path's own name survives only here, as the encoded bytes leave it out.
std::string SeedName(const testing::MethodPath& path) { return path.method + "-" + path.name; }

}  // namespace m4q::fuzz
