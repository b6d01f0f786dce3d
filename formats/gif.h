// (formats/gif.h)
// The GIF87a and GIF89a checker.
#ifndef PIXVET_FORMATS_GIF_H_
#define PIXVET_FORMATS_GIF_H_

#include "formats/detect.h"
#include "platform/platform.h"
#include "vocabulary/record.h"

// Walks the file block by block and fills the measurements, flags, comment
// offsets and junk_bytes of *record. Returns 0 or a negative ResultCode. In
// insertion mode it stops after the global colour table, where a new
// comment extension belongs.
ResultCode check_gif(Stream* stream, FileRecord* record, const CheckOptions& options);

#endif  // PIXVET_FORMATS_GIF_H_
