// ddhost: loads the device description component the way a host does and
// shows what it answers, as JSON.
//
// The commands and options are the tables of tools/cli/command_line.cpp;
// `ddhost --help` prints the usage made from them.
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>

#include "tools/cli/command_line.h"
#include "tools/cli/commands.h"
#include "tools/cli/session.h"
#include "tools/io/failure.h"
#include "tools/io/output.h"
#include "tools/io/signals.h"
#include "tools/io/writer.h"
#include "tools/run/last_resort.h"

namespace ddhost {
namespace {

namespace fs = std::filesystem;

// The library beside this program, else the one built with it.
fs::path DefaultLibrary() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) NeedProcessFileSystem("cannot find the component library beside ddhost");
  if (!ec) {
    const fs::path beside = self.parent_path() / "KVXWQZH997A0101.so";
    if (fs::exists(beside, ec)) return beside;
  }
  return M4Q_BUILT_LIBRARY;
}

int Run(const Options& o) {
  // The library beside ddhost is looked for only where no other is named.
  Session session(o, o.library || o.class_id ? fs::path() : DefaultLibrary());
  NameLibraryInFaults(session.library().path());
  if (!o.command->uses_host && !o.settings.empty()) session.host();
  const Result result = o.command->handler(session);
  const bool written =
      result.written || WriteStandardOutput(result.out.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
  if (!written || !result.ok) return 1;
  return result.bad_input ? 2 : 0;
}

// The command line's command, each failure told: the exit code.
int RunCommandLine(int argc, char** argv) {
  try {
    const Options options = ParseOptions(argc, argv);
    if (options.help) {
      return WriteStandardOutput(Usage()) ? 0 : 1;
    }
    return Run(options);
  } catch (const UsageError& e) {
    Tell(std::string(e.what()) + " (ddhost --help tells the usage)");
    return 2;
  } catch (const InputError& e) {
    Tell(e.what());
    return 2;
  } catch (const std::bad_alloc&) {
    TellOutOfMemory();
  } catch (const std::exception& e) {
    Tell(e.what());
  } catch (...) {
    Tell("unexpected failure");
  }
  return 1;
}

}  // namespace
}  // namespace ddhost

int main(int argc, char** argv) {
  if (!ddhost::FillClosedStandardDescriptors()) {  // before anything else is opened
    ddhost::Tell("cannot open /dev/null in place of a closed standard input, output or error");
    return 1;
  }
  ddhost::IgnoreWriteSignals();
  ddhost::SetLastResort();
  const ddhost::EndBySignal end_by_signal;  // on every way out, once all is told
  const ddhost::StandardError standard_error;
  const int status = ddhost::RunCommandLine(argc, argv);
  // Once the last line is written, before a run signal that came ends ddhost.
  return ddhost::WaitForTerminalReaders() ? status : 1;
}
