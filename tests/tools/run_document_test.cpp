// The JSON of a run as it is written: each step described, and the whole
// document written piece by piece while the run goes on, the same text as
// the document written at once; the run's messages past a block in a
// temporary file made then, whose failures are failures of the output.
#include "tools/run/run_document.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/test_environment.h"
#include "tests/support/test_host.h"
#include "tests/support/written_run.h"
#include "tests/tools/wrapped_calls.h"
#include "tools/io/temporary_file.h"
#include "tools/run/run_method.h"

namespace m4q::testing {
namespace {

using ddhost::Json;

// A step as the document holds it, read back.
Json Described(const hart::TranscriptStep& step) {
  std::string written;
  const ddhost::TextSink writer = [&written](std::string_view text) { written += text; };
  ddhost::RunDocumentWriter document(writer, step.method, "en");
  document.Step(step);
  document.End("null");
  return Json::parse(written)["Transcript"].at(0);
}

// The outcome's text, as a run makes it.
std::string OutcomeText(const Json& outcome) { return TreeText(outcome, 1); }

// The descriptor of this process that is open on a file in the folder (the
// messages' temporary file, which has no name there: "FOLDER/#INODE
// (deleted)"), or -1.
int OpenIn(const std::filesystem::path& folder) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
    if (!error && target.parent_path() == folder) return std::stoi(entry.path().filename().string());
  }
  return -1;
}

// The bytes of the messages' text that the writer holds in memory: their
// elements as the document writes them ("\n    " or ",\n    " and the
// quoted text, none here to escape) less what the temporary file took.
std::size_t HeldOf(std::size_t text, const std::filesystem::path& folder) {
  const int fd = OpenIn(folder);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return text;
  return text - static_cast<std::size_t>(st.st_size);
}

std::size_t ElementSize(std::size_t index, std::string_view message) {
  return (index == 0 ? 5 : 6) + message.size() + 2;
}

// A step shows what it has, in a fixed order, and leaves out the rest: the
// status bytes of a reply always, its other parts where they are set.
TEST(TranscriptStep, ShowsWhatTheStepHasInOrder) {
  hart::TranscriptStep bare;
  bare.method = "loop_test";
  bare.builtin = "Delay";
  bare.arguments = {"3"};
  hart::TranscriptStep full = bare;
  full.builtin = "SendCommandWithStatus";
  full.shown = "Shown";
  full.options = {"Yes", "No"};
  full.answer = "1";
  full.command = 40;
  full.reply = hart::ScriptReply{3, 64, 2, true, {1, 2}, {{"write_protect", hart::Variant::I4(1)}}};
  full.result = "0";
  full.aborted_run = true;
  hart::TranscriptStep answered_zero = bare;
  answered_zero.reply = hart::ScriptReply{};
  EXPECT_EQ(Described(bare).dump(), R"({"Method":"loop_test","Builtin":"Delay","Arguments":["3"]})");
  EXPECT_EQ(Described(full).dump(),
            R"({"Method":"loop_test","Builtin":"SendCommandWithStatus","Arguments":["3"],"Shown":"Shown",)"
            R"("Options":["Yes","No"],"Answer":"1","Command":40,"Reply":{"ResponseCode":3,"DeviceStatus":64,)"
            R"("CommStatus":2,"NoDevice":true,"MoreStatus":[1,2],"Values":{"write_protect":1}},)"
            R"("Result":"0","AbortsTheRun":true})");
  EXPECT_EQ(
      Described(answered_zero).dump(),
      R"({"Method":"loop_test","Builtin":"Delay","Arguments":["3"],"Reply":{"ResponseCode":0,"DeviceStatus":0}})");
}

