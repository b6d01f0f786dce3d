// (report/report.h)
// The per-file report and the log header.
#ifndef PIXVET_REPORT_REPORT_H_
#define PIXVET_REPORT_REPORT_H_

#include <cstdint>

#include "platform/platform.h"
#include "vocabulary/messages.h"
#include "vocabulary/record.h"

// What the per-file report applies.
struct ReportOptions {
  bool info_only;  // -I: measurements only, no verdict or findings
};

// The lines that describe one checked file.
void report_file(const FileRecord* record, const ReportOptions& options);

// A finding's flag bit, its report line and its name in the JSON log.
struct FlagText {
  std::uint16_t flag;
  const char* line;
  const char* name;
};

// The findings in the order the report tells them; *count gets how many.
const FlagText* flag_texts(Int* count);

// What the line that opens a log tells.
struct LogHeader {
  const char* run_date;  // "03-07-96"
  const char* run_time;  // "14:05:09"
  EnvironmentKind environment;
};

// The line that opens a run in the log and in the comment log.
void write_log_header(Stream* stream, const LogHeader& header);

#endif  // PIXVET_REPORT_REPORT_H_
