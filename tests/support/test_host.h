// A test host: the in-memory host with a journal of every host call, and the
// device description attached to it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/journal.h"
#include "host/memory_host.h"
#include "server/dd_data_model.h"

namespace m4q::testing {

class TestHost {
 public:
  TestHost() : description_(DDDataModel::Create()), scope_(journal_) {}

  hart::IDDDataModel& dd() { return *description_.get(); }
  const hart::ComPtr<hart::IDDDataModel>& description() const { return description_; }
  hart::MemoryHost& host() { return host_; }
  hart::Journal& journal() { return journal_; }
  const Ref<hart::MemoryKernel>& kernel() const { return host_.kernel(); }
  const Ref<hart::MemoryComponentModel>& model() const { return host_.model(); }
  const std::vector<std::string>& messages() const { return host_.messages(); }

  // Registers every item (unjournaled) and lets the kernel compute items on
  // demand through the description.
  void RegisterAll() {
    hart::JournalPause pause;
    host_.Attach(description_);
    const hart::Status status = host_.RegisterAll();
    ASSERT_TRUE(status.ok()) << status.text;
  }

  template <class T>
  Ref<T> Item(std::string_view name, std::int32_t kind) const {
    return hart::TryAs<T>(host_.Find(name, kind));
  }
  Ref<hart::HartVariable> Variable(std::string_view name) const {
    return Item<hart::HartVariable>(name, hart::HartItemKind::Variable);
  }

  // One attribute request for a variable, as the host makes it.
  hart::Status ComputeVar(std::string_view name, Ref<hart::HartVariable>& obj) {
    BStr n(name);
    Ref<hart::HartVariable> result;
    return dd().ComputeVarAttrs(host_.kernel(), host_.model(), n, obj, result);
  }

 private:
  hart::MemoryHost host_;
  hart::ComPtr<hart::IDDDataModel> description_;
  hart::Journal journal_;
  hart::JournalScope scope_;
};

}  // namespace m4q::testing
