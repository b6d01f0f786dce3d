// (formats/parts.h)
// What every format's comment and metadata parts share: the request of a
// rewrite, the copy of a span, and the text written to the comment log.
#ifndef PIXVET_FORMATS_PARTS_H_
#define PIXVET_FORMATS_PARTS_H_

#include <cstdint>

#include "platform/platform.h"
#include "vocabulary/record.h"

// A copy count that means "to the end of the file".
const std::int32_t WholeFile = 2147483647;

// How much of its metadata a format's strip takes out, as its setting
// asks; a format with one kind of metadata strips it under either.
enum MetadataScope : Int {
  NoMetadata = 0,       // the strip is off
  PrivateMetadata = 1,  // the blocks that tell of camera, place and people: Exif, XMP, ...
  AllMetadata = 2,      // every application block that decoding can do without
};

// What one rewrite of a checked graphic asks of its format: the walk's
// record says where the comment is and where a new one goes.
struct RewriteJob {
  const FileRecord* record;
  bool strip;              // the file's own comment block(s) go
  const char* text;        // the new block's text, or none
  MetadataScope metadata;  // what metadata goes in the same copy (a format with a metadata part)
  char* buffer;            // DiskBufferSize bytes of scratch
};

// What a format's copy without its metadata found besides a count of the
// blocks it left out.
enum MetadataCopy : std::int32_t {
  MetadataDamaged = -1,     // a block runs past the end, or its identifier is cut short
  MetadataCopyFailed = -2,  // a seek or read of the source, or a write, failed
};

// Copies up to count bytes from source to target through buffer
// (DiskBufferSize bytes); 0 when copied or the source ran out, -1 when the
// target took fewer.
Int copy_span(Stream* source, Stream* target, std::int32_t count, char* buffer);

// Removes every CR byte of text in place; returns text.
char* strip_carriage_returns(char* text);

// Writes text to the comment log as it stands, CRs removed; returns true
// when a zero byte ended it before length bytes.
bool log_comment_text(Stream* log, char* text, std::int32_t length);

// Writes count bytes of text from the stream to the comment log in pieces
// that fit buffer (DiskBufferSize bytes); a zero byte ends what is written.
void log_text_from(Stream* stream, Stream* log, std::uint32_t count, char* buffer);

#endif  // PIXVET_FORMATS_PARTS_H_
