// (formats/gif.h)
// The GIF87a and GIF89a home: the checker, the comment parts and the
// metadata strip (the XMP application extension).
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
const Int GifApplicationLabel = 0xFF;

// The bytes of the colour table that a packed field (the screen
// descriptor's or an image descriptor's) announces; 0 without one.
inline std::int32_t gif_color_table_bytes(Int packed) {
  return (packed & 0x80) != 0 ? 3 * (std::int32_t(1) << ((packed & 0x07) + 1)) : 0;
}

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
// new one written after the global colour table (a GIF87a becoming 89a);
// the metadata left out when asked. 0, or -1 as soon as a seek, read or
// write fails.
Int rewrite_gif(const RewriteJob& job, Stream* graphic, Stream* work);

// Copies the GIF in source, from offset 0, to target without its XMP
// application extensions (under either scope); with no target it only
// counts them. Every other byte, stray bytes between blocks and bytes after
// the trailer alike, is copied as it stands. The number of extensions left
// out, or a negative MetadataCopy; buffer holds DiskBufferSize bytes.
std::int32_t copy_gif_without_metadata(Stream* source, Stream* target, MetadataScope scope,
                                       char* buffer);

// The same from the source's position, which stands between two blocks
// after the global colour table, up to offset limit, also between two
// blocks before the trailer (to the end of the file when limit is
// negative): a part copied around a comment extension that a rewrite cuts
// or inserts. A limit the walk does not meet between blocks makes the copy
// MetadataDamaged.
std::int32_t copy_gif_part_without_metadata(Stream* source, Stream* target, std::int32_t limit,
                                            char* buffer);

// Verifies the image data of a GIF whose walk passed (DECODE_CHECK): each
// image's LZW codes decode to exactly its width x height pixels and end in
// the end-of-information code. Passed, ImpossibleHeader (a minimum code
// size outside 2 to 8), ImageDataDamaged, or PrematureEnd.
ResultCode decode_gif(Stream* stream, FileRecord* record, const CheckOptions& options);

#endif  // PIXVET_FORMATS_GIF_H_
