// (formats/gif_comment.cpp)
// A GIF's comment parts: the comment extension read into the comment log,
// written from a template, and the rewrite around it, which can leave the
// metadata out in the same copy.
#include <cstdint>
#include <cstring>

#include "formats/gif.h"

namespace {

const Int VersionDigitOffset = 4;  // the "7" of "GIF87a"

// Copies the graphic from offset start up to offset end (to its end when
// negative) into work; under a scope, without the metadata, adding the
// extensions left out to *removed. 0, or -1 when the copy failed.
Int copy_part(Stream* graphic, Stream* work, std::int32_t start, std::int32_t end,
              MetadataScope scope, char* buffer, std::int32_t* removed) {
  // copy_span reads whole blocks, so the graphic stands past a part it
  // copied: each part seeks to its start.
  if (stream_seek(graphic, start, SeekStart) != 0) return -1;
  if (scope == NoMetadata) {
    return copy_span(graphic, work, end < 0 ? WholeFile : end - start, buffer);
  }
  std::int32_t left_out = copy_gif_part_without_metadata(graphic, work, end, buffer);
  if (left_out < 0) return -1;
  *removed += left_out;
  return 0;
}

}  // namespace

void extract_gif_comment(Stream* stream, const FileRecord* record, Stream* log, char* buffer) {
  // The extension opens with its introducer and label, 0x21 0xFE.
  if (stream_seek(stream, record->comment_start + 2, SeekStart) != 0) return;
  ResultCode ignored = Passed;
  // read_sub_block gives 0 for the terminator and at the end of the file.
  for (;;) {
    Int count = read_sub_block(stream, buffer, &ignored);
    if (count == 0) break;
    log_comment_text(log, buffer, count);
  }
}

Int write_gif_comment(Stream* target, const char* text) {
  std::int32_t length = std::int32_t(std::strlen(text));
  // Comment Extension (GIF89a, section 24): data sub-blocks, then the
  // block terminator.
  const std::uint8_t head[2] = {0x21, 0xFE};
  if (stream_write(target, head, 2) != 2) return -1;
  while (length > 0) {
    std::int32_t piece = (length > GifSubBlockMax) ? GifSubBlockMax : length;
    if (stream_putc(target, Int(piece)) == StreamEof) return -1;
    if (stream_write(target, text, piece) != piece) return -1;
    text += piece;
    length -= piece;
  }
  if (stream_putc(target, 0x00) == StreamEof) return -1;
  return 0;
}

Int rewrite_gif(const RewriteJob& job, Stream* graphic, Stream* work) {
  const FileRecord* record = job.record;
  char* buffer = job.buffer;
  const MetadataScope scope = job.metadata;
  const std::int32_t point = record->insert_at;
  std::int32_t removed = 0;
  std::int32_t rest = 0;  // where the part after the comment begins
  if (job.strip) {
    // The header, screen and global table hold no metadata; the blocks
    // after them up to the comment may.
    if (scope == NoMetadata) {
      if (copy_part(graphic, work, 0, record->comment_start, scope, buffer, &removed) != 0) {
        return -1;
      }
    } else if (copy_part(graphic, work, 0, point, NoMetadata, buffer, &removed) != 0 ||
               copy_part(graphic, work, point, record->comment_start, scope, buffer, &removed) !=
                   0) {
      return -1;
    }
    if (job.text != nullptr && write_gif_comment(work, job.text) != 0) return -1;
    rest = record->comment_end;
  } else {
    if (copy_part(graphic, work, 0, point, NoMetadata, buffer, &removed) != 0) return -1;
    if (record->format == ImageFormat::GIF87a) {
      // A comment extension needs version 89a (GIF89a, section 17).
      if (stream_seek(work, VersionDigitOffset, SeekStart) != 0) return -1;
      if (stream_putc(work, '9') == StreamEof) return -1;
      if (stream_seek(work, 0, SeekEnd) != 0) return -1;
    }
    if (write_gif_comment(work, job.text) != 0) return -1;
    rest = point;
  }
  if (copy_part(graphic, work, rest, -1, scope, buffer, &removed) != 0) return -1;
  // Asked for because the file has some: none found now is no such file.
  if (scope != NoMetadata && removed == 0) return -1;
  return 0;
}
