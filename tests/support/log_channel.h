// (tests/support/log_channel.h)
// Messages to a log file of the test's own, as a run sends them once its
// log is open; the console only again at the end.
#ifndef PIXVET_TESTS_SUPPORT_LOG_CHANNEL_H_
#define PIXVET_TESTS_SUPPORT_LOG_CHANNEL_H_

#include <string>

#include "vocabulary/messages.h"

class LogChannel {
 public:
  LogChannel() = default;
  ~LogChannel();  // closes the log; messages reach the console only
  LogChannel(const LogChannel&) = delete;
  LogChannel& operator=(const LogChannel&) = delete;

  // Opens path for appending and sends messages there, all of them or,
  // verbose off, the plain ones only.
  void open(const std::string& path, bool verbose);
  Stream* stream() const { return log_; }
  // The log's bytes so far.
  std::string text();

 private:
  Stream* log_ = nullptr;
  std::string path_;
};

#endif  // PIXVET_TESTS_SUPPORT_LOG_CHANNEL_H_
