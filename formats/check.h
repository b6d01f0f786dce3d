// (formats/check.h)
// The checker that matches a file's format.
#ifndef PIXVET_FORMATS_CHECK_H_
#define PIXVET_FORMATS_CHECK_H_

#include "formats/detect.h"
#include "platform/platform.h"
#include "vocabulary/record.h"

// Runs the checker of record->format on the open file, and under
// options.decode (DECODE_CHECK) the verifier of its image data when the walk
// passed; UnknownFormat for a format that has none (no checker ever returns
// that code).
ResultCode check_by_format(Stream* stream, FileRecord* record, const CheckOptions& options);

#endif  // PIXVET_FORMATS_CHECK_H_
