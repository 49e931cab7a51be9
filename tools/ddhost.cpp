// ddhost: loads the device description component the way a host does and
// shows what it answers, as JSON.
//
// The commands and options are the tables of tools/command_line.cpp;
// `ddhost --help` prints the usage made from them.
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "tools/command_line.h"
#include "tools/commands.h"
#include "tools/failure.h"
#include "tools/output.h"
#include "tools/script.h"
#include "tools/session.h"
#include "tools/signals.h"

namespace ddhost {
namespace {

namespace fs = std::filesystem;

// The library beside this program, else the one built with it.
fs::path DefaultLibrary() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path beside = self.parent_path() / "KVXWQZH997A0101.so";
    if (fs::exists(beside, ec)) return beside;
  }
  return M4Q_BUILT_LIBRARY;
}

int Run(const Options& o) {
  Session session(o, DefaultLibrary());
  if (!o.command->uses_host && !o.settings.empty()) session.host();
  const Result result = o.command->handler(session);
  if (!result.written) WriteOut(result.out.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
  return result.ok ? 0 : 1;
}

// The exit code of the command line, each failure told in one line.
int Main(int argc, char** argv) {
  try {
    const Options options = ParseOptions(argc, argv);
    if (options.help) {
      WriteOut(Usage());
      return 0;
    }
    return Run(options);
  } catch (const UsageError& e) {
    Tell(std::string(e.what()) + " (ddhost --help tells the usage)");
    return 2;
  } catch (const ScriptError& e) {
    Tell(e.what());
    return 2;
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
  ddhost::IgnoreBrokenPipe();
  const int code = ddhost::Main(argc, argv);
  ddhost::EndByCaughtSignal();  // a run that a signal aborted ends by that signal, all told
  return code;
}
