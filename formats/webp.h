// (formats/webp.h)
// The WebP home: the container walk, the metadata strip (the EXIF and XMP
// chunks) and the verifier of the image data. WebP has no comment chunk.
#ifndef PIXVET_FORMATS_WEBP_H_
#define PIXVET_FORMATS_WEBP_H_

#include <cstdint>

#include "formats/detect.h"
#include "formats/parts.h"
#include "platform/platform.h"
#include "vocabulary/record.h"

const Int WebpRiffHeaderBytes = 12;  // "RIFF", the RIFF size, "WEBP"
const Int WebpChunkHeadBytes = 8;    // FourCC and size

// The VP8X flags (RFC 9649, section 2.7): bits of its first byte.
const std::uint8_t WebpIccFlag = 0x20;
const std::uint8_t WebpAlphaFlag = 0x10;
const std::uint8_t WebpExifFlag = 0x08;
const std::uint8_t WebpXmpFlag = 0x04;
const std::uint8_t WebpAnimationFlag = 0x02;

// Whether the file begins "RIFF", a size, "WEBP", under WEBP_CHECK only.
bool detect_webp(const std::uint8_t* head, std::int32_t got, Stream* stream,
                 const DetectSwitches& switches);

// Walks the RIFF container chunk by chunk, and the frames of an animation,
// and fills the measurements (the canvas of an extended file), variant,
// image_count and junk_bytes (what follows the RIFF size) of *record.
// Returns 0 or a negative ResultCode; the earliest fault decides. -I stops
// once the size is known.
ResultCode check_webp(Stream* stream, FileRecord* record, const CheckOptions& options);

// Copies the WebP in source, from offset 0, to target without its EXIF and
// XMP chunks (its one kind of metadata, whatever the scope): the RIFF size
// and the VP8X flags made to match, every other byte as it stands, bytes
// after the RIFF size too; the whole file when it has none. With no target
// it only counts them. Returns the number of chunks left out, or a
// negative MetadataCopy. buffer holds DiskBufferSize bytes.
std::int32_t copy_webp_without_metadata(Stream* source, Stream* target, MetadataScope scope,
                                        char* buffer);

// DECODE_CHECK, for a file whose walk passed: the image, or each frame of
// an animation, decoded by libwebp and the pixels dropped. Passed or
// ImageDataDamaged; a file or canvas too large to decode within the memory
// the verifier allows keeps its pass with FileFlag::NotVerified.
ResultCode decode_webp(Stream* stream, FileRecord* record, const CheckOptions& options);

// Whether this build decodes WebP image data (false where it has no libwebp).
bool webp_data_decoded();

#endif  // PIXVET_FORMATS_WEBP_H_
