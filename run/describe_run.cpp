// (run/describe_run.cpp)
// --describe: one line per file for a board's description extractor, which
// runs a program on an upload and takes its standard output. The files are
// only read: no log, rewrite, disposition or description file.
#include "run/describe_run.h"

#include <cstdio>
#include <cstring>

#include "config/settings.h"
#include "formats/check.h"
#include "formats/detect.h"
#include "formats/format_table.h"
#include "platform/platform.h"
#include "run/contexts.h"
#include "run/lifecycle.h"
#include "run/run_state.h"
#include "variables/expand.h"
#include "vocabulary/codes.h"
#include "vocabulary/files.h"
#include "vocabulary/messages.h"
#include "vocabulary/record.h"

namespace {

// The configuration looked for when -C is not given: the sample's name,
// beside the program, as a board installs it.
const char* const DefaultConfiguration = "PIXVET.CFG";

// Checks the file at path as a run would, reading only; writes its line
// into line and returns whether it passed.
bool describe_file(const char* path, char* line, std::int32_t size) {
  if (std::strlen(path) > std::size_t(MaxPath)) {
    snprintf(line, std::size_t(size), "Failed: path too long");
    return false;
  }
  // A name that stands for no ordinary file (none, a folder, a device) is
  // told at once; only a file that is there but held is worth the retries.
  SearchRecord found;
  std::memset(&found, 0, sizeof found);
  bool is_file = find_first(path, &found) == 0;
  find_close(&found);
  if (!is_file) {
    snprintf(line, std::size_t(size), "Failed: no such file");
    return false;
  }
  Stream* stream = open_with_retry(path, "rb", DenyWrite);
  if (stream == nullptr) {
    snprintf(line, std::size_t(size), "Failed: can't open file");
    return false;
  }
  FileRecord record;
  std::memset(&record, 0, sizeof record);
  std::size_t i = 0;
  for (const char* name = name_part(path); name[i] != 0 && i < sizeof record.name - 1; ++i) {
    record.name[i] = upper_letter(name[i]);
  }
  record.name[i] = 0;
  record.original_size = file_length(stream);
  record.format = detect_format(stream, detect_switches(run_state.settings));
  record.result = check_by_format(stream, &record, checker_options(record.format));
  bool unreadable = stream_error(stream) != 0;
  stream_close(stream);
  if (unreadable) {
    snprintf(line, std::size_t(size), "Failed: read error");
    return false;
  }
  if (record.result == UnknownFormat) {
    record.format = ImageFormat::Unknown;
    if (run_state.settings.fail_unknown == 0) {
      snprintf(line, std::size_t(size), "%s", result_text(UnknownFormat));
      return true;
    }
  }
  if (record.result != Passed) {
    snprintf(line, std::size_t(size), "Failed (error %d): %s", -int(record.result),
             result_text(record.result));
    return false;
  }
  record.new_size = record.original_size;
  make_colors_text(record.colors, record.colors_text, sizeof record.colors_text);
  const char* format = format_settings(run_state.settings, record.format).info_format;
  if (format[0] == 0) {
    // No information format for it: what the console's line measures.
    snprintf(line, std::size_t(size), "%s %ldx%ldx%s", format_text(record.format),
             long(record.width), long(record.height), record.colors_text);
    return true;
  }
  snprintf(line, std::size_t(size), "%s", format);
  expand_variables(variable_values(), &record, line, size);
  return true;
}

}  // namespace

Int describe_run(int argc, char** argv, int at) {
  // Standard output is the board's: only the lines go there.
  console_to_standard_error(true);
  const char* config_path = nullptr;
  for (int i = 1; i < at; ++i) {
    char* argument = argv[i];
    if (std::strlen(argument) < 2 || upper_letter(argument[1]) != 'C') {
      stream_puts(console(), "ERROR: Invalid command-line parameter\n");
      return ExitBadParameter;
    }
    upper_in_place(argument + 2);
    config_path = argument + 2;
  }
  if (at + 1 >= argc) {
    stream_printf(console(), "Usage: %s [-Cconfig.ext] --describe file...\n", ProgramCommand);
    return ExitUsage;
  }
  char own_path[MaxPath + 1];
  if (program_path(own_path, sizeof own_path) != 0) own_path[0] = 0;
  char beside[MaxPath + 1];
  if (config_path == nullptr) {
    char directory[MaxPath + 1];
    if (take_directory_part(own_path, directory, std::int32_t(sizeof directory)) != 0) {
      directory[0] = 0;
    }
    snprintf(beside, sizeof beside, "%s%s", directory, DefaultConfiguration);
    config_path = beside;
  }
  Int code = take_configuration(own_path, config_path);
  if (code == 0) code = take_disk_buffer();
  if (code != 0) {
    close_all_files();
    return code;
  }
  Stream* out = standard_output();
  bool all_passed = true;
  char line[ExpandedTextMax + 1];
  for (int i = at + 1; i < argc; ++i) {
    if (!describe_file(argv[i], line, std::int32_t(sizeof line))) all_passed = false;
    stream_printf(out, "%s\n", line);
    stream_flush(out);
  }
  close_all_files();
  release_block(run_state.disk_buffer);
  run_state.disk_buffer = nullptr;
  return all_passed ? run_state.settings.good_errlev : run_state.settings.fail_errlev;
}
