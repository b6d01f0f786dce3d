// (tests/run/run_harness.cpp)
#include "tests/run/run_harness.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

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

#ifdef _WIN32

// The program's own process, standard output to a file, in directory. The
// build names the program by its Linux path, which Wine shows on drive Z:.
RunResult run_real_program(const std::vector<std::string>& args, const std::string& directory,
                           const std::string* input) {
  TempDir out;
  std::string output = out.file("console");
  std::string errors = out.file("errors");
  std::string input_path = out.file("input");
  if (input != nullptr) write_file(input_path, *input);
  std::string program = PIXVET_PROGRAM_PATH;
  if (!program.empty() && program[0] == '/') program = "Z:" + program;
  std::string command = "\"" + program + "\"";
  for (const std::string& arg : args) command += " \"" + arg + "\"";
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE file = CreateFileA(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE error_file = CreateFileA(errors.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE input_file = input == nullptr
                          ? GetStdHandle(STD_INPUT_HANDLE)
                          : CreateFileA(input_path.c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  RunResult result = {-1, "", "", ""};
  if (file == INVALID_HANDLE_VALUE || error_file == INVALID_HANDLE_VALUE ||
      input_file == INVALID_HANDLE_VALUE) {
    return result;
  }
  STARTUPINFOA start = {};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = input_file;
  start.hStdOutput = file;
  start.hStdError = error_file;
  PROCESS_INFORMATION process = {};
  if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, directory.c_str(),
                     &start, &process) != 0) {
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code) != 0) result.code = int(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(file);
  CloseHandle(error_file);
  if (input != nullptr) CloseHandle(input_file);
  result.raw = read_file(output);
  result.errors = read_file(errors);
  result.console = without_cr(result.raw);
  return result;
}

#else

RunResult run_real_program(const std::vector<std::string>& args, const std::string& directory,
                           const std::string* input) {
  TempDir out;
  std::string output = out.file("console");
  std::string errors = out.file("errors");
  std::string input_path = out.file("input");
  if (input != nullptr) write_file(input_path, *input);
  pid_t child = fork();
  if (child == 0) {
    if (chdir(directory.c_str()) != 0) _exit(250);
    FILE* file = fopen(output.c_str(), "wb");
    FILE* error_file = fopen(errors.c_str(), "wb");
    if (file == nullptr || error_file == nullptr) _exit(251);
    dup2(fileno(file), 1);
    dup2(fileno(error_file), 2);
    if (input != nullptr) {
      FILE* input_file = fopen(input_path.c_str(), "rb");
      if (input_file == nullptr) _exit(251);
      dup2(fileno(input_file), 0);
    }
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
  result.errors = read_file(errors);
  result.console = without_cr(result.raw);
  return result;
}

#endif
