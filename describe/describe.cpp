// (describe/describe.cpp)
// Rewriting a checked file's entry in the board's description file: the new
// list is written to the work file ~PIXVET.DSC and put in the old one's
// place in one step, while the old one is held open as the lock.
#include "describe/describe.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "vocabulary/codes.h"
#include "vocabulary/files.h"
#include "vocabulary/messages.h"
#include "vocabulary/work_file.h"

namespace {

const char* const WorkName = "~PIXVET.DSC";
const char* const NameCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-#!$&(){}^'~";
const Int EntryNameMax = 12;  // name and extension, dot included
const Int LineRead = 254;     // one read of a description line
const Int InfoLineMax = 255;  // an information line, lead-in included
const Int TextColumn = 33;    // the old text begins after the fixed part
// The first two words of an entry line, read but not used.
const Int OldNameMax = 12;
const Int OldSizeMax = (IntBits == 16) ? 12 : 14;
const Int ScratchSize = 4096;              // what an expansion may produce, and its terminator
const Int NewNameMax = RecordNameMax + 4;  // a name without a dot gains ".BAD"

// Room to expand one line in; never held across calls.
char scratch[ScratchSize];

bool ends_line(const char* piece, Int length) { return length > 0 && piece[length - 1] == '\n'; }

// A zero byte (a crash can leave blocks of them) makes a piece no text line:
// it is copied by its length, never read as a string.
bool holds_zero(const char* piece, Int length) { return std::strlen(piece) != std::size_t(length); }

// A Ctrl-Z inside a line was read as a character only because a carriage
// return stood before it; it is written back the same way, or every text
// reader of the board's list would end the file there.
Int put_piece(Stream* out, const char* piece, Int length) {
  Int start = 0;
  for (Int from = 0; from < length;) {
    const void* found = std::memchr(piece + from, '\x1A', std::size_t(length - from));
    if (found == nullptr) break;
    const Int i = Int(static_cast<const char*>(found) - piece);
    const Int before = Int(i - start);
    if (stream_write(out, piece + start, before) != before) return -1;
    if (stream_write(out, "\r", 1) != 1) return -1;
    start = i;
    from = Int(i + 1);
  }
  const Int rest = Int(length - start);
  return (stream_write(out, piece + start, rest) == rest) ? Int(0) : Int(-1);
}

Int put_text(Stream* out, const char* text) { return put_piece(out, text, Int(std::strlen(text))); }

// One read of at most size - 1 bytes, up to and including a line end; none
// only at the end of the file or on a read error. *length counts the bytes
// read, zero bytes included. A Ctrl-Z ends a text read without ending the
// file, and the lines after it belong to the board as much as those before.
char* read_piece(char* buffer, Int size, Stream* s, Int* length) {
  for (;;) {
    const std::int32_t before = stream_tell(s);
    const Int count = stream_get_line(buffer, size, s);
    buffer[count] = '\0';
    *length = count;
    if (count > 0) return buffer;
    if (stream_error(s) != 0 || before < 0) return nullptr;
    const std::int32_t after = stream_tell(s);
    if (after <= before || after >= file_length(s)) return nullptr;
  }
}

// Reads the rest of a line whose first piece did not end it, writing it to
// out when out is given; *ended tells whether a line end came. 0, or -1
// when a write failed.
Int copy_rest_of_line(Stream* in, Stream* out, bool* ended) {
  char piece[LineRead + 1];
  Int length = 0;
  *ended = false;
  while (read_piece(piece, Int(sizeof piece), in, &length) != nullptr) {
    if (out != nullptr && put_piece(out, piece, length) != 0) return -1;
    if (ends_line(piece, length)) {
      *ended = true;
      return 0;
    }
  }
  return 0;
}

// Copies the next word of *text (cut to size - 1 characters, the rest of
// it skipped) into word; "" when no word is left.
void next_word(const char** text, char* word, std::size_t size) {
  const char* p = *text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  std::size_t length = 0;
  while (*p != '\0' && *p != ' ' && !(*p >= '\t' && *p <= '\r')) {
    if (length + 1 < size) word[length++] = *p;
    ++p;
  }
  word[length] = '\0';
  *text = p;
}

// The continuation lead-in, blanks up to SEC_DESC_COL, the character and a
// blank, cut to the line. A column below 1 counts as 1. Returns its length.
std::size_t make_lead_in(const DescribeSettings& settings, char* line, std::size_t size) {
  const std::int32_t column = (settings.sec_desc_col < 1) ? 1 : settings.sec_desc_col;
  std::size_t length = 0;
  for (std::int32_t i = 1; i < column && length + 1 < size; ++i) line[length++] = ' ';
  if (length + 1 < size) line[length++] = settings.sec_desc_char;
  if (length + 1 < size) line[length++] = ' ';
  line[length] = '\0';
  return length;
}

// Writes the expanded information format, after the lead-in when asked,
// cut to one line of InfoLineMax characters, and a line end.
Int write_info_line(const DescribeContext& context, Stream* out, const FileRecord* record,
                    bool with_lead_in) {
  char line[InfoLineMax + 1];
  std::size_t length = with_lead_in ? make_lead_in(context.settings, line, sizeof line) : 0;
  std::snprintf(scratch, sizeof scratch, "%s", context.settings.info_fmt);
  expand_variables(context.variables, record, scratch, std::int32_t(sizeof scratch));
  std::size_t text = std::strlen(scratch);
  if (text > sizeof line - 1 - length) text = sizeof line - 1 - length;
  std::memcpy(line + length, scratch, text);
  line[length + text] = '\0';
  if (put_text(out, line) != 0 || stream_puts(out, "\n") != 0) return -1;
  return 0;
}

// INFO_POS on: the old text moves to a continuation line, which is
// expanded like the information; none when there is no text. What cannot
// be expanded with it (past the buffer, or from a zero byte on) follows as
// read. *line_ended says whether the old line has been read up to its line
// end, and then whether the text written ended with one.
Int write_old_text_line(const DescribeContext& context, Stream* in, Stream* out,
                        const FileRecord* record, const char* old_text, Int old_length,
                        bool* line_ended) {
  char piece[LineRead + 1];
  const char* tail = nullptr;  // written as read, after the expanded part
  Int tail_length = 0;
  const std::size_t lead_in = make_lead_in(context.settings, scratch, InfoLineMax + 1);
  std::size_t length = lead_in;
  if (holds_zero(old_text, old_length)) {
    tail = old_text;
    tail_length = old_length;
  } else {
    std::memcpy(scratch + length, old_text, std::size_t(old_length) + 1);
    length += std::size_t(old_length);
  }
  while (tail == nullptr && !*line_ended && sizeof scratch - length > 1) {
    const std::size_t room = sizeof scratch - length;
    Int piece_length = 0;
    if (read_piece(piece, Int(room < sizeof piece ? room : sizeof piece), in, &piece_length) ==
        nullptr) {
      break;
    }
    *line_ended = ends_line(piece, piece_length);
    if (holds_zero(piece, piece_length)) {
      tail = piece;
      tail_length = piece_length;
    } else {
      std::memcpy(scratch + length, piece, std::size_t(piece_length) + 1);
      length += std::size_t(piece_length);
    }
  }
  const char* text = scratch + lead_in;
  if (tail == nullptr && (text[0] == '\0' || std::strcmp(text, "\n") == 0)) {
    *line_ended = true;  // nothing written, nothing left open
    return 0;
  }
  expand_variables(context.variables, record, scratch, std::int32_t(sizeof scratch));
  if (put_text(out, scratch) != 0) return -1;
  if (tail != nullptr && put_piece(out, tail, tail_length) != 0) return -1;
  if (!*line_ended) return copy_rest_of_line(in, out, line_ended);
  return 0;
}

// The name the entry gets: file_name (the record's, or the name on disk
// under LONG_NAMES), its extension BAD when the failed file was renamed.
// An entry always shows the dot, bare after a name without an extension.
void make_entry_name(const char* file_name, const FileRecord* record, char* name,
                     std::int32_t size) {
  if (record->disposed == RenameFailed && make_bad_name(file_name, name, size) == 0) return;
  const char* dot = extension_dot(file_name) == nullptr ? "." : "";
  std::snprintf(name, std::size_t(size), "%s%s", file_name, dot);
}

void make_new_name(const DescribeContext& context, const FileRecord* record, char* name,
                   std::int32_t size) {
  const bool on_disk = context.settings.long_names && context.name_on_disk != nullptr;
  make_entry_name(on_disk ? context.name_on_disk : record->name, record, name, size);
}

// The entry line names the file: the name (its letters in any case under
// long_names), then a blank, the end, or a dot (the file PIC stands for
// PIC.GIF), but not a longer name (SUN is not SUNSET.GIF).
// Asked of every line of the list for each file of a batch, so the first
// differing character ends it, without measuring the name first.
bool names_file(const char* line, const char* name, bool long_names = false) {
  if (name[0] == '\0') return false;
  std::size_t i = 0;
  for (; name[i] != '\0'; ++i) {
    const char here = long_names ? upper_letter(line[i]) : line[i];
    if (here != name[i]) return false;
  }
  const char next = line[i];
  return next == ' ' || next == '\0' || next == '.';
}

// Characters of the entry's name, up to its first blank or control
// character.
Int entry_name_length(const char* line) {
  Int length = 0;
  while (std::uint8_t(line[length]) > ' ') ++length;
  return length;
}

// The item whose file the entry line names, the first of the batch's;
// none when it names none of them.
DescribeItem* item_named(const char* line, DescribeItem* items, Int count) {
  for (Int i = 0; i < count; ++i) {
    if (!items[i].passed_over &&
        names_file(line, items[i].record->name, items[i].context.settings.long_names)) {
      return &items[i];
    }
  }
  return nullptr;
}

// Copies the old list into the new file, rewriting every entry of the
// items' files. 0, or -1 when a write or a reposition failed.
Int copy_rewriting_entries(DescribeItem* items, Int count, Stream* backup, Stream* description) {
  const char sec_desc_char = items[0].context.settings.sec_desc_char;
  const bool long_names = items[0].context.settings.long_names;
  char line[LineRead + 1];
  std::int32_t line_start = 0;
  Int length = 0;
  bool at_line_start = true;  // the rest of a long line is no line of its own
  while (read_piece(line, Int(sizeof line), backup, &length) != nullptr) {
    DescribeItem* item = nullptr;
    if (at_line_start && !holds_zero(line, length) &&
        classify_line(line, sec_desc_char, long_names) == LineKind::Entry) {
      item = item_named(line, items, count);
    }
    if (item != nullptr) {
      item->matched = true;  // told, not counted: a count in a word wraps to 0
      if (stream_seek(backup, line_start, SeekStart) != 0) return -1;
      if (rewrite_entry(item->context, backup, description, item->record) != 0) return -1;
      at_line_start = true;
    } else {
      if (put_piece(description, line, length) != 0) return -1;
      at_line_start = ends_line(line, length);
    }
    line_start = stream_tell(backup);
    if (line_start < 0) return -1;
  }
  return 0;
}

Int back_to_start(const char* start_directory, Int code) {
  change_to_directory_of(start_directory);
  return code;
}

// The new entry of one of the items' files could be taken for the entry of
// another's, or one entry could name both (PIC and PIC.GIF, twins of
// another case): the later update must read what the earlier one wrote.
// The records' upper-case names serve for LONG_NAMES too, whose entries
// are matched without regard to case.
bool overlaps(const FileRecord& a, const FileRecord& b) {
  char new_name[NewNameMax + 1];
  make_entry_name(a.name, &a, new_name, std::int32_t(sizeof new_name));
  return names_file(a.name, b.name) || names_file(b.name, a.name) || names_file(new_name, b.name);
}

}  // namespace

