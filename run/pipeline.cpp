// (run/pipeline.cpp)
// The file loop: the -F value, list files, directory searches, and the
// fixed sequence of steps every found file goes through.
#include "run/pipeline.h"

#include <cstdio>
#include <cstring>

#include "comments/comment.h"
#include "config/settings.h"
#include "describe/describe.h"
#include "formats/bmp.h"
#include "formats/detect.h"
#include "formats/gif.h"
#include "formats/jpeg.h"
#include "report/report.h"
#include "run/contexts.h"
#include "run/lifecycle.h"
#include "vocabulary/record.h"
#include "run/run_state.h"

namespace {

const Int OpenTries = 6;
const Int StreamErrorNumber = 32;

// What one file specification keeps while its files are processed.
struct SpecState {
  char prefix[MaxPath + 1];  // drive and directory, put before each found name
  const char* open_mode;     // "r+b", or "rb" once read-only media were met
  bool write_test_pending;
};

// The read-only rule: nothing is cut, restamped or rewritten for the rest
// of the run.
void disable_rewriting() {
  run_state.options.retain_dates = false;
  run_state.settings.trim_eof = 0;
  run_state.settings.gif_strip_cmt = 0;
  run_state.settings.jpeg_strip_cmt = 0;
  if (run_state.gif_template != nullptr) release_block(run_state.gif_template);
  if (run_state.jpeg_template != nullptr) release_block(run_state.jpeg_template);
  run_state.gif_template = nullptr;
  run_state.jpeg_template = nullptr;
}

void count_failed() { run_state.counters.failed = UInt(run_state.counters.failed + 1); }

// Steps 4 to 18: recognise, check, extract, cut, measure, restamp.
void check_open_file(Stream* stream, const char* full_path, FileRecord* record) {
  RunCounters* counters = &run_state.counters;
  if (run_state.options.retain_dates) {
    get_file_stamp(stream, &record->stamp_date, &record->stamp_time);
  }
  record->format = detect_format(stream);
  const CheckOptions options = checker_options(record->format, false);
  switch (record->format) {
    case GIF87a:
    case GIF89a:
      record->result = check_gif(stream, record, options);
      break;
    case JPEG:
      record->result = check_jpeg(stream, record, options);
      break;
    case BMP:
      record->result = check_bmp(stream, record, options);
      break;
    default:
      record->format = Unknown;
      counters->unknown = UInt(counters->unknown + 1);
      if (run_state.settings.fail_unknown != 0) record->result = UnknownFormat;
      break;
  }
  if (record->result != Passed) count_failed();
  make_colors_text(record->colors, record->colors_text, sizeof record->colors_text);

  if ((record->flags & Comment) != 0 && run_state.comment_log_stream != nullptr &&
      record->result == Passed) {
    extract_comment(comment_context(record->format), stream, record);
  }
  if (record->junk_bytes != 0 &&
      set_file_size(stream, record->original_size - record->junk_bytes) != 0) {
    error_report(Error, "Can't trim %ld bytes from '%s'", long(record->junk_bytes), full_path);
    record->junk_bytes = 0;
  }
  record->new_size = file_length(stream);
  if (run_state.options.retain_dates) {
    set_file_stamp(stream, record->stamp_date, record->stamp_time);
  }
  if (stream_error(stream) != 0) error_report(Error, "Detected stream error %d", StreamErrorNumber);
}

// Renames a failed file to the extension BAD, or deletes it. The target is
// built from the prefix as given and the name as found, never from cut parts.
void dispose_of(const SpecState* spec, const char* found_name, const char* full_path) {
  if (run_state.settings.disposition == RenameFailed) {
    const char* dot = std::strrchr(found_name, '.');
    int base_length = int(dot != nullptr ? dot - found_name : int(std::strlen(found_name)));
    char target[MaxPath + 1];
    int written = snprintf(target, sizeof target, "%s%.*s.BAD", spec->prefix, base_length,
                           found_name);
    if (written > 0 && written < int(sizeof target)) rename_file(full_path, target);
  } else if (run_state.settings.disposition == DeleteFailed) {
    delete_file(full_path);
  }
}

// The pipeline of one found file; 0, or 120 when it could not be opened.
Int process_found_file(SpecState* spec, const SearchRecord* found, const char* description_path) {
  run_state.counters.total = UInt(run_state.counters.total + 1);
  FileRecord record;
  std::memset(&record, 0, sizeof record);

  char full_path[MaxPath + 1];
  int written = snprintf(full_path, sizeof full_path, "%s%s", spec->prefix, found->name);
  if (written < 0 || written >= int(sizeof full_path)) {
    error_report(Error, "Path too long: '%s%s'", spec->prefix, found->name);
    count_failed();
    return 0;
  }

  if (spec->write_test_pending) {
    spec->write_test_pending = false;
    if (test_writable(full_path) != 0) {
      error_report(Warning, "Read-only media detected...trimming/commenting disabled");
      stream_puts(console(), "\n");
      disable_rewriting();
      spec->open_mode = "rb";
    }
  }

  Stream* stream = open_with_retry(full_path, spec->open_mode, DenyReadWrite);
  if (stream == nullptr) {
    // Counted as failed so the exit code tells the batch file; the file
    // stays where it is, untouched, and the search goes on.
    error_report(Error, "Can't open/lock file '%s'", full_path);
    count_failed();
    return SpecFileNotOpened;
  }

  std::size_t i = 0;
  for (; found->name[i] != 0 && i < sizeof record.name - 1; ++i) {
    record.name[i] = upper_letter(found->name[i]);
  }
  record.name[i] = 0;
  record.original_size = std::int32_t(found->size);
  check_open_file(stream, full_path, &record);

  if (!run_state.options.info_only && record.format != Unknown && record.result == Passed) {
    replace_comment(comment_context(record.format), stream, full_path, &record);
  }
  stream_close(stream);
  if (description_path != nullptr && record.format != Unknown &&
      information_format(describe_settings(), record.format)[0] != 0) {
    update_description(describe_context(), description_path, &record);
  }
  if (record.result != Passed) dispose_of(spec, found->name, full_path);
  report_file(&record);
  return 0;
}

}  // namespace

