// JSON text written as it is made: the bytes that nlohmann's dump(2) gives
// of the whole value (indent of two spaces a level, the same escaping, and
// bytes that are no UTF-8 replaced as error_handler_t::replace does), with
// no tree of values built. A run's steps and outcome are written this way
// because a JSON array or object that is not empty takes memory to be
// destroyed (its elements go through a heap stack of their own): a failed
// allocation there would be thrown out of a destructor and end ddhost
// through std::terminate. Here each scalar is a value of its own, whose
// destruction frees at most its text, and the text and the stack of open
// containers are a string and a vector, which free without taking memory.
// Making the text may run out of memory as any other step does
// (std::bad_alloc), and that is caught where the run's failures are.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tools/json/describe.h"

namespace ddhost {

class JsonText {
 public:
  // The text of a value that stands `depth` levels deep in the document:
  // each line after its first is indented for that depth.
  explicit JsonText(std::size_t depth = 0) : depth_(depth) {}

  // An object ('{') or array ('['), its elements given until Close.
  JsonText& Open(char bracket);
  JsonText& Close();
  // The key of the next value, in an object.
  JsonText& Key(std::string_view key);
  // A scalar: a string, number, boolean or null (not an array or object).
  JsonText& Scalar(const Json& value);
  JsonText& String(std::string_view text);
  JsonText& Strings(const std::vector<std::string>& texts);

  const std::string& text() const noexcept { return text_; }

 private:
  void BeforeValue();
  void Indent(std::size_t levels);

  struct Level {
    char close;
    bool filled;
  };
  std::string text_;
  std::size_t depth_;
  std::vector<Level> open_;
  bool keyed_ = false;  // a key was written, its value comes next
};

}  // namespace ddhost
