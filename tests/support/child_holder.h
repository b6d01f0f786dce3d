// (tests/support/child_holder.h)
// A file held open by a second process, as another node of the board or
// another run would hold it, until the holder is destroyed.
#ifndef PIXVET_TESTS_SUPPORT_CHILD_HOLDER_H_
#define PIXVET_TESTS_SUPPORT_CHILD_HOLDER_H_

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "tests/support/fake_timing.h"

#ifdef _WIN32

// Windows checks sharing per handle, whichever process holds it: a handle
// of its own with the access and sharing of mode and share is what another
// process would hold.
class ChildHolder {
 public:
  ChildHolder(const std::string& path, const char* mode, ShareMode share) {
    const bool writes = std::strchr(mode, 'w') != nullptr || std::strchr(mode, 'a') != nullptr ||
                        std::strchr(mode, '+') != nullptr;
    const bool reads = std::strchr(mode, 'r') != nullptr;
    handle_ =
        CreateFileA(path.c_str(), (reads ? GENERIC_READ : 0) | (writes ? GENERIC_WRITE : 0),
                    FILE_SHARE_DELETE | (share == DenyWrite ? FILE_SHARE_READ : 0), nullptr,
                    reads && !writes ? OPEN_EXISTING : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  ~ChildHolder() { release(); }
  ChildHolder(const ChildHolder&) = delete;
  ChildHolder& operator=(const ChildHolder&) = delete;

  bool opened() const { return handle_ != INVALID_HANDLE_VALUE; }
  // Lets go of the file now.
  void release() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

#else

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
  ~ChildHolder() { release(); }
  ChildHolder(const ChildHolder&) = delete;
  ChildHolder& operator=(const ChildHolder&) = delete;

  bool opened() const { return opened_; }
  // Lets go of the file now: the child ends.
  void release() {
    if (release_ >= 0) close(release_);
    release_ = -1;
    if (pid_ <= 0) return;
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool opened_ = false;
};

#endif

// Pauses that return at once; at the end of pause number after, the holder
// lets go and its file at path is gone, as when another run's rewrite ends.
class ReleasingTiming : public FakeTiming {
 public:
  ReleasingTiming(ChildHolder* holder, const std::string& path, std::size_t after)
      : holder_(holder), path_(path), after_(after) {}
  void pause(EnvironmentKind kind, std::int16_t ticks) override {
    FakeTiming::pause(kind, ticks);
    if (pauses.size() != after_) return;
    holder_->release();
    std::remove(path_.c_str());
  }

 private:
  ChildHolder* holder_;
  std::string path_;
  std::size_t after_;
};

#endif  // PIXVET_TESTS_SUPPORT_CHILD_HOLDER_H_
