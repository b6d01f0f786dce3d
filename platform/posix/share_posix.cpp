// (platform/posix/share_posix.cpp)
// DOS sharing modes between processes and within one: open-file-description
// locks on bytes far beyond any file's data, tested and taken under a short
// flock so that two openers cannot both pass the test.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host.h"
#include "platform/platform.h"

namespace {

// Lock bytes far beyond any file's data: one per access and one per denial.
// Each open holds the bytes of its own access and denials; a new open is
// refused when another open description holds a byte that it conflicts with.
const off_t LockBase = off_t(1) << 62;
enum LockByte { HasRead = 0, HasWrite = 1, DeniesRead = 2, DeniesWrite = 3 };

// What one lock call found.
enum LockAnswer { LockFree, LockConflict, LockUnsupported };

LockAnswer probe_byte(int fd, LockByte byte) {
  struct flock probe;
  std::memset(&probe, 0, sizeof probe);
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = LockBase + byte;
  probe.l_len = 1;
  if (fcntl(fd, F_OFD_GETLK, &probe) != 0) return LockUnsupported;
  return probe.l_type == F_UNLCK ? LockFree : LockConflict;
}

LockAnswer hold_byte(int fd, LockByte byte, short type) {
  struct flock lock;
  std::memset(&lock, 0, sizeof lock);
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = LockBase + byte;
  lock.l_len = 1;
  if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return LockFree;
  return (errno == EAGAIN || errno == EACCES) ? LockConflict : LockUnsupported;
}

// The flock makes test-and-take one step against other openers; it is held
// only for that step, and waited for only briefly.
LockAnswer take_flock(int fd) {
  for (int attempt = 0; attempt < 250; ++attempt) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return LockFree;
    if (errno != EWOULDBLOCK && errno != EINTR) return LockUnsupported;
    usleep(2000);
  }
  return LockConflict;
}

}  // namespace

namespace host {

// True when the open may go ahead. A file system that keeps no locks at
// all cannot share files; there every open goes ahead, as without SHARE.
bool take_sharing(int fd, bool reads, bool writes, ShareMode share) {
  bool deny_read = share == DenyReadWrite;
  bool deny_write = share == DenyReadWrite || share == DenyWrite;
  LockAnswer answer = take_flock(fd);
  if (answer != LockFree) return answer == LockUnsupported;
  struct Step {
    bool wanted;
    LockByte byte;
  };
  // An open that would read meets those who deny reading, and so on.
  const Step probes[] = {
      {reads, DeniesRead}, {writes, DeniesWrite}, {deny_read, HasRead}, {deny_write, HasWrite}};
  const Step holds[] = {
      {reads, HasRead}, {writes, HasWrite}, {deny_read, DeniesRead}, {deny_write, DeniesWrite}};
  for (const Step& step : probes) {
    if (answer == LockFree && step.wanted) answer = probe_byte(fd, step.byte);
  }
  // A write-only descriptor cannot take read (shared) locks, so writers
  // hold theirs exclusively. That changes nothing: every open denies
  // writing, so nothing else is ever let in beside a writer.
  short type = writes ? F_WRLCK : F_RDLCK;
  for (const Step& step : holds) {
    if (answer == LockFree && step.wanted) answer = hold_byte(fd, step.byte, type);
  }
  flock(fd, LOCK_UN);
  return answer != LockConflict;
}

}  // namespace host
