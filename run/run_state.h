// (run/run_state.h)
// The one process-wide state of a run: switches, settings, streams, buffers
// and counters.
#ifndef PIXVET_RUN_RUN_STATE_H_
#define PIXVET_RUN_RUN_STATE_H_

#include "config/settings.h"
#include "formats/format_table.h"
#include "platform/platform.h"
#include "report/json_report.h"
#include "vocabulary/codes.h"

struct RunOptions {
  char* config_path;       // -C, upper-cased; none when not given
  char* target_spec;       // -F
  char* description_path;  // -D; none when not given
  bool info_only;          // -I
  bool quiet;              // -Q
  bool retain_dates;       // -R
};

struct RunCounters {
  UInt total;
  UInt failed;
  UInt unknown;
  UInt unchecked;  // left as they were: changed or replaced while being checked
};

// The board's own files (description file, log, comment log, the
// templates, the configuration, the list file, the JSON log), which the run must never
// take for uploads.
const Int BoardFileMax = 6 + TemplateSlots;
struct BoardFiles {
  const char* paths[BoardFileMax];  // those that are set
  Int path_count;
};

struct RunState {
  RunOptions options;
  Settings settings;
  EnvironmentKind environment;
  char start_directory[HeldDirectoryMax + 2];  // with its separator appended
  char program_directory[MaxPath + 1];
  char config_file[MaxPath + 1];  // the configuration path that was opened
  char run_date[9];               // "03-07-96"
  char run_time[9];               // "14:05:09"
  ClockDate start_date;           // the same moment, whole, for the JSON log
  ClockTime start_time;
  std::int32_t start_utc_offset;  // minutes ahead of UTC then
  Stream* log_stream;
  Stream* comment_log_stream;
  Stream* json_stream;             // JSON_LOG; none when not set or it would not open
  char run_id[RunIdSize];          // what every JSON object of the run carries
  char* disk_buffer;               // DiskBufferSize, shared scratch
  char* comment_buffer;            // CommentBufferSize, or none
  char* templates[TemplateSlots];  // TemplateSize each, or none
  RunCounters counters;
  BoardFiles board_files;  // taken once the run has started up
};

extern RunState run_state;

// Releases the loaded comment templates; none is left.
void release_templates();

#endif  // PIXVET_RUN_RUN_STATE_H_
