// (run/pipeline.cpp)
// The file loop: the -F value, list files, directory searches, and the
// fixed sequence of steps every found file goes through.
#include "run/pipeline.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "comments/comment.h"
#include "config/settings.h"
#include "describe/describe.h"
#include "formats/check.h"
#include "formats/detect.h"
#include "formats/format_table.h"
#include "report/json_report.h"
#include "report/report.h"
#include "run/contexts.h"
#include "run/lifecycle.h"
#include "run/run_state.h"
#include "vocabulary/files.h"
#include "vocabulary/record.h"

namespace {

const Int StreamErrorNumber = 32;

// How the check of an open file ended.
enum CheckOutcome : Int {
  Checked = 0,
  Unreadable = 1,        // a read failed: what the checker saw is not the file
  ChangedMeanwhile = 2,  // its length or stamp moved while it was read
};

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
  turn_off_strips(&run_state.settings);
  release_templates();
}

void count_failed() { run_state.counters.failed = UInt(run_state.counters.failed + 1); }

void count_unchecked() { run_state.counters.unchecked = UInt(run_state.counters.unchecked + 1); }

// "~PIXVET.CMT", "~PIXVET.DSC" of any run, whatever case a copy gave them.
bool is_work_file(const char* name) {
  return is_work_name(name, std::int32_t(std::strlen(name)), true);
}

// Notes the paths of the board's own files.
void note_board_files(const char* target_spec, const char* description_path) {
  const Settings* settings = &run_state.settings;
  const char* list_path = target_spec[0] == '@' ? target_spec + 1 : nullptr;
  if (list_path != nullptr && is_standard_stream_name(list_path)) list_path = nullptr;
  const char* json_path = is_standard_stream_name(settings->json_log) ? "" : settings->json_log;
  const char* all[] = {description_path,      settings->log_file, settings->cmt_log_file,
                       run_state.config_file, list_path,          json_path};
  BoardFiles* board = &run_state.board_files;
  board->path_count = 0;
  for (const char* path : all) {
    if (path != nullptr && path[0] != 0) board->paths[board->path_count++] = path;
  }
  for (Int slot = 0; slot < TemplateSlots; ++slot) {
    const char* path = template_path(*settings, slot);
    if (path[0] != 0) board->paths[board->path_count++] = path;
  }
}

// Whether the file here (asked just before) is one of the board's own, by
// what each name stands for now: the description file is replaced by every
// update, this run's or another's, and a file number let go of is soon
// another file's, maybe an upload's.
bool is_board_file(const FileId& here) {
  const BoardFiles* board = &run_state.board_files;
  for (Int i = 0; i < board->path_count; ++i) {
    FileId now;
    if (path_file_id(board->paths[i], &now) == 0 && same_file_now(now, here)) return true;
  }
  return false;
}

// Recognises and checks the open file, then makes sure that what was read
// is the file as the search found it.
CheckOutcome check_open_file(Stream* stream, const SearchRecord* found, FileRecord* record) {
  if (run_state.options.retain_dates) {
    get_file_stamp(stream, &record->stamp_date, &record->stamp_time);
  }
  record->format = detect_format(stream, detect_switches(run_state.settings));
  const CheckOptions options = checker_options(record->format);
  record->result = check_by_format(stream, record, options);
  if (record->result == UnknownFormat) {
    record->format = ImageFormat::Unknown;
    if (run_state.settings.fail_unknown == 0) record->result = Passed;
  }
  // A failed read looks like the end of the file to a checker: a sound
  // file would fail, or pass with its tail taken for junk.
  if (stream_error(stream) != 0) return Unreadable;
  // An uploader that takes no lock may still be writing.
  std::uint16_t date = 0;
  std::uint16_t time = 0;
  if (file_length(stream) != std::int32_t(found->size) ||
      get_file_stamp(stream, &date, &time) != 0 || date != found->write_date ||
      time != found->write_time) {
    return ChangedMeanwhile;
  }
  return Checked;
}

