// An in-memory host: a component model that keeps the registered items and
// the messages, and a kernel that resolves item references, array elements,
// collection members and current values from those items.
//
// Attached to a device description, the host brings an item up to date (has
// the description compute its attributes) before the kernel hands it out or
// walks it, as a configuration framework does; that work is the host's own
// and is neither journaled nor reported to the component model's sink. An
// item that cannot be brought up to date (memory ran out, a call that the
// description made failed) fails the call that needed it, with the
// description's error (std::bad_alloc for memory that ran out): it is never
// handed out as it stood, which would resolve a reference to Nothing or
// show a stale value with no error told.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "host/com.h"
#include "host/dd_data_model_interface.h"
#include "host/host_interfaces.h"
#include "host/journal.h"

namespace hart {

// An error sink that keeps no message: it hands each one, as it comes, to
// its handler, or to nothing where it has none.
class PassingSink : public HartErrorSink {
 public:
  using Handler = std::function<void(std::string_view message)>;

  PassingSink() = default;
  explicit PassingSink(Handler handler) : handler_(std::move(handler)) {}

  void ReportError(const BStr& message) override;

 private:
  Handler handler_;
};

class MemoryComponentModel : public IHartComponentModel {
  HART_HOST_CLASS(MemoryComponentModel)
 public:
  using ContextFactory = std::function<Ref<HostObject>(const Ref<HartItem>& obj, std::string_view name)>;

  Ref<HartItemCollection> Items() override;
  Ref<HartErrorSink> ErrorSink() override;
  Ref<HostObject> GetMethodContext(const Ref<HartItem>& obj, const BStr& name) override;

  const Ref<HartItemCollection>& items() const noexcept { return items_; }
  const Ref<HartErrorSink>& sink() const noexcept { return sink_; }
  void set_sink(Ref<HartErrorSink> sink) noexcept { sink_ = std::move(sink); }
  void set_context_factory(ContextFactory factory) { context_factory_ = std::move(factory); }

 private:
  Ref<HartItemCollection> items_ = MakeHostObject<HartItemCollection>();
  Ref<HartErrorSink> sink_ = MakeHostObject<HartErrorSink>();
  ContextFactory context_factory_;
};

class MemoryKernel : public IHartKernel {
  HART_HOST_CLASS(MemoryKernel)
 public:
  // Brings an item up to date before the kernel hands it out or walks it;
  // what it throws fails the kernel's call.
  using Refresher = std::function<void(const Ref<HartItem>&)>;

  explicit MemoryKernel(Ref<HartItemCollection> items) : items_(std::move(items)) {}

  Ref<HartVariable> GetVariable(const Ref<HartItemRef>& ref) override;
  Ref<HartArray> GetArray(const Ref<HartItemRef>& ref) override;
  Ref<HartCollection> GetCollection(const Ref<HartItemRef>& ref) override;
  Ref<HartMethod> GetMethod(const Ref<HartItemRef>& ref) override;
  Ref<HartItem> GetArrayElement(const Ref<HartArray>& array, const Variant& index) override;
  Ref<HartItem> GetCollectionMember(const Ref<HartCollection>& collection, const Variant& name) override;

  void set_refresher(Refresher refresher) { refresher_ = std::move(refresher); }

 private:
  Ref<HartItem> Lookup(const Ref<HartItemRef>& ref, std::int32_t kind);
  Ref<HartItem> Target(const std::optional<Ref<HartItemRef>>& ref) const;
  void Refresh(const Ref<HartItem>& item);

  Ref<HartItemCollection> items_;
  Refresher refresher_;
};

// A component model and a kernel over the same items, optionally attached to
// a device description. The kernel calls back into the host that made it, so
// a host is neither copied nor moved.
class MemoryHost {
 public:
  MemoryHost();
  MemoryHost(const MemoryHost&) = delete;
  MemoryHost& operator=(const MemoryHost&) = delete;

  const Ref<MemoryComponentModel>& model() const noexcept { return model_; }
  const Ref<MemoryKernel>& kernel() const noexcept { return kernel_; }
  const Ref<HartReferenceList>& command_list() const noexcept { return command_list_; }
  const Ref<HartReferenceList>& relation_list() const noexcept { return relation_list_; }
  const Ref<HartItemCollection>& items() const noexcept { return model_->items(); }
  const std::vector<std::string>& messages() const noexcept { return model_->sink()->messages(); }

  // Computes items on demand through this description from now on.
  void Attach(ComPtr<IDDDataModel> description);
  // Runs the eight Init members in the order a host calls them.
  Status RegisterAll();
  // Has the description compute the item's attributes, by its kind.
  Status Compute(const Ref<HartItem>& item);

  // The registered item of that name and kind, or Nothing.
  Ref<HartItem> Find(std::string_view name, std::int32_t kind) const { return items()->find(name, kind); }
  // Sets a variable's current value as the host holds it (HeldValue in
  // value_fit.h: a floating-point variable's number as a single); false
  // when no variable of that name is registered.
  bool SetValue(std::string_view variable, Variant value);

  // The host without the item of that name and kind, as a host that lacks
  // it; true when there was one.
  bool Remove(std::string_view name, std::int32_t kind);
  // Puts a hand-made item in place of the registered one of its name and
  // kind (or adds it). The host holds it as it stands: the kernel hands it
  // out and walks it without having the description compute it, so whatever
  // the caller sets on it, now or later, is what later requests read.
  void Place(const Ref<HartItem>& item);

 private:
  void Refresh(const Ref<HartItem>& item);

  Ref<MemoryComponentModel> model_ = MakeHostObject<MemoryComponentModel>();
  Ref<MemoryKernel> kernel_;
  Ref<HartReferenceList> command_list_ = MakeHostObject<HartReferenceList>();
  Ref<HartReferenceList> relation_list_ = MakeHostObject<HartReferenceList>();
  ComPtr<IDDDataModel> description_;
  std::set<const HartItem*> refreshing_;
  std::set<const HartItem*> placed_;
  Ref<HartErrorSink> background_sink_ = MakeHostObject<PassingSink>();  // keeps nothing
};

// While it lives, the component model's sink is the one given; then again
// the one it stood in for, whatever passed in between.
class SinkInPlace {
 public:
  SinkInPlace(MemoryComponentModel& model, Ref<HartErrorSink> sink) : model_(model), previous_(model.sink()) {
    model_.set_sink(std::move(sink));
  }
  ~SinkInPlace() { model_.set_sink(previous_); }
  SinkInPlace(const SinkInPlace&) = delete;
  SinkInPlace& operator=(const SinkInPlace&) = delete;

 private:
  MemoryComponentModel& model_;
  const Ref<HartErrorSink> previous_;
};

// The host's own work, apart from the component's calls, while it lives:
// unjournaled, the objects it makes numbered aside (SerialsAside), and the
// messages of the requests it makes to the description kept from the
// component model's sink (and not kept at all).
class HostWork {
 public:
  explicit HostWork(MemoryHost& host) : sink_(*host.model(), MakeHostObject<PassingSink>()) {}

 private:
  JournalPause pause_;
  SerialsAside aside_;  // before the sink, which is numbered aside too
  SinkInPlace sink_;
};

}  // namespace hart
