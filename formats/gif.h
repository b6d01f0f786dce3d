// (formats/gif.h)
// The GIF87a and GIF89a home: the checker and the comment parts.
#ifndef PIXVET_FORMATS_GIF_H_
#define PIXVET_FORMATS_GIF_H_

#include <cstdint>

#include "formats/detect.h"
#include "formats/parts.h"
#include "platform/platform.h"
#include "vocabulary/record.h"

// The block vocabulary the walk, the comment parts and the verifier share
// (GIF89a, sections 17 to 27).
const Int GifScreenBytes = 13;     // header and logical screen descriptor
const Int GifDescriptorBytes = 9;  // image descriptor after its 0x2C
const Int GifSubBlockMax = 255;    // data sub-blocks carry 1 to 255 bytes
const Int GifExtensionIntroducer = 0x21;
const Int GifImageSeparator = 0x2C;
const Int GifTrailer = 0x3B;

// Whether the file begins "GIF87a", "GIF89a" (GIF89a, section 17).
bool detect_gif87a(const std::uint8_t* head, std::int32_t got, Stream* stream,
                   const DetectSwitches& switches);
bool detect_gif89a(const std::uint8_t* head, std::int32_t got, Stream* stream,
                   const DetectSwitches& switches);

// Walks the file block by block and fills the measurements, flags, comment
// offsets, insertion point (after the global colour table, where a new
// comment extension belongs) and junk_bytes of *record. Returns 0 or a
// negative ResultCode.
ResultCode check_gif(Stream* stream, FileRecord* record, const CheckOptions& options);

// Writes the data sub-blocks of the comment extension at
// record->comment_start to the comment log through buffer (at least 256
// bytes).
void extract_gif_comment(Stream* stream, const FileRecord* record, Stream* log, char* buffer);

// Writes text as a comment extension; 0, or -1 when the target took fewer
// bytes.
Int write_gif_comment(Stream* target, const char* text);

// Writes the new GIF into work: the old comment extension left out, or the
// new one written after the global colour table (a GIF87a becoming 89a).
// 0, or -1 as soon as a seek, read or write fails.
Int rewrite_gif(const RewriteJob& job, Stream* graphic, Stream* work);

// Verifies the image data of a GIF whose walk passed (DECODE_CHECK): each
// image's LZW codes decode to exactly its width x height pixels and end in
// the end-of-information code. Passed, ImpossibleHeader (a minimum code
// size outside 2 to 8), ImageDataDamaged, or PrematureEnd.
ResultCode decode_gif(Stream* stream, FileRecord* record, const CheckOptions& options);

#endif  // PIXVET_FORMATS_GIF_H_