// path as a full path, so that it names the same file from any directory;
// false when it does not fit, or is longer than a path the build can name
// (the entry is then written without the test).
bool from_start(const char* path, char* buffer, std::int32_t size) {
  // The host has one drive: "C:UP\X.GIF" is UP\X.GIF in the start directory.
  const char* rest = (path[0] != 0 && path[1] == ':') ? path + 2 : path;
  int written = is_separator(rest[0])
                    ? snprintf(buffer, std::size_t(size), "%s", path)
                    : snprintf(buffer, std::size_t(size), "%s%s", run_state.start_directory, rest);
  return written >= 0 && written < int(size) && written <= int(MaxPath);
}

// The rewrites work beside their file and go back to the start directory,
// from which every path of the run is taken; should their way back have
// failed, the run goes back here, before it names another file.
void return_to_start() {
  if (change_to_directory_of(run_state.start_directory) != 0) {
    error_report(Severity::Error, "Can't return to directory '%s'", run_state.start_directory);
  }
}

// Counts the checked file, then extract, cut, measure, restamp and rewrite
// the comment, with the stream still open and held; after a rewrite
// *held holds the new file.
void finish_open_file(Stream** held, const char* full_path, FileRecord* record) {
  Stream* stream = *held;
  RunCounters* counters = &run_state.counters;
  if (record->format == ImageFormat::Unknown) counters->unknown = UInt(counters->unknown + 1);
  if (record->result != Passed) count_failed();
  make_colors_text(record->colors, record->colors_text, sizeof record->colors_text);

  // A SAUCE record stays only on a passed image, and on an unknown file
  // whatever its verdict.
  bool comment = (record->flags & FileFlag::Comment) != 0 && record->result == Passed;
  if ((comment || record->sauce.present) && run_state.comment_log_stream != nullptr) {
    extract_comment(comment_context(record->format), stream, record);
    stream_flush(run_state.comment_log_stream);
    check_log_written(run_state.comment_log_stream, run_state.settings.cmt_log_file);
  }
  // A file with another name (a hard link, maybe to a file outside the
  // upload area) is that file as well: a cut or a rewrite here would change
  // it there, or part the names. It is checked and left as it is.
  std::int32_t links = 1;
  bool shared = stream_link_count(stream, &links) == 0 && links > 1;
  if (shared && !run_state.options.info_only) {
    error_report(Severity::Warning, "File '%s' has %ld names (hard links)...not cut or rewritten",
                 full_path, long(links));
  }
  if (shared) record->junk_bytes = 0;
  // The junk before a SAUCE tail goes in a rewrite, which puts the tail
  // behind the image; a failed one was reported.
  record->new_size = record->original_size;
  if (record->junk_bytes != 0 && record->sauce.present) {
    if (cut_junk_before_tail(comment_context(record->format), held, full_path, record) != 0) {
      record->junk_bytes = 0;
    }
    return_to_start();
    stream = *held;
  } else if (record->junk_bytes != 0 &&
             set_file_size(stream, record->original_size - record->junk_bytes) != 0) {
    error_report(Severity::Error, "Can't trim %ld bytes from '%s'", long(record->junk_bytes),
                 full_path);
    record->junk_bytes = 0;
  }
  record->new_size = file_length(stream);
  if (run_state.options.retain_dates) {
    set_file_stamp(stream, record->stamp_date, record->stamp_time);
  }
  if (stream_error(stream) != 0) {
    error_report(Severity::Error, "Detected stream error %d", StreamErrorNumber);
    return;  // a stream that failed is no source for a rewrite
  }
  if (!run_state.options.info_only && !shared && record->format != ImageFormat::Unknown &&
      record->result == Passed) {
    Stream* before = *held;
    Int code = replace_comment(comment_context(record->format), held, full_path, record);
    return_to_start();
    // A comment rewrite took the metadata out with it.
    if (code == 0 && *held == before) {
      strip_metadata(comment_context(record->format), held, full_path, record);
      return_to_start();
    }
  }
}

// Whether two names are one name to the file system, which ignores case.
bool same_name(const char* a, const char* b) {
  for (; *a != 0 && *b != 0; ++a, ++b) {
    if (upper_letter(*a) != upper_letter(*b)) return false;
  }
  return *a == *b;
}

