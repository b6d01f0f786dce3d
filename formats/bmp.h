// (formats/bmp.h)
// The BMP home: recognition and the checker of the file header and the
// start of the information header. A BMP has no comment block.
#ifndef PIXVET_FORMATS_BMP_H_
#define PIXVET_FORMATS_BMP_H_

#include <cstdint>

#include "formats/detect.h"
#include "formats/parts.h"
#include "platform/platform.h"
#include "vocabulary/record.h"

// The layout the checker and the verifier share (BMP documentation,
// BITMAPFILEHEADER, BITMAPCOREHEADER): the information header, its size
// field first, follows the file header.
const Int BmpFileHeaderBytes = 14;
const Int BmpCoreHeaderBytes = 12;  // OS/2 1.x

// Whether the file begins "BM" and declares less than 16 MB, or under
// BMP_MODERN holds a known information header size.
bool detect_bmp(const std::uint8_t* head, std::int32_t got, Stream* stream,
                const DetectSwitches& switches);

// Reads the headers, fills variant, width, height and colors of *record.
// Returns 0 or a negative ResultCode.
ResultCode check_bmp(Stream* stream, FileRecord* record, const CheckOptions& options);

// A BMP has no comment block, yet shares the GIF template: the rewrite
// that template asks for copies the file as it is.
Int rewrite_bmp(const RewriteJob& job, Stream* graphic, Stream* work);

// Under DECODE_CHECK, after a sound walk: ImpossibleHeader for a bit count,
// width, height, colours-used or compression no bitmap can have, or a pixel
// offset inside the headers; ImageDataDamaged for pixel rows past the image
// end, or an RLE stream that leaves the image or ends without end-of-bitmap.
ResultCode decode_bmp(Stream* stream, FileRecord* record, const CheckOptions& options);

#endif  // PIXVET_FORMATS_BMP_H_
