/*
 * Runs the statements of one method body and wraps each builtin they call in the steps its row
 * asks for. Locals leave their address with the frame as they are constructed, Run fetches the
 * method context and calls the statements, and each builtin goes through Invoke, which may call
 * RegisterLocals before and CheckAbort after. An abort leaves the statements by the exception
 * BodyEnded, which stops at Run; a HostError takes the same way out but passes Run and reaches the
 * caller. Locals therefore come first, then Run, and builtins only inside its statements, since
 * context() throws until Run has filled it.
 */
#include "methods/frame/method_frame.h"

#include <type_traits>
#include <vector>

namespace m4q {

namespace {

using hart::HostError;

// Thrown by the abort check to leave the statements once the abort methods
// have run; caught by Run alone.
struct BodyEnded {};

// Rejects instead of wrapping: a plain cast would turn 256 into 0 and hand the host a different
// mask. The argument what becomes the start of the error text.
std::uint8_t ToByte(std::int32_t value, std::string_view what) {
  if (value < 0 || value > 255) {
    throw HostError(hart::E_INVALIDARG, std::string(what) + ": " + std::to_string(value) + " is no byte");
  }
  return static_cast<std::uint8_t>(value);
}

// Negative values pass, so -1 stays -1, while 40000 is refused; a plain cast would make it -25536.
std::int16_t ToInt16(std::int32_t value, std::string_view what) {
  if (value < INT16_MIN || value > INT16_MAX) {
    throw HostError(hart::E_INVALIDARG, std::string(what) + ": " + std::to_string(value) + " does not fit 16 bits");
  }
  return static_cast<std::int16_t>(value);
}

}  // namespace

// --- Locals ------------------------------------------------------------------

Integer::Integer(MethodFrame& frame, std::string_view name) { frame.Declare(name, this); }

Float::Float(MethodFrame& frame, std::string_view name) { frame.Declare(name, this); }

IntegerArray::IntegerArray(MethodFrame& frame, std::string_view name, std::int32_t length)
    : elements_(hart::NewIntArray(std::vector<std::int32_t>(static_cast<std::size_t>(length), 0))) {
  frame.Declare(name, this);
}

// Returns a reference, so the body can assign through it. With a length of 3, the indexes 0 to 2
// pass, and -1 and 3 throw before the array is touched.
std::int32_t& IntegerArray::operator[](std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= elements_->size()) {
    throw HostError(hart::E_INVALIDARG, "array index " + std::to_string(index) + " out of bounds");
  }
  return (*elements_)[static_cast<std::size_t>(index)];
}

CharArray::CharArray(MethodFrame& frame, std::string_view name, std::int32_t size) {
  array_ = hart::New<hart::HartByteArray>();
  array_->Size(size);
  frame.Declare(name, this);
}

// Returned by reference so that a host call can replace or clear the very pointer held here; the
// next use then finds it null and starts a new object. Text from before the clearing is gone by
// then.
Ref<hart::HartByteArray>& CharArray::object() {
  if (!array_) array_ = hart::New<hart::HartByteArray>();
  return array_;
}

std::uint8_t CharArray::operator[](std::int32_t index) { return object()->Element(index); }

std::string CharArray::Text() { return object()->Text(); }

void CharArray::Text(std::string_view text) { object()->Text(text); }

// A constant is held as a view and copied only here, so its characters must live until the builtin
// runs. A character array is held by pointer and gives the text it has at this moment, not the one
// at the time the PromptText was made.
BStr PromptText::Read() const {
  if (const auto* text = std::get_if<std::string_view>(&source_)) return BStr(*text);
  return BStr(std::get<CharArray*>(source_)->Text());
}

Variant Ids::Make() const { return ids_ ? Variant::Array(ids_->shared()) : Variant::I2(0); }

// --- Frame -------------------------------------------------------------------

MethodFrame::MethodFrame(KernelRef& Kernel, ModelRef& ComponentModel, Ref<hart::HartItem>& Obj,
                         hart::VariantBool& InAbort, MethodBodyRoutine dispatch)
    : kernel_(Kernel), model_(ComponentModel), obj_(Obj), in_abort_(InAbort), dispatch_(dispatch) {
  if (!dispatch_) throw HostError(hart::E_UNEXPECTED, "no method dispatcher was handed to this body");
}

