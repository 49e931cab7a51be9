// The call journal: a record, in order, of every call that the host's
// objects receive, for tests and diagnostics. A journal can also make a call
// fail: the N-th one, or the first one that matches a rule.
//
// A journal is installed for the current thread with a JournalScope; without
// one, host objects record nothing.
#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/ref.h"
#include "host/text.h"
#include "host/variant.h"

namespace hart {

enum class CallKind {
  New,   // creation of an object
  Get,   // reading a property
  Put,   // setting a property
  Call,  // calling a method
};

struct HostCall {
  std::string target;  // "HartVariable#3"
  std::string member;  // "Help"
  CallKind kind = CallKind::Call;
  // The arguments, described; for Put the property's indices, then the value.
  std::vector<std::string> args;
  bool failed = false;
  // What a Get or Call gave back, described, where the host notes it (the
  // objects it hands out): "HartVariableType#9", "Nothing".
  std::string result;

  // "new HartItemRef#5", "HartVariable#3.Help", "HartClassFlags#4.Flag(0) = False",
  // "HartItemRef#5.Init(\"read_pv\", 1)"
  std::string text() const;
};

class Journal {
 public:
  using Rule = std::function<bool(const HostCall&)>;

  // The n-th call recorded after this (1 = the next) fails.
  void FailAt(std::size_t n);
  // The first call recorded after this that matches the rule fails.
  void FailWhen(Rule rule);
  // Rules for FailWhen.
  static Rule Member(std::string_view member);
  static Rule Text(std::string_view fragment);
  static Rule NthMatch(Rule rule, std::size_t n);

  const std::vector<HostCall>& calls() const noexcept { return calls_; }
  std::vector<std::string> lines() const;
  std::size_t count(std::string_view member) const;
  void Clear();

  // Records one call; raises HostError when a failure rule fires on it.
  void Record(HostCall call);
  // Notes what the call recorded last gave back.
  void NoteResult(std::string result);

 private:
  std::vector<HostCall> calls_;
  std::size_t fail_at_ = 0;  // 0: none
  Rule fail_when_;
};

// Installs a journal for the current thread for its lifetime.
class JournalScope {
 public:
  explicit JournalScope(Journal& journal);
  ~JournalScope();
  JournalScope(const JournalScope&) = delete;
  JournalScope& operator=(const JournalScope&) = delete;

 private:
  Journal* previous_;
};

namespace detail {

Journal* CurrentJournal() noexcept;

inline std::string Describe(std::string_view v) { return Quote(v); }
inline std::string Describe(const char* v) { return Quote(v); }
inline std::string Describe(const std::string& v) { return Quote(v); }
inline std::string Describe(const BStr& v) { return v.is_null() ? "Null" : Quote(v.view()); }
inline std::string Describe(bool v) { return v ? "True" : "False"; }
inline std::string Describe(const Variant& v) { return v.describe(); }
std::string Describe(double v);
inline std::string Describe(float v) { return ShortestNumber(v); }
template <std::integral T>
requires(!std::same_as<T, bool>) std::string Describe(T v) { return std::to_string(v); }
template <class T>
std::string Describe(const Ref<T>& v) {
  return v ? v->id() : std::string("Nothing");
}

template <class T>
std::string Describe(const std::optional<T>& v) {
  return v ? Describe(*v) : std::string("Unset");
}

template <class... Args>
void Record(const HostObject& self, std::string_view member, CallKind kind, const Args&... args) {
  if (Journal* journal = CurrentJournal()) {
    journal->Record(HostCall{self.id(), std::string(member), kind, {Describe(args)...}, false, {}});
  }
}

}  // namespace detail

// Recording helpers for the members of host objects.
template <class... Args>
void RecordGet(const HostObject& self, std::string_view member, const Args&... indices) {
  detail::Record(self, member, CallKind::Get, indices...);
}
template <class... Args>
void RecordPut(const HostObject& self, std::string_view member, const Args&... indices_then_value) {
  detail::Record(self, member, CallKind::Put, indices_then_value...);
}
template <class... Args>
void RecordCall(const HostObject& self, std::string_view member, const Args&... args) {
  detail::Record(self, member, CallKind::Call, args...);
}

// Notes what a recorded Get or Call gives back, and gives it back.
template <class T>
const T& Returned(const T& value) {
  if (Journal* journal = detail::CurrentJournal()) journal->NoteResult(detail::Describe(value));
  return value;
}

namespace detail {
// Makes a host object inside the host library; defined for each class of
// HART_HOST_CLASSES (host/host_classes.h).
template <class T>
HART_API Ref<T> Construct();
}  // namespace detail

// Creates a host object as the component's request: the creation is recorded
// (and may be made to fail) like any host call. The object is made by the
// host library, so it may outlive the component that asked for it.
template <class T, class... Args>
Ref<T> New(Args&&...) {
  static_assert(sizeof...(Args) == 0, "host objects are made without arguments, then set through their members");
  auto object = detail::Construct<T>();
  if (Journal* journal = detail::CurrentJournal()) {
    journal->Record(HostCall{object->id(), "new", CallKind::New, {}, false, {}});
  }
  return object;
}

}  // namespace hart

namespace hart {

// Suspends the current thread's journal for its lifetime: for the host's
// own work, which is no call that the component makes.
class JournalPause {
 public:
  JournalPause();
  ~JournalPause();
  JournalPause(const JournalPause&) = delete;
  JournalPause& operator=(const JournalPause&) = delete;

 private:
  Journal* paused_;
};

}  // namespace hart
