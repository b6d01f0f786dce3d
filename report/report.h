// (report/report.h)
// Everything the program tells its operator: error reports, console and log
// lines, the per-file report and the log header.
#ifndef PIXVET_REPORT_REPORT_H_
#define PIXVET_REPORT_REPORT_H_

#include <cstdint>

#include "platform/platform.h"
#include "vocabulary/record.h"

enum Severity : Int {
  Error = 0,    // "ERROR"
  Warning = 1,  // "WARNING"
};

const Int MessageMax = 255;  // a formatted message is cut here

// Console, log echo, beep unless -Q, and a pause of about three seconds.
void error_report(Severity severity, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Console always; the log when the flag is clear or LOG_MODE is verbose.
void echo_message(bool verbose_only, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// The lines that describe one checked file.
void report_file(const FileRecord* record);

// The line that opens a run in the log and in the comment log.
void write_log_header(Stream* stream);

// Copies text into buffer with every control character (below 20h, and 7Fh)
// shown in caret form ("^J" for a line feed, "^?" for 7Fh), so that a name
// can never break or forge a line of the console or the log. Cut to fit,
// never inside a pair; returns buffer.
char* printable_text(const char* text, char* buffer, std::int32_t size);

#endif  // PIXVET_REPORT_REPORT_H_