MethodFrame::~MethodFrame() = default;

// Keeps only a pointer and a view of the name, so the local must stay at its address and the
// name's characters must live as long as builtins are called. The locals' deleted copy operations
// help to keep this true.
void MethodFrame::Declare(std::string_view name, std::variant<Integer*, Float*, IntegerArray*, CharArray*> local) {
  locals_.push_back(Local{name, local});
}

void MethodFrame::Run(BStr& Name, const std::function<void()>& statements) {
  const Ref<hart::HostObject> object = model_->GetMethodContext(obj_, Name);
  context_ = hart::QueryInterface<hart::HartMethodContext>(object);
  // Unused, but the device's own call, kept because the host sees it.
  context_ex_ = hart::QueryInterface<hart::HartMethodContextEx>(context_);
  // Only the statements are covered, and only BodyEnded is caught. Catching more here would hide a
  // host error from the caller and make a failed body look finished.
  try {
    statements();
  } catch (const BodyEnded&) {
    // an abort check ran the abort methods; the body ends here
  }
}

hart::HartMethodContext& MethodFrame::context() {
  if (!context_) throw HostError(hart::E_UNEXPECTED, "a builtin was called before the method context was obtained");
  return *context_;
}

// Builds a new list on each call, so a registration shows the values of that moment. A body that
// declares status, xmtr_status and number_of_tries hands over three entries in that order.
void MethodFrame::RegisterLocals() {
  Ref<hart::MethodLocals> locals = hart::New<hart::MethodLocals>();
  for (const Local& local : locals_) {
    const Variant item = std::visit(
        [](auto* l) -> Variant {
          using T = std::remove_pointer_t<decltype(l)>;
          if constexpr (std::is_same_v<T, Integer>) {
            return Variant::I4(*l);
          } else if constexpr (std::is_same_v<T, Float>) {
            return Variant::R4(*l);
          } else if constexpr (std::is_same_v<T, IntegerArray>) {
            // Copied, so a later write to an element does not change what was already registered.
            return Variant::Array(hart::NewIntArray(*l->shared()));
          } else {
            // Hands over the object itself, not its text. Going through object() also refills a
            // cleared array, so a prompt text read after the registration uses the same object.
            return Variant::Object(l->object());
          }
        },
        local.local);
    locals->Add(item, local.name);
  }
  context().RegisterLocals(locals);
}

void MethodFrame::CheckAbort() {
  const hart::VariantBool aborted = context().IsAborted();
  // A body that itself runs as an abort method carries on here. Without the test on in_abort_,
  // each checked builtin in it would start the abort methods again, without end.
  if (aborted == 0 || in_abort_ != 0) return;

  const Ref<hart::HartReferenceList> pending = context().GetAbortMethods();
  // Items are numbered from 1, so a count of 2 runs items 1 and 2. The count is read once, before
  // the first abort method runs, and the loop does not follow later changes to it.
  const std::int32_t count = pending->Count();
  for (std::int32_t i = 1; i <= count; ++i) {
    const Ref<hart::HartItemRef> entry = pending->Item(i);
    const Ref<hart::HartItemCollection> items = model_->Items();
    const Ref<hart::HartItem> item = items->Item(entry);
    if (!item) {
      throw HostError(hart::E_POINTER,
                      "abort method " + hart::Quote(entry->name()) + " is no item of the component model");
    }
    // Unused, but the device's own call, kept because the host sees it.
    const Ref<hart::HartMethod> method = item->AsMethod();
    // Name and flag are new variables for each entry because the dispatcher takes them by
    // reference; what one abort method writes into them does not reach the next. Kernel, model and
    // obj_ are shared by all of them.
    BStr name = entry->Name();
    hart::VariantBool in_abort = hart::VARIANT_TRUE;
    dispatch_(kernel_, model_, name, obj_, in_abort);
  }

  const Ref<hart::HartReferenceList> again = context().GetAbortMethods();
  const std::int32_t again_count = again->Count();
  for (std::int32_t i = 1; i <= again_count; ++i) {
    const Ref<hart::HartItemRef> entry = again->Item(i);
    // Unused, but the device's own call, kept because the host sees it.
    const Ref<hart::HartMethod> method = kernel_->GetMethod(entry);
  }
  // Thrown rather than returned, because the statements to be left lie further up the stack, above
  // Invoke and the builtin's member. With an empty list both loops are skipped and this still
  // runs.
  throw BodyEnded{};
}

