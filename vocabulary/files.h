// (vocabulary/files.h)
// What every room that opens or rewrites a file shares: the open that
// waits for another node to let go, and working beside a file.
#ifndef PIXVET_VOCABULARY_FILES_H_
#define PIXVET_VOCABULARY_FILES_H_

#include "platform/platform.h"

// Opens with up to six tries, reporting before each retry and waiting
// about three seconds between tries; none when all failed.
Stream* open_with_retry(const char* path, const char* mode, ShareMode share);

// Makes the drive and directory of path current; 0, or -1.
Int change_to_directory_of(const char* path);

#endif  // PIXVET_VOCABULARY_FILES_H_
