// (run/pipeline.h)
// The file loop: file specifications, list files, and the per-file pipeline.
#ifndef PIXVET_RUN_PIPELINE_H_
#define PIXVET_RUN_PIPELINE_H_

#include "formats/detect.h"
#include "platform/platform.h"
#include "vocabulary/files.h"

// What the checker of format applies in this run; in insertion mode it
// stops where a new comment belongs.
CheckOptions checker_options(ImageFormat format, bool insertion_mode);

// Runs the -F value (a specification, or "@" and a list file); returns
// GOOD_ERRLEV, FAIL_ERRLEV or 121.
Int process_file_argument(const char* target_spec, const char* description_path);

// Runs every file of one specification through the pipeline; 0, or 120
// when a file could not be opened.
Int process_file_spec(const char* spec, const char* description_path);

#endif  // PIXVET_RUN_PIPELINE_H_