CheckOptions checker_options(Int format, bool insertion_mode) {
  const Settings& settings = run_state.settings;
  CheckOptions options = {};
  options.info_only = run_state.options.info_only;
  options.insertion_mode = insertion_mode;
  options.trim = settings.trim_eof != 0;
  if (format == GIF87a || format == GIF89a) options.minimum = settings.gif_min_res;
  if (format == JPEG) options.minimum = settings.jpeg_min_res;
  if (format == BMP) options.minimum = settings.bmp_min_res;
  options.allow_giflite = settings.allow_giflite != 0;
  options.work_buffer = run_state.disk_buffer;
  return options;
}

Stream* open_with_retry(const char* path, const char* mode, ShareMode share) {
  for (Int attempt = 1;; ++attempt) {
    Stream* stream = open_shared(path, mode, share);
    if (stream != nullptr || attempt == OpenTries) return stream;
    error_report(Error, "Can't open '%s'...retry %d", path, int(attempt));
  }
}

Int process_file_spec(const char* spec, const char* description_path) {
  SpecState state;
  PathParts parts;
  split_path(spec, &parts);
  if (std::strlen(spec) > std::size_t(MaxPath) ||
      take_directory_part(spec, state.prefix, std::int32_t(sizeof state.prefix)) != 0 ||
      std::strlen(parts.drive) + std::strlen(parts.dir) != std::strlen(state.prefix)) {
    error_report(Error, "Path too long: '%s'", spec);
    return 0;
  }
  state.open_mode = "r+b";
  state.write_test_pending = true;

  echo_message(true, "   Checking:  %s\n", spec);
  SearchRecord found;
  std::memset(&found, 0, sizeof found);
  if (find_first(spec, &found) != 0) {
    error_report(Error, "No files found matching '%s'", spec);
    find_close(&found);
    return 0;
  }
  Int result = 0;
  do {
    if (process_found_file(&state, &found, description_path) != 0) result = SpecFileNotOpened;
  } while (find_next(&found) == 0);
  find_close(&found);
  return result;
}

Int process_file_argument(const char* target_spec, const char* description_path) {
  if (target_spec[0] == '@') {
    Stream* list = open_with_retry(target_spec + 1, "rt", DenyWrite);
    if (list == nullptr) {
      error_report(Error, "Can't open/lock list file '%s'", target_spec);
      return ExitListFile;
    }
    char line[ListLineRead + 1];
    while (stream_gets(line, sizeof line, list) != nullptr) {
      trim_blanks(line);
      if (line[0] == ';' || line[0] == '\n' || line[0] == '\r' || line[0] == 0) continue;
      process_file_spec(line, description_path);
    }
    stream_close(list);
  } else {
    process_file_spec(target_spec, description_path);
  }

  const RunCounters* counters = &run_state.counters;
  stream_puts(console(), "\n");
  echo_message(true, "   Total files:       %u\n", unsigned(counters->total));
  if (counters->total > 1) {
    echo_message(true,
                 "      Passed:         %u\n      Failed:         %u\n      Unknown files:  %u\n",
                 unsigned(UInt(counters->total - counters->failed)), unsigned(counters->failed),
                 unsigned(counters->unknown));
  }
  return counters->failed != 0 ? run_state.settings.fail_errlev : run_state.settings.good_errlev;
}
