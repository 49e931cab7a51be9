// The fuzz targets: names, current values and method runs.
#include <cstdlib>
#include <iostream>
#include <set>
#include <string>

#include "server/item_lists.h"
#include "tests/fuzz/fuzz_bytes.h"
#include "tests/fuzz/fuzz_host.h"
#include "tests/fuzz/method_input.h"
#include "tests/support/fresh_object.h"
#include "tests/support/test_host.h"

namespace m4q::fuzz {

namespace {

[[noreturn]] void Finding(const std::string& what) {
  std::cerr << "finding: " << what << '\n';
  std::abort();
}

const std::set<std::string_view>& KnownNames() {
  static const std::set<std::string_view> names = [] {
    std::set<std::string_view> all;
    const auto add = [&](const auto& table) {
      for (const auto& entry : table) all.insert(entry.name);
    };
    add(kVariables);
    add(kCommands);
    add(kMenus);
    add(kMethods);
    add(kUnitRelations);
    add(kArrays);
    add(kCollections);
    return all;
  }();
  return names;
}

}  // namespace

// Any bytes as the name of every request. A name that no item bears gets its
// object back untouched: the component makes no host call at all.
void FuzzNames(std::span<const std::uint8_t> data) {
  const std::string name(reinterpret_cast<const char*>(data.data()), data.size());
  Host();  // registered before the journal starts
  hart::Journal journal;
  hart::JournalScope scope(journal);
  const int failed = RequestEverything(name);
  if (KnownNames().contains(name)) return;
  // Only the method run may fail, where the host runs no methods.
  if (failed > 1) Finding("a request for the unknown name \"" + name + "\" failed");
  for (const hart::HostCall& call : journal.calls()) {
    if (call.member != "GetMethodContext") Finding("an unknown name made the host call " + call.text());
  }
}

// Records of (variable, kind, value) set the current values of any
// variables, then every item is requested once on a fresh object. Requests
// may fail; nothing may crash or leak.
void FuzzValues(std::span<const std::uint8_t> data) {
  hart::MemoryHost& host = Host();
  const CleanHost clean;
  Reader in(data);
  while (!in.done()) {
    const auto& entry = kVariables[in.byte() % std::size(kVariables)];
    host.SetValue(entry.name, AnyValue(in));
  }
  for (const auto& item : host.items()->items()) host.Compute(testing::FreshObject(item));
}

// A method run with any script (method_input.h): every input decodes to a
// valid run, whose answers fit the prompts, so the bodies are reached past
// their first prompt. It starts from the values of a delivered transmitter.
void FuzzMethod(std::span<const std::uint8_t> data) {
  const CleanHost clean;
  testing::RunPath(Host(), Description(), DecodeMethodInput(data));
}

}  // namespace m4q::fuzz
