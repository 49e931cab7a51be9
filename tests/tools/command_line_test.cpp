// ddhost's command line read directly: what each command takes, how often
// each option may be given, and what the line gives.
#include "tools/cli/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/class_ids.h"
#include "tools/io/failure.h"

namespace m4q::testing {
namespace {

using ddhost::Options;
using ddhost::UsageError;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

// The argv pointers point into args, this function's own copy, which is gone once it returns. The
// tests read the Options after that, so nothing in Options may point into argv.
Options Parse(std::vector<std::string> args) {
  // Takes the place of argv[0], so the cases list only the words typed after the program's name.
  // It has to come before the pointers are gathered: inserting moves the strings and would leave
  // earlier pointers dangling.
  args.insert(args.begin(), "ddhost");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  // The null ends argv as it does for main. It is not counted: args.size() is the number of words
  // with the program's name.
  argv.push_back(nullptr);
  return ddhost::ParseOptions(static_cast<int>(args.size()), argv.data());
}

// What each command takes, and how often each option may be given: the
// whole text of the usage error, before anything is loaded.
TEST(CommandLineTest, EachCommandTakesItsArgumentsAndOptions) {
  // A well-formed identity, so that the rows giving --clsid beside another --library or --clsid
  // are refused for the count and not for the form of the value.
  const std::string clsid = class_ids::kDDDataModel.ToString();
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  // Many rows fix which of several readings wins. In {"--set", "tag=x"} the second word is the
  // value of --set, so no command is left. "--library" as the last word has no value at all, while
  // "--library=" has an empty one, and the two give different messages.
  const Case cases[] = {
      {{}, "no command given"},
      {{"--set", "tag=x"}, "no command given"},
      {{"list", "items"}, "unknown command list"},
      // A word that begins with '-' is an option, but after "--".
      {{"-v", "items"}, "unknown option -v"},
      {{"items", "-x"}, "unknown option -x"},
      {{"-x=1", "items"}, "unknown option -x"},
      {{"-", "items"}, "unknown option -"},
      {{"x-"}, "unknown command x-"},
      {{"--", "-x"}, "unknown command -x"},
      {{"--", "--help"}, "unknown command --help"},
      {{"--", "-h"}, "unknown command -h"},
      {{"run"}, "run takes one method name"},
      {{"run", "self_test", "loop_test"}, "run takes one method name"},
      {{"show"}, "show needs at least one item name"},
      {{"register", "extra"}, "register takes no item names"},
      {{"unregister", "extra"}, "unregister takes no item names"},
      {{"info", "extra"}, "info takes no item names"},
      {{"items", "extra"}, "items takes no item names"},
      {{"dump", "extra"}, "dump takes no item names"},
      {{"info", "--script", "x.json"}, "--script and --language go with run"},
      {{"dump", "--language", "fr"}, "--script and --language go with run"},
      {{"show", "tag", "--script=x.json"}, "--script and --language go with run"},
      {{"items", "--language", "fr", "--language", "kt"}, "--script and --language go with run"},
      // Given is given, whatever the value: the default too.
      {{"info", "--language", "en"}, "--script and --language go with run"},
      {{"items", "--language", "fr", "--language", "en"}, "--script and --language go with run"},
      {{"items", "--language=en"}, "--script and --language go with run"},
      // The command's arguments are checked before its options.
      {{"info", "extra", "--script", "x.json"}, "info takes no item names"},
      {{"run", "self_test", "--script", "a.json", "--script", "b.json"}, "give --script once"},
      {{"--library", "a.so", "--library", "b.so", "info"}, "give one of --library and --clsid, once"},
      {{"--library", "a.so", "--clsid", clsid, "items"}, "give one of --library and --clsid, once"},
      {{"--clsid", clsid, "--library", "a.so", "items"}, "give one of --library and --clsid, once"},
      {{"--clsid", clsid, "--clsid", clsid, "items"}, "give one of --library and --clsid, once"},
      {{"--clsid", "{not-a-class}", "items"},
       "--clsid takes a class identity such as {6C2D9F40-8A1B-4C3E-B57D-1E2F30415263}"},
      {{"run", "self_test", "--language", "xx"}, "--language takes en, fr, de or kt, not \"xx\""},
      {{"run", "self_test", "--language=EN"}, "--language takes en, fr, de or kt, not \"EN\""},
      {{"--library=", "info"}, "--library needs a path"},
      {{"--library"}, "--library needs a value"},
      {{"items", "--set"}, "--set needs a value"},
      {{"--set", "sensor_1_type", "items"}, "--set takes VARIABLE=VALUE, not \"sensor_1_type\""},
      {{"--verbose", "items"}, "unknown option --verbose"},
      {{"--verbose=1", "items"}, "unknown option --verbose"},
      {{"--help", "--verbose"}, "unknown option --verbose"},
      {{"-h", "--verbose"}, "unknown option --verbose"},
  };
  for (const Case& c : cases) {
    // Parse runs inside the lambda so that the matcher sees the exception: it must be a UsageError
    // whose whole text equals says. EXPECT lets the later rows run after one fails, and the words
    // printed tell which row it was.
    EXPECT_THAT([&] { Parse(c.args); }, ThrowsMessage<UsageError>(StrEq(c.says))) << ::testing::PrintToString(c.args);
  }
}

TEST(CommandLineTest, TheLineGivesTheCommandItsNamesAndTheOptionsValues) {
  // Options stand before, between and after the names here, and both spellings of --set are used.
  // The word "tag" is a name, while "tag=x" goes to --set as its value.
  const Options show = Parse({"--library", "a.so", "show", "tag", "--set", "tag=x", "--set=message=A=B", "message"});
  // The test stops here on null, since the next line reads through the pointer.
  ASSERT_NE(show.command, nullptr);
  EXPECT_EQ(show.command->name, "show");
  EXPECT_EQ(show.names, (std::vector<std::string>{"tag", "message"}));
  EXPECT_EQ(show.library, "a.so");
  EXPECT_FALSE(show.class_id);
  // Each --set counts, in the order given.
  ASSERT_EQ(show.settings.size(), 2u);
  EXPECT_EQ(show.settings[0].variable, "tag");
  EXPECT_EQ(show.settings[0].value, "x");
  EXPECT_EQ(show.settings[1].variable, "message");
  // In "--set=message=A=B" the first '=' ends the option, the second ends the variable, and the
  // value keeps the rest, '=' included.
  EXPECT_EQ(show.settings[1].value, "A=B");
  // The default, as the line gives no --language. The value alone does not tell whether the option
  // was given: the table above has "--language en" refused with info.
  EXPECT_EQ(show.language, "en");
  EXPECT_FALSE(show.script);
  EXPECT_FALSE(show.help);

  const Options run = Parse({"--clsid=" + class_ids::kDDDataModel.ToString(), "run", "self_test", "--script=s.json",
                             "--language", "fr", "--language=kt"});
  ASSERT_NE(run.command, nullptr);
  EXPECT_EQ(run.command->name, "run");
  EXPECT_EQ(run.names, std::vector<std::string>{"self_test"});
  // The identity's text from ToString, read back by the parser, must give the same identity.
  EXPECT_EQ(run.class_id, class_ids::kDDDataModel);
  EXPECT_FALSE(run.library);
  EXPECT_EQ(run.script, "s.json");
  EXPECT_EQ(run.language, "kt");  // the last one counts
  // A later "en" replaces "fr" although it equals the default, so it must not be treated as an
  // option left out.
  EXPECT_EQ(Parse({"run", "self_test", "--language", "fr", "--language", "en"}).language, "en");
}

// After "--" every word is the command or one of its names; --help or -h
// before it stands alone, and beside any other word the options are still
// checked first.
TEST(CommandLineTest, DoubleDashEndsTheOptionsAndHelpStandsAlone) {
  // Without the "--", the last word would be an option that lacks its value and "--help" would ask
  // for the usage. Here both are plain names for show.
  const Options names = Parse({"show", "--", "--help", "--set"});
  EXPECT_FALSE(names.help);
  EXPECT_EQ(names.command->name, "show");
  EXPECT_EQ(names.names, (std::vector<std::string>{"--help", "--set"}));
  for (const auto& args : {std::vector<std::string>{"--help"}, std::vector<std::string>{"-h"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const Options o = Parse(args);
    EXPECT_TRUE(o.help);
    // Help comes with no command, so code that uses Options has to look at help before it reads
    // through command.
    EXPECT_EQ(o.command, nullptr);
  }
  // The message names the spelling that comes first on the line: "-h --help" is told as -h. For
  // "info x --help" this error wins over the one that info takes no names, and a word after "--"
  // still counts as beside --help.
  const struct {
    std::vector<std::string> args;
    std::string says;
  } refused[] = {
      {{"--help", "extra"}, "give --help alone"},
      {{"info", "--help"}, "give --help alone"},
      {{"info", "x", "--help"}, "give --help alone"},
      {{"run", "-h", "self_test"}, "give -h alone"},
      {{"-h", "--help"}, "give -h alone"},
      {{"--help", "--library", "a.so"}, "give --help alone"},
      {{"--help", "--", "x"}, "give --help alone"},
  };
  for (const auto& c : refused) {
    EXPECT_THAT([&] { Parse(c.args); }, ThrowsMessage<UsageError>(StrEq(c.says))) << ::testing::PrintToString(c.args);
  }
}

}  // namespace
}  // namespace m4q::testing
