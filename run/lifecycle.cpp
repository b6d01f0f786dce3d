// (run/lifecycle.cpp)
// The run from command line to exit code: banner, switches, start-up in its
// fixed order, the file loop, and the closing lines.
#include "run/lifecycle.h"

#include <cstdio>
#include <cstring>

#include "comments/templates.h"
#include "config/settings.h"
#include "formats/format_table.h"
#include "platform/platform.h"
#include "report/json_report.h"
#include "report/report.h"
#include "run/describe_run.h"
#include "run/pipeline.h"
#include "run/run_state.h"

namespace {

const char* const UsageFormat =
    "Command-line syntax:\n\n"
    "%s -Cconfig.ext -Fd:\\path\\graphic.ext [-Dd:\\path\\descrip.ext] [-I]\n"
    "   [-R] [-Q]\n\n"
    "   -C  filename of the configuration file\n"
    "   -F  full path and filename of the graphic file(s) to be checked (a list\n"
    "       file may be passed denoted by a '@' prefix)\n"
    "   -D  full path and filename of the description file to be updated  [optional]\n"
    "   -I  extract image parameters only (no checking)  [optional]\n"
    "   -R  retain original graphic file date stamp(s)  [optional]\n"
    "   -Q  quiets beep on error  [optional]";

void print_usage() {
  stream_printf(console(), UsageFormat, ProgramCommand);
  stream_puts(console(), "\n");
}

// The manual page of each program is named as its command, in lower case.
const char* manual_name() { return IntBits == 16 ? "pixvet" : "pixvet2"; }

// The two long switches of the GNU convention, each the whole argument;
// -1 when neither was given, else the code to end with (0).
Int answer_long_switch(int argc, char** argv) {
  bool help = false;
  bool version = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) help = true;
    if (std::strcmp(argv[i], "--version") == 0) version = true;
  }
  if (help) {
    stream_printf(console(), BannerFormat, VersionText, VersionSuffix);
    print_usage();
    if (has_manual_pages()) {
      stream_printf(console(),
                    "\nThe configuration keywords, exit codes and result codes: man %s\n",
                    manual_name());
    } else {
      // The manual where this program runs: the text file beside it.
      char own_path[MaxPath + 1];
      char directory[MaxPath + 1];
      if (program_path(own_path, sizeof own_path) != 0 ||
          take_directory_part(own_path, directory, std::int32_t(sizeof directory)) != 0) {
        directory[0] = 0;
      }
      stream_printf(console(),
                    "\nThe configuration keywords, exit codes and result codes: %s%s.TXT\n",
                    directory, ProgramCommand);
    }
    return 0;
  }
  if (version) {
    stream_printf(console(), BannerFormat + 1, VersionText, VersionSuffix);  // no blank line
    return 0;
  }
  return -1;
}

// Reads the switches into run_state.options; 0, or the code to end with.
Int read_switches(int argc, char** argv) {
  RunOptions* options = &run_state.options;
  for (int i = 1; i < argc; ++i) {
    char* argument = argv[i];
    char letter = std::strlen(argument) >= 2 ? upper_letter(argument[1]) : 0;
    switch (letter) {
      case 'C':
      case 'F':
      case 'D': {
        char* value = argument + 2;
        upper_in_place(value);
        if (letter == 'C') options->config_path = value;
        if (letter == 'F') options->target_spec = value;
        if (letter == 'D') options->description_path = value;
        break;
      }
      case 'I':
        options->info_only = true;
        break;
      case 'Q':
        options->quiet = true;
        break;
      case 'R':
        options->retain_dates = true;
        break;
      default:
        stream_puts(console(), "ERROR: Invalid command-line parameter\n");
        return ExitBadParameter;
    }
  }
  return 0;
}

// start_directory: the current directory with a separator appended, held
// whole however long it is.
void take_start_directory() {
  char* directory = run_state.start_directory;
  if (get_current_directory(directory, HeldDirectoryMax + 1) != 0) {
    directory[0] = 0;
    return;
  }
  std::size_t length = std::strlen(directory);
  if (length > 0 && !is_separator(directory[length - 1])) {
    directory[length] = std::strchr(directory, '\\') != nullptr ? '\\' : '/';
    directory[length + 1] = 0;
  }
}

// Empty when the program's directory does not fit.
void take_program_directory(const char* own_path) {
  if (take_directory_part(own_path, run_state.program_directory,
                          std::int32_t(sizeof run_state.program_directory)) != 0) {
    run_state.program_directory[0] = 0;
  }
}

