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

// A copy of a graphic that leaves blocks out, as a format's walk decides:
// the bytes for the target gather in buffer and go out a buffer at a time.
struct BlockCopy {
  Stream* source;
  Stream* target;  // none: count only
  char* buffer;    // DiskBufferSize bytes
  std::int32_t held;
  bool failed;  // the target took fewer bytes
};

// Adds count bytes, or one byte, to what goes to the target.
void copy_out(BlockCopy* copy, const void* bytes, std::int32_t count);
void copy_out_byte(BlockCopy* copy, Int byte);

// Copies the next count bytes of the source (to the end of the file when
// count is negative), or passes over them when keep is false; false when
// the file ended first.
bool pass_bytes(BlockCopy* copy, std::int32_t count, bool keep);

// Writes out what is held.
void flush_copy(BlockCopy* copy);

// The end of a copy whose walk returned code (0 or MetadataDamaged) and
// left out removed blocks: what is held written out, then removed, code,
// or MetadataCopyFailed when a read or a write failed.
std::int32_t finish_copy(BlockCopy* copy, std::int32_t code, std::int32_t removed);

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
