// The host's interfaces that the component calls: the kernel, which resolves
// item references and current values at run time; the component model, which
// takes the registered items and messages and gives method contexts; and the
// method context, whose operations are the builtins of a running method.
#pragma once

#include <cstdint>
#include <string>

#include "host/hart_objects.h"

namespace hart {

class IHartKernel : public HostObject {
 public:
  static constexpr std::string_view kClassName = "IHartKernel";

  // The registered item of that name and kind, or Nothing.
  virtual Ref<HartVariable> GetVariable(const Ref<HartItemRef>& ref) = 0;
  virtual Ref<HartArray> GetArray(const Ref<HartItemRef>& ref) = 0;
  virtual Ref<HartCollection> GetCollection(const Ref<HartItemRef>& ref) = 0;
  virtual Ref<HartMethod> GetMethod(const Ref<HartItemRef>& ref) = 0;
  // The item that the array's element of that index refers to, or Nothing.
  virtual Ref<HartItem> GetArrayElement(const Ref<HartArray>& array, const Variant& index) = 0;
  // The item that the collection's member of that name refers to, or Nothing.
  virtual Ref<HartItem> GetCollectionMember(const Ref<HartCollection>& collection, const Variant& name) = 0;
};

class IHartComponentModel : public HostObject {
 public:
  static constexpr std::string_view kClassName = "IHartComponentModel";

  virtual Ref<HartItemCollection> Items() = 0;
  virtual Ref<HartErrorSink> ErrorSink() = 0;
  // The context of the method run that Obj and Name identify; the object
  // offers HartMethodContext and HartMethodContextEx.
  virtual Ref<HostObject> GetMethodContext(const Ref<HartItem>& obj, const BStr& name) = 0;
};

// The builtins of one method run.
class HartMethodContext : public HostObject {
 public:
  static constexpr std::string_view kClassName = "HartMethodContext";

  virtual VariantBool IsAborted() = 0;
  // The pending abort methods, in running order.
  virtual Ref<HartReferenceList> GetAbortMethods() = 0;
  virtual void ProcessAbort() = 0;
  virtual void AddAbortMethod(const BStr& method) = 0;
  virtual void RemoveAbortMethod(const BStr& method) = 0;

  virtual void SetCommStatusAction(std::uint8_t mask, std::int32_t action) = 0;
  virtual void SetDeviceStatusAction(std::uint8_t mask, std::int32_t action) = 0;
  virtual void SetAllResponseCodesAction(std::int32_t action) = 0;
  virtual void SetResponseCodeAction(std::uint8_t code, std::int32_t action) = 0;
  virtual void SetNoDeviceAction(std::int32_t action) = 0;

  virtual void Acknowledge(const BStr& prompt, Variant& ids) = 0;
  virtual void Delay(std::int32_t seconds, const BStr& prompt, Variant& ids) = 0;
  // The 0-based index of the user's choice among the ";"-separated options.
  virtual std::int32_t SelectFromList(const BStr& prompt, Variant& ids, const BStr& options) = 0;
  virtual void EditDeviceVariable(const BStr& prompt, Variant& ids, const BStr& variable) = 0;
  virtual void EditLocalVariable(const BStr& prompt, Variant& ids, float& local) = 0;

  virtual std::int16_t GetIntegerValue(const BStr& variable) = 0;
  virtual double GetFloatValue(const BStr& variable) = 0;
  virtual void AssignInteger(const BStr& variable, std::int32_t value) = 0;
  virtual void AssignFloat(const BStr& variable, float value) = 0;

  virtual void SendCommand(std::int32_t number) = 0;
  // Byte 0 of status receives the reply's response code.
  virtual void SendCommandWithStatus(std::int32_t number, Ref<HartByteArray>& status) = 0;
  virtual void GetMoreStatus(Ref<HartByteArray>& status, Ref<HartByteArray>& more) = 0;
  virtual void DisplayResponseStatus(std::int32_t command, std::int16_t code) = 0;
  virtual void DisplayTransmitterStatus(const BStr& variable, std::int32_t mask) = 0;

  virtual std::int16_t GetVariableId(const BStr& variable) = 0;
  virtual BStr GetDictionaryString(const BStr& text) = 0;
  virtual void RegisterLocals(Ref<MethodLocals>& locals) = 0;
};

// The second interface of a method context; no member is called.
class HartMethodContextEx {
 public:
  static constexpr std::string_view kClassName = "HartMethodContextEx";
  virtual ~HartMethodContextEx() = default;
};

}  // namespace hart
