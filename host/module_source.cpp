/*
 * Maps the identity of a module's copy, its device and inode, to the descriptor of the file it was
 * copied from. One list serves the whole process, and its mutex is held for each change and
 * lookup.
 */
#include "host/module_source.h"

#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "host/error.h"

namespace hart {

namespace {

struct Record {
  dev_t device;
  ino_t inode;
  int source;
};

// Every component that a host of this process loaded from a copy and has
// not unloaded; a host may load components on more than one thread.
struct Records {
  std::mutex lock;
  std::vector<Record> records;

  void Erase(dev_t device, ino_t inode) {
    // Both parts must match, since an inode number is unique only within its device.
    std::erase_if(records, [&](const Record& r) { return r.device == device && r.inode == inode; });
  }
};

Records& AllRecords() {
  static Records all;
  return all;
}

}  // namespace

void RecordModuleSource(int copy, int source) {
  struct stat st {};
  // Both descriptors are checked before the list is touched, so a failure leaves an earlier record
  // in place.
  if (::fstat(copy, &st) != 0) throw HostError(E_INVALIDARG, "no open file to record as the copy of a module");
  struct stat copied_from {};
  if (::fstat(source, &copied_from) != 0) {
    throw HostError(E_INVALIDARG, "no open file to record as the source of a module");
  }
  Records& all = AllRecords();
  const std::lock_guard<std::mutex> hold(all.lock);
  // Erasing first keeps one record per copy, so a lookup cannot meet an older source.
  all.Erase(st.st_dev, st.st_ino);
  all.records.push_back(Record{st.st_dev, st.st_ino, source});
}

void ForgetModuleSource(int copy) noexcept {
  struct stat st {};
  // The identity is read through the descriptor, so the copy must still be open when it is
  // forgotten.
  if (::fstat(copy, &st) != 0) return;
  Records& all = AllRecords();
  const std::lock_guard<std::mutex> hold(all.lock);
  all.Erase(st.st_dev, st.st_ino);
}

int ModuleSourceOf(dev_t device, ino_t inode) {
  Records& all = AllRecords();
  const std::lock_guard<std::mutex> hold(all.lock);
  const auto found = std::find_if(all.records.begin(), all.records.end(),
                                  [&](const Record& r) { return r.device == device && r.inode == inode; });
  return found == all.records.end() ? -1 : found->source;
}

}  // namespace hart