// Renames a failed file to the extension BAD, or deletes it, and notes in
// the record what was done. The target is built from the prefix as given
// and the name as found, never from cut parts. Only the file that was
// checked (checked, when known) is renamed or deleted: a file another node
// has put in its place since is no failed upload. A file that already has
// its own BAD name stays as it is.
// *now_at gets the path the file has afterwards (MaxPath + 1 bytes), and
// *checked the file as it stands there.
void dispose_of(const SpecState* state, const char* found_name, const char* full_path,
                FileId* checked, FileRecord* record, char* now_at) {
  snprintf(now_at, std::size_t(MaxPath + 1), "%s", full_path);
  Disposition disposition = Disposition(run_state.settings.disposition);
  if (disposition != RenameFailed && disposition != DeleteFailed) return;
  char bad[MaxPath + 1];
  bool named = disposition == RenameFailed && make_bad_name(found_name, bad, sizeof bad) == 0;
  if (named && same_name(bad, found_name)) return;
  // Asked at the last moment before the call: the name may have come to
  // stand for another file since the check let go of it.
  FileId now;
  if (checked != nullptr && (path_file_id(full_path, &now) != 0 || !same_file(now, *checked))) {
    error_report(Severity::Warning, "File '%s' was replaced since it was checked...not %s",
                 full_path, disposition == RenameFailed ? "renamed" : "deleted");
    return;
  }
  if (disposition == RenameFailed) {
    char target[MaxPath + 1];
    int written = named ? snprintf(target, sizeof target, "%s%s", state->prefix, bad) : -1;
    if (written > 0 && written < int(sizeof target) && rename_file(full_path, target) == 0) {
      record->disposed = RenameFailed;
      snprintf(now_at, std::size_t(MaxPath + 1), "%s", target);
      // Where files are told by their stamp, the rename may have stamped
      // this one anew (a FUSE FAT driver does): it is taken as it stands
      // under its new name.
      FileId renamed;
      if (checked != nullptr && checked->unnumbered && path_file_id(target, &renamed) == 0) {
        *checked = renamed;
      }
      snprintf(record->bad_name, sizeof record->bad_name, "%s", bad);
    } else if (named) {
      error_report(Severity::Error, "Can't rename '%s' to '%s'", full_path, bad);
    } else {
      error_report(Severity::Error, "Can't rename '%s'", full_path);
    }
  } else if (delete_file(full_path) == 0) {
    record->disposed = DeleteFailed;
  } else {
    error_report(Severity::Error, "Can't delete '%s'", full_path);
  }
}

// The full path of a found file, the prefix as given and the name as found;
// false when it does not fit.
bool make_full_path(const SpecState* state, const SearchRecord* found, char* path,
                    std::int32_t size) {
  int written = snprintf(path, std::size_t(size), "%s%s", state->prefix, found->name);
  return written >= 0 && written < int(size);
}

// The read-only-media test on the first file of a specification that is
// still there.
void test_medium(SpecState* state, const char* full_path) {
  if (!state->write_test_pending) return;
  FileId here;
  if (test_writable(full_path) == 0) {
    state->write_test_pending = false;
  } else if (path_file_id(full_path, &here) == 0) {
    state->write_test_pending = false;
    error_report(Severity::Warning, "Read-only media detected...trimming/commenting disabled");
    stream_puts(console(), "\n");
    disable_rewriting();
    state->open_mode = "rb";
  }
  // Else another run has just taken the file away; that says nothing about
  // the medium, and the next file is tested instead.
}

// Opens the found file, held against every other open; none when it is
// gone, cannot be opened, or is no longer the file the search found (each
// reported and counted). *code is 120 when it could not be opened, else 0.
Stream* open_found_file(const SpecState* state, const SearchRecord* found, const char* full_path,
                        bool present, Int* code) {
  *code = 0;
  // Another node may have renamed or deleted the upload since the search:
  // it is no longer here to check, and no retry brings it back.
  Stream* stream = nullptr;
  if (present) stream = open_with_retry(full_path, state->open_mode, DenyReadWrite);
  FileId now;
  if (stream == nullptr && path_file_id(full_path, &now) != 0) {
    error_report(Severity::Warning, "File '%s' is gone since the search...not checked", full_path);
    count_unchecked();
    return nullptr;
  }
  if (stream == nullptr) {
    // Counted as failed so the exit code tells the batch file; the file
    // stays where it is, untouched, and the search goes on.
    error_report(Severity::Error, "Can't open/lock file '%s'", full_path);
    count_failed();
    *code = SpecFileNotOpened;
    return nullptr;
  }
  // A link or another file put in the name's place since the search is not
  // the upload that was found.
  FileId opened;
  if (stream_file_id(stream, &opened) != 0 || !same_file(opened, found->id)) {
    stream_close(stream);
    error_report(Severity::Warning, "File '%s' was replaced since the search...not checked",
                 full_path);
    count_unchecked();
    return nullptr;
  }
  return stream;
}

