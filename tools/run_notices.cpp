/*
 * Builds the closing lines of a run as strings and leaves the printing to the caller. The first
 * two tell of a body that failed, with or without abort methods run after it; the third depends
 * only on what is known of the output.
 */
#include "tools/run_notices.h"

#include "tools/hex_code.h"

namespace ddhost {

std::string HostAbortNotice(const std::string& method, const hart::Status& body, const HostAbort& done) {
  std::string told = method + (body.code == hart::E_OUTOFMEMORY ? " ran out of memory" : " ended with an error") +
                     "; as on Abort, the host ran its pending abort methods";
  // Where not_run is set, error must be set too, as it is read unchecked. The methods that did run
  // before it are not named in this line.
  if (done.not_run) return told + ", but " + *done.not_run + " could not run (" + done.error->text + ")";
  std::string names;
  // Names "A" and "B" give "A, B": the separator is left out while the list is still empty.
  for (const std::string& name : done.ran) names += (names.empty() ? "" : ", ") + name;
  return told + ": " + names;
}

std::string BodyErrorNotice(const std::string& method, const hart::Status& body) {
  return method + " ended with an error, with no abort method pending: " + body.text + " (" + HexCode(body.code) + ")";
}

std::string OutputMayBeFixedNotice(const std::string& method, const hart::OutputFix& fix) {
  const std::string told = method + " ended, and the output may still be fixed";
  // Tested first, so an unconfirmed leave is told even where a current is known.
  if (fix.leave_unconfirmed) {
    return told + ": the device did not confirm the command 40 that leaves fixed-current mode";
  }
  if (fix.current.empty()) {
    return told + ": the device accepted command 40 with a current that is not known (the variable that its request "
                  "names does not resolve or holds no number), and none known to leave fixed-current mode after it";
  }
  return told + " at " + fix.current +
         " mA: the device accepted command 40 with that current, and none that leaves fixed-current mode after it";
}

}  // namespace ddhost
