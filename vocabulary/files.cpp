// (vocabulary/files.cpp)
// Opening with retries, and making a file's directory current.
#include "vocabulary/files.h"

#include <cstring>

#include "vocabulary/codes.h"
#include "vocabulary/messages.h"

namespace {

const Int OpenTries = 6;

}  // namespace

Stream* open_with_retry(const char* path, const char* mode, ShareMode share) {
  for (Int attempt = 1;; ++attempt) {
    Stream* stream = open_shared(path, mode, share);
    if (stream != nullptr || attempt == OpenTries) return stream;
    error_report(Severity::Error, "Can't open '%s'...retry %d", path, int(attempt));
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
