// The method frame: the prologue, the locals in every registration, the ids
// of prompts, the abort check and how errors end a body. Small bodies of the
// test's own run on the scripted context; their abort methods are the
// device's.
#include "methods/frame/method_frame.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string_view>

#include "server/dispatch.h"
#include "tests/support/journal_text.h"
#include "tests/support/method_run.h"

namespace m4q::testing {
namespace {

using hart::ScriptAnswer;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

class MethodFrameTest : public MethodTest {
 protected:
  // Runs a body of the test's own, with the Obj of self_test and the
  // server's dispatcher unless another is given; the body declares its
  // locals and calls Run.
  hart::Status Body(const std::function<void(MethodFrame&)>& body, hart::VariantBool in_abort = hart::VARIANT_FALSE,
                    MethodBodyRoutine dispatch = HandedDownDispatcher()) {
    // Must come before the frame is made, since the contexts handed to the body play the current
    // run.
    host.run();  // one with an empty script unless one was begun
    KernelRef kernel = t.kernel();
    ModelRef model = t.model();
    // All these bodies share one object whatever they do; the name that tells them apart in a
    // transcript is the `probe` passed to Run.
    Ref<hart::HartItem> obj = t.host().Find("self_test", hart::HartItemKind::Method);
    // Turns a HostError into the status that the tests compare. Any other exception type passes
    // through and fails the test by itself.
    try {
      // Built inside the try block because the constructor can raise too: with a null dispatcher
      // it does, and `body` is then not entered.
      MethodFrame m(kernel, model, obj, in_abort, dispatch);
      body(m);
    } catch (const hart::HostError& e) {
      return {e.code(), e.what()};
    }
    return {};
  }

