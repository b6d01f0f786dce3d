// (tests/support/console_capture_memory.cpp)
// ConsoleCapture on the in-memory form: the console's bytes are the
// volume's, taken when the capture begins and as it is read.
#include "platform/platform.h"
#include "tests/support/console_capture.h"
#include "tests/support/memory_volume.h"

ConsoleCapture::ConsoleCapture() : saved_fd_(-1), saved_handle_(nullptr) {
  stream_flush(console());
  memory_volume::take_console();
}

ConsoleCapture::~ConsoleCapture() {
  stream_flush(console());
  memory_volume::take_console();
}

std::string ConsoleCapture::text() {
  stream_flush(console());
  taken_ += memory_volume::take_console();
  return taken_;
}
