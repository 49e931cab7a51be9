// The built ddhost run as a child process, with a temporary folder of its
// own for scripts, libraries and what the tool writes.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/library_files.h"

extern char** environ;

namespace m4q::testing {

struct Outcome {
  int exit_code = -1;
  std::string out;
  std::string err;
};

class DdhostRunner : public ::testing::Test {
 protected:
  // Runs ddhost with the arguments, and with the environment variables of
  // `env` ("NAME=VALUE") on top of this process's own. Its standard input is
  // /dev/null, so no run finds a terminal; its output goes to `to` when one
  // is given.
  Outcome Run(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
              const std::filesystem::path& to = {}) {
    std::vector<std::string> argv_text{program_};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<std::string> env_text = env;
    for (char** e = environ; *e != nullptr; ++e) env_text.emplace_back(*e);  // the first of a name wins
    std::vector<char*> argv, envp;
    for (auto& a : argv_text) argv.push_back(a.data());
    for (auto& e : env_text) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    const std::filesystem::path out = temp_ / "out", err = temp_ / "err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, to.empty() ? out.c_str() : to.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    Outcome outcome;
    if (spawned != 0) {
      ADD_FAILURE() << "cannot run " << argv[0];
      return outcome;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "ddhost ended by a signal: " << ReadText(err);
    outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = to.empty() ? ReadText(out) : std::string();
    outcome.err = ReadText(err);
    return outcome;
  }

  // Writes the file into the folder and gives its path.
  std::string Write(const std::string& name, const std::string& text) {
    WriteText(temp_ / name, text);
    return (temp_ / name).string();
  }

  TempFolder temp_;
  std::string program_ = M4Q_DDHOST;  // the ddhost that Run runs
};

}  // namespace m4q::testing
