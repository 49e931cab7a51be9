// The fuzz targets: names and current values.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <set>
#include <string>

#include "host/scripted_context.h"
#include "server/item_lists.h"
#include "tests/fuzz/fuzz_host.h"
#include "tests/support/fresh_object.h"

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

// Reads the input front to back; past its end every read gives zeros.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}
  bool done() const { return at_ >= data_.size(); }
  std::uint8_t byte() { return done() ? 0 : data_[at_++]; }
  template <class T>
  T value() {
    std::uint8_t bytes[sizeof(T)] = {};
    for (auto& b : bytes) b = byte();
    T v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
  }
  std::string text() {
    const std::size_t n = byte();
    std::string s;
    for (std::size_t i = 0; i < n && !done(); ++i) s.push_back(static_cast<char>(byte()));
    return s;
  }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t at_ = 0;
};

hart::Variant AnyValue(Reader& in) {
  switch (in.byte() % 10) {
    case 0: return {};
    case 1: return hart::Variant::I2(in.value<std::int16_t>());
    case 2: return hart::Variant::I4(in.value<std::int32_t>());
    case 3: return hart::Variant::UI1(in.byte());
    case 4: return hart::Variant::R4(in.value<float>());
    case 5: return hart::Variant::R8(in.value<double>());
    case 6: return hart::Variant::Bool(in.byte() & 1);
    case 7: return hart::Variant::Text(in.text());
    case 8: {
      auto array = std::make_shared<std::vector<std::int32_t>>(in.byte() % 8);
      for (auto& v : *array) v = in.value<std::int32_t>();
      return hart::Variant::Array(std::move(array));
    }
    default: return hart::Variant::I2(static_cast<std::int16_t>(in.byte()));  // a plausible code
  }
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
  for (const auto& entry : kVariables) host.SetValue(entry.name, hart::Variant());
  ResetValues();
  Reader in(data);
  while (!in.done()) {
    const auto& entry = kVariables[in.byte() % std::size(kVariables)];
    host.SetValue(entry.name, AnyValue(in));
  }
  host.model()->sink()->clear();
  for (const auto& item : host.items()->items()) host.Compute(testing::FreshObject(item));
}

// A method run with any script: the method, the host's language, then
// records of answers, command replies and current values in any order.
void FuzzMethod(std::span<const std::uint8_t> data) {
  static const char* const kLanguages[] = {"en", "fr", "de", "kt"};
  hart::MemoryHost& host = Host();
  for (const auto& entry : kVariables) host.SetValue(entry.name, hart::Variant());
  ResetValues();
  host.model()->sink()->clear();

  Reader in(data);
  const auto& method = kMethods[in.byte() % std::size(kMethods)];
  hart::Script script;
  script.language = kLanguages[in.byte() % 4];
  while (!in.done()) {
    switch (in.byte() % 3) {
      case 0:
        switch (in.byte() % 4) {
          case 0: script.answers.push_back(hart::ScriptAnswer::Confirm()); break;
          case 1: script.answers.push_back(hart::ScriptAnswer::Number(in.value<double>())); break;
          case 2: script.answers.push_back(hart::ScriptAnswer::Text(in.text())); break;
          default: script.answers.push_back(hart::ScriptAnswer::Abort()); break;
        }
        break;
      case 1: {
        const std::int32_t command = in.byte();
        hart::ScriptReply reply;
        reply.response_code = in.byte();
        reply.device_status = in.byte();
        reply.comm_status = in.byte();
        reply.no_device = (in.byte() & 1) != 0;
        reply.more_status.resize(in.byte() % 8);
        for (auto& b : reply.more_status) b = in.byte();
        if (in.byte() & 1) {
          reply.values.emplace_back(kVariables[in.byte() % std::size(kVariables)].name, AnyValue(in));
        }
        script.replies[command].push_back(std::move(reply));
        break;
      }
      default:
        script.values.emplace_back(kVariables[in.byte() % std::size(kVariables)].name, AnyValue(in));
        break;
    }
  }
  Ref<hart::HartItem> obj = host.Find(method.name, hart::HartItemKind::Method);
  hart::ScriptedRun run(host, std::move(script));
  BStr name(method.name);
  hart::VariantBool in_abort = hart::VARIANT_FALSE;
  Description().ExecuteMethodBody(host.kernel(), host.model(), name, obj, in_abort);
}

}  // namespace m4q::fuzz
