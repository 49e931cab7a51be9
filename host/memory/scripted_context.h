// A scripted method context: the in-memory host's context of a method run,
// which answers the prompts that wait for the user and the commands sent to
// the device from a script instead of a dialog and a device.
//
// - Every builtin is recorded in the call journal with its arguments (and so
//   can be made to fail there like any host call) and in the run's
//   transcript, with the text the user would see, the answer given and the
//   reply used.
// - Acknowledge, SelectFromList, EditDeviceVariable and EditLocalVariable take
//   the script's answers in order. An answer "abort", or no answer left,
//   aborts the run as a user pressing Abort; the builtin then returns a
//   neutral answer (choice 0, values unchanged). Delay waits for no answer
//   and does not sleep.
// - An answer must fit its prompt: Acknowledge takes a confirmation,
//   SelectFromList the index of one of its options, EditLocalVariable a
//   number that fits a single (host/single_fit.h), EditDeviceVariable a value
//   that the variable holds (host/memory/value_fit.h); both edits
//   also take a confirmation, which keeps the value. An answer from the
//   script that does not fit aborts the run as a user pressing Abort would,
//   with the same neutral answer, and the run keeps it (unfit_answer()); an
//   asker that gives one is asked again, told why (PromptView::refusal).
// - An abort request from outside the run (a signal to the host) is asked
//   at each prompt and each IsAborted: once it is made, the run is aborted
//   there as by a user pressing Abort, and each prompt from then on gets no
//   answer, neither the script's nor the asker's, as when the answers have
//   run out.
// - EditLocalVariable stores the nearest single. EditDeviceVariable hands
//   the host a whole number within 32 bits as a 32-bit integer, any other
//   number as a double, and the host holds it as the variable's type holds
//   it (MemoryHost::SetValue: a single for a floating-point variable).
// - The abort list holds method references (kind 4) in the order added;
//   GetAbortMethods gives a fresh list each call. ProcessAbort, an abort
//   answer and a status action that aborts make IsAborted true for the rest
//   of the run. Builtins keep answering while the run is aborted.
// - A command sent by number takes the script's next reply for that number
//   and sets the variable values the reply names; the status actions of the
//   method's context decide whether the reply aborts the run
//   (host/memory/device_exchange.h). SendCommandWithStatus writes the
//   reply's status bytes into its array (WriteStatus there); GetMoreStatus
//   takes the next reply to command 48 and writes its status bytes into the
//   first array and its additional status bytes into the second
//   (WriteMoreStatus). DisplayResponseStatus shows a code with bit 7 set as a
//   communication error, any other with the text that the command's
//   response codes give it, as the description makes the command at the
//   time: the command is found by its number (host/memory/command_lookup.h,
//   once per run) and only it is made, as the host's own work.
// - The run follows the device's analog output through the commands it
//   sends and the replies it gets (output_fix(), by the rule in
//   host/memory/fixed_current.h): the host knows whether a run ends with the
//   output possibly fixed, whatever its bodies did. The watch sees each reply
//   as soon as it is taken, before the host copies it into the step or sets
//   its values, so that memory that runs out there loses nothing of it.
// - Variable names that no variable has ("!Nothing!" among them) get a
//   neutral answer: value 0, id 0, an assignment or edit that changes nothing.
// - GetIntegerValue gives the value without its fraction (2.5 gives 2); a
//   value that is not a number, is infinite or lies outside the 16-bit range
//   fails with E_INVALIDARG and a text that names the variable.
// - Texts are shown in the run's language, option lists split on ";"
//   after that, placeholders filled in (host/memory/prompt_texts.h).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/host_interfaces.h"
#include "host/memory/device_exchange.h"
#include "host/memory/fixed_current.h"
#include "host/memory/memory_host.h"
#include "host/memory/prompt_texts.h"
#include "host/memory/script.h"

