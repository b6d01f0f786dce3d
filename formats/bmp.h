// (formats/bmp.h)
// The BMP checker: file header and the start of the information header.
#ifndef PIXVET_FORMATS_BMP_H_
#define PIXVET_FORMATS_BMP_H_

#include "platform/platform.h"
#include "run/record.h"

// Reads the headers, fills variant, width, height and colors of *record.
// Returns 0 or a negative ResultCode.
ResultCode check_bmp(Stream* stream, FileRecord* record);

#endif  // PIXVET_FORMATS_BMP_H_
