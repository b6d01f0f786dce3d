// (formats/jpeg.h)
// The JPEG (JFIF) checker.
#ifndef PIXVET_FORMATS_JPEG_H_
#define PIXVET_FORMATS_JPEG_H_

#include "formats/detect.h"
#include "platform/platform.h"
#include "vocabulary/record.h"

// Walks the file marker by marker and fills the measurements, flags, comment
// offsets and junk_bytes of *record. Returns 0 or a negative ResultCode. In
// insertion mode it stops after the first frame header.
ResultCode check_jpeg(Stream* stream, FileRecord* record, const CheckOptions& options);

// Reads a big-endian 16-bit number; each byte that meets the end of the file
// sets *result to PrematureEnd and counts as -1.
UInt read_be16(Stream* stream, ResultCode* result);

#endif  // PIXVET_FORMATS_JPEG_H_