  // Tests that read the transcript select the body's lines by this text, so it must match the name
  // they give to RunLines.
  BStr probe{"probe"};
};

TEST_F(MethodFrameTest, PrologueSizesCharacterArraysThenObtainsBothInterfaces) {
  ASSERT_TRUE(host.Execute("self_test").status.ok());
  const auto lines = NormalizedLines(t.journal());
  // An assertion that stops the test, because the range of six lines below would run past the end
  // of a shorter journal.
  ASSERT_GE(lines.size(), 6u);
  // Declaring a character array creates and sizes it at once, while the context is fetched later,
  // when the body is run. The KeyedCollection that follows already belongs to the first
  // registration of locals.
  EXPECT_THAT(
      std::vector<std::string>(lines.begin(), lines.begin() + 6),
      ElementsAre("new HartByteArray#1", "HartByteArray#1.Size = 3", "new HartByteArray#2", "HartByteArray#2.Size = 25",
                  "MemoryComponentModel#3.GetMethodContext(HartMethod#4, \"self_test\")", "new KeyedCollection#5"));
}

TEST_F(MethodFrameTest, AContextWithoutTheSecondInterfaceEndsTheBodyBeforeItsFirstStatement) {
  // A host whose contexts offer HartMethodContext only, not HartMethodContextEx.
  host.Begin().UseContexts([](const auto& run, std::string_view method) -> Ref<hart::HostObject> {
    return hart::MakeHostObject<hart::ScriptedContext>(run, std::string(method));
  });
  const hart::Status status = host.Execute("self_test").status;
  EXPECT_EQ(status.code, hart::E_NOINTERFACE) << status.text;
  // The context is fetched first and queried afterwards, so the fetch is the last call in the
  // journal. A later line would mean that a statement of the body had run.
  EXPECT_EQ(NormalizedLines(t.journal()).back(),
            "MemoryComponentModel#3.GetMethodContext(HartMethod#4, \"self_test\")");
  EXPECT_TRUE(host.run().transcript().empty());

  // An object that is no method context at all.
  t.model()->set_context_factory([](const Ref<hart::HartItem>&, std::string_view) -> Ref<hart::HostObject> {
    return hart::MakeHostObject<hart::HartMethod>();
  });
  EXPECT_EQ(host.Execute("auto_loop_msg").status.code, hart::E_NOINTERFACE);
}

// Every registration holds every local in declaration order with its value
// at that moment: integers and floats by value, an integer array as a copy,
// a character array as the object itself.
TEST_F(MethodFrameTest, EveryPromptRegistersAllLocalsInDeclarationOrderFirst) {
  // The answers are used up in order: Confirm by Acknowledge, 1 by SelectFromList, 2.5 by
  // EditLocalVariable. Delay takes none.
  host.Begin({{ScriptAnswer::Confirm(), ScriptAnswer::Number(1), ScriptAnswer::Number(2.5)}, {}, {}});
  ASSERT_TRUE(Body([&](MethodFrame& m) {
                // The order of these four declarations is the order of the entries in every
                // registration below; moving one changes the expected text.
                IntegerArray var_ids(m, "var_ids", 2);
                CharArray disp(m, "disp_string1", 8);
                Integer retry(m, "retry");
                Float low(m, "low");
                m.Run(probe, [&] {
                  // The buffer receives the text before the first language mark, "Go". In an array
                  // of size 8 that is 71, 111 and six zeros, which is how the registrations show
                  // it.
                  m.GetDictionaryString("Go|fr|Aller", disp);
                  m.Acknowledge(disp);
                  // Changed between two prompts to show that integer arrays are copied: the first
                  // registration keeps [0,0] and the later ones hold [0,7].
                  var_ids[1] = 7;
                  // The locals are registered before the answer arrives, so this prompt still
                  // registers retry as 0 and the next one registers 1.
                  retry = m.SelectFromList("Pick", "a;b");
                  // Passed by reference and written with the answer, so its own registration shows
                  // 0 and the one made by Delay shows 2.5.
                  m.EditLocalVariable("Low", low);
                  // Present for its registration, which is the one place where the edited value of
                  // `low` becomes visible in the journal.
                  m.Delay(1, "");
                });
              }).ok());
  // The buffer's text is read after the registration, right before the prompt.
  const auto lines = host.Calls({"RegisterLocals", "Text", "Acknowledge"});
  EXPECT_THAT(
      lines,
      ElementsAre("HartByteArray#1.Text = \"Go\"",
                  "HartMethodContext#2.RegisterLocals(KeyedCollection#3, "
                  "\"var_ids=Array:[0,0], disp_string1=HartByteArray#1[71,111,0,0,0,0,0,0], retry=I4:0, low=R4:0\")",
                  "HartByteArray#1.Text", "HartMethodContext#2.Acknowledge(\"Go\", I2:0)",
                  "HartMethodContext#2.RegisterLocals(KeyedCollection#4, \"var_ids=Array:[0,7], "
                  "disp_string1=HartByteArray#1[71,111,0,0,0,0,0,0], retry=I4:0, low=R4:0\")",
                  "HartMethodContext#2.RegisterLocals(KeyedCollection#5, \"var_ids=Array:[0,7], "
                  "disp_string1=HartByteArray#1[71,111,0,0,0,0,0,0], retry=I4:1, low=R4:0\")",
                  "HartMethodContext#2.RegisterLocals(KeyedCollection#6, \"var_ids=Array:[0,7], "
                  "disp_string1=HartByteArray#1[71,111,0,0,0,0,0,0], retry=I4:1, low=R4:2.5\")"));
}

TEST_F(MethodFrameTest, BodyWithoutLocalsRegistersAnEmptyCollectionAndNoPromptRegistersNothing) {
  host.Begin({{ScriptAnswer::Confirm()}, {}, {}});
  ASSERT_TRUE(host.Execute("auto_loop_msg").status.ok());
  // "Add" is in the filter to prove its absence: a body without locals still registers a
  // collection, but puts nothing in it.
  EXPECT_THAT(host.Calls({"RegisterLocals", "Add", "Acknowledge"}),
              ElementsAre("HartMethodContext#1.RegisterLocals(KeyedCollection#2, \"\")",
                          "HartMethodContext#1.Acknowledge(\"\\r\\n   -WARNING-   \\r\\n\\r\\nReturn control loop "
                          "\\r\\nto automatic control.\", I2:0)"));
  t.journal().Clear();
  // This body sends commands and makes no prompt, so a registration here would mean that some
  // builtin registers locals when its row says it does not.
  ASSERT_TRUE(host.Execute("AM_re_read_mapping").status.ok());
  EXPECT_EQ(t.journal().count("RegisterLocals"), 0u);
}

// Every builtin of the frame, called once in a body of its own and followed
// by one more statement (AddAbortMethod): the calls the body makes on the
// method context, as they must be, and what the builtin's row of kBuiltins
// says around it, held against those calls.
struct BuiltinCase {
  std::string_view name;  // its row
  // Unset for builtins that take no answer from the user. Delay is among them although it
  // registers the locals as a prompt does.
  std::optional<ScriptAnswer> answer;
  // The arguments after the frame are the locals that ContextCalls declares: a character array of
  // 3, one of 25 and a float. Each case uses those it needs and leaves the others alone.
  std::function<void(MethodFrame&, CharArray&, CharArray&, Float&)> call;
  std::vector<std::string> context_calls;  // members of the method context, in order
};

// A static inside the function is built on first use, so the table does not depend on the order in
// which namespace-scope objects are initialized. Both the table test and the behaviour tests walk
// this one list; a builtin added to kBuiltins needs a case here.
const std::vector<BuiltinCase>& BuiltinCases() {
  using C = CharArray;
  // clang-format off
  static const std::vector<BuiltinCase> cases = {
      {"Acknowledge", ScriptAnswer::Confirm(), [](MethodFrame& m, C&, C&, Float&) { m.Acknowledge("a"); },
       {"RegisterLocals", "Acknowledge", "IsAborted", "AddAbortMethod"}},
      {"Delay", {}, [](MethodFrame& m, C&, C&, Float&) { m.Delay(1, "d"); },
       {"RegisterLocals", "Delay", "IsAborted", "AddAbortMethod"}},
      {"SelectFromList", ScriptAnswer::Number(1), [](MethodFrame& m, C&, C&, Float&) { m.SelectFromList("p", "a;b"); },
       {"RegisterLocals", "SelectFromList", "IsAborted", "AddAbortMethod"}},
      {"EditDeviceVariable", ScriptAnswer::Number(1),
       [](MethodFrame& m, C&, C&, Float&) { m.EditDeviceVariable("e", ItemName<kinds::Var>{"v"}); },
       {"RegisterLocals", "EditDeviceVariable", "IsAborted", "AddAbortMethod"}},
      {"EditLocalVariable", ScriptAnswer::Number(1),
       [](MethodFrame& m, C&, C&, Float& local) { m.EditLocalVariable("e", local); },
       {"RegisterLocals", "EditLocalVariable", "IsAborted", "AddAbortMethod"}},
      {"SendCommand", {}, [](MethodFrame& m, C&, C&, Float&) { m.SendCommand(1); },
       {"SendCommand", "IsAborted", "AddAbortMethod"}},
      {"SendCommandWithStatus", {}, [](MethodFrame& m, C& status, C&, Float&) { m.SendCommandWithStatus(1, status); },
       {"SendCommandWithStatus", "IsAborted", "AddAbortMethod"}},
      {"GetMoreStatus", {}, [](MethodFrame& m, C& status, C& more, Float&) { m.GetMoreStatus(status, more); },
       {"GetMoreStatus", "IsAborted", "AddAbortMethod"}},
      {"DisplayResponseStatus", {}, [](MethodFrame& m, C&, C&, Float&) { m.DisplayResponseStatus(1, 2); },
       {"DisplayResponseStatus", "IsAborted", "AddAbortMethod"}},
      {"DisplayTransmitterStatus", {},
       [](MethodFrame& m, C&, C&, Float&) { m.DisplayTransmitterStatus(ItemName<kinds::Var>{"v"}, 1); },
       {"DisplayTransmitterStatus", "IsAborted", "AddAbortMethod"}},
      {"GetVariableId", {}, [](MethodFrame& m, C&, C&, Float&) { m.GetVariableId(ItemName<kinds::Var>{"v"}); },
       {"GetVariableId", "IsAborted", "AddAbortMethod"}},
      // The check after it finds the run aborted and ends the body.
      {"ProcessAbort", {}, [](MethodFrame& m, C&, C&, Float&) { m.ProcessAbort(); },
       {"ProcessAbort", "IsAborted", "GetAbortMethods", "GetAbortMethods"}},
      {"AddAbortMethod", {}, [](MethodFrame& m, C&, C&, Float&) { m.AddAbortMethod(names::auto_loop_msg); },
       {"AddAbortMethod", "AddAbortMethod"}},
      {"RemoveAbortMethod", {}, [](MethodFrame& m, C&, C&, Float&) { m.RemoveAbortMethod(names::auto_loop_msg); },
       {"RemoveAbortMethod", "AddAbortMethod"}},
      {"SetCommStatusAction", {}, [](MethodFrame& m, C&, C&, Float&) { m.SetCommStatusAction(255, 0); },
       {"SetCommStatusAction", "AddAbortMethod"}},
      {"SetDeviceStatusAction", {}, [](MethodFrame& m, C&, C&, Float&) { m.SetDeviceStatusAction(255, 0); },
       {"SetDeviceStatusAction", "AddAbortMethod"}},
      {"SetAllResponseCodesAction", {}, [](MethodFrame& m, C&, C&, Float&) { m.SetAllResponseCodesAction(0); },
       {"SetAllResponseCodesAction", "AddAbortMethod"}},
      {"SetResponseCodeAction", {}, [](MethodFrame& m, C&, C&, Float&) { m.SetResponseCodeAction(16, 0); },
       {"SetResponseCodeAction", "AddAbortMethod"}},
      {"SetNoDeviceAction", {}, [](MethodFrame& m, C&, C&, Float&) { m.SetNoDeviceAction(0); },
       {"SetNoDeviceAction", "AddAbortMethod"}},
      {"GetIntegerValue", {}, [](MethodFrame& m, C&, C&, Float&) { m.GetIntegerValue(ItemName<kinds::Var>{"v"}); },
       {"GetIntegerValue", "AddAbortMethod"}},
      {"GetFloatValue", {}, [](MethodFrame& m, C&, C&, Float&) { m.GetFloatValue(ItemName<kinds::Var>{"v"}); },
       {"GetFloatValue", "AddAbortMethod"}},
      {"AssignInteger", {}, [](MethodFrame& m, C&, C&, Float&) { m.AssignInteger(ItemName<kinds::Var>{"v"}, 1); },
       {"AssignInteger", "AddAbortMethod"}},
      {"AssignFloat", {}, [](MethodFrame& m, C&, C&, Float&) { m.AssignFloat(ItemName<kinds::Var>{"v"}, 1); },
       {"AssignFloat", "AddAbortMethod"}},
      {"GetDictionaryString", {}, [](MethodFrame& m, C& status, C&, Float&) { m.GetDictionaryString("t", status); },
       {"GetDictionaryString", "AddAbortMethod"}},
  };
  // clang-format on
  return cases;
}

TEST(BuiltinTable, EveryRowHasOneCaseAndEveryCaseOneRow) {
  // Counts cases per name, so that a name used twice is noticed as well as one that is missing.
  std::map<std::string_view, int> cases;
  for (const BuiltinCase& c : BuiltinCases()) {
    EXPECT_NE(FindBuiltin(c.name), nullptr) << c.name << " has no row";
    ++cases[c.name];
  }
  // operator[] inserts 0 for a name without a case, so a forgotten row fails with 0 and a
  // duplicated case with 2.
  for (const BuiltinRow& row : kBuiltins) EXPECT_EQ(cases[row.name], 1) << row.name;
}

class BuiltinTest : public MethodFrameTest {
 protected:
  // The members called on the method context from the builtin on, with the
  // run aborted before it or not.
  std::vector<std::string> ContextCalls(const BuiltinCase& c, bool aborted) {
    hart::Script script;
    if (c.answer) script.answers.push_back(*c.answer);
    // A new run for each case, so that neither an unused answer nor an abort carries over from the
    // case before.
    host.Begin(std::move(script));
    // Must follow Begin, which sets up the run that Body will use; an abort set earlier would
    // belong to the previous run.
    if (aborted) host.run().Abort();
    const hart::Status status = Body([&](MethodFrame& m) {
      CharArray status(m, "status", 3);
      CharArray more(m, "more", 25);
      Float local(m, "local");
      m.Run(probe, [&] {
        // Drops the calls of the prologue, such as creating the arrays and fetching the context.
        t.journal().Clear();
        c.call(m, status, more, local);
        // Acts as a marker. It has no abort check of its own, so it neither ends the body nor adds
        // an IsAborted that could be mistaken for the builtin's.
        m.AddAbortMethod(names::auto_loop_msg);
      });
    });
    // Holds for aborted runs too, because an abort ends the body without an error.
    EXPECT_TRUE(status.ok()) << status.text;
    std::vector<std::string> members;
    for (const auto& call : t.journal().calls()) {
      // Calls on other objects are left out, for example the creation of the KeyedCollection for a
      // registration, so the lists hold member names of the context alone.
      if (call.target.starts_with("HartMethodContext")) members.push_back(call.member);
    }
    return members;
  }
};

TEST_F(BuiltinTest, EachMakesItsCallsAndItsRowSaysWhatComesAroundIt) {
  for (const BuiltinCase& c : BuiltinCases()) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> calls = ContextCalls(c, false);
    EXPECT_EQ(calls, c.context_calls);
    // Takes the first match. That matters for AddAbortMethod, where the first entry is the builtin
    // under test and the second is the marker.
    const auto own = std::find(calls.begin(), calls.end(), c.name);
    ASSERT_NE(own, calls.end());
    const BuiltinRow& row = *FindBuiltin(c.name);
    // The first condition guards own[-1]. For Acknowledge `own` is at index 1 and index 0 holds
    // RegisterLocals; for SendCommand `own` is at index 0 and nothing precedes it.
    EXPECT_EQ(own != calls.begin() && own[-1] == "RegisterLocals", row.locals == Locals::RegisteredFirst);
    // Checks the count besides the position, so a registration made elsewhere, for instance after
    // the builtin, is caught as well.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "RegisterLocals"), row.locals == Locals::RegisteredFirst ? 1 : 0);
    // The neighbour must be IsAborted exactly when the row says that a check follows; any call
    // slipped in between breaks this too.
    EXPECT_EQ(own + 1 != calls.end() && own[1] == "IsAborted", row.abort_check == AbortCheck::Follows);
  }
}

// With the run aborted, a builtin that the check follows ends the body with
// the abort methods (none here), and one without the check lets it go on.
TEST_F(BuiltinTest, OnAnAbortedRunTheBodyEndsAfterExactlyTheCheckedOnes) {
  for (const BuiltinCase& c : BuiltinCases()) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> calls = ContextCalls(c, true);
    ASSERT_GE(calls.size(), 2u);
    if (FindBuiltin(c.name)->abort_check == AbortCheck::Follows) {
      // The last three calls are the check and two fetches of the abort list. There are two
      // because the list is walked twice even when it is empty.
      EXPECT_THAT(std::vector<std::string>(calls.end() - 3, calls.end()),
                  ElementsAre("IsAborted", "GetAbortMethods", "GetAbortMethods"));
      EXPECT_EQ(std::count(calls.begin(), calls.end(), "AddAbortMethod"), 0);
    } else {
      // Without a check the abort goes unnoticed here: the marker still runs, and the context was
      // not asked about it.
      EXPECT_EQ(calls.back(), "AddAbortMethod");
      EXPECT_EQ(std::count(calls.begin(), calls.end(), "IsAborted"), 0);
    }
  }
}

