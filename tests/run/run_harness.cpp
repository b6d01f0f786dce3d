// (tests/run/run_harness.cpp)
#include "tests/run/run_harness.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "run/lifecycle.h"
#include "tests/support/console_capture.h"
#include "tests/support/temp_dir.h"

namespace {

std::string without_cr(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != '\r') out += c;
  }
  return out;
}

}  // namespace

RunResult run_in_process(const std::vector<std::string>& args) {
  std::vector<std::string> words = {"pixvet"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  RunResult result;
  {
    ConsoleCapture capture;
    result.code = run_program(int(words.size()), argv.data());
    result.raw = capture.text();
  }
  result.console = without_cr(result.raw);
  return result;
}

RunResult run_real_program(const std::vector<std::string>& args, const std::string& directory) {
  TempDir out;
  std::string output = out.file("console");
  pid_t child = fork();
  if (child == 0) {
    if (chdir(directory.c_str()) != 0) _exit(250);
    FILE* file = fopen(output.c_str(), "wb");
    if (file == nullptr) _exit(251);
    dup2(fileno(file), 1);
    std::vector<std::string> words = {PIXVET_PROGRAM_PATH};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(252);
  }
  int status = 0;
  waitpid(child, &status, 0);
  RunResult result;
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.raw = read_file(output);
  result.console = without_cr(result.raw);
  return result;
}
