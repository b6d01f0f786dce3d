// (platform/posix/file_posix.cpp)
// The system calls under a stream on the host: opening a regular file with
// the sharing taken, positioned reads and writes, length, cut, sync, stamp
// and identity of the open file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/host.h"
#include "platform/platform.h"
#include "platform/posix/identity_posix.h"

namespace {

// Makes host_path a new file that is already locked as rule and share ask
// when its name appears: made under a hidden name beside it, locked, then
// given the name only if no file has it. Another run's probe can then never
// take a file just made for one nobody holds. The descriptor, or -1 (errno
// EEXIST when the name was taken meanwhile).
int create_locked(const char* host_path, int flags, const host::OpenRule& rule, ShareMode share) {
  static unsigned made = 0;
  const char* slash = std::strrchr(host_path, '/');
  const int directory = slash != nullptr ? int(slash - host_path + 1) : 0;
  char hidden[host::HostPathMax + 1];
  int written = snprintf(hidden, sizeof hidden, "%.*s.pixvet-%ld-%u.tmp", directory, host_path,
                         long(getpid()), ++made);
  if (written < 0 || written >= int(sizeof hidden))
    return open(host_path, flags | O_CREAT | O_EXCL, 0666);
  int fd = open(hidden, flags | O_CREAT | O_EXCL, 0666);
  if (fd < 0) return open(host_path, flags | O_CREAT | O_EXCL, 0666);
  if (!host::take_sharing(fd, rule.reads, rule.writes, share)) {
    unlink(hidden);
    close(fd);
    errno = EACCES;
    return -1;
  }
  if (renameat2(AT_FDCWD, hidden, AT_FDCWD, host_path, RENAME_NOREPLACE) == 0) return fd;
  int error = errno;
  unlink(hidden);
  close(fd);
  // A file system without the exclusive rename makes the file in place.
  if (error == EINVAL || error == ENOSYS) return open(host_path, flags | O_CREAT | O_EXCL, 0666);
  errno = error;
  return -1;
}

// One open of host_path; *replaced when the name came to stand for another
// file while it was being opened, so that nothing was opened.
int open_once(const char* host_path, const host::OpenRule& rule, ShareMode share, bool* replaced) {
  struct stat info;
  bool exists = stat(host_path, &info) == 0;
  // Only a regular file is a file to check or rewrite: a FIFO or a device
  // would hang a read or never end it, a directory is none.
  if (exists && !S_ISREG(info.st_mode)) return -1;
  // The read-only attribute: refused even for root, as DOS refuses it.
  if (exists && rule.writes && (info.st_mode & S_IWUSR) == 0) return -1;
  if (!exists && !rule.creates) return -1;

  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  flags |= rule.reads ? (rule.writes ? O_RDWR : O_RDONLY) : O_WRONLY;
  if (rule.append) flags |= O_APPEND;
  bool created = false;
  int fd = open(host_path, flags);
  if (fd < 0 && errno == ENOENT && rule.creates) {
    fd = create_locked(host_path, flags, rule, share);
    created = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = open(host_path, flags);
  }
  if (created) host::forget_listing(host_path);
  if (fd < 0) return -1;

  // O_NONBLOCK only kept the open of a FIFO from hanging.
  int status = fcntl(fd, F_GETFL);
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || status < 0 ||
      fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    close(fd);
    if (created) unlink(host_path);
    return -1;
  }
  if (created && (info.st_mode & S_IWUSR) == 0) {
    // A created file gets normal attributes whatever the umask says.
    fchmod(fd, (info.st_mode & 07777) | S_IRUSR | S_IWUSR);
  }
  if (!host::take_sharing(fd, rule.reads, rule.writes, share)) {
    // Another open got in between the creation and the locks; the name is
    // let go only while it still stands for the file made here.
    struct stat named;
    if (created && stat(host_path, &named) == 0 && named.st_dev == info.st_dev &&
        named.st_ino == info.st_ino) {
      unlink(host_path);
    }
    close(fd);
    return -1;
  }
  struct stat named;
  if (stat(host_path, &named) != 0 || named.st_dev != info.st_dev || named.st_ino != info.st_ino) {
    close(fd);
    *replaced = true;
    return -1;
  }
  // Cut only once the sharing check has let us in. A file made here is
  // empty: it is never cut, so no failed cut can leave it behind.
  if (rule.truncates && !created &&
      (host::injected_fault(FileOperation::Truncate) || ftruncate(fd, 0) != 0)) {
    close(fd);
    return -1;
  }
  return fd;
}

int descriptor(host::FileHandle file) { return int(file); }

}  // namespace

