// (formats/bmp.h)
// The BMP checker: file header and the start of the information header.
#ifndef PIXVET_FORMATS_BMP_H_
#define PIXVET_FORMATS_BMP_H_

#include "formats/detect.h"
#include "platform/platform.h"
#include "vocabulary/record.h"

// Reads the headers, fills variant, width, height and colors of *record.
// Returns 0 or a negative ResultCode.
ResultCode check_bmp(Stream* stream, FileRecord* record, const CheckOptions& options);

#endif  // PIXVET_FORMATS_BMP_H_