// Opens a log for appending and writes its header; none when it failed.
Stream* open_log(const char* path) {
  Stream* log = open_with_retry(path, "at", DenyWrite);
  if (log != nullptr) {
    write_log_header(log, LogHeader{run_state.run_date, run_state.run_time, run_state.environment});
  }
  return log;
}

// The JSON log is an extra for the board's own tools: a name that cannot
// be opened is told once and the run goes on without it. Only a file that
// is there and writable (held, then, by another node) is tried again.
Stream* open_json_log(const char* path) {
  Stream* json = open_shared(path, "at", DenyWrite);
  if (json != nullptr) return json;
  SearchRecord found;
  std::memset(&found, 0, sizeof found);
  bool is_file = find_first(path, &found) == 0;
  find_close(&found);
  if (is_file && test_writable(path) == 0) json = open_with_retry(path, "at", DenyWrite);
  if (json == nullptr) {
    error_report(Severity::Warning, "Can't open/lock JSON log file '%s'...no JSON log this run",
                 path);
  }
  return json;
}

// JSON_LOG - : the JSON lines are what a board reads from standard output,
// so the console report, from now on, and what it holds unwritten (the
// banner) go to standard error.
Stream* open_json_output(const char* path) {
  if (is_standard_stream_name(path)) {
    console_to_standard_error(true);
    return standard_output();
  }
  return open_json_log(path);
}

// A run that ends before the JSON log is opened in its turn still leaves
// its run object there: the board's tools learn why nothing was checked.
Int with_json_log(Int code) {
  const char* path = run_state.settings.json_log;
  if (path[0] != 0 && run_state.json_stream == nullptr) {
    run_state.json_stream = open_json_output(path);
  }
  return code;
}

JsonMoment moment_now() { return JsonMoment{get_date(), get_time(), utc_offset_minutes()}; }

JsonMoment start_moment() {
  return JsonMoment{run_state.start_date, run_state.start_time, run_state.start_utc_offset};
}

void release_buffers() {
  char** blocks[] = {&run_state.disk_buffer, &run_state.comment_buffer};
  for (char** block : blocks) {
    if (*block != nullptr) release_block(*block);
    *block = nullptr;
  }
  release_templates();
}

// Messages go where the run state says, as far as it knows by now.
void tell_message_channel() {
  set_message_channel({run_state.log_stream, run_state.settings.log_file,
                       run_state.settings.log_mode != 0, run_state.options.quiet,
                       run_state.environment, run_state.settings.error_pause});
}

}  // namespace

Int run_program(int argc, char** argv) {
  run_state = RunState{};
  console_to_standard_error(false);
  // Until the configuration is read, a report waits as it always did.
  run_state.settings.error_pause = DefaultPauseSeconds;
  tell_message_channel();
  Int answered = answer_long_switch(argc, argv);
  if (answered >= 0) {
    stream_flush(console());
    return answered;
  }
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--describe") != 0) continue;
    Int code = describe_run(argc, argv, i);
    stream_flush(console());
    console_to_standard_error(false);
    return code;
  }
  // The banner waits in the console's buffer for the next line, so that it
  // goes where the console's report goes should JSON_LOG take standard output.
  hold_console_lines(true);
  stream_printf(console(), BannerFormat, VersionText, VersionSuffix);
  hold_console_lines(false);
  if (argc < 3) {
    print_usage();
    return ExitUsage;
  }
  Int code = read_switches(argc, argv);
  if (code != 0) return code;
  tell_message_channel();
  // Without a configuration or a file specification there is nothing to run.
  if (run_state.options.config_path == nullptr || run_state.options.target_spec == nullptr) {
    print_usage();
    return ExitUsage;
  }

  // The layer gives the program's full path, as DOS hands it to a program.
  char own_path[MaxPath + 1];
  if (program_path(own_path, sizeof own_path) != 0) own_path[0] = 0;
  code = start_up(own_path, run_state.options.config_path);
  if (code != 0) return finish_run(code);

  code = process_file_argument(run_state.options.target_spec, run_state.options.description_path);
  if (run_state.log_stream != nullptr) {
    stream_printf(run_state.log_stream, "   %s exited with errorlevel %d\n", ProgramTitle,
                  int(code));
    stream_flush(run_state.log_stream);
    check_log_written(run_state.log_stream, run_state.settings.log_file);
  }
  return finish_run(code);
}