// A fresh record of the found file: its name upper-cased, its size.
void start_record(const SearchRecord* found, FileRecord* record) {
  std::memset(record, 0, sizeof *record);
  std::size_t i = 0;
  for (; found->name[i] != 0 && i < sizeof record->name - 1; ++i) {
    record->name[i] = upper_letter(found->name[i]);
  }
  record->name[i] = 0;
  record->original_size = std::int32_t(found->size);
}

// Reports why a checked file is left as it was, and counts it.
void leave_unchanged(CheckOutcome outcome, const char* full_path) {
  if (outcome == Unreadable) {
    error_report(Severity::Error, "Read error in '%s'...file left as it is", full_path);
    count_failed();
  } else {
    error_report(Severity::Warning, "File '%s' changed while it was checked...not checked",
                 full_path);
    count_unchecked();
  }
}

// ---------------------------------------------------------------- held reports

// A file's description entry is written with those of the files after it
// in one rewrite of the list, when the file specification ends (or a list
// file's last line), so that an update costs what its entry costs and not
// what the list holds. Its report and its JSON line wait for it, and so do
// those of the files after it, or anything said meanwhile, to keep every
// line where it stood.
const Int HeldFilesMax = 128;

// A specification's "Checking:" line as it is shown.
const Int HeadingMax = 2 * MaxPath + 1;

struct HeldFile {
  FileRecord record;
  char name[SearchNameMax + 1];  // as the search found it
  char full_path[MaxPath + 1];
  char graphic[HeldDirectoryMax + MaxPath + 2];
  bool described;  // its entry is among the batch's
  bool known;      // left_as is the file as this run left it
  FileId left_as;
  char heading[HeadingMax];  // the line of the list that found it, shown before it; "" for none
};

class HeldReports {
 public:
  void release();
  bool hold_heading(const char* shown);
  bool holds(const FileId& file) const;
  HeldFile files[HeldFilesMax];
  DescribeItem items[HeldFilesMax];
  Int count = 0;
  Int item_count = 0;
  const char* description_path = nullptr;
  // The line of a list whose files are yet to come, held after the files
  // before it; "" for none.
  char heading[HeadingMax] = "";
};

HeldReports held;

void echo_heading(const char* shown) { echo_message(true, "   Checking:  %s\n", shown); }

void report_checked_file(const FileRecord* record, const char* name, const char* full_path) {
  report_file(record, ReportOptions{run_state.options.info_only});
  if (run_state.json_stream != nullptr) {
    // LONG_NAMES: the path as it is on disk, which names the file on a
    // system that tells case apart, rather than as the -F value gave it.
    char real_path[MaxPath + 1];
    const char* json_path = full_path;
    if (run_state.settings.long_names != 0 &&
        true_name(full_path, real_path, std::int32_t(sizeof real_path)) == 0) {
      json_path = real_path;
    }
    write_json_file(run_state.json_stream, record,
                    JsonFileFacts{name, json_path, run_state.options.info_only, run_state.run_id});
    check_log_written(run_state.json_stream, run_state.settings.json_log);
  }
}

// The batch's updates, then every held report in turn, each after what its
// own update said. A failed rewrite counts as the first file's update; the
// files after it are then updated one by one, as they would have been, so
// that one failed call costs one file's entry.
void HeldReports::release() {
  // What is said from here on goes out at once; what was kept follows the
  // held reports.
  hold_messages(false);
  if (count == 0) {
    release_messages();
    return;
  }
  DescribeFailure failure;
  update_descriptions(items, item_count, description_path, &failure);
  if (item_count > 0) return_to_start();
  Int item = 0;
  for (Int i = 0; i < count; ++i) {
    HeldFile* file = &files[i];
    if (file->heading[0] != 0) echo_heading(file->heading);
    if (file->described) {
      if (failure.code != 0 && item > 0) {
        update_description(items[item].context, description_path, items[item].record);
        return_to_start();
      } else {
        report_update_failure(failure, true);
      }
      ++item;
    }
    report_checked_file(&file->record, file->name, file->full_path);
  }
  count = 0;
  item_count = 0;
  if (heading[0] != 0) echo_heading(heading);
  heading[0] = 0;
  release_messages();
}

