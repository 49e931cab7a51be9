// The frame of every method body: what each body does the same way around
// its own statements, written once here so that a body reads as the method's
// statements in their order.
//
// A body looks like this:
//
//   void MethodBody_self_test(KernelRef Kernel, ModelRef ComponentModel, BStr& Name,
//                             Ref<hart::HartItem>& Obj, hart::VariantBool& InAbort) {
//     MethodFrame m(Kernel, ComponentModel, Obj, InAbort);
//     CharArray status(m, "status", 3);             // the locals, in declaration order
//     CharArray xmtr_status(m, "xmtr_status", 25);
//     Integer number_of_tries(m, "number_of_tries");
//     m.Run(Name, [&] {                             // obtains the method context
//       m.Acknowledge(kOpeningWarning);             // a builtin, with what its row says around it
//       m.AddAbortMethod(names::auto_loop_msg);
//       m.SendCommand(41);
//       if (status[0] == 32) ...                    // HartByteArray.Element(0), read now
//     });
//   }
//
// What the frame does, so that no body has to:
//
// - Locals. Each local registers itself with the frame when it is declared,
//   in declaration order; that is the order of every registration. An
//   Integer starts at 0, a Float at 0, an IntegerArray of n elements at all
//   0; its elements, and the copy of them that each registration hands
//   over, are arrays made by the host library (hart::NewIntArray), so that
//   a host may keep them after the component is unloaded. A CharArray
//   creates its HartByteArray and sets its Size when it is
//   declared, so every character array is created and sized before Run asks
//   for the context. Whenever a CharArray is used (Text, Element, handed to a
//   builtin or registered) and the host has cleared it through a
//   by-reference argument, a new HartByteArray is created into it first,
//   without a size. An IntegerArray checks every index when it is used; an
//   index out of range ends the body with an error.
//
// - Run(Name, statements): IHartComponentModel.GetMethodContext(Obj, Name),
//   the result taken as HartMethodContext and then as HartMethodContextEx;
//   an object that offers neither or only the first ends the body with an
//   error before the first statement. Then the statements run. Nothing is
//   asked of the context before.
//
// - Around each builtin: what its row of kBuiltins (methods/frame/builtins.h)
//   says, a registration of the locals right before the call, the abort
//   check right after it, or neither.
//
// - The abort check: IsAborted is asked every time, InAbort set or not. When
//   the run is aborted and InAbort is 0: for each entry of GetAbortMethods, in
//   order, Items (anew for each entry), Item(entry), AsMethod, the entry's
//   Name, and the method dispatcher that the frame was handed (the server's,
//   base/method_dispatch.h) with that name, the body's own Kernel,
//   ComponentModel and Obj, and InAbort -1; then GetAbortMethods again and
//   IHartKernel.GetMethod for each entry; then the body returns, also when
//   the list was empty. An entry that Items does not hold ends the body with
//   an error; so does an error in an abort method, and the abort methods
//   after it do not run.
//
// - Ids: a prompt without variables carries the 16-bit 0; a prompt given an
//   IntegerArray carries a reference to that array itself, not a copy.
//
// - Masks and response codes are turned into bytes when the call is made; a
//   value outside 0..255 ends the body with an error.
//
// - Errors: a failing host call raises hart::HostError, which no part of the
//   frame catches; it ends the body and passes through the method dispatcher
//   and any body that was running this one as an abort method. Everything the
//   body holds is released on the way out.
//
// What stays in each body, because it differs by method: the attribute
// routine's order of Help and Label, the status-action presets, which
// abort methods it adds and removes, and its own statements.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "base/messages.h"
#include "base/method_dispatch.h"
#include "base/routines.h"
#include "methods/frame/builtins.h"

namespace m4q {

class MethodFrame;

// An integer local: a 32-bit signed integer, 0 at the start of the run.
class Integer {
 public:
  Integer(MethodFrame& frame, std::string_view name);
  Integer(const Integer&) = delete;
  Integer& operator=(const Integer&) = delete;
  Integer& operator=(std::int32_t value) {
    value_ = value;
    return *this;
  }
  operator std::int32_t() const { return value_; }  // NOLINT(google-explicit-constructor)

