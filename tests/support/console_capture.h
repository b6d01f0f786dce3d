// (tests/support/console_capture.h)
// Catches what the program writes to its console (standard output).
#ifndef PIXVET_TESTS_SUPPORT_CONSOLE_CAPTURE_H_
#define PIXVET_TESTS_SUPPORT_CONSOLE_CAPTURE_H_

#include <string>

#include "tests/support/bytes.h"  // crlf, for what a capture is held against

class ConsoleCapture {
 public:
  ConsoleCapture();   // from now on standard output goes to a file
  ~ConsoleCapture();  // standard output is restored
  // Everything written so far, bytes as written (CR LF line ends).
  std::string text();

 private:
  int saved_fd_;
  void* saved_handle_;  // Windows: the standard output handle put back
  std::string path_;
  std::string taken_;  // the in-memory form: what was written so far
};

#endif  // PIXVET_TESTS_SUPPORT_CONSOLE_CAPTURE_H_
