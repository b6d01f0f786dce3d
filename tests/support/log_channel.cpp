// (tests/support/log_channel.cpp)
#include "tests/support/log_channel.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

LogChannel::~LogChannel() {
  set_message_channel(MessageChannel{});
  if (log_ != nullptr) stream_close(log_);
}

void LogChannel::open(const std::string& path, bool verbose) {
  if (log_ != nullptr) stream_close(log_);
  path_ = path;
  log_ = open_shared(path.c_str(), "at", DenyWrite);
  ASSERT_NE(nullptr, log_);
  set_message_channel(MessageChannel{log_, "TEST.LOG", verbose, false, EnvironmentKind::Dos3to4});
}

std::string LogChannel::text() {
  stream_flush(log_);
  return read_file(path_);
}