// A value that a reply sets is shown as the run's views show it
// (DescribeValue), arrays of numbers too.
TEST(TranscriptStep, ShowsAReplysValuesAsTheViewsDo) {
  const std::pair<const char*, hart::Variant> values[] = {
      {"an empty array", hart::Variant::Array(hart::NewIntArray({}))},
      {"an array", hart::Variant::Array(hart::NewIntArray({1, -2, 3}))},
      {"no array", hart::Variant::Array(nullptr)},
      {"a single", hart::Variant::R4(0.01f)},
      {"a text", hart::Variant::Text("mA\n")},
      {"a boolean", hart::Variant::Bool(true)},
      {"empty", hart::Variant()},
  };
  for (const auto& [name, value] : values) {
    SCOPED_TRACE(name);
    hart::TranscriptStep step;
    step.reply = hart::ScriptReply{0, 0, 0, false, {}, {{"v", value}}};
    EXPECT_EQ(Described(step)["Reply"]["Values"]["v"], ddhost::DescribeValue(value));
  }
}

// Written piece by piece, the document is the text that dump(2) gives of the
// whole, byte for byte: with no step, one, and several, and with texts that
// hold a line break or are no UTF-8.
TEST(RunDocumentWriter, WritesTheTextOfTheWholeDocument) {
  hart::TranscriptStep step;
  step.method = "dac_trim";
  step.builtin = "EditDeviceVariable";
  step.arguments = {"\"ma_analog_output_1_value\"", "4"};
  step.shown = "Enter the meter value\r\n\x9b";
  step.answer = "4.01";
  hart::TranscriptStep command;
  command.method = "leave_fixed_current_mode";
  command.builtin = "SendCommandWithStatus";
  command.command = 40;
  command.reply = hart::ScriptReply{0, 0, 0, false, {}, {{"ma_analog_output_1_value", hart::Variant::R8(0)}}};
  const Json messages = Json::array({"a message", "two\nlines", "no UTF-8: \xff"});
  const Json outcome = Json::parse(R"({"Returned": false, "Aborted": true,
      "Error": {"Code": "0x80004005", "Text": "failed"}, "AbortMethodsPending": []})");
  const std::vector<std::vector<hart::TranscriptStep>> runs = {{}, {step}, {step, command, step}};
  const auto described = [](const std::vector<hart::TranscriptStep>& steps) {
    Json out = Json::array();
    for (const auto& one : steps) out.push_back(Described(one));
    return out;
  };
  for (const auto& steps : runs) {
    for (const std::size_t sent : {0, 1, 3}) {
      SCOPED_TRACE(std::to_string(steps.size()) + " steps, " + std::to_string(sent) + " messages");
      const Json sent_messages(messages.begin(), messages.begin() + static_cast<std::ptrdiff_t>(sent));
      std::string written;
      const ddhost::TextSink writer = [&written](std::string_view text) { written += text; };
      ddhost::RunDocumentWriter document(writer, "dac_trim", "fr");
      for (std::size_t i = 0; i < std::max(steps.size(), sent); ++i) {  // steps and messages interleaved
        if (i < steps.size()) document.Step(steps[i]);
        if (i < sent) document.Message(sent_messages[i].get<std::string>());
      }
      document.End(OutcomeText(outcome));
      const Json whole = {{"Method", "dac_trim"},
                          {"Language", "fr"},
                          {"Transcript", described(steps)},
                          {"Messages", sent_messages},
                          {"Outcome", outcome}};
      EXPECT_EQ(written, whole.dump(2, ' ', false, Json::error_handler_t::replace));
    }
  }
}