namespace host {

FileHandle open_file(const char* path, const OpenRule& rule, ShareMode share, std::int32_t max_path,
                     bool* sequential) {
  char host_path[HostPathMax + 1];
  if (resolve_path(path, max_path, host_path, sizeof host_path, nullptr, 0) != 0) return NoFile;
  // Another process may put a new file in the name's place between the
  // open and the locks; the locks must hold the file the name stands for.
  bool fresh = false;
  for (Int attempt = 0; attempt < 8; ++attempt) {
    bool replaced = false;
    int fd = open_once(host_path, rule, share, &replaced);
    if (fd >= 0) {
      *sequential = lseek(fd, 0, SEEK_CUR) < 0;
      return FileHandle(fd);
    }
    if (replaced) continue;
    // A name found through a kept listing may have moved since; a fresh
    // look decides, once.
    char fresh_path[HostPathMax + 1];
    if (fresh ||
        resolve_path_fresh(path, max_path, fresh_path, sizeof fresh_path, nullptr, 0) != 0 ||
        std::strcmp(fresh_path, host_path) == 0) {
      return NoFile;
    }
    std::memcpy(host_path, fresh_path, std::strlen(fresh_path) + 1);
    fresh = true;
  }
  return NoFile;
}

// The host has one drive, the current one.
void set_current_drive(Int) {}

FileHandle console_file() { return FileHandle(1); }
FileHandle standard_input_file() { return FileHandle(0); }
FileHandle standard_error_file() { return FileHandle(2); }

std::int32_t read_file(FileHandle file, void* buffer, std::int32_t count, std::int64_t offset,
                       bool sequential) {
  ssize_t got;
  do {
    got = sequential ? read(descriptor(file), buffer, size_t(count))
                     : pread(descriptor(file), buffer, size_t(count), off_t(offset));
  } while (got < 0 && errno == EINTR);
  return got < 0 ? -1 : std::int32_t(got);
}

bool write_file(FileHandle file, const void* data, std::int32_t count, std::int64_t offset,
                bool sequential, bool at_end) {
  const std::uint8_t* bytes = static_cast<const std::uint8_t*>(data);
  // An appending write goes to the end as it is at that moment, also when
  // another process appended meanwhile, and moves the descriptor's offset
  // there for the next tell (O_APPEND); pwrite promises neither on every
  // host.
  const bool at_offset = !sequential && !at_end;
  while (count > 0) {
    ssize_t done = at_offset ? pwrite(descriptor(file), bytes, size_t(count), off_t(offset))
                             : write(descriptor(file), bytes, size_t(count));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes += done;
    offset += done;
    count -= std::int32_t(done);
  }
  return true;
}

std::int64_t file_position(FileHandle file) {
  off_t at = lseek(descriptor(file), 0, SEEK_CUR);
  return at < 0 ? -1 : std::int64_t(at);
}

std::int64_t file_size(FileHandle file) {
  struct stat info;
  if (fstat(descriptor(file), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  return std::int64_t(info.st_size);
}

bool cut_file(FileHandle file, std::int64_t size) {
  if (ftruncate(descriptor(file), off_t(size)) != 0) return false;
  struct stat info;
  return fstat(descriptor(file), &info) == 0 && info.st_size == off_t(size);
}

bool sync_file(FileHandle file) { return fsync(descriptor(file)) == 0; }

// Closing the descriptor also lets go of its sharing locks.
bool close_file(FileHandle file) { return close(descriptor(file)) == 0; }

Int file_stamp(FileHandle file, std::uint16_t* date, std::uint16_t* time) {
  struct stat info;
  if (fstat(descriptor(file), &info) != 0) return -1;
  if (!S_ISREG(info.st_mode)) {
    // A device or pipe has no stamp.
    *date = 0;
    *time = 0;
    return 0;
  }
  pack_stamp(std::int64_t(info.st_mtime), date, time);
  return 0;
}

Int put_file_stamp(FileHandle file, std::uint16_t date, std::uint16_t time) {
  struct stat info;
  if (fstat(descriptor(file), &info) != 0) return -1;
  if (!S_ISREG(info.st_mode)) return 0;
  std::int64_t seconds;
  if (unpack_stamp(date, time, &seconds) != 0) return -1;
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = time_t(seconds);
  times[1].tv_nsec = 0;
  return futimens(descriptor(file), times) == 0 ? 0 : -1;
}

Int file_identity(FileHandle file, FileId* id) {
  struct stat info;
  if (fstat(descriptor(file), &info) != 0) return -1;
  identity_of(info, numbers_kept(info, nullptr, descriptor(file)), id);
  return 0;
}

Int file_links(FileHandle file, std::int32_t* links) {
  struct stat info;
  if (fstat(descriptor(file), &info) != 0) return -1;
  *links = info.st_nlink > nlink_t(INT32_MAX) ? INT32_MAX : std::int32_t(info.st_nlink);
  return 0;
}

}  // namespace host