 private:
  std::int32_t value_ = 0;
};

// A floating-point local: single precision, 0 at the start of the run.
class Float {
 public:
  Float(MethodFrame& frame, std::string_view name);
  Float(const Float&) = delete;
  Float& operator=(const Float&) = delete;
  Float& operator=(float value) {
    value_ = value;
    return *this;
  }
  operator float() const { return value_; }  // NOLINT(google-explicit-constructor)
  float& value() { return value_; }

 private:
  float value_ = 0;
};

// An integer-array local of a fixed number of elements, all 0 at the start.
class IntegerArray {
 public:
  IntegerArray(MethodFrame& frame, std::string_view name, std::int32_t length);
  IntegerArray(const IntegerArray&) = delete;
  IntegerArray& operator=(const IntegerArray&) = delete;
  // The element; an index outside 0..length-1 ends the body with an error.
  std::int32_t& operator[](std::int32_t index);
  // The array itself, as ids of a prompt refer to it.
  const hart::IntArray& shared() const { return elements_; }

 private:
  hart::IntArray elements_;
};

// A character-array local: a HartByteArray of the host's, created and sized
// when the local is declared.
class CharArray {
 public:
  CharArray(MethodFrame& frame, std::string_view name, std::int32_t size);
  CharArray(const CharArray&) = delete;
  CharArray& operator=(const CharArray&) = delete;
  // HartByteArray.Element(index), read now.
  std::uint8_t operator[](std::int32_t index);
  // HartByteArray.Text, read or set now.
  std::string Text();
  void Text(std::string_view text);
  // The object, re-created (without a size) where the host cleared it.
  Ref<hart::HartByteArray>& object();

 private:
  Ref<hart::HartByteArray> array_;
};

// A prompt or option text: a constant, or the text of a character array read
// right before the builtin is called.
class PromptText {
 public:
  PromptText(std::string_view text) : source_(text) {}                      // NOLINT(google-explicit-constructor)
  PromptText(const char* text) : source_(std::string_view(text)) {}         // NOLINT(google-explicit-constructor)
  PromptText(const std::string& text) : source_(std::string_view(text)) {}  // NOLINT(google-explicit-constructor)
  PromptText(CharArray& buffer) : source_(&buffer) {}                       // NOLINT(google-explicit-constructor)
  BStr Read() const;

 private:
  std::variant<std::string_view, CharArray*> source_;
};

// The variables a prompt names: none (the 16-bit 0), or an integer array of
// variable ids.
class Ids {
 public:
  Ids() = default;
  Ids(IntegerArray& ids) : ids_(&ids) {}  // NOLINT(google-explicit-constructor)
  Variant Make() const;

 private:
  IntegerArray* ids_ = nullptr;
};

// A run-time reference to a member of the collection that an array element
// refers to, such as dynamic_variables[1].ANALOG_VALUE, with the place in the
// description's source where it stands: its line, the column of the array
// reference and the column of the member. The arrays whose elements are
// collections hold measurements (element_members in base/item_names.h), so
// the member is a measurement's.
struct MemberReference {
  ItemName<kinds::Array> array;
  std::int16_t index = 0;
  MemberName<members::Measurement> member;
  std::string_view file;
  int line = 0;
  int array_column = 0;
  int member_column = 0;
};

// The name that a variable-name builtin receives when a member reference
// does not resolve.
inline constexpr std::string_view kNothing = "!Nothing!";

// The item name of the member variable that a reference resolved to while
// the body ran, or kNothing; only a resolution makes one.
class ResolvedVariable {
 public:
  explicit ResolvedVariable(std::string text) : text_(std::move(text)) {}
  std::string_view text() const { return text_; }

 private:
  std::string text_;
};

// The variable that a builtin reads, assigns, edits or names: a variable's
// constant (names::write_protect), or one that a member reference resolved
// to. A name the body writes as text does not compile. It refers to the name
// it was made from, so it serves as a parameter only.
class VariableName {
 public:
  VariableName(ItemName<kinds::Var> name) : text_(name.text()) {}     // NOLINT(google-explicit-constructor)
  VariableName(const ResolvedVariable& name) : text_(name.text()) {}  // NOLINT(google-explicit-constructor)
  std::string_view text() const { return text_; }

