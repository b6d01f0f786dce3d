// (formats/jpeg_comment.cpp)
// A JPEG's comment parts: the COM segment read into the comment log,
// written from a template, and the rewrite around it, which can leave the
// metadata out in the same copy.
#include <cstdint>
#include <cstring>

#include "formats/jpeg.h"
#include "formats/jpeg_markers.h"
#include "vocabulary/messages.h"

using namespace jpeg;

namespace {

const UInt CommentExtractMax = 4096;

// Copies the graphic, standing at offset start, up to offset end (to its
// end when negative) into work; under a scope, without that metadata,
// adding the segments left out to *removed. 0, or -1 when the copy failed.
Int copy_part(Stream* graphic, Stream* work, std::int32_t start, std::int32_t end,
              MetadataScope scope, char* buffer, std::int32_t* removed) {
  if (scope == NoMetadata) {
    return copy_span(graphic, work, end < 0 ? WholeFile : end - start, buffer);
  }
  std::int32_t left_out = copy_part_without_metadata(graphic, work, end, scope, buffer);
  if (left_out < 0) return -1;
  *removed += left_out;
  return 0;
}

}  // namespace

void extract_jpeg_comment(Stream* stream, const FileRecord* record, Stream* log, char* buffer) {
  // The segment opens with its marker, 0xFF 0xFE, before its length.
  if (stream_seek(stream, record->comment_start + 2, SeekStart) != 0) return;
  ResultCode ignored = Passed;
  // A length field below 2, which pixvet's 16-bit walk lets through, wraps
  // to more than 4096 here and is refused as too long.
  UInt text_length = UInt(read_be16(stream, &ignored) - 2);
  if (text_length > CommentExtractMax) {
    error_report(Severity::Error, "JPEG comment too long to extract (length=%u)",
                 unsigned(text_length));
    return;
  }
  // The buffer has no room for 4096 bytes and a terminator, so the text
  // goes out in two pieces at most; a zero byte ends what is written.
  log_text_from(stream, log, std::uint32_t(text_length), buffer);
}

Int write_jpeg_comment(Stream* target, const char* text) {
  std::int32_t length = std::int32_t(std::strlen(text));
  // COM segment (T.81 B.2.4.5): the length counts itself, not the marker.
  std::uint8_t head[4] = {std::uint8_t(MarkerPrefix), std::uint8_t(Com),
                          std::uint8_t((length + 2) >> 8), std::uint8_t(length + 2)};
  if (stream_write(target, head, 4) != 4) return -1;
  if (stream_write(target, text, length) != length) return -1;
  return 0;
}

Int rewrite_jpeg(const RewriteJob& job, Stream* graphic, Stream* work) {
  const FileRecord* record = job.record;
  char* buffer = job.buffer;
  std::int32_t removed = 0;
  const MetadataScope scope = job.metadata;
  std::int32_t rest = 0;  // where the part after the block begins
  if (job.strip) {
    if (stream_seek(graphic, 0, SeekStart) != 0) return -1;
    if (copy_part(graphic, work, 0, record->comment_start, scope, buffer, &removed) != 0) return -1;
    if (stream_seek(graphic, record->comment_end, SeekStart) != 0) return -1;
    if (job.text != nullptr && write_jpeg_comment(work, job.text) != 0) return -1;
    rest = record->comment_end;
  } else {
    std::int32_t point = record->insert_at;
    if (stream_seek(graphic, 0, SeekStart) != 0) return -1;
    if (copy_part(graphic, work, 0, point, scope, buffer, &removed) != 0) return -1;
    // copy_span reads whole blocks, so the graphic stands past point.
    if (stream_seek(graphic, point, SeekStart) != 0) return -1;
    if (write_jpeg_comment(work, job.text) != 0) return -1;
    rest = point;
  }
  if (copy_part(graphic, work, rest, -1, scope, buffer, &removed) != 0) return -1;
  // Asked for because the file has some: none found now is no such file.
  if (scope != NoMetadata && removed == 0) return -1;
  return 0;
}
