// (formats/jpeg.h)
// The JPEG (JFIF) home: the checker, the comment parts and the metadata
// strip (the APP1 segments that carry Exif and XMP: the camera, its serial
// number, the place a photo was taken; or every application segment a
// decoder can do without).
#ifndef PIXVET_FORMATS_JPEG_H_
#define PIXVET_FORMATS_JPEG_H_

#include <cstdint>

#include "formats/detect.h"
#include "formats/parts.h"
#include "platform/platform.h"
#include "vocabulary/record.h"

// Whether the file begins with SOI and a marker (T.81 B.1.1.3).
bool detect_jpeg(const std::uint8_t* head, std::int32_t got, Stream* stream,
                 const DetectSwitches& switches);

// Walks the file marker by marker and fills the measurements, flags, comment
// offsets, insertion point (after the first frame header, where a new
// comment goes; the walk's end in a file without one) and junk_bytes of
// *record. Returns 0 or a negative ResultCode.
ResultCode check_jpeg(Stream* stream, FileRecord* record, const CheckOptions& options);

// Passes over entropy-coded data (T.81 B.1.1.5): everything up to the next
// marker that is neither a stuffed zero (0xFF 0x00) nor RSTn, where the
// stream is left, at its 0xFF. 0, or -1 when the file ends first.
Int pass_entropy_data(Stream* stream);

// Reads a big-endian 16-bit number; each byte that meets the end of the file
// sets *result to PrematureEnd and counts as -1.
UInt read_be16(Stream* stream, ResultCode* result);

// Writes the text of the COM segment at record->comment_start to the
// comment log through buffer (DiskBufferSize bytes).
void extract_jpeg_comment(Stream* stream, const FileRecord* record, Stream* log, char* buffer);

// Writes text as a COM segment; 0, or -1 when the target took fewer bytes.
Int write_jpeg_comment(Stream* target, const char* text);

// Writes the new JPEG into work: the old COM segment left out or the new
// one written after the first frame header, the metadata left out when
// asked. 0, or -1 as soon as a seek, read or write fails.
Int rewrite_jpeg(const RewriteJob& job, Stream* graphic, Stream* work);

// Copies the JPEG in source, from offset 0, to target, leaving out the
// application segments scope names: PrivateMetadata, every APP1 whose
// identifier is "Exif\0\0" or an XMP namespace; AllMetadata, every APPn
// but those decoding needs (JFIF, JFXX, ICC profile, Adobe). With no target
// it only counts them. Every other byte, image data, colour profile and
// bytes between segments alike, is copied as it stands. Returns the number
// of segments left out, or a negative MetadataCopy. buffer holds
// DiskBufferSize bytes.
std::int32_t copy_jpeg_without_metadata(Stream* source, Stream* target, MetadataScope scope,
                                        char* buffer);

// The same from the source's position, which stands between two segments,
// up to offset limit, also between two segments (to the end of the file
// when limit is negative): a part of a JPEG copied around a block that
// another step cuts or inserts. A limit the walk does not meet between
// segments makes the copy MetadataDamaged.
std::int32_t copy_part_without_metadata(Stream* source, Stream* target, std::int32_t limit,
                                        MetadataScope scope, char* buffer);

// DECODE_CHECK: verifies a JPEG whose walk passed (record as the walk
// filled it): the frame header's values and the tables each scan needs
// (ImpossibleHeader), then the entropy-coded data of every scan, up to
// original_size - junk_bytes (ImageDataDamaged; PrematureEnd when the image
// ends before EOI). Reads the stream from offset 0.
ResultCode decode_jpeg(Stream* stream, FileRecord* record, const CheckOptions& options);

// Whether decode_jpeg decodes the entropy-coded data in this build (false
// where the program was built without libjpeg, and decode_jpeg passes
// every file).
bool jpeg_data_decoded();

#endif  // PIXVET_FORMATS_JPEG_H_