// A context that changes what the body hands it by reference: the ids array
// of a prompt, and the status array of a command, which it clears.
class MeddlingContext : public hart::ScriptedContextEx {
 public:
  using ScriptedContextEx::ScriptedContextEx;
  void Acknowledge(const BStr& prompt, Variant& ids) override {
    ScriptedContextEx::Acknowledge(prompt, ids);
    // A prompt without ids passes a plain 0 and no array, so array() gives null there and the
    // first Acknowledge of the test changes nothing.
    if (const auto* array = ids.array()) (**array)[0] = 99;
  }
  void SendCommandWithStatus(std::int32_t number, Ref<hart::HartByteArray>& status) override {
    ScriptedContextEx::SendCommandWithStatus(number, status);
    // Resets the caller's own reference, which leaves the frame's character array without an
    // object until the frame makes another.
    status.reset();
  }
};

TEST_F(MethodFrameTest, IdsReferToTheArrayItselfAndAClearedCharacterArrayIsCreatedAnew) {
  host.Begin({{ScriptAnswer::Confirm(), ScriptAnswer::Confirm()}, {}, {}})
      .UseContexts([](const auto& run, std::string_view name) -> Ref<hart::HostObject> {
        return hart::MakeHostObject<MeddlingContext>(run, std::string(name));
      });
  std::int32_t seen = 0;
  ASSERT_TRUE(Body([&](MethodFrame& m) {
                CharArray status(m, "status", 3);
                IntegerArray v_id(m, "v_id", 2);
                m.Run(probe, [&] {
                  m.Acknowledge("no ids");
                  m.Acknowledge("PV is %{0}", v_id);
                  // Read straight after the prompt: 99 proves that the ids were passed as the
                  // array itself, while a registration passes a copy.
                  seen = v_id[0];
                  m.SendCommandWithStatus(51, status);
                  // Causes one more registration, which needs the cleared array again and so shows
                  // when it is replaced.
                  m.Delay(0, "");
                });
              }).ok());
  EXPECT_EQ(seen, 99);
  // "new HartByteArray#6" comes after "new KeyedCollection#5": the replacement is created at its
  // next use and not when the command returns. The third registration also holds [99,0], while the
  // earlier ones keep [0,0].
  EXPECT_THAT(
      host.Calls({"new", "Acknowledge", "SendCommandWithStatus", "Add"}),
      ElementsAre("new HartByteArray#1", "new KeyedCollection#2",
                  "KeyedCollection#2.Add(Object:HartByteArray#1, \"status\")",
                  "KeyedCollection#2.Add(Array:[0,0], \"v_id\")", "HartMethodContext#3.Acknowledge(\"no ids\", I2:0)",
                  "new KeyedCollection#4", "KeyedCollection#4.Add(Object:HartByteArray#1, \"status\")",
                  "KeyedCollection#4.Add(Array:[0,0], \"v_id\")",
                  "HartMethodContext#3.Acknowledge(\"PV is %{0}\", Array:[0,0])",
                  "HartMethodContext#3.SendCommandWithStatus(51, HartByteArray#1)", "new KeyedCollection#5",
                  "new HartByteArray#6", "KeyedCollection#5.Add(Object:HartByteArray#6, \"status\")",
                  "KeyedCollection#5.Add(Array:[99,0], \"v_id\")"));
}

