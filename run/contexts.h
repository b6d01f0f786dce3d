// (run/contexts.h)
// What each logic room applies, taken from the run state at the moment of
// the call: the settings may change during a run (read-only media).
#ifndef PIXVET_RUN_CONTEXTS_H_
#define PIXVET_RUN_CONTEXTS_H_

#include "comments/comment.h"
#include "describe/describe.h"
#include "formats/detect.h"
#include "variables/expand.h"

// What the checker of format applies in this run; in insertion mode it
// stops where a new comment belongs.
CheckOptions checker_options(ImageFormat format, bool insertion_mode);

// The board's and the operator's names, the run's date and time, and the
// disk buffer to expand in.
VariableValues variable_values();

// The comment log, buffers, templates and switches of the comment steps for
// a file of format; its insertion check walks as the checker of format does.
CommentContext comment_context(ImageFormat format);

// The continuation lead-in, information formats and INFO_POS of the
// description update.
DescribeSettings describe_settings();

// Those settings, the start directory and the @-variable values.
DescribeContext describe_context();

#endif  // PIXVET_RUN_CONTEXTS_H_