// --- Builtins ------------------------------------------------------------------

template <typename Call>
auto MethodFrame::Invoke(const BuiltinRow& builtin, Call&& call) {
  // The return type is deduced from this body, so the definition must stand above the members that
  // call it. Registration comes before call(), and since the members read their texts inside call,
  // a re-created character array is already in place.
  if (builtin.locals == Locals::RegisteredFirst) RegisterLocals();
  if constexpr (std::is_void_v<std::invoke_result_t<Call>>) {
    call();
    if (builtin.abort_check == AbortCheck::Follows) CheckAbort();
  } else {
    // The result waits here during the check. If CheckAbort throws, it is dropped and the caller's
    // assignment never happens.
    auto result = call();
    if (builtin.abort_check == AbortCheck::Follows) CheckAbort();
    return result;
  }
}

void MethodFrame::Acknowledge(const PromptText& prompt, const Ids& ids) {
  Invoke(Builtin("Acknowledge"), [&] {
    const BStr text = prompt.Read();
    Variant v = ids.Make();
    context().Acknowledge(text, v);
  });
}

void MethodFrame::Delay(std::int32_t seconds, const PromptText& prompt, const Ids& ids) {
  Invoke(Builtin("Delay"), [&] {
    const BStr text = prompt.Read();
    Variant v = ids.Make();
    context().Delay(seconds, text, v);
  });
}

std::int32_t MethodFrame::SelectFromList(const PromptText& prompt, const PromptText& options, const Ids& ids) {
  return Invoke(Builtin("SelectFromList"), [&] {
    const BStr text = prompt.Read();
    const BStr choices = options.Read();
    Variant v = ids.Make();
    return context().SelectFromList(text, v, choices);
  });
}

void MethodFrame::EditDeviceVariable(const PromptText& prompt, VariableName variable, const Ids& ids) {
  Invoke(Builtin("EditDeviceVariable"), [&] {
    const BStr text = prompt.Read();
    Variant v = ids.Make();
    context().EditDeviceVariable(text, v, BStr(variable.text()));
  });
}

void MethodFrame::EditLocalVariable(const PromptText& prompt, Float& local, const Ids& ids) {
  Invoke(Builtin("EditLocalVariable"), [&] {
    const BStr text = prompt.Read();
    Variant v = ids.Make();
    // Passes a reference to the local's own float, which lets the host write the edited number
    // straight into it. The registration before the call still carries the old value.
    context().EditLocalVariable(text, v, local.value());
  });
}

void MethodFrame::SendCommand(std::int32_t number) {
  Invoke(Builtin("SendCommand"), [&] { context().SendCommand(number); });
}

void MethodFrame::SendCommandWithStatus(std::int32_t number, CharArray& status) {
  Invoke(Builtin("SendCommandWithStatus"), [&] { context().SendCommandWithStatus(number, status.object()); });
}

void MethodFrame::GetMoreStatus(CharArray& status, CharArray& more) {
  Invoke(Builtin("GetMoreStatus"), [&] {
    // Both objects are fetched before the call because C++ leaves the order of argument evaluation
    // open; this way a cleared status is re-created before a cleared more.
    Ref<hart::HartByteArray>& status_object = status.object();
    Ref<hart::HartByteArray>& more_object = more.object();
    context().GetMoreStatus(status_object, more_object);
  });
}

// The conversion runs inside the call, so a code of 40000 throws before the host is asked to
// display anything, and no abort check follows.
void MethodFrame::DisplayResponseStatus(std::int32_t command, std::int32_t code) {
  Invoke(Builtin("DisplayResponseStatus"),
         [&] { context().DisplayResponseStatus(command, ToInt16(code, "DisplayResponseStatus")); });
}

