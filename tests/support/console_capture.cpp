// (tests/support/console_capture.cpp)
#include "tests/support/console_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/platform.h"
#include "tests/support/temp_dir.h"

ConsoleCapture::ConsoleCapture() {
  stream_flush(console());
  fflush(stdout);
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/pixvet-console-XXXXXX";
  int fd = mkstemp(pattern.data());
  if (fd < 0) throw std::runtime_error("mkstemp");
  path_ = pattern;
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

std::string ConsoleCapture::text() {
  stream_flush(console());
  return read_file(path_);
}

std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}
