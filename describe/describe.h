// (describe/describe.h)
// Rewriting a checked file's entry in the board's description file.
#ifndef PIXVET_DESCRIBE_DESCRIBE_H_
#define PIXVET_DESCRIBE_DESCRIBE_H_

#include "platform/platform.h"
#include "variables/expand.h"
#include "vocabulary/record.h"

enum class LineKind : Int {
  Entry = 1,         // begins with a file name in column 1
  Continuation = 2,  // blanks, then SEC_DESC_CHAR
  Other = 3,
};

// The settings of the description update, as the configuration gave them.
struct DescribeSettings {
  Int sec_desc_col;      // SEC_DESC_COL: the column of the continuation character
  char sec_desc_char;    // SEC_DESC_CHAR
  const char* info_fmt;  // the information format of the file's format; "" for none
  Int info_pos;          // INFO_POS: 1, the information on the entry's first line
  bool long_names;       // LONG_NAMES: entries of any length and case, matched ignoring case
};

// What the description update applies to one file.
struct DescribeContext {
  DescribeSettings settings;
  const char* start_directory;  // made current again after the update
  VariableValues variables;     // for the information and the old text moved to a continuation
  // The graphic as the run left it, a full path and the file it names; the
  // entry is written only while the name still stands for that file, since
  // another run that took the file up since writes the entry itself. None:
  // no such test (a deleted file).
  const char* graphic_path;
  FileId graphic_id;
  // The file's name as on disk, which a LONG_NAMES entry is written with;
  // none: the record's name.
  const char* name_on_disk;
};

// Rewrites every entry of the file in the description file, holding the
// file (denying all others) until the new one stands in its place; sets
// NoDescription when none matched, description_updated when one was. 0, or the StepFailure it
// reported.
Int update_description(const DescribeContext& context, const char* description_path,
                       FileRecord* record);

// One file's part in a batch of updates of one description file.
struct DescribeItem {
  DescribeContext context;
  FileRecord* record;
  bool matched;      // an entry named the file
  bool passed_over;  // the graphic's name stood for another file by then
};

// What a batch's rewrite met; its code 0, or the StepFailure (130 to 133),
// each of the batch's files then left as it was.
struct DescribeFailure {
  Int code;
  bool left;               // the work file could not be deleted
  char path[MaxPath + 1];  // the description file, as spelled on disk
  Int name_at;             // where its name begins in path
};

// Whether the update of record can be made in the same rewrite as those of
// items, with the same bytes as one update after the other.
bool joins_batch(const DescribeItem* items, Int count, const DescribeContext& context,
                 const FileRecord& record);

// Makes the updates of the items, in their order, in one rewrite of the
// description file, read and held as update_description holds it: the same
// list as their updates one by one, when nothing else changes it meanwhile.
// Sets each record's flags as update_description does; reports nothing,
// *failure says what report_update_failure should say for each file.
void update_descriptions(DescribeItem* items, Int count, const char* description_path,
                         DescribeFailure* failure);

// The reports that update_description makes for failure; the note about a
// work file left behind only with the first file it is made for.
void report_update_failure(const DescribeFailure& failure, bool first);

// Writes the new form of the entry at the old list's position (or nothing
// for a deleted file) and leaves the old list at the first line after it.
// 0, or -1 when a write failed.
Int rewrite_entry(const DescribeContext& context, Stream* backup, Stream* description,
                  FileRecord* record);

// What a line of the list is, sec_desc_char marking a continuation. An
// entry's name is 1 to 12 name characters in upper case with at most one
// dot; under long_names any characters but blanks and control characters,
// in any case, up to the longest name the build sees.
LineKind classify_line(const char* line, char sec_desc_char, bool long_names = false);

#endif  // PIXVET_DESCRIBE_DESCRIBE_H_