 private:
  std::string_view text_;
};

// Resolves the reference through the kernel to the item name of the member
// variable. Where it does not resolve, the name is "!Nothing!" and, for an
// element that is no collection, a missing member or a member that is no
// variable, one message goes to the component model's sink (fetched anew)
// with the reference's source position. Raises nothing of its own; a failing
// host call raises as usual. Keeps nothing for the next resolution.
std::string ResolveMemberVariableName(const KernelRef& Kernel, const ModelRef& ComponentModel,
                                      const MemberReference& reference);

// One run of one method body.
class MethodFrame {
 public:
  // The body's arguments, and the dispatcher that runs its abort methods;
  // without one the body ends with an error at once, before any host call.
  MethodFrame(KernelRef& Kernel, ModelRef& ComponentModel, Ref<hart::HartItem>& Obj, hart::VariantBool& InAbort,
              MethodBodyRoutine dispatch = HandedDownDispatcher());
  MethodFrame(const MethodFrame&) = delete;
  MethodFrame& operator=(const MethodFrame&) = delete;
  ~MethodFrame();

  // Obtains the method context and runs the statements; returns when they
  // end or when an abort check ends them.
  void Run(BStr& Name, const std::function<void()>& statements);

  // The builtins; what the frame does around each is its row of kBuiltins.
  void Acknowledge(const PromptText& prompt, const Ids& ids = {});
  void Delay(std::int32_t seconds, const PromptText& prompt, const Ids& ids = {});
  std::int32_t SelectFromList(const PromptText& prompt, const PromptText& options, const Ids& ids = {});
  void EditDeviceVariable(const PromptText& prompt, VariableName variable, const Ids& ids = {});
  void EditLocalVariable(const PromptText& prompt, Float& local, const Ids& ids = {});
  void SendCommand(std::int32_t number);
  void SendCommandWithStatus(std::int32_t number, CharArray& status);
  void GetMoreStatus(CharArray& status, CharArray& more);
  void DisplayResponseStatus(std::int32_t command, std::int32_t code);
  void DisplayTransmitterStatus(VariableName variable, std::int32_t mask);
  std::int16_t GetVariableId(VariableName variable);
  void ProcessAbort();
  void AddAbortMethod(ItemName<kinds::Method> method);
  void RemoveAbortMethod(ItemName<kinds::Method> method);
  void SetCommStatusAction(std::int32_t mask, std::int32_t action);
  void SetDeviceStatusAction(std::int32_t mask, std::int32_t action);
  void SetAllResponseCodesAction(std::int32_t action);
  void SetResponseCodeAction(std::int32_t code, std::int32_t action);
  void SetNoDeviceAction(std::int32_t action);
  std::int16_t GetIntegerValue(VariableName variable);
  double GetFloatValue(VariableName variable);
  void AssignInteger(VariableName variable, std::int32_t value);
  void AssignFloat(VariableName variable, float value);
  // get_dictionary_string: the text in the user's language, stored into the
  // character array.
  void GetDictionaryString(std::string_view text, CharArray& into);

  // The run-time reference resolved now, with this body's Kernel and
  // ComponentModel.
  ResolvedVariable ResolveMemberVariableName(const MemberReference& reference);

 private:
  friend class Integer;
  friend class Float;
  friend class IntegerArray;
  friend class CharArray;

  struct Local {
    std::string_view name;
    std::variant<Integer*, Float*, IntegerArray*, CharArray*> local;
  };
  void Declare(std::string_view name, std::variant<Integer*, Float*, IntegerArray*, CharArray*> local);
  // The call of one builtin, with what its row says around it; returns what
  // the call returns.
  template <typename Call>
  auto Invoke(const BuiltinRow& builtin, Call&& call);
  void RegisterLocals();
  void CheckAbort();
  hart::HartMethodContext& context();

  KernelRef& kernel_;
  ModelRef& model_;
  Ref<hart::HartItem>& obj_;
  hart::VariantBool& in_abort_;
  const MethodBodyRoutine dispatch_;
  std::deque<Local> locals_;
  Ref<hart::HartMethodContext> context_;
  Ref<hart::HartMethodContextEx> context_ex_;
};

}  // namespace m4q
