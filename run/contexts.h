// (run/contexts.h)
// What each logic room applies, taken from the run state at the moment of
// the call: the settings may change during a run (read-only media).
#ifndef PIXVET_RUN_CONTEXTS_H_
#define PIXVET_RUN_CONTEXTS_H_

#include "comments/comment.h"
#include "describe/describe.h"
#include "formats/detect.h"
#include "variables/expand.h"

// What the checker of format applies in this run.
CheckOptions checker_options(ImageFormat format);

// The board's and the operator's names, the run's date and time, and the
// disk buffer to expand in.
VariableValues variable_values();

// The comment log, buffers, template and switches of the comment steps for
// a file of format.
CommentContext comment_context(ImageFormat format);

// The continuation lead-in, the information format of the checked file
// and INFO_POS of the description update. An unknown file has one only
// under SAUCE with a SAUCE record: SAUCE_INFO_FMT.
DescribeSettings describe_settings(const FileRecord* record);

// Those settings, the start directory and the @-variable values.
DescribeContext describe_context(const FileRecord* record);

#endif  // PIXVET_RUN_CONTEXTS_H_
