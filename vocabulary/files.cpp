// (vocabulary/files.cpp)
// Opening with retries, and making a file's directory current.
#include "vocabulary/files.h"

#include <cstring>

#include "vocabulary/codes.h"
#include "vocabulary/messages.h"

namespace {

const Int OpenTries = 6;
// The wait between two tries, the pause a report always made: another node
// must have time to let go, even when the reports pause less.
const Int RetryWaitTicks = 55;

// A try at a file that is there goes on quietly for about a second, in
// waits growing from one tick: another node's update of the description
// file holds it for a moment only, and tries three seconds apart would be
// starved by a busy board's other nodes.
const Int QuietTryTicks = 18;

Stream* try_open(const char* path, const char* mode, ShareMode share) {
  Stream* stream = open_shared(path, mode, share);
  Int waited = 0;
  Int wait = 1;
  FileId there;
  while (stream == nullptr && waited < QuietTryTicks && path_file_id(path, &there) == 0) {
    if (wait > QuietTryTicks - waited) wait = Int(QuietTryTicks - waited);
    wait_ticks(wait);
    waited = Int(waited + wait);
    wait = Int(wait * 2);
    stream = open_shared(path, mode, share);
  }
  return stream;
}

}  // namespace

Stream* open_with_retry(const char* path, const char* mode, ShareMode share) {
  for (Int attempt = 1;; ++attempt) {
    Stream* stream = try_open(path, mode, share);
    if (stream != nullptr || attempt == OpenTries) return stream;
    error_report(Severity::Error, "Can't open '%s'...retry %d", path, int(attempt));
    wait_after_report(RetryWaitTicks);
  }
}

Int change_to_directory_of(const char* path) {
  if (path == nullptr || path[0] == 0) return 0;
  char part[HeldDirectoryMax + 2];
  if (take_directory_part(path, part, std::int32_t(sizeof part)) != 0) return -1;
  char* directory = part;
  if (part[0] != 0 && part[1] == ':') {
    set_current_drive(Int(upper_letter(part[0]) - 'A' + 1));
    directory = part + 2;
  }
  std::size_t length = std::strlen(directory);
  if (length == 0) return 0;
  if (length > 1) directory[length - 1] = 0;  // the trailing separator, but not a root's only one
  return set_current_directory(directory) != 0 ? Int(-1) : Int(0);
}
