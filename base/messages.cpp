/*
 * Builds a run-time message with its source place and reports it through the component model's
 * error sink.
 */
#include "base/messages.h"

#include <cstdio>

namespace m4q {

std::string PositionedMessage(const SourcePosition& at, std::string_view text) {
  // Two ints of at most 11 characters, four of punctuation and the terminator make 27, so nothing
  // is cut.
  char place[32];
  const int n = std::snprintf(place, sizeof place, ":%4d,%3d: ", at.line, at.column);
  std::string message;
  message.reserve(at.file.size() + static_cast<std::size_t>(n) + text.size());
  message.append(at.file);
  message.append(place, static_cast<std::size_t>(n));
  message.append(text);
  return message;
}

void ReportAt(const ModelRef& ComponentModel, const SourcePosition& at, std::string_view text) {
  const Ref<hart::HartErrorSink> sink = ComponentModel->ErrorSink();
  sink->ReportError(BStr(PositionedMessage(at, text)));
}

}  // namespace m4q