LineKind classify_line(const char* line, char sec_desc_char, bool long_names) {
  if (line[0] == ' ') {
    const char* p = line;
    while (*p == ' ') ++p;
    return (*p != '\0' && *p == sec_desc_char) ? LineKind::Continuation : LineKind::Other;
  }
  if (line[0] == '.') return LineKind::Other;
  if (long_names) {
    const Int length = entry_name_length(line);
    return (length >= 1 && length <= SearchNameMax) ? LineKind::Entry : LineKind::Other;
  }
  Int characters = 0;
  Int dots = 0;
  for (const char* p = line; *p != '\0' && *p != ' '; ++p) {
    if (*p == '.') {
      ++dots;
    } else if (std::strchr(NameCharacters, *p) == nullptr) {
      return LineKind::Other;  // lower case, tab, line end: no entry
    }
    if (characters <= EntryNameMax) ++characters;
  }
  return (characters >= 1 && characters <= EntryNameMax && dots < 2) ? LineKind::Entry
                                                                     : LineKind::Other;
}

Int rewrite_entry(const DescribeContext& context, Stream* backup, Stream* description,
                  FileRecord* record) {
  const DescribeSettings& settings = context.settings;
  // A file that could not be deleted keeps its entry.
  const bool keep = record->disposed != DeleteFailed;
  Stream* out = keep ? description : nullptr;

  char new_name[NewNameMax + 1];
  make_new_name(context, record, new_name, std::int32_t(sizeof new_name));

  char first[LineRead + 1];
  Int first_length = 0;
  if (read_piece(first, Int(sizeof first), backup, &first_length) == nullptr) return -1;
  bool line_ended = ends_line(first, first_length);
  bool open_line = false;  // the last text written still lacks its line end

  if (keep) {
    const char* words = first;
    char old_name[OldNameMax + 1];
    char old_size[OldSizeMax + 1];
    char date_word[DateWordMax + 1];
    next_word(&words, old_name, sizeof old_name);
    next_word(&words, old_size, sizeof old_size);
    next_word(&words, date_word, sizeof date_word);
    // A line that does not reach the text column has no old text. Under
    // LONG_NAMES a name of any length moves the columns: the text follows
    // the name, size and date words and the blanks after them.
    const char* old_text = "";
    Int old_length = 0;
    if (settings.long_names) {
      old_text = words;
      while (*old_text == ' ' || *old_text == '\t') ++old_text;
      old_length = Int(first_length - (old_text - first));
    } else if (first_length > TextColumn) {
      old_text = first + TextColumn;
      old_length = Int(first_length - TextColumn);
    }

    if (stream_printf(out, "%-12s %8ld  %8s  ", new_name, long(record->new_size), date_word) < 0) {
      return -1;
    }
    if (settings.info_pos != 0) {
      if (write_info_line(context, out, record, false) != 0) return -1;
      if (write_old_text_line(context, backup, out, record, old_text, old_length, &line_ended) !=
          0) {
        return -1;
      }
      open_line = !line_ended;
    } else {
      if (put_piece(out, old_text, old_length) != 0) return -1;
      if (old_length == 0 && line_ended && stream_puts(out, "\n") != 0) return -1;
      if (!line_ended && copy_rest_of_line(backup, out, &line_ended) != 0) return -1;
      open_line = !line_ended;
    }
  } else if (!line_ended) {
    copy_rest_of_line(backup, nullptr, &line_ended);
  }

  for (;;) {
    const std::int32_t at = stream_tell(backup);
    if (at < 0) return -1;
    char line[LineRead + 1];
    Int length = 0;
    if (read_piece(line, Int(sizeof line), backup, &length) == nullptr) break;
    if (holds_zero(line, length) || classify_line(line, settings.sec_desc_char,
                                                  settings.long_names) != LineKind::Continuation) {
      if (stream_seek(backup, at, SeekStart) != 0) return -1;
      break;
    }
    if (out != nullptr && put_piece(out, line, length) != 0) return -1;
    bool ended = ends_line(line, length);
    if (!ended && copy_rest_of_line(backup, out, &ended) != 0) return -1;
    if (out != nullptr) open_line = !ended;
  }

  if (keep && settings.info_pos == 0) {
    // The last line of a file may lack its line end; the new one must not join it.
    if (open_line && stream_puts(out, "\n") != 0) return -1;
    if (write_info_line(context, out, record, true) != 0) return -1;
  }
  return 0;
}

