// The trial load's child's last word to ddhost, on a pipe that every process
// that the library starts holds too: written as the writer's process number,
// a space, the word and a NUL, in one write; read back as the child's last
// word, whether another process wrote one, and whether something else was
// written there. A word is one of the few that the child says, with what
// follows it: a record that the library writes in the same shape ("1
// component loaded" and a NUL) is none.
#pragma once

#include <sys/types.h>

#include <span>
#include <string>
#include <string_view>

namespace ddhost {

// Writes the word, with `more` after it, on the pipe, as this process's, in
// one write, so that the words of processes that write one at the same time
// are not mixed (a pipe takes PIPE_BUF bytes at once); cut to fit there.
void WriteLastWord(int pipe, std::string_view word, std::string_view more = {}) noexcept;

// What was written on the pipe, as ReadLastWords finds it.
struct LastWords {
  // The last whole word of the child; empty where it wrote none, or none
  // came whole.
  std::string of_child;
  // Whether another process wrote one: one that the library started, which
  // went on as the child would, a process left behind.
  bool of_others = false;
  // Whether something there is no word: text that a process wrote on the
  // pipe as no word (a library that logs a line or a numbered record on
  // every pipe that it has), which spoils a word that it runs into, or a
  // word cut short. The words before and after it are read all the same.
  bool spoiled = false;
};
// `words`: those that the child says; a word begins with one of them.
LastWords ReadLastWords(std::string_view said, pid_t child, std::span<const std::string_view> words);

}  // namespace ddhost
