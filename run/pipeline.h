// (run/pipeline.h)
// The file loop: file specifications, list files, and the per-file pipeline.
#ifndef PIXVET_RUN_PIPELINE_H_
#define PIXVET_RUN_PIPELINE_H_

#include "platform/platform.h"
#include "vocabulary/files.h"

// Runs the -F value (a specification, or "@" and a list file); returns
// GOOD_ERRLEV, FAIL_ERRLEV or 121.
Int process_file_argument(const char* target_spec, const char* description_path);

// Runs every file of one specification through the pipeline; 0, or 120
// when a file could not be opened.
Int process_file_spec(const char* spec, const char* description_path);

#endif  // PIXVET_RUN_PIPELINE_H_