namespace {

// A list that an interrupted run of old renamed to the work file, leaving
// nothing under its own name, gets its name back. 0 when the list is there
// (now, or in a moment: another run is putting its successor in place), -1
// when it is missing.
Int give_back_renamed_list(const char* name, const char* path) {
  FileId id;
  if (path_file_id(name, &id) == 0) return 0;
  if (path_file_id(WorkName, &id) != 0) return -1;
  // Held, it is the work file of a run going on, which on Windows is
  // putting it in the list's place this moment: the list is there again
  // by the time it is opened.
  Stream* probe = open_shared(WorkName, "rt", DenyReadWrite);
  if (probe == nullptr) return 0;
  stream_close(probe);
  if (rename_file(WorkName, name) != 0) return -1;
  error_report(Severity::Warning,
               "Description file '%s' restored from '%.*s%s' left by an interrupted run", path,
               int(name - path), path, WorkName);
  return 0;
}

// Writes the new list into the work file and puts it in the place of the
// list that description holds, named name in the directory of path. 0, or
// the StepFailure (130, 131, 132) with the list as it was; *left tells that
// the work file could not be deleted.
Int write_new_list(DescribeItem* items, Int count, Stream* description, const char* path,
                   const char* name, bool* left) {
  *left = false;
  WorkFile work;
  Int taken = take_work_file(&work, WorkName, "wt", path);
  if (taken == WorkNameTaken) return DescriptionBackupFailed;
  if (taken != 0) return DescriptionOpenFailed;
  Int code = copy_rewriting_entries(items, count, description, work.stream);
  // A failed read would leave the copy short.
  if (stream_error(description) != 0) code = -1;
  if (code == 0 && stream_sync(work.stream) != 0) code = -1;
  if (code == 0 && finish_work_file(&work, WorkName, name, description) != 0) code = -1;
  if (code != 0) {
    *left = drop_work_file(&work, WorkName) != 0;
    return DescriptionWriteFailed;
  }
  stream_close(work.stream);
  return 0;
}

// The rewrite of update_descriptions, from the directory of the list; the
// failure it met, its code 0 when there was none.
void rewrite_list(DescribeItem* items, Int count, const char* description_path,
                  DescribeFailure* failure) {
  // The new file takes the spelling the old one has on disk; once its
  // directory is current, its bare name reaches it however the path began.
  const char* path = description_path;
  if (true_name(description_path, failure->path, std::int32_t(sizeof failure->path)) == 0) {
    path = failure->path;
  } else {
    std::snprintf(failure->path, sizeof failure->path, "%s", description_path);
  }
  const char* name = name_part(path);
  failure->name_at = Int(name - path);

  if (change_to_directory_of(description_path) != 0 || give_back_renamed_list(name, path) != 0) {
    failure->code = DescriptionBackupFailed;
    return;
  }
  // Another node's update leaves the name for a moment on Windows: a list
  // that is not there is waited for below, and is not read-only.
  FileId there;
  if (test_writable(name) != 0 && path_file_id(name, &there) == 0) {
    failure->code = DescriptionReadOnly;
    return;
  }
  // Held until its successor stands in its place: another run updating the
  // list waits here, then reads what this one wrote.
  Stream* description = open_with_retry(name, "rt", DenyReadWrite);
  if (description == nullptr) {
    failure->code = DescriptionOpenFailed;
    return;
  }
  // Held, the list is there to be spelled as on disk, should it have been
  // away a moment ago: its successor takes that spelling.
  char spelled[MaxPath + 1];
  if (path == failure->path && true_name(name, spelled, std::int32_t(sizeof spelled)) == 0 &&
      std::strlen(spelled) == std::strlen(name)) {
    std::memcpy(failure->path + failure->name_at, spelled, std::strlen(spelled));
  }
  // Asked with the list held: a run that rewrites a graphic after this
  // must wait for the list to write its entry, so its entry comes last.
  Int updating = 0;
  for (Int i = 0; i < count; ++i) {
    const DescribeContext& context = items[i].context;
    FileId now;
    items[i].passed_over =
        context.graphic_path != nullptr &&
        (path_file_id(context.graphic_path, &now) != 0 || !same_file(now, context.graphic_id));
    if (!items[i].passed_over) ++updating;
  }
  if (updating > 0) {
    failure->code = write_new_list(items, count, description, path, name, &failure->left);
  }
  stream_close(description);
}

}  // namespace