namespace hart {

// A prompt that waits for the user, as shown.
struct PromptView {
  std::string_view method;
  std::string_view builtin;
  std::string text;
  std::vector<std::string> options;  // SelectFromList only
  // Asked again: why the answer given before did not fit the prompt.
  std::string refusal;
};

// An answer of the script that did not fit the prompt it was given to.
struct UnfitAnswer {
  std::size_t index = 0;  // its place in the script's answers, from 0
  std::string answer;     // as ScriptAnswer::describe() tells it
  std::string quoted;     // as a refusal quotes it: a text short and printable
  std::string method;     // the method that asked
  std::string prompt;     // the builtin that asked
  std::string expected;   // what would have fitted
};

// One builtin call of a run.
struct TranscriptStep {
  std::string method;
  std::string builtin;
  std::vector<std::string> arguments;  // described as in the call journal
  std::optional<std::string> shown;    // the text the user sees
  std::vector<std::string> options;    // SelectFromList: the options shown
  std::optional<std::string> answer;   // the answer given
  std::optional<std::int32_t> command;
  std::optional<ScriptReply> reply;   // the reply used
  std::optional<std::string> result;  // what the builtin gives back
  bool aborted_run = false;           // this call aborted the run
};

struct ScriptedRunState;
class IDDDataModel;

// One run of a method with a script, on an in-memory host: while it lives,
// the host's GetMethodContext gives out scripted contexts of this run.
class ScriptedRun {
 public:
  using Asker = std::function<std::optional<ScriptAnswer>(const PromptView&)>;
  using Display = std::function<void(const PromptView&)>;
  using StepSink = std::function<void(const TranscriptStep&)>;
  using AbortRequest = std::function<bool()>;
  // Makes the context of one method of a run from the run's state and the
  // method's name.
  using ContextMaker =
      std::function<Ref<HostObject>(const std::shared_ptr<ScriptedRunState>& run, std::string_view method)>;

  // Sets the script's values on the host and attaches the run to it; the
  // run's texts are shown in `language` (one of the kLanguages).
  ScriptedRun(MemoryHost& host, Script script, std::string_view language = kLanguages[0]);
  ~ScriptedRun();
  ScriptedRun(const ScriptedRun&) = delete;
  ScriptedRun& operator=(const ScriptedRun&) = delete;

  // What is wrong with the script for this host (a variable it names that
  // is not registered, a value that its variable cannot hold), in one line
  // that says where in the script ("the script's reply to command 40 sets
  // ..."), or nothing. The run itself takes the values as they are.
  static std::optional<std::string> Check(MemoryHost& host, const Script& script);

  // Answers prompts from elsewhere (a terminal) instead of the script's list.
  void set_asker(Asker asker);
  // Shows the texts that wait for no answer (Delay, DisplayResponseStatus,
  // DisplayTransmitterStatus) as they come.
  void set_display(Display display);
  // Asked at each prompt and each IsAborted whether the run is to be
  // aborted from outside (a signal came): from then on, no prompt is
  // answered.
  void set_abort_request(AbortRequest request);
  // Hands each step to the sink once it is complete, when the next builtin
  // is called or at Finish(), instead of keeping it: transcript() then holds
  // only the step of the builtin being called, so that a long run costs no
  // more memory than a short one.
  void set_step_sink(StepSink sink);
  // Hands the last step to the sink: the run has ended.
  void Finish();

  // Aborts the run now, as a user pressing Abort.
  void Abort();

  // From now on, the host's GetMethodContext gives out the contexts that
  // `make` makes of this run. The run gives out its ScriptedContextEx so,
  // from the start.
  void UseContexts(ContextMaker make);

  // Runs the method's body once on this run, as a host does:
  // ExecuteMethodBody with the method that the host registered last under
  // that name as Obj, and InAbort as given. A method that is not registered
  // runs nothing and gives E_POINTER, "no method NAME is registered"; memory
  // that runs out in the host's part of the call gives E_OUTOFMEMORY, "out
  // of memory", as the component gives it for its own part.
  Status Execute(IDDDataModel& description, std::string_view method, bool in_abort = false);

