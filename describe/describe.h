// (describe/describe.h)
// Rewriting a checked file's entry in the board's description file.
#ifndef PIXVET_DESCRIBE_DESCRIBE_H_
#define PIXVET_DESCRIBE_DESCRIBE_H_

#include "platform/platform.h"
#include "vocabulary/record.h"

enum LineKind : Int {
  Entry = 1,         // begins with a file name in column 1
  Continuation = 2,  // blanks, then SEC_DESC_CHAR
  Other = 3,
};

// Rewrites every entry of the file in the description file, holding the
// file (denying all others) until the new one stands in its place; sets
// NoDescription when none matched. 0, or the StepFailure it reported.
Int update_description(const char* description_path, FileRecord* record);

// Writes the new form of the entry at the old list's position (or nothing
// for a deleted file) and leaves the old list at the first line after it.
// 0, or -1 when a write failed.
Int rewrite_entry(Stream* backup, Stream* description, FileRecord* record);

LineKind classify_line(const char* line);

// Cuts name at its last dot; returns the extension after it, or none.
char* split_extension(char* name);

#endif  // PIXVET_DESCRIBE_DESCRIBE_H_