bool joins_batch(const DescribeItem* items, Int count, const DescribeContext& context,
                 const FileRecord& record) {
  if (count == 0) return true;
  const DescribeSettings& first = items[0].context.settings;
  // A continuation starting in column 1 could read as an entry line.
  if (first.sec_desc_col <= 1 || context.settings.sec_desc_col != first.sec_desc_col ||
      context.settings.sec_desc_char != first.sec_desc_char) {
    return false;
  }
  for (Int i = 0; i < count; ++i) {
    if (overlaps(*items[i].record, record) || overlaps(record, *items[i].record)) return false;
  }
  return true;
}

void update_descriptions(DescribeItem* items, Int count, const char* description_path,
                         DescribeFailure* failure) {
  failure->code = 0;
  failure->left = false;
  failure->path[0] = '\0';
  failure->name_at = 0;
  for (Int i = 0; i < count; ++i) {
    items[i].matched = false;
    items[i].passed_over = false;
  }
  if (count <= 0) return;
  rewrite_list(items, count, description_path, failure);
  back_to_start(items[0].context.start_directory, 0);
  if (failure->code != 0) return;
  for (Int i = 0; i < count; ++i) {
    if (items[i].passed_over) continue;
    if (!items[i].matched) items[i].record->flags |= FileFlag::NoDescription;
    items[i].record->description_updated = items[i].matched;
  }
}

void report_update_failure(const DescribeFailure& failure, bool first) {
  const char* path = failure.path;
  switch (failure.code) {
    case 0:
      return;
    case DescriptionBackupFailed:
      error_report(Severity::Error, "Can't create backup description file");
      return;
    case DescriptionReadOnly:
      error_report(Severity::Warning, "Description file '%s' is read-only, not updated", path);
      return;
    case DescriptionOpenFailed:
      error_report(Severity::Error, "Can't open/lock description file(s)");
      return;
    default:
      error_report(Severity::Error, "Can't rewrite description file, the old one is kept");
      // The next update clears it away; the operator may want to know sooner.
      if (first && failure.left) {
        error_report(Severity::Warning, "Can't delete description work file '%.*s%s'",
                     int(failure.name_at), path, WorkName);
      }
      return;
  }
}

Int update_description(const DescribeContext& context, const char* description_path,
                       FileRecord* record) {
  DescribeItem item;
  item.context = context;
  item.record = record;
  DescribeFailure failure;
  update_descriptions(&item, 1, description_path, &failure);
  report_update_failure(failure, true);
  return failure.code;
}