// Whether file is one of the held files as the run left it.
bool HeldReports::holds(const FileId& file) const {
  for (Int i = 0; i < count; ++i) {
    if (files[i].known && same_file(files[i].left_as, file)) return true;
  }
  return false;
}

// A list line's heading, shown: held, when the files of the lines before
// are and nothing is said after them yet, so that the line's files can
// join their rewrite; false, when it is to be shown now, after what is held.
bool HeldReports::hold_heading(const char* shown) {
  if (count > 0 && heading[0] == 0 && !messages_held()) {
    snprintf(heading, sizeof heading, "%s", shown);
    return true;
  }
  release();
  return false;
}

// A place for the checked file's report among the held ones; none when it
// can go out now. Room is made first when the batch is full, or when the
// file's entry must be read as the earlier updates leave the list.
HeldFile* hold_file(const char* description_path, const DescribeContext* context,
                    const FileRecord& record) {
  if (held.count > 0 && (held.count == HeldFilesMax ||
                         (context != nullptr && held.description_path != nullptr &&
                          (held.description_path != description_path ||
                           !joins_batch(held.items, held.item_count, *context, record))))) {
    held.release();
  }
  if (context == nullptr && held.count == 0) return nullptr;
  if (context != nullptr) held.description_path = description_path;
  hold_messages(true);
  HeldFile* file = &held.files[held.count++];
  // The held heading is this file's line.
  snprintf(file->heading, sizeof file->heading, "%s", held.heading);
  held.heading[0] = 0;
  return file;
}

// The pipeline of one found file; 0, or 120 when it could not be opened.
Int process_found_file(SpecState* state, const SearchRecord* found, const char* description_path) {
  // Work files of a run (this one or another) and the board's own files
  // are no uploads: passed over without a word.
  char full_path[MaxPath + 1];
  bool fits = make_full_path(state, found, full_path, sizeof full_path);
  FileId here;
  bool present = fits && path_file_id(full_path, &here) == 0;
  if (is_work_file(found->name) || (present && is_board_file(here))) return 0;
  // A file met again, by a later line of a list: its held entry is written
  // first, as the earlier check left the file.
  if (present && held.holds(here)) held.release();
  run_state.counters.total = UInt(run_state.counters.total + 1);
  if (!openable_name(found->name)) {
    error_report(Severity::Warning, "File '%s%s' has a name this system cannot open...not checked",
                 state->prefix, found->name);
    count_unchecked();
    return 0;
  }
  if (!fits) {
    error_report(Severity::Error, "Path too long: '%s%s'", state->prefix, found->name);
    count_failed();
    return 0;
  }
  // Sizes and offsets are signed 32-bit numbers all through; a file of
  // 2 GiB or more is left exactly as it is.
  if (found->size > std::uint32_t(INT32_MAX)) {
    error_report(Severity::Error, "Too large to check: '%s'", full_path);
    count_failed();
    return 0;
  }
  test_medium(state, full_path);

  Int code = 0;
  Stream* stream = open_found_file(state, found, full_path, present, &code);
  if (stream == nullptr) return code;
  FileRecord record;
  start_record(found, &record);
  CheckOutcome outcome = check_open_file(stream, found, &record);
  if (outcome != Checked) {
    // Closed before the report, whose pause would hold the lock.
    stream_close(stream);
    leave_unchanged(outcome, full_path);
    return 0;
  }
  finish_open_file(&stream, full_path, &record);
  // The file as this run leaves it, so that the entry is not written for a
  // file that another run has taken up since.
  FileId left_as;
  bool known = stream_file_id(stream, &left_as) == 0;
  stream_close(stream);

  char now_at[MaxPath + 1];
  snprintf(now_at, sizeof now_at, "%s", full_path);
  if (record.result != Passed) {
    dispose_of(state, found->name, full_path, known ? &left_as : nullptr, &record, now_at);
  }
  // What was said of this file comes after the reports held before it.
  if (messages_held()) held.release();
  const bool describes = description_path != nullptr && describe_settings(&record).info_fmt[0] != 0;
  DescribeContext context;
  if (describes) context = describe_context(&record);
  HeldFile* file = hold_file(description_path, describes ? &context : nullptr, record);
  if (file == nullptr) {
    report_checked_file(&record, found->name, full_path);
    return 0;
  }
  file->record = record;
  snprintf(file->name, sizeof file->name, "%s", found->name);
  snprintf(file->full_path, sizeof file->full_path, "%s", full_path);
  file->described = describes;
  file->known = known;
  file->left_as = left_as;
  if (describes) {
    if (known && record.disposed != DeleteFailed &&
        from_start(now_at, file->graphic, sizeof file->graphic)) {
      context.graphic_path = file->graphic;
      context.graphic_id = left_as;
    }
    DescribeItem* item = &held.items[held.item_count++];
    item->context = context;
    item->context.name_on_disk = file->name;
    item->record = &file->record;
  }
  return 0;
}

