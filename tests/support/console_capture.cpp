// (tests/support/console_capture.cpp)
#include "tests/support/console_capture.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/platform.h"
#include "tests/support/temp_dir.h"

#ifdef _WIN32

// The console writes to the standard output handle as it is at each write.
ConsoleCapture::ConsoleCapture() {
  stream_flush(console());
  fflush(stdout);
  char directory[MAX_PATH + 1];
  char name[MAX_PATH + 1];
  if (GetTempPathA(sizeof directory, directory) == 0 ||
      GetTempFileNameA(directory, "pvc", 0, name) == 0) {
    throw std::runtime_error("GetTempFileName");
  }
  path_ = name;
  HANDLE file = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("CreateFile " + path_);
  saved_fd_ = -1;
  saved_handle_ = GetStdHandle(STD_OUTPUT_HANDLE);
  SetStdHandle(STD_OUTPUT_HANDLE, file);
}

ConsoleCapture::~ConsoleCapture() {
  stream_flush(console());
  fflush(stdout);
  HANDLE file = GetStdHandle(STD_OUTPUT_HANDLE);
  SetStdHandle(STD_OUTPUT_HANDLE, static_cast<HANDLE>(saved_handle_));
  CloseHandle(file);
  DeleteFileA(path_.c_str());
}

#else

ConsoleCapture::ConsoleCapture() {
  stream_flush(console());
  fflush(stdout);
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/pixvet-console-XXXXXX";
  int fd = mkstemp(pattern.data());
  if (fd < 0) throw std::runtime_error("mkstemp");
  path_ = pattern;
  saved_handle_ = nullptr;
  saved_fd_ = dup(1);
  dup2(fd, 1);
  close(fd);
}

ConsoleCapture::~ConsoleCapture() {
  stream_flush(console());
  fflush(stdout);
  dup2(saved_fd_, 1);
  close(saved_fd_);
  unlink(path_.c_str());
}

#endif

std::string ConsoleCapture::text() {
  stream_flush(console());
  return read_file(path_);
}
