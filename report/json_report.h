// (report/json_report.h)
// The machine-readable report (JSON_LOG): one JSON object per line, one for
// each checked file and one that closes the run.
#ifndef PIXVET_REPORT_JSON_REPORT_H_
#define PIXVET_REPORT_JSON_REPORT_H_

#include <cstdint>

#include "platform/platform.h"
#include "vocabulary/record.h"

// What the line of one file tells besides its record.
struct JsonFileFacts {
  const char* name_on_disk;  // as the directory search found it, case kept
  const char* full_path;     // where it was found
  bool info_only;            // -I: measured, not judged
  const char* run_id;        // the run's id (see run_id_text)
};

// A moment of the run, in local time.
struct JsonMoment {
  ClockDate date;
  ClockTime time;
  std::int32_t utc_offset_minutes;
};

// What the closing line of a run tells.
struct JsonRunSummary {
  const char* run_id;
  JsonMoment start;
  JsonMoment end;
  UInt total;
  UInt failed;
  UInt unknown;
  UInt not_checked;  // left as they were: changed or replaced while checked
  Int exit_code;
};

// Writes the object of one checked file as one line, and flushes it.
void write_json_file(Stream* json, const FileRecord* record, const JsonFileFacts& facts);

// Writes the object that closes a run as one line, and flushes it.
void write_json_run(Stream* json, const JsonRunSummary& summary);

// Writes text as a JSON string, quotes included: quote, backslash and the
// control characters escaped, bytes above 127 as the \u escape of their
// code page 437 character, so the output is plain ASCII.
void write_json_text(Stream* json, const char* text);

// The Unicode code point of a byte of code page 437 (its ASCII half as it
// stands).
std::uint16_t cp437_code_point(std::uint8_t byte);

// "2024-03-07T14:05:09+01:00" into buffer (at least 26 bytes).
void iso_8601_text(const JsonMoment& moment, char* buffer, Int size);

// The id that every object of one run carries, so that the lines of runs
// sharing one log (or one captured output) can be told apart: the run's
// start and its process number, "2024-03-07T14:05:09+01:00/4242", into
// buffer (RunIdSize bytes).
const Int RunIdSize = 40;
void run_id_text(const JsonMoment& start, std::uint32_t process, char* buffer, Int size);

#endif  // PIXVET_REPORT_JSON_REPORT_H_