// Runs every file of spec through the pipeline, leaving the reports of the
// last batch held for the files of the lines after it.
Int run_spec(const char* spec, const char* description_path) {
  SpecState state;
  PathParts parts;
  split_path(spec, &parts);
  if (std::strlen(spec) > std::size_t(MaxPath) ||
      take_directory_part(spec, state.prefix, std::int32_t(sizeof state.prefix)) != 0 ||
      std::strlen(parts.drive) + std::strlen(parts.dir) != std::strlen(state.prefix)) {
    error_report(Severity::Error, "Path too long: '%s'", spec);
    return 0;
  }
  state.open_mode = "r+b";
  state.write_test_pending = true;

  char shown[HeadingMax];
  if (!held.hold_heading(printable_text(spec, shown, sizeof shown))) echo_heading(shown);
  SearchRecord found;
  std::memset(&found, 0, sizeof found);
  if (find_first(spec, &found) != 0) {
    error_report(Severity::Error, "No files found matching '%s'", spec);
    find_close(&found);
    return 0;
  }
  Int result = 0;
  do {
    if (process_found_file(&state, &found, description_path) != 0) result = SpecFileNotOpened;
    if (messages_held()) held.release();
  } while (find_next(&found) == 0);
  find_close(&found);
  return result;
}

}  // namespace

Int process_file_spec(const char* spec, const char* description_path) {
  Int result = run_spec(spec, description_path);
  held.release();
  return result;
}

Int process_file_argument(const char* target_spec, const char* description_path) {
  note_board_files(target_spec, description_path);
  if (target_spec[0] == '@') {
    // "@-": the list comes from standard input, as a board pipes it in.
    Stream* list = is_standard_stream_name(target_spec + 1)
                       ? standard_input()
                       : open_with_retry(target_spec + 1, "rt", DenyWrite);
    if (list == nullptr) {
      error_report(Severity::Error, "Can't open/lock list file '%s'", target_spec);
      return ExitListFile;
    }
    char line[ListLineRead + 1];
    while (stream_gets(line, sizeof line, list) != nullptr) {
      trim_blanks(line);
      if (line[0] == ';' || line[0] == '\n' || line[0] == '\r' || line[0] == 0) continue;
      run_spec(line, description_path);
    }
    held.release();
    // A read error ends the lines like the end of the file; the files after
    // it would go unchecked without a word.
    bool unreadable = stream_error(list) != 0;
    stream_close(list);
    if (unreadable) {
      error_report(Severity::Error, "Can't read list file '%s'", target_spec);
      return ExitListFile;
    }
  } else {
    process_file_spec(target_spec, description_path);
  }

  const RunCounters* counters = &run_state.counters;
  stream_puts(console(), "\n");
  echo_message(true, "   Total files:       %u\n", unsigned(counters->total));
  if (counters->total > 1) {
    echo_message(true,
                 "      Passed:         %u\n      Failed:         %u\n      Unknown files:  %u\n",
                 unsigned(UInt(counters->total - counters->failed - counters->unchecked)),
                 unsigned(counters->failed), unsigned(counters->unknown));
  }
  // Files left as they were are neither passed nor failed; the line shows
  // only in a run that had any.
  if (counters->unchecked != 0) {
    echo_message(true, "      Not checked:    %u\n", unsigned(counters->unchecked));
  }
  return counters->failed != 0 ? run_state.settings.fail_errlev : run_state.settings.good_errlev;
}