Int take_configuration(const char* program_path_text, const char* config_path) {
  run_state.environment = environment_kind();
  tell_message_channel();
  take_start_directory();
  take_program_directory(program_path_text);

  ConfigurationFile where = {config_path, run_state.program_directory, run_state.config_file,
                             std::int32_t(sizeof run_state.config_file)};
  Int code = read_configuration(where, &run_state.settings);
  if (code != 0) return code;
  tell_message_channel();

  ClockDate date = get_date();
  ClockTime time = get_time();
  run_state.start_date = date;
  run_state.start_time = time;
  run_state.start_utc_offset = utc_offset_minutes();
  snprintf(run_state.run_date, sizeof run_state.run_date, "%02d-%02d-%02d", int(date.month % 100),
           int(date.day % 100), int(date.year % 100));
  snprintf(run_state.run_time, sizeof run_state.run_time, "%02d:%02d:%02d", int(time.hour % 100),
           int(time.minute % 100), int(time.second % 100));
  return 0;
}

Int take_disk_buffer() {
  run_state.disk_buffer = static_cast<char*>(allocate_block(DiskBufferSize));
  if (run_state.disk_buffer == nullptr) {
    error_report(Severity::Error, "Insufficient memory (disk buffer)");
    return ExitNoMemory;
  }
  return 0;
}

Int start_up(const char* program_path_text, const char* config_path) {
  Int code = take_configuration(program_path_text, config_path);
  if (code != 0) return code;
  const Settings* settings = &run_state.settings;
  if (settings->log_file[0] != 0) {
    run_state.log_stream = open_log(settings->log_file);
    if (run_state.log_stream == nullptr) {
      error_report(Severity::Error, "Can't open/lock log file");
      return with_json_log(ExitLogFile);
    }
    tell_message_channel();
    if (run_state.options.info_only) {
      stream_puts(run_state.log_stream, "   Extracting image parameters only...\n");
      stream_flush(run_state.log_stream);  // as every log line: a kill keeps it
    }
    check_log_written(run_state.log_stream, settings->log_file);
  }
  if (settings->cmt_log_file[0] != 0 && !run_state.options.info_only) {
    run_state.comment_log_stream = open_log(settings->cmt_log_file);
    if (run_state.comment_log_stream == nullptr) {
      error_report(Severity::Error, "Can't open/lock comment log file");
      return with_json_log(ExitCommentLog);
    }
    check_log_written(run_state.comment_log_stream, settings->cmt_log_file);
  }

  if (settings->json_log[0] != 0) {
    run_state.json_stream = open_json_output(settings->json_log);
    run_id_text(start_moment(), process_id(), run_state.run_id, sizeof run_state.run_id);
  }
  // Said once, so that no sysop takes such a file's pass for a decoded one.
  const char* undecoded = formats_not_decoded(*settings);
  if (settings->decode_check != 0 && !run_state.options.info_only && undecoded != nullptr) {
    error_report(Severity::Warning,
                 "DECODE_CHECK: this build does not decode %s image data, only its structure",
                 undecoded);
  }

  code = take_disk_buffer();
  if (code != 0) return code;
  // Kept even when the load failed, so that the end of the run releases them.
  CommentTemplates templates;
  code = load_comment_templates(run_state.settings, &templates);
  run_state.comment_buffer = templates.comment_buffer;
  for (Int slot = 0; slot < TemplateSlots; ++slot)
    run_state.templates[slot] = templates.templates[slot];
  return code;
}

Int finish_run(Int code) {
  if (run_state.json_stream != nullptr) {
    const RunCounters& counters = run_state.counters;
    write_json_run(run_state.json_stream,
                   JsonRunSummary{run_state.run_id, start_moment(), moment_now(), counters.total,
                                  counters.failed, counters.unknown, counters.unchecked, code});
    check_log_written(run_state.json_stream, run_state.settings.json_log);
  }
  Int closed = close_all_files();
  run_state.log_stream = nullptr;
  run_state.comment_log_stream = nullptr;
  run_state.json_stream = nullptr;
  tell_message_channel();
  if (closed == -1) {
    error_report(Severity::Error, "Can't close all open files");
    code = ExitCloseFailed;
  }
  stream_printf(console(), "\n%s %s%s ran ", ProgramTitle, VersionText, VersionSuffix);
  if (code >= 99) stream_puts(console(), "un");
  stream_printf(console(), "successfully.  Exit code: %d\n", int(code));
  stream_flush(console());
  release_buffers();
  return code;
}
