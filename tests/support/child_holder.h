// (tests/support/child_holder.h)
// A file held open by a second process, as another node of the board or
// another run would hold it, until the holder is destroyed.
#ifndef PIXVET_TESTS_SUPPORT_CHILD_HOLDER_H_
#define PIXVET_TESTS_SUPPORT_CHILD_HOLDER_H_

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/platform.h"

class ChildHolder {
 public:
  ChildHolder(const std::string& path, const char* mode, ShareMode share) {
    int ready[2];
    int release[2];
    if (pipe(ready) != 0) return;
    if (pipe(release) != 0) {
      close(ready[0]);
      close(ready[1]);
      return;
    }
    std::fflush(nullptr);
    stream_flush(console());
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release[1]);
      Stream* s = open_shared(path.c_str(), mode, share);
      char answer = s != nullptr ? '1' : '0';
      if (write(ready[1], &answer, 1) != 1) _exit(2);
      char go;
      if (read(release[0], &go, 1) < 0) _exit(2);
      _exit(0);  // the process ends with the file still open
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char answer = '0';
    if (pid_ > 0 && read(ready[0], &answer, 1) == 1) opened_ = answer == '1';
    close(ready[0]);
  }
  ~ChildHolder() {
    if (release_ >= 0) close(release_);
    if (pid_ <= 0) return;
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  ChildHolder(const ChildHolder&) = delete;
  ChildHolder& operator=(const ChildHolder&) = delete;

  bool opened() const { return opened_; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool opened_ = false;
};

#endif  // PIXVET_TESTS_SUPPORT_CHILD_HOLDER_H_
