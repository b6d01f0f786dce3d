// (formats/gif_comment.cpp)
// A GIF's comment parts: the comment extension read into the comment log,
// written from a template, and the rewrite around it.
#include <cstdint>
#include <cstring>

#include "formats/gif.h"

namespace {

const Int VersionDigitOffset = 4;  // the "7" of "GIF87a"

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
  if (job.strip) {
    if (stream_seek(graphic, 0, SeekStart) != 0) return -1;
    if (copy_span(graphic, work, record->comment_start, buffer) != 0) return -1;
    if (stream_seek(graphic, record->comment_end, SeekStart) != 0) return -1;
    if (job.text != nullptr && write_gif_comment(work, job.text) != 0) return -1;
  } else {
    std::int32_t point = record->insert_at;
    if (stream_seek(graphic, 0, SeekStart) != 0) return -1;
    if (copy_span(graphic, work, point, buffer) != 0) return -1;
    if (record->format == ImageFormat::GIF87a) {
      // A comment extension needs version 89a (GIF89a, section 17).
      if (stream_seek(work, VersionDigitOffset, SeekStart) != 0) return -1;
      if (stream_putc(work, '9') == StreamEof) return -1;
      if (stream_seek(work, 0, SeekEnd) != 0) return -1;
    }
    // copy_span reads whole blocks, so the graphic stands past point.
    if (stream_seek(graphic, point, SeekStart) != 0) return -1;
    if (write_gif_comment(work, job.text) != 0) return -1;
  }
  return copy_span(graphic, work, WholeFile, buffer);
}
