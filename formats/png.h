// (formats/png.h)
// The PNG home: the checker, the comment parts and the metadata strip
// (the eXIf chunk, XMP, and the raw Exif, IPTC and XMP profiles of text
// chunks).
#ifndef PIXVET_FORMATS_PNG_H_
#define PIXVET_FORMATS_PNG_H_

#include <cstdint>

#include "formats/detect.h"
#include "formats/parts.h"
#include "platform/platform.h"
#include "vocabulary/record.h"

const Int PngSignatureBytes = 8;
const Int PngChunkHeadBytes = 8;  // length and type
const Int PngCrcBytes = 4;
const Int PngKeywordRead = 8;  // "Comment" and the zero that ends a keyword
// The largest chunk length, width and height (PNG, sections 5.3, 11.2.2).
const std::uint32_t PngMaxLength = 0x7FFFFFFF;
const char PngSignature[] = "\x89PNG\r\n\x1A\n";  // PNG, section 5.2

// Whether the file begins with the PNG signature, under PNG_CHECK only.
bool detect_png(const std::uint8_t* head, std::int32_t got, Stream* stream,
                const DetectSwitches& switches);

// Walks the file chunk by chunk, testing each CRC, and fills the
// measurements, flags, comment offsets (the first "Comment" text chunk to
// the end of the last), insertion point (after IHDR) and junk_bytes of
// *record. Returns 0 or a negative ResultCode. -I stops right after IHDR.
ResultCode check_png(Stream* stream, FileRecord* record, const CheckOptions& options);

// One chunk's length and type as the file has them.
struct PngChunkHead {
  std::uint32_t length;
  char type[5];  // zero-terminated
};

// Reads the 8 bytes of a chunk head; 0, or -1 when the file ends first
// (head->length then holds the length when its 4 bytes were there, else 0).
Int read_png_chunk_head(Stream* stream, PngChunkHead* head);

// Whether the first bytes of a text chunk's data (got of them) are the
// keyword "Comment" and its zero.
bool is_comment_keyword(const std::uint8_t* data, std::int32_t got);

// Whether head is a tEXt, zTXt or iTXt chunk.
bool is_text_chunk(const PngChunkHead& head);

// Writes every "Comment" text chunk from comment_start to comment_end to
// the comment log, the others passed over; the texts one after another, a
// line end between two. A compressed text is not inflated, only noted.
void extract_png_comments(Stream* stream, const FileRecord* record, Stream* log, char* buffer);

// Writes text as a tEXt "Comment" chunk; 0, or -1 when the target took
// fewer bytes.
Int write_png_comment(Stream* target, const char* text);

// Writes the new PNG into work: the new chunk after IHDR, the old comments
// left out when stripping, the metadata when asked. 0, or -1 as soon as a
// seek, read or write fails.
Int rewrite_png(const RewriteJob& job, Stream* graphic, Stream* work);

// What a copy of a PNG's chunks leaves out.
struct PngLeftOut {
  bool metadata;  // the chunks that carry Exif, XMP or IPTC data
  bool comments;  // the "Comment" text chunks
};

// Copies the chunks of the PNG in source from its position, which stands
// between two chunks, to target (none: count only) up to IEND, leaving out
// what left_out names, then every byte after IEND as it stands. Returns
// the number of metadata chunks left out, or a negative MetadataCopy.
std::int32_t copy_png_chunks(Stream* source, Stream* target, PngLeftOut left_out, char* buffer);

// Copies the PNG in source, from offset 0, to target without its eXIf
// chunk, its iTXt "XML:com.adobe.xmp" and the text chunks holding a raw
// Exif, IPTC, XMP, 8BIM or APP1 profile (under either scope); with no
// target it only counts them. The "Comment" chunks and every other byte
// stay. The number of chunks left out, or a negative MetadataCopy; buffer
// holds DiskBufferSize bytes.
std::int32_t copy_png_without_metadata(Stream* source, Stream* target, MetadataScope scope,
                                       char* buffer);

// DECODE_CHECK, for a file whose walk passed: inflates the IDAT stream
// and counts its rows against IHDR, and inflates the compressed contents
// of iCCP, zTXt and iTXt, in fixed buffers. Passed, ImageDataDamaged, or
// ImpossibleHeader for an image too large to count.
ResultCode decode_png(Stream* stream, FileRecord* record, const CheckOptions& options);

#endif  // PIXVET_FORMATS_PNG_H_
