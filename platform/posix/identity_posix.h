// (platform/posix/identity_posix.h)
// A file's identity from its status, on volumes that keep file numbers and
// on those that do not.
#ifndef PIXVET_PLATFORM_POSIX_IDENTITY_POSIX_H_
#define PIXVET_PLATFORM_POSIX_IDENTITY_POSIX_H_

#include <sys/stat.h>
#include <sys/vfs.h>

#include "platform/platform.h"

namespace host {

// Whether the volume a statfs/fstatfs call described keeps its files'
// numbers from one read of a file to the next.
bool keeps_numbers(const struct statfs& volume);

// Whether the volume of the file of status info keeps file numbers, asked of
// path, or of descriptor where path is none. The answer is kept for the
// device last asked about: a volume's kind stays while it is mounted, and
// a file's identity is asked several times a file.
bool numbers_kept(const struct stat& info, const char* path, int descriptor);

// The identity of the file of status info, on a volume that keeps numbers
// or not.
void identity_of(const struct stat& info, bool numbers_kept, FileId* id);

}  // namespace host

#endif  // PIXVET_PLATFORM_POSIX_IDENTITY_POSIX_H_
