// (tests/run/run_harness.h)
// Whole runs in-process, and runs of the real programs.
#ifndef PIXVET_TESTS_RUN_RUN_HARNESS_H_
#define PIXVET_TESTS_RUN_RUN_HARNESS_H_

#include <string>
#include <vector>

#include "tests/support/console_capture.h"

struct RunResult {
  int code;
  std::string console;  // as written, CR LF line ends turned into LF
  std::string raw;      // as written
  std::string errors;   // standard error as written (real programs only)
};

// run_program with the program name and args, in the current directory.
RunResult run_in_process(const std::vector<std::string>& args);

// The real program of this test binary's build, in directory, with input
// on its standard input (none: the test's own).
RunResult run_real_program(const std::vector<std::string>& args, const std::string& directory,
                           const std::string* input = nullptr);

#endif  // PIXVET_TESTS_RUN_RUN_HARNESS_H_
