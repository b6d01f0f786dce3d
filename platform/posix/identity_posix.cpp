// (platform/posix/identity_posix.cpp)
// FAT has no file numbers: the kernel's msdos/vfat and exFAT drivers give a
// file the next free number (iunique) whenever they read its directory
// entry in, so a file that was out of memory comes back with another.
// Through FUSE the number is the daemon's: libfuse's high-level interface
// numbers nodes itself and forgets them when the kernel does, and a FAT
// daemon has nothing steadier to give. A FUSE volume is therefore taken to
// keep none; what is lost is only the telling apart of a file put in
// another's place with the same size and stamp.
#include "platform/posix/identity_posix.h"

#include <cstdint>

namespace host {

namespace {

// f_type values, as <linux/magic.h> gives them.
const unsigned long MsdosMagic = 0x4d44;      // MSDOS_SUPER_MAGIC: msdos and vfat
const unsigned long ExfatMagic = 0x2011BAB0;  // EXFAT_SUPER_MAGIC
const unsigned long FuseMagic = 0x65735546;   // FUSE_SUPER_MAGIC: fuse and fuseblk

}  // namespace

bool keeps_numbers(const struct statfs& volume) {
  const unsigned long type = static_cast<unsigned long>(volume.f_type) & 0xFFFFFFFFUL;
  return type != MsdosMagic && type != ExfatMagic && type != FuseMagic;
}

bool numbers_kept(const struct stat& info, const char* path, int descriptor) {
  static bool known = false;
  static dev_t known_device = 0;
  static bool known_kept = true;
  if (known && info.st_dev == known_device) return known_kept;
  struct statfs volume;
  const int asked = path != nullptr ? statfs(path, &volume) : fstatfs(descriptor, &volume);
  // Unanswered, the number is trusted, as it always was.
  if (asked != 0) return true;
  known = true;
  known_device = info.st_dev;
  known_kept = keeps_numbers(volume);
  return known_kept;
}

void identity_of(const struct stat& info, bool numbers_kept, FileId* id) {
  id->volume = std::uint64_t(info.st_dev);
  id->number = std::uint64_t(info.st_ino);
  id->unnumbered = !numbers_kept;
  id->size = std::uint64_t(info.st_size);
  id->modified_seconds = std::int64_t(info.st_mtim.tv_sec);
  id->modified_nanoseconds = std::int32_t(info.st_mtim.tv_nsec);
}

}  // namespace host