void MethodFrame::DisplayTransmitterStatus(VariableName variable, std::int32_t mask) {
  Invoke(Builtin("DisplayTransmitterStatus"), [&] { context().DisplayTransmitterStatus(BStr(variable.text()), mask); });
}

std::int16_t MethodFrame::GetVariableId(VariableName variable) {
  return Invoke(Builtin("GetVariableId"), [&] { return context().GetVariableId(BStr(variable.text())); });
}

// Whether the body ends here is left to the check that follows: in a body run as an abort method,
// in_abort_ is set and the next statement runs.
void MethodFrame::ProcessAbort() {
  Invoke(Builtin("ProcessAbort"), [&] { context().ProcessAbort(); });
}

// With no check in its row, an abort that is already pending goes unnoticed here and takes effect
// at the next builtin that has one.
void MethodFrame::AddAbortMethod(ItemName<kinds::Method> method) {
  Invoke(Builtin("AddAbortMethod"), [&] { context().AddAbortMethod(BStr(method.text())); });
}

void MethodFrame::RemoveAbortMethod(ItemName<kinds::Method> method) {
  Invoke(Builtin("RemoveAbortMethod"), [&] { context().RemoveAbortMethod(BStr(method.text())); });
}

// A mask of 300 throws before the host is called, so the earlier action setting stays as it was.
void MethodFrame::SetCommStatusAction(std::int32_t mask, std::int32_t action) {
  Invoke(Builtin("SetCommStatusAction"),
         [&] { context().SetCommStatusAction(ToByte(mask, "SetCommStatusAction"), action); });
}

void MethodFrame::SetDeviceStatusAction(std::int32_t mask, std::int32_t action) {
  Invoke(Builtin("SetDeviceStatusAction"),
         [&] { context().SetDeviceStatusAction(ToByte(mask, "SetDeviceStatusAction"), action); });
}

void MethodFrame::SetAllResponseCodesAction(std::int32_t action) {
  Invoke(Builtin("SetAllResponseCodesAction"), [&] { context().SetAllResponseCodesAction(action); });
}

void MethodFrame::SetResponseCodeAction(std::int32_t code, std::int32_t action) {
  Invoke(Builtin("SetResponseCodeAction"),
         [&] { context().SetResponseCodeAction(ToByte(code, "SetResponseCodeAction"), action); });
}

void MethodFrame::SetNoDeviceAction(std::int32_t action) {
  Invoke(Builtin("SetNoDeviceAction"), [&] { context().SetNoDeviceAction(action); });
}

std::int16_t MethodFrame::GetIntegerValue(VariableName variable) {
  return Invoke(Builtin("GetIntegerValue"), [&] { return context().GetIntegerValue(BStr(variable.text())); });
}

// The double narrows to single precision once the body stores it in a Float.
double MethodFrame::GetFloatValue(VariableName variable) {
  return Invoke(Builtin("GetFloatValue"), [&] { return context().GetFloatValue(BStr(variable.text())); });
}

void MethodFrame::AssignInteger(VariableName variable, std::int32_t value) {
  Invoke(Builtin("AssignInteger"), [&] { context().AssignInteger(BStr(variable.text()), value); });
}

void MethodFrame::AssignFloat(VariableName variable, float value) {
  Invoke(Builtin("AssignFloat"), [&] { context().AssignFloat(BStr(variable.text()), value); });
}

void MethodFrame::GetDictionaryString(std::string_view text, CharArray& into) {
  const BStr translated =
      Invoke(Builtin("GetDictionaryString"), [&] { return context().GetDictionaryString(BStr(text)); });
  // Stored only after the call has succeeded, so a failing lookup leaves the array's text as it
  // was.
  into.Text(translated.view());
}

ResolvedVariable MethodFrame::ResolveMemberVariableName(const MemberReference& reference) {
  // The m4q:: is needed: inside the class the bare name finds this member, which hides the free
  // function. The result owns its string, so it must outlive any VariableName made from it. An
  // unresolved reference is no error here; "!Nothing!" goes on to the builtin like any other name.
  return ResolvedVariable(m4q::ResolveMemberVariableName(kernel_, model_, reference));
}

}  // namespace m4q