// The messages are held up to a block, then written out into a temporary
// file in TMPDIR, made then: however many a run sends, the writer holds
// less than a block of them in memory. Where the file cannot be made, they
// are held in memory instead. Either way the document holds them all, in
// order, as dump(2) writes them.
TEST(RunDocumentWriter, HoldsLessThanABlockOfMessagesWhereTheyCanBeWrittenOut) {
  TempFolder temp;
  WriteText(temp / "file", "");
  struct Case {
    const char* name;
    std::string folder;
    std::size_t sent;  // bytes of messages
    bool written_out;
  } const cases[] = {
      {"spilled", temp.path().string(), 5 * ddhost::kBlock, true},
      {"no folder, not spilled", (temp / "missing").string(), ddhost::kBlock / 2, true},
      {"no folder, held", (temp / "missing").string(), 5 * ddhost::kBlock, false},
      {"a file, held", (temp / "file").string(), 5 * ddhost::kBlock, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScopedEnv tmpdir("TMPDIR", c.folder);
    std::string written;
    const ddhost::TextSink writer = [&written](std::string_view text) { written += text; };
    ddhost::RunDocumentWriter document(writer, "loop_test", "en");
    Json messages = Json::array();
    std::size_t most_held = 0;
    for (std::size_t i = 0, sent = 0, text = 0; sent < c.sent; ++i) {
      messages.push_back("message " + std::to_string(i) + ": reference evaluates to Nothing");
      const std::string& message = messages.back().get_ref<const std::string&>();
      document.Message(message);
      sent += message.size();
      text += ElementSize(i, message);
      most_held = std::max(most_held, HeldOf(text, c.folder));
    }
    EXPECT_EQ(most_held < ddhost::kBlock, c.written_out);
    const std::size_t before_end = written.size();
    const Json outcome = {{"Returned", true}};
    document.End(OutcomeText(outcome));
    EXPECT_FALSE(document.failure());
    EXPECT_GE(written.size() - before_end, c.sent);  // not written before the end
    const Json whole = {{"Method", "loop_test"},
                        {"Language", "en"},
                        {"Transcript", Json::array()},
                        {"Messages", messages},
                        {"Outcome", outcome}};
    EXPECT_EQ(written, whole.dump(2, ' ', false, Json::error_handler_t::replace));
  }
}

// A step whose text cannot be written (memory ran out as the writer took
// it) is not counted: given again, the document is whole, the first step
// of the transcript too.
TEST(RunDocumentWriter, AStepThatCouldNotBeWrittenIsNotCounted) {
  hart::TranscriptStep step;
  step.method = "loop_test";
  step.builtin = "Delay";
  step.arguments = {"3"};
  for (const std::size_t failing : {0, 1}) {
    SCOPED_TRACE("the step that fails: " + std::to_string(failing));
    std::string written;
    std::size_t calls = 0;
    const ddhost::TextSink writer = [&](std::string_view text) {
      if (calls++ == failing + 1) throw std::bad_alloc();  // the opening is the first call
      written += text;
    };
    ddhost::RunDocumentWriter document(writer, "loop_test", "en");
    for (std::size_t i = 0; i < 2; ++i) {
      if (i == failing) {
        EXPECT_THROW(document.Step(step), std::bad_alloc);
      }
      document.Step(step);
    }
    document.End(OutcomeText({{"Returned", true}}));
    const Json whole = {{"Method", "loop_test"},
                        {"Language", "en"},
                        {"Transcript", {Described(step), Described(step)}},
                        {"Messages", Json::array()},
                        {"Outcome", {{"Returned", true}}}};
    EXPECT_EQ(written, whole.dump(2, ' ', false, Json::error_handler_t::replace));
  }
}

// Messages that cannot be read back from their temporary file cut the
// document short where they begin, and the end says why: a failed read (the
// file's descriptor now one that cannot be read), and a file found shorter
// than what was written into it.
TEST(RunDocumentWriter, MessagesThatCannotBeReadBackAreAnOutputFailure) {
  TempFolder temp;
  const ScopedEnv tmpdir("TMPDIR", temp.path().string());
  struct Case {
    const char* name;
    bool (*spoil)(int fd);
    std::string reason;
  } const cases[] = {
      {"a failed read",
       [](int fd) {
         const int write_only = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
         const bool done = write_only >= 0 && ::dup3(write_only, fd, O_CLOEXEC) == fd;
         ::close(write_only);
         return done;
       },
       std::strerror(EBADF)},
      {"cut short", [](int fd) { return ::ftruncate(fd, 0) == 0; }, "it is cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string written;
    const ddhost::TextSink writer = [&written](std::string_view text) { written += text; };
    ddhost::RunDocumentWriter document(writer, "loop_test", "en");
    for (std::size_t sent = 0; sent <= ddhost::kBlock; sent += 100) {
      document.Message(std::string(100, 'm'));
    }
    const int spool = OpenIn(temp.path());
    ASSERT_GE(spool, 0) << "no temporary file";
    ASSERT_TRUE(c.spoil(spool));
    document.End(OutcomeText({{"Returned", true}}));
    ASSERT_TRUE(document.failure()) << "the end did not fail";
    EXPECT_EQ(document.failure()->Line(), "cannot write the output: the temporary file for the run's messages in " +
                                              ddhost::TemporaryFolder() + " cannot be read back: " + c.reason);
    EXPECT_TRUE(written.ends_with("\"Messages\": [")) << written.substr(written.size() - 100);
  }
}

// A temporary file that cannot grow (past the limit of a file's size, with
// SIGXFSZ ignored, in a child process), as a full disk: what it took is
// read back, the rest is held in memory, and the document is whole.
TEST(RunDocumentWriter, MessagesThatCannotBeWrittenOutAreHeld) {
  TempFolder temp;
  const ScopedEnv tmpdir("TMPDIR", temp.path().string());
  const int code = InChild([&] {
    const rlimit limit{16384, 16384};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0 || ::signal(SIGXFSZ, SIG_IGN) == SIG_ERR) return 10;
    std::string written;
    const ddhost::TextSink writer = [&written](std::string_view text) { written += text; };
    ddhost::RunDocumentWriter document(writer, "loop_test", "en");
    Json messages = Json::array();
    std::size_t text = 0;
    for (std::size_t sent = 0; sent <= 3 * ddhost::kBlock; sent += 100) {
      messages.push_back(std::string(99, 'm') + std::to_string(sent));
      const std::string& message = messages.back().get_ref<const std::string&>();
      document.Message(message);
      text += ElementSize(messages.size() - 1, message);
    }
    if (HeldOf(text, temp.path()) < 2 * ddhost::kBlock) return 11;
    document.End(OutcomeText({{"Returned", true}}));
    if (document.failure()) return 13;
    const Json whole = {{"Method", "loop_test"},
                        {"Language", "en"},
                        {"Transcript", Json::array()},
                        {"Messages", messages},
                        {"Outcome", {{"Returned", true}}}};
    return written == whole.dump(2, ' ', false, Json::error_handler_t::replace) ? 0 : 12;
  });
  EXPECT_EQ(code, 0) << "10: no limit set, 11: not held, 12: the document differs, 13: a failure";
}

// The messages' temporary file has no name from the start, or from the
// moment it is made on a filesystem without unnamed files: it is open for
// reading and writing, closed on exec, only its owner may use it, and it
// leaves nothing in the folder. A folder that is missing or no folder gives
// the system's reason.
TEST(TemporaryFile, HasNoNameAndIsClosedOnExec) {
  TempFolder temp;
  WriteText(temp / "file", "");
  struct Case {
    const char* name;
    std::string folder;
    int error;  // 0: made
  } const cases[] = {
      {"a folder", (temp / "folder").string(), 0},
      {"a missing folder", (temp / "missing").string(), ENOENT},
      {"a file", (temp / "file").string(), ENOTDIR},
  };
  std::filesystem::create_directory(temp / "folder");
  for (const Case& c : cases) {
    for (const bool unnamed : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (unnamed ? ", unnamed" : ", named"));
      errno = 0;
      refuse_unnamed_files = !unnamed;
      const hart::UniqueFd made = ddhost::MakeTemporaryFile(c.folder);
      refuse_unnamed_files = false;
      const int fd = made.get();
      if (c.error != 0) {
        EXPECT_EQ(fd, -1);
        EXPECT_EQ(errno, c.error);
        continue;
      }
      ASSERT_GE(fd, 0) << std::strerror(errno);
      struct stat st {};
      ASSERT_EQ(::fstat(fd, &st), 0);
      EXPECT_EQ(st.st_nlink, 0u);
      EXPECT_EQ(st.st_mode & 0777, 0600u);
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ(::fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
      EXPECT_EQ(::fcntl(fd, F_GETFL) & O_ACCMODE, O_RDWR);
      EXPECT_TRUE(std::filesystem::is_empty(c.folder));
    }
  }
}

// A run's JSON, written as it is made, is the text that dump(2) gives of
// the document it makes (RunWritten holds it to that): with steps and
// messages (a text that is no UTF-8 among them), and with none (the first
// host call of the body fails).
TEST(WrittenRun, IsTheWholeDocumentsText) {
  struct Case {
    const char* name;
    std::size_t failing_call;  // 0: none
  };
  for (const Case c : {Case{"steps", 0}, Case{"no step", 1}}) {
    SCOPED_TRACE(c.name);
    hart::Script script;
    script.answers = {hart::ScriptAnswer::Confirm(), hart::ScriptAnswer::Number(0), hart::ScriptAnswer::Text("\x9b")};
    TestHost t;
    t.RegisterAll();
    t.SetVariableCodes(250, 1, 250, 250);  // the primary variable not used: each use sends a message
    if (c.failing_call) t.journal().FailAt(c.failing_call);
    const WrittenRun written = RunWritten(t.host(), t.dd(), "loop_test", script);
    ASSERT_TRUE(written.document.is_object());
    EXPECT_EQ(written.document["Transcript"].empty(), c.failing_call != 0);
    EXPECT_EQ(written.document["Messages"].empty(), c.failing_call != 0);
    EXPECT_EQ(written.document["Outcome"]["Returned"], c.failing_call == 0);
  }
}

// Where the messages' temporary file cannot be made, the run's JSON is the
// one written with it (the host's objects are numbered on), and nothing is
// unwritten.
TEST(WrittenRun, IsTheSameWhereItsMessagesCannotBeWrittenOut) {
  TempFolder temp;
  std::vector<Json> documents;
  for (const std::string& folder : {temp.path().string(), (temp / "missing").string()}) {
    SCOPED_TRACE("TMPDIR=" + folder);
    const ScopedEnv tmpdir("TMPDIR", folder);
    TestHost t;
    t.RegisterAll();
    t.SetVariableCodes(250, 1, 250, 250);  // each 4 mA loop sends two messages
    std::size_t asked = 0;
    const hart::ScriptedRun::Asker asker = [&](const hart::PromptView&) -> std::optional<hart::ScriptAnswer> {
      if (++asked > 600) return std::nullopt;  // past a block of messages: aborted
      return asked % 2 == 0 ? hart::ScriptAnswer::Number(0) : hart::ScriptAnswer::Confirm();
    };
    const WrittenRun written = RunWritten(t.host(), t.dd(), "loop_test", {}, asker);
    EXPECT_FALSE(written.run.unwritten);
    ASSERT_TRUE(written.document.is_object());
    EXPECT_GT(written.document["Messages"].size(), 500u);
    documents.push_back(written.document);
  }
  ASSERT_EQ(documents.size(), 2u);
  EXPECT_EQ(documents.front()["Transcript"].size(), documents.back()["Transcript"].size());
  EXPECT_EQ(documents.front()["Messages"], documents.back()["Messages"]);
  EXPECT_EQ(documents.front()["Outcome"], documents.back()["Outcome"]);
}

// Each step is written when it is made, not held until the run ends: by
// each prompt, what the steps before it made has been written.
TEST(WrittenRun, WritesEachStepAsItIsMade) {
  TestHost t;
  t.RegisterAll();
  std::size_t written = 0;
  std::vector<std::size_t> written_at_prompts;
  const hart::ScriptedRun::Asker asker = [&](const hart::PromptView&) -> std::optional<hart::ScriptAnswer> {
    written_at_prompts.push_back(written);
    if (written_at_prompts.size() >= 3) return std::nullopt;
    return written_at_prompts.size() % 2 ? hart::ScriptAnswer::Confirm() : hart::ScriptAnswer::Number(0);
  };
  const ddhost::TextSink writer = [&](std::string_view text) { written += text.size(); };
  ddhost::RunMethod(t.host(), t.dd(), "loop_test", {}, "en", {writer, {}}, asker);
  ASSERT_GE(written_at_prompts.size(), 3u);  // the abort method asks as well
  EXPECT_GT(written_at_prompts[0], 0u);      // the steps before the first prompt
  EXPECT_LT(written_at_prompts[0], written_at_prompts[1]);
  EXPECT_LT(written_at_prompts[1], written_at_prompts[2]);
}

}  // namespace
}  // namespace m4q::testing