  // The steps so far; with a step sink, the step not yet handed to it.
  const std::vector<TranscriptStep>& transcript() const;
  bool aborted() const;
  std::vector<std::string> abort_list() const;
  // The first answer of the script that did not fit its prompt, if any.
  const std::optional<UnfitAnswer>& unfit_answer() const;
  // The device's analog output as the commands 40 of this run left it
  // (host/memory/fixed_current.h).
  const OutputFix& output_fix() const;

 private:
  MemoryHost& host_;
  std::shared_ptr<ScriptedRunState> state_;
};

// The context of one method of a scripted run.
class ScriptedContext : public HartMethodContext {
 public:
  std::string_view class_name() const override { return HartMethodContext::kClassName; }

  ScriptedContext(std::shared_ptr<ScriptedRunState> run, std::string method);

  VariantBool IsAborted() override;
  Ref<HartReferenceList> GetAbortMethods() override;
  void ProcessAbort() override;
  void AddAbortMethod(const BStr& method) override;
  void RemoveAbortMethod(const BStr& method) override;

  void SetCommStatusAction(std::uint8_t mask, std::int32_t action) override;
  void SetDeviceStatusAction(std::uint8_t mask, std::int32_t action) override;
  void SetAllResponseCodesAction(std::int32_t action) override;
  void SetResponseCodeAction(std::uint8_t code, std::int32_t action) override;
  void SetNoDeviceAction(std::int32_t action) override;

  void Acknowledge(const BStr& prompt, Variant& ids) override;
  void Delay(std::int32_t seconds, const BStr& prompt, Variant& ids) override;
  std::int32_t SelectFromList(const BStr& prompt, Variant& ids, const BStr& options) override;
  void EditDeviceVariable(const BStr& prompt, Variant& ids, const BStr& variable) override;
  void EditLocalVariable(const BStr& prompt, Variant& ids, float& local) override;

  std::int16_t GetIntegerValue(const BStr& variable) override;
  double GetFloatValue(const BStr& variable) override;
  void AssignInteger(const BStr& variable, std::int32_t value) override;
  void AssignFloat(const BStr& variable, float value) override;

  void SendCommand(std::int32_t number) override;
  void SendCommandWithStatus(std::int32_t number, Ref<HartByteArray>& status) override;
  void GetMoreStatus(Ref<HartByteArray>& status, Ref<HartByteArray>& more) override;
  void DisplayResponseStatus(std::int32_t command, std::int16_t code) override;
  void DisplayTransmitterStatus(const BStr& variable, std::int32_t mask) override;

  std::int16_t GetVariableId(const BStr& variable) override;
  BStr GetDictionaryString(const BStr& text) override;
  void RegisterLocals(Ref<MethodLocals>& locals) override;

  const std::string& method() const noexcept { return method_; }

 private:
  TranscriptStep& Step(std::string_view builtin, std::vector<std::string> arguments);
  std::string Show(const BStr& prompt, const Variant& ids) const;
  void Display(std::string_view builtin, const std::string& shown) const;
  // What an answer must be where it does not fit the prompt; nothing where it fits.
  using Fit = std::function<std::optional<std::string>(const ScriptAnswer&)>;
  std::optional<ScriptAnswer> Ask(TranscriptStep& step, PromptView view, const Fit& fit);
  // What an edit takes: a value that the edited variable holds (what it
  // holds, where the value is none of it), or a confirmation.
  using Holds = std::function<std::optional<std::string>(const Variant&)>;
  static Fit EditFit(Holds holds);
  // Whether the run is to be aborted from outside (ScriptedRun::set_abort_request).
  bool AbortRequested() const;
  // Aborts the run at this step: the step is marked as the one that
  // aborted it unless the run was aborted before.
  void AbortRunAt(TranscriptStep& step);
  const ScriptReply& Exchange(TranscriptStep& step, std::int32_t number);

  std::shared_ptr<ScriptedRunState> run_;
  std::string method_;
  StatusActions actions_;
  Ref<MethodLocals> locals_;
};

// The scripted context that also offers HartMethodContextEx, as a host's does.
class ScriptedContextEx : public ScriptedContext, public HartMethodContextEx {
 public:
  using ScriptedContext::ScriptedContext;
};

}  // namespace hart
