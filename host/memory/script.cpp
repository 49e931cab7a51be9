/*
 * Puts an answer into the words that the transcript and refusals show, a text passing through
 * Quote.
 */
#include "host/memory/script.h"

#include "host/text.h"

namespace hart {

std::string ScriptAnswer::describe() const {
  switch (kind) {
    case Kind::Confirm: return "confirm";
    case Kind::Number: return ShortestNumber(number);
    case Kind::Text: return Quote(text);
    case Kind::Abort: return "abort";
  }
  return "?";
}

}  // namespace hart
