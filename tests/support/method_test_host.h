// A test host for method runs: the description registered on the in-memory
// host, a scripted run, and short views of what the run did.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/scripted_context.h"
#include "tests/support/journal_text.h"
#include "tests/support/test_host.h"

namespace m4q::testing {

class MethodTest : public ::testing::Test {
 protected:
  void SetUp() override { t.RegisterAll(); }

  // A new run with the script; the previous one ends.
  hart::ScriptedRun& Script(hart::Script script = {}) {
    run.reset();
    run = std::make_unique<hart::ScriptedRun>(t.host(), std::move(script));
    return *run;
  }

  // ExecuteMethodBody as the host calls it, with the method's registered
  // item as Obj.
  hart::Status Execute(std::string_view method, hart::VariantBool in_abort = hart::VARIANT_FALSE) {
    if (!run) Script();
    BStr name(method);
    Ref<hart::HartItem> obj = t.host().Find(method, hart::HartItemKind::Method);
    return t.dd().ExecuteMethodBody(t.kernel(), t.model(), name, obj, in_abort);
  }

  // The run's builtin calls, one line each ("self_test SendCommand 41"),
  // without the abort checks' IsAborted and the registrations; prompts that
  // the labels know are shown by their label.
  std::vector<std::string> Steps(const std::map<std::string, std::string>& labels = {}) const {
    std::vector<std::string> out;
    for (const auto& step : run->transcript()) {
      if (step.builtin == "IsAborted" || step.builtin == "RegisterLocals") continue;
      std::string line = step.method + " " + step.builtin;
      for (const auto& argument : step.arguments) {
        const auto label = labels.find(argument);
        line += " " + (label != labels.end() ? label->second : argument);
      }
      out.push_back(line);
    }
    return out;
  }

  // The journal's lines whose member is one of these, renumbered.
  std::vector<std::string> Calls(const std::vector<std::string>& members) {
    std::vector<hart::HostCall> chosen;
    for (const auto& call : t.journal().calls()) {
      for (const auto& m : members) {
        if (call.member == m) chosen.push_back(call);
      }
    }
    return NormalizedLines(chosen);
  }

  TestHost t;
  std::unique_ptr<hart::ScriptedRun> run;
};

// Replies for the script: a reply of that response code.
inline hart::ScriptReply Code(std::uint8_t code) {
  hart::ScriptReply r;
  r.response_code = code;
  return r;
}

// A reply to command 48: not busy, with these status bytes.
inline hart::ScriptReply More(std::vector<std::uint8_t> bytes) {
  hart::ScriptReply r;
  r.more_status = std::move(bytes);
  return r;
}

}  // namespace m4q::testing