// The abort check after a checked builtin, in each of its variants. The body
// adds its abort methods, then ProcessAbort (or not) and one more statement.
struct AbortCase {
  const char* name;
  std::vector<std::string> abort_methods;
  bool aborted;
  hart::VariantBool in_abort;
  // The status with which the whole body ends. It stays S_OK when an abort ends the body, since an
  // abort is no failure.
  hart::HResult error;
  std::vector<std::string> calls;  // of the members below, in order
  friend void PrintTo(const AbortCase& c, std::ostream* os) { *os << c.name; }
};

// Limits the comparison to the check itself, both walks over the abort list and what the abort
// methods do. AddAbortMethod and the creation of objects are left out, so the expected lists stay
// readable.
const std::vector<std::string> kAbortMembers = {
    "IsAborted", "GetAbortMethods",  "Items",       "Item",       "AsMethod", "Name",
    "GetMethod", "GetMethodContext", "SendCommand", "Acknowledge"};

class AbortCheckTest : public MethodFrameTest, public ::testing::WithParamInterface<AbortCase> {};

TEST_P(AbortCheckTest, RunsThePendingAbortMethodsAndEndsTheBody) {
  const AbortCase& c = GetParam();
  // More answers than any case uses; at most one is taken, by the Acknowledge of auto_loop_msg,
  // and an unused answer does no harm.
  hart::ScriptedRun& run =
      host.Begin({{ScriptAnswer::Confirm(), ScriptAnswer::Confirm(), ScriptAnswer::Confirm()}, {}, {}});
  // Aborted before the body starts. The body still adds its abort methods, because AddAbortMethod
  // has no check, and it ends at the first SendCommand.
  if (c.aborted) run.Abort();
  // A method item that the dispatcher does not know.
  t.Place<hart::HartMethod>("no_such_body", hart::HartItemKind::Method);
  // The journal is cleared once the methods are added, so the lists begin with SendCommand(1).
  // SendCommand(2) appears in them just when the check let the body go on.
  const hart::Status status = Body(
      [&](MethodFrame& m) {
        m.Run(probe, [&] {
          for (const auto& method : c.abort_methods) m.AddAbortMethod(ItemName<kinds::Method>{method});
          t.journal().Clear();
          m.SendCommand(1);
          m.SendCommand(2);
        });
      },
      c.in_abort);
  EXPECT_EQ(status.code, c.error) << status.text;
  // Object numbers follow the order of first appearance in the text, so one extra call on a new
  // object shifts all the numbers after it.
  EXPECT_THAT(host.Calls(kAbortMembers), ElementsAreArray(c.calls));
}

