// (platform/faults.cpp)
// The fault seam of the file operations: by default every call goes ahead.
#include <cerrno>

#include "platform/host.h"
#include "platform/platform.h"

namespace {

FileFaults* current_faults = nullptr;

}  // namespace

FileFaults* replace_file_faults(FileFaults* faults) {
  FileFaults* previous = current_faults;
  current_faults = faults;
  return previous;
}

namespace host {

bool injected_fault(FileOperation operation) {
  if (current_faults == nullptr) return false;
  Int code = current_faults->before(operation);
  if (code == 0) return false;
  errno = int(code);
  return true;
}

}  // namespace host
