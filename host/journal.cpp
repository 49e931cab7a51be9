/*
 * Keeps one journal pointer per thread and appends, renders and, on request, fails the calls that
 * reach the journal through it. Record stores a call before it tests for failure, so a failed call
 * stays in the list. JournalScope and JournalPause save the pointer and put it back, so nested
 * ones must end in reverse order of creation.
 */
#include "host/journal.h"

namespace hart {

namespace {
thread_local Journal* current_journal = nullptr;
}  // namespace

std::string HostCall::text() const {
  std::string out;
  switch (kind) {
    case CallKind::New: return "new " + target;
    case CallKind::Get:
    case CallKind::Put: {
      out = target + "." + member;
      // A Put's last argument is the value, not an index: {"0", "False"} leaves one index and
      // gives "(0) = False".
      const std::size_t indices = kind == CallKind::Put && !args.empty() ? args.size() - 1 : args.size();
      if (indices > 0) {
        out += "(";
        for (std::size_t i = 0; i < indices; ++i) out += (i ? ", " : "") + args[i];
        out += ")";
      }
      if (kind == CallKind::Put && !args.empty()) out += " = " + args.back();
      return out;
    }
    case CallKind::Call: {
      out = target + "." + member + "(";
      for (std::size_t i = 0; i < args.size(); ++i) out += (i ? ", " : "") + args[i];
      return out + ")";
    }
  }
  return out;
}

// Held as an absolute position: after 5 calls, FailAt(2) stores 7. Passing 0 disarms it.
void Journal::FailAt(std::size_t n) { fail_at_ = n == 0 ? 0 : calls_.size() + n; }

void Journal::FailWhen(Rule rule) { fail_when_ = std::move(rule); }

Journal::Rule Journal::Member(std::string_view member) {
  return [m = std::string(member)](const HostCall& call) { return call.member == m; };
}

Journal::Rule Journal::Text(std::string_view fragment) {
  return [f = std::string(fragment)](const HostCall& call) { return call.text().find(f) != std::string::npos; };
}

Journal::Rule Journal::NthMatch(Rule rule, std::size_t n) {
  // The count lives in the closure and advances only on calls that the inner rule matches.
  return [rule = std::move(rule), n, seen = std::size_t{0}](const HostCall& call) mutable {
    return rule(call) && ++seen == n;
  };
}

std::vector<std::string> Journal::lines() const {
  std::vector<std::string> out;
  out.reserve(calls_.size());
  for (const auto& call : calls_) out.push_back(call.text());
  return out;
}

std::size_t Journal::count(std::string_view member) const {
  std::size_t n = 0;
  for (const auto& call : calls_) n += call.member == member ? 1 : 0;
  return n;
}

void Journal::Clear() {
  calls_.clear();
  fail_at_ = 0;
  fail_when_ = nullptr;
}

void Journal::Record(HostCall call) {
  calls_.push_back(std::move(call));
  HostCall& recorded = calls_.back();
  bool fail = fail_at_ != 0 && calls_.size() == fail_at_;
  // A call that fails by position never reaches the rule, which stays armed and does not count it.
  if (!fail && fail_when_ && fail_when_(recorded)) {
    fail = true;
    fail_when_ = nullptr;
  }
  if (fail) {
    // Either kind of failure drops the pending position.
    fail_at_ = 0;
    recorded.failed = true;
    throw HostError(E_FAIL, "host call failed: " + recorded.text());
  }
}

void Journal::NoteResult(std::string result) {
  // A call recorded in between would receive this result instead.
  if (!calls_.empty()) calls_.back().result = std::move(result);
}

JournalScope::JournalScope(Journal& journal) : previous_(current_journal) { current_journal = &journal; }

JournalScope::~JournalScope() { current_journal = previous_; }

JournalPause::JournalPause() : paused_(current_journal) { current_journal = nullptr; }

JournalPause::~JournalPause() { current_journal = paused_; }

namespace detail {

Journal* CurrentJournal() noexcept { return current_journal; }

std::string Describe(double v) { return ShortestNumber(v); }

}  // namespace detail
}  // namespace hart
