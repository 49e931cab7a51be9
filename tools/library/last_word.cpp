/*
 * Writes and reads back short records of a process number, a space, a word and a NUL. The reader
 * splits at each NUL and sorts every record by its number and its opening word, into the child's,
 * another process's or spoiled.
 */
#include "tools/library/last_word.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>

#include "host/full_write.h"

namespace ddhost {

void WriteLastWord(int pipe, std::string_view word, std::string_view more) noexcept {
  char text[PIPE_BUF];
  const int size =
      std::snprintf(text, sizeof text, "%d %.*s%.*s", static_cast<int>(::getpid()), static_cast<int>(word.size()),
                    word.data(), static_cast<int>(more.size()), more.data());
  if (size < 0) return;
  // snprintf returns the length it wanted: if that is 5000 and the buffer 4096, min gives 4095 and
  // the NUL makes 4096.
  const std::size_t length = std::min(static_cast<std::size_t>(size), sizeof text - 1) + 1;  // with its NUL
  hart::WriteWhole(pipe, std::string_view(text, length));
}

namespace {

// Whether `text` begins with one of `words`.
bool IsWord(std::string_view text, std::span<const std::string_view> words) {
  return std::any_of(words.begin(), words.end(), [&](std::string_view word) { return text.starts_with(word); });
}

}  // namespace

LastWords ReadLastWords(std::string_view said, pid_t child, std::span<const std::string_view> words) {
  LastWords read;
  while (!said.empty()) {
    const std::size_t end = said.find('\0');
    const std::string_view record = said.substr(0, end);
    said.remove_prefix(end == std::string_view::npos ? said.size() : end + 1);
    pid_t speaker = 0;
    const auto [rest, error] = std::from_chars(record.data(), record.data() + record.size(), speaker);
    // A tail without a NUL is incomplete and counts as spoiled, even if its number parses.
    const bool numbered =
        end != std::string_view::npos && error == std::errc() && rest != record.data() + record.size() && *rest == ' ';
    const std::string_view text = numbered ? record.substr(static_cast<std::size_t>(rest + 1 - record.data())) : "";
    if (!numbered || !IsWord(text, words)) {
      read.spoiled = true;
    } else if (speaker == child) {
      // Later records overwrite earlier ones, so the last one stays.
      read.of_child = text;
    } else {
      read.of_others = true;
    }
  }
  return read;
}

}  // namespace ddhost