// The first walk finds each item through Items, then runs its body under a context of its own. The
// second fetches the list again and calls GetMethod on each entry. In TwoEntriesInOrder the nested
// bodies use contexts #8 and #11 and go on past their own IsAborted calls, as in-abort bodies do.
// An item without a body stops after its Name is read, and the second walk still happens. A name
// that Items does not hold fails before AsMethod, so the next entry and the second walk are
// skipped.
INSTANTIATE_TEST_SUITE_P(
    Variants, AbortCheckTest,
    ::testing::Values(AbortCase{"NotAborted",
                                {"auto_loop_msg"},
                                false,
                                0,
                                hart::S_OK,
                                {"HartMethodContext#1.SendCommand(1)", "HartMethodContext#1.IsAborted()",
                                 "HartMethodContext#1.SendCommand(2)", "HartMethodContext#1.IsAborted()"}},
                      AbortCase{"InAbortAsksButGoesOn",
                                {"auto_loop_msg"},
                                true,
                                -1,
                                hart::S_OK,
                                {"HartMethodContext#1.SendCommand(1)", "HartMethodContext#1.IsAborted()",
                                 "HartMethodContext#1.SendCommand(2)", "HartMethodContext#1.IsAborted()"}},
                      AbortCase{"AnyNonZeroInAbortCounts",
                                {},
                                true,
                                1,
                                hart::S_OK,
                                {"HartMethodContext#1.SendCommand(1)", "HartMethodContext#1.IsAborted()",
                                 "HartMethodContext#1.SendCommand(2)", "HartMethodContext#1.IsAborted()"}},
                      AbortCase{"EmptyListWalksTwiceAndEnds",
                                {},
                                true,
                                0,
                                hart::S_OK,
                                {"HartMethodContext#1.SendCommand(1)", "HartMethodContext#1.IsAborted()",
                                 "HartMethodContext#1.GetAbortMethods()", "HartMethodContext#1.GetAbortMethods()"}},
                      AbortCase{
                          "TwoEntriesInOrder",
                          {"AM_re_read_mapping", "auto_loop_msg"},
                          true,
                          0,
                          hart::S_OK,
                          {"HartMethodContext#1.SendCommand(1)",
                           "HartMethodContext#1.IsAborted()",
                           "HartMethodContext#1.GetAbortMethods()",
                           "HartReferenceList#2.Item(1)",
                           "MemoryComponentModel#3.Items",
                           "HartItemCollection#4.Item(HartItemRef#5)",
                           "HartMethod#6.AsMethod",
                           "HartItemRef#5.Name",
                           "MemoryComponentModel#3.GetMethodContext(HartMethod#7, \"AM_re_read_mapping\")",
                           "HartMethodContext#8.SendCommand(50)",
                           "HartMethodContext#8.IsAborted()",
                           "HartMethodContext#8.SendCommand(15)",
                           "HartMethodContext#8.IsAborted()",
                           "HartMethodContext#8.SendCommand(14)",
                           "HartMethodContext#8.IsAborted()",
                           "HartReferenceList#2.Item(2)",
                           "MemoryComponentModel#3.Items",
                           "HartItemCollection#4.Item(HartItemRef#9)",
                           "HartMethod#10.AsMethod",
                           "HartItemRef#9.Name",
                           "MemoryComponentModel#3.GetMethodContext(HartMethod#7, \"auto_loop_msg\")",
                           "HartMethodContext#11.Acknowledge(\"\\r\\n   -WARNING-   \\r\\n\\r\\nReturn control loop "
                           "\\r\\nto automatic control.\", I2:0)",
                           "HartMethodContext#11.IsAborted()",
                           "HartMethodContext#1.GetAbortMethods()",
                           "HartReferenceList#12.Item(1)",
                           "MemoryKernel#13.GetMethod(HartItemRef#14)",
                           "HartReferenceList#12.Item(2)",
                           "MemoryKernel#13.GetMethod(HartItemRef#15)"}},
                      AbortCase{"AMethodItemWithoutABodyRunsNothing",
                                {"no_such_body"},
                                true,
                                0,
                                hart::S_OK,
                                {"HartMethodContext#1.SendCommand(1)", "HartMethodContext#1.IsAborted()",
                                 "HartMethodContext#1.GetAbortMethods()", "HartReferenceList#2.Item(1)",
                                 "MemoryComponentModel#3.Items", "HartItemCollection#4.Item(HartItemRef#5)",
                                 "HartMethod#6.AsMethod", "HartItemRef#5.Name", "HartMethodContext#1.GetAbortMethods()",
                                 "HartReferenceList#7.Item(1)", "MemoryKernel#8.GetMethod(HartItemRef#9)"}},
                      AbortCase{"ANameThatItemsDoesNotHoldIsAnError",
                                {"unregistered_method", "auto_loop_msg"},
                                true,
                                0,
                                hart::E_POINTER,
                                {"HartMethodContext#1.SendCommand(1)", "HartMethodContext#1.IsAborted()",
                                 "HartMethodContext#1.GetAbortMethods()", "HartReferenceList#2.Item(1)",
                                 "MemoryComponentModel#3.Items", "HartItemCollection#4.Item(HartItemRef#5)"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MethodFrameTest, AnErrorInANestedAbortMethodEndsTheOuterBodyAndLaterAbortMethodsDoNotRun) {
  host.Begin({{ScriptAnswer::Confirm()}, {}, {}}).Abort();
  // Fails the second command of AM_re_read_mapping, so the error arises after that abort method
  // has already done part of its work.
  t.journal().FailWhen(hart::Journal::Text("SendCommand(15)"));
  const hart::Status status = Body([&](MethodFrame& m) {
    m.Run(probe, [&] {
      m.AddAbortMethod(names::AM_re_read_mapping);
      m.AddAbortMethod(names::auto_loop_msg);
      // The check after this call starts the abort methods. The SendCommand(2) below it is not
      // reached, and neither is auto_loop_msg, although it is in the list.
      m.ProcessAbort();
      m.SendCommand(2);
    });
  });
  EXPECT_NE(status.code, hart::S_OK);
  // The nested lines end with SendCommand 50: the failed command 15 left no line, and nothing of
  // the outer body or of auto_loop_msg follows it.
  EXPECT_EQ(
      RunLines(host.run().transcript(), "probe", kFullLines),
      Join({{"AddAbortMethod AM_re_read_mapping", "AddAbortMethod auto_loop_msg", "ProcessAbort", "GetAbortMethods"},
            AsAbortMethod("AM_re_read_mapping",
                          {"SetAllResponseCodesAction 0", "SetCommStatusAction 255 0", "SetDeviceStatusAction 255 0",
                           "SetNoDeviceAction 0", "SendCommand 50"})}));
  // GetMethod belongs to the second walk, so a count of 0 shows that the error left the check
  // during the first.
  EXPECT_EQ(t.journal().count("GetMethod"), 0u);
}

// A body handed no dispatcher for its abort methods ends at its start,
// before it declares a local or obtains its context: not only once a user
// aborts it with abort methods pending.
TEST_F(MethodFrameTest, ABodyHandedNoDispatcherEndsBeforeAnyHostCall) {
  host.Begin({{ScriptAnswer::Confirm()}, {}, {}});
  // Taken after Begin, so that the comparison at the end covers just what Body does.
  const std::size_t calls_before = t.journal().calls().size();
  bool started = false;
  // The lambda declares a local and makes a prompt on purpose: either would add calls to the
  // journal if the null dispatcher were noticed only later.
  const hart::Status status = Body(
      [&](MethodFrame& m) {
        started = true;
        CharArray status_bytes(m, "status", 3);
        m.Run(probe, [&] { m.Acknowledge("Loop should be removed from automatic control"); });
      },
      hart::VARIANT_FALSE, nullptr);
  EXPECT_EQ(status.code, hart::E_UNEXPECTED);
  // The flag is set by the first statement of the lambda, so false means that the frame's
  // constructor raised the error, before any local existed.
  EXPECT_FALSE(started);
  EXPECT_EQ(t.journal().calls().size(), calls_before);
}

TEST_F(MethodFrameTest, AChoiceIsNeverUsedAfterTheCheckEndsTheBody) {
  host.Begin({{ScriptAnswer::Abort()}, {}, {}});
  std::int32_t after = -1;
  ASSERT_TRUE(Body([&](MethodFrame& m) {
                Integer choice(m, "choice");
                m.Run(probe, [&] {
                  // A known value before the prompt, so that an assignment from the abandoned
                  // selection would be seen.
                  choice = 5;
                  // The check runs inside SelectFromList and leaves the body from there, so the
                  // assignment on this line does not take place and `choice` keeps 5.
                  choice = m.SelectFromList("Pick", "a;b");
                  m.SendCommand(3);
                });
                // Reached because Run returns normally after an abort: the end of the body is
                // caught inside Run, and code placed after it still executes.
                after = choice;
              }).ok());
  EXPECT_EQ(after, 5);
  EXPECT_EQ(t.journal().count("SendCommand"), 0u);
}

// A failing builtin ends the body with its error: no abort method runs, no
// further statement either.
TEST_F(MethodFrameTest, FailuresEndTheBodyWithTheirError) {
  // A statement that must fail, with the code that the body must end with.
  struct Failure {
    const char* name;
    std::function<void(MethodFrame&)> statement;
    hart::HResult code;
  };
  // Values just outside the accepted range: 256 where a mask of 255 passes, -1 for a response
  // code, and index 2 in an array of two elements, whose valid indexes are 0 and 1.
  const Failure failures[] = {
      {"a failing Acknowledge", [](MethodFrame& m) { m.Acknowledge("x"); }, hart::E_FAIL},
      {"a mask out of range", [](MethodFrame& m) { m.SetCommStatusAction(256, 0); }, hart::E_INVALIDARG},
      {"a response code out of range", [](MethodFrame& m) { m.SetResponseCodeAction(-1, 1); }, hart::E_INVALIDARG},
      {"an array index out of bounds",
       [](MethodFrame& m) {
         IntegerArray a(m, "a", 2);
         a[2] = 1;
       },
       hart::E_INVALIDARG},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.name);
    // The run is already aborted and an abort method is pending, so an abort check made after the
    // failure would fetch the list and be noticed.
    host.Begin({{ScriptAnswer::Confirm()}, {}, {}}).Abort();
    t.journal().Clear();
    // Set for each case, but reached by the first statement alone; the other cases fail on their
    // arguments without making a prompt.
    t.journal().FailWhen(hart::Journal::Member("Acknowledge"));
    const hart::Status status = Body([&](MethodFrame& m) {
      m.Run(probe, [&] {
        m.AddAbortMethod(names::auto_loop_msg);
        f.statement(m);
        m.SendCommand(3);
      });
    });
    EXPECT_EQ(status.code, f.code) << status.text;
    EXPECT_EQ(t.journal().count("SendCommand"), 0u);
    // The error leaves the builtin before any abort check, so the pending auto_loop_msg is not
    // looked up, even though the run is aborted.
    EXPECT_EQ(t.journal().count("GetAbortMethods"), 0u);
  }
}

}  // namespace
}  // namespace m4q::testing
