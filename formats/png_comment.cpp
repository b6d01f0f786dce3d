// (formats/png_comment.cpp)
// A PNG's comment parts: the "Comment" text chunks read into the comment
// log, a tEXt chunk written from a template, and the rewrite that leaves
// the old ones out.
#include <cstdint>
#include <cstring>

#include "formats/crc32.h"
#include "formats/png.h"

namespace {

// The text of an iTXt chunk's data after its keyword (PNG, section
// 11.3.4.5): stands at the compression flag, and passes the method, the
// language tag and the translated keyword. Returns the flag, or -1 when
// the chunk ends first; *left is what remains of its data.
Int pass_itxt_fields(Stream* stream, std::uint32_t* left) {
  if (*left < 2) return -1;
  Int flag = stream_getc(stream);
  stream_getc(stream);  // compression method
  *left -= 2;
  for (Int zeros = 0; zeros < 2;) {  // language tag and translated keyword
    if (*left == 0) return -1;
    Int byte = stream_getc(stream);
    if (byte == StreamEof) return -1;
    --*left;
    if (byte == 0) ++zeros;
  }
  return flag;
}

// Reads the head of the chunk at offset at, which must end by to, and
// whether it is a "Comment" text chunk; 0, or -1 when it cannot be read or
// runs past to.
Int read_chunk_at(Stream* stream, std::int32_t at, std::int32_t to, PngChunkHead* head,
                  bool* comment) {
  if (stream_seek(stream, at, SeekStart) != 0 || read_png_chunk_head(stream, head) != 0) return -1;
  // The check let through no length that runs past the file's end.
  if (head->length > std::uint32_t(to - at - PngChunkHeadBytes - PngCrcBytes)) return -1;
  std::uint8_t keyword[PngKeywordRead];
  std::int32_t want =
      head->length < std::uint32_t(PngKeywordRead) ? std::int32_t(head->length) : PngKeywordRead;
  *comment =
      is_text_chunk(*head) && is_comment_keyword(keyword, stream_read(stream, keyword, want));
  return 0;
}

std::int32_t whole_chunk(const PngChunkHead& head) {
  return PngChunkHeadBytes + std::int32_t(head.length) + PngCrcBytes;
}

// Copies the PNG's chunks from offset from up to to, leaving out every
// "Comment" text chunk; 0, or -1 as soon as a seek, read or write fails.
Int copy_png_without_comments(Stream* graphic, Stream* work, std::int32_t from, std::int32_t to,
                              char* buffer) {
  std::int32_t at = from;
  while (at < to) {
    PngChunkHead head;
    bool comment = false;
    if (read_chunk_at(graphic, at, to, &head, &comment) != 0) return -1;
    if (!comment) {
      if (stream_seek(graphic, at, SeekStart) != 0) return -1;
      if (copy_span(graphic, work, whole_chunk(head), buffer) != 0) return -1;
    }
    at += whole_chunk(head);
  }
  return stream_seek(graphic, to, SeekStart) == 0 ? 0 : -1;
}

}  // namespace

void extract_png_comments(Stream* stream, const FileRecord* record, Stream* log, char* buffer) {
  std::int32_t at = record->comment_start;
  bool first = true;
  while (at < record->comment_end) {
    PngChunkHead head;
    bool comment = false;
    if (read_chunk_at(stream, at, record->comment_end, &head, &comment) != 0) break;
    if (comment) {
      if (!first) stream_puts(log, "\n");
      first = false;
      std::uint32_t left = head.length - std::uint32_t(PngKeywordRead);
      Int flag = 0;
      if (head.type[0] == 'z') flag = 1;
      if (head.type[0] == 'i') flag = pass_itxt_fields(stream, &left);
      if (flag == 0) {
        log_text_from(stream, log, left, buffer);
      } else if (flag > 0) {
        stream_puts(log, "(compressed comment not extracted)");
      }
    }
    at += whole_chunk(head);
  }
}

Int write_png_comment(Stream* target, const char* text) {
  std::int32_t length = std::int32_t(std::strlen(text));
  // A tEXt chunk (PNG, section 11.3.4.3): keyword, zero, text, and the
  // CRC over type and data.
  static const std::uint8_t KeywordAndType[] = {'t', 'E', 'X', 't', 'C', 'o',
                                                'm', 'm', 'e', 'n', 't', 0};
  std::uint32_t data_length = std::uint32_t(length) + std::uint32_t(PngKeywordRead);
  std::uint8_t head[4] = {std::uint8_t(data_length >> 24), std::uint8_t(data_length >> 16),
                          std::uint8_t(data_length >> 8), std::uint8_t(data_length)};
  std::uint32_t crc = crc32_update(0, KeywordAndType, sizeof KeywordAndType);
  crc = crc32_update(crc, reinterpret_cast<const std::uint8_t*>(text), length);
  std::uint8_t tail[4] = {std::uint8_t(crc >> 24), std::uint8_t(crc >> 16), std::uint8_t(crc >> 8),
                          std::uint8_t(crc)};
  if (stream_write(target, head, 4) != 4) return -1;
  if (stream_write(target, KeywordAndType, sizeof KeywordAndType) != sizeof KeywordAndType) {
    return -1;
  }
  if (stream_write(target, text, length) != length) return -1;
  if (stream_write(target, tail, 4) != 4) return -1;
  return 0;
}

Int rewrite_png(const RewriteJob& job, Stream* graphic, Stream* work) {
  const FileRecord* record = job.record;
  char* buffer = job.buffer;
  // The new chunk goes right after IHDR; the old comments, which may stand
  // anywhere among the chunks, are left out one by one.
  std::int32_t point = record->insert_at;
  if (stream_seek(graphic, 0, SeekStart) != 0) return -1;
  if (copy_span(graphic, work, point, buffer) != 0) return -1;
  if (job.text != nullptr && write_png_comment(work, job.text) != 0) return -1;
  if (job.metadata != NoMetadata) {
    // The metadata goes in one pass over the chunks with the old comments;
    // asked for because the file has some, none found is no such file.
    if (stream_seek(graphic, point, SeekStart) != 0) return -1;
    return copy_png_chunks(graphic, work, PngLeftOut{true, job.strip}, buffer) > 0 ? 0 : -1;
  }
  if (job.strip) {
    if (stream_seek(graphic, point, SeekStart) != 0) return -1;
    if (copy_span(graphic, work, record->comment_start - point, buffer) != 0) return -1;
    if (copy_png_without_comments(graphic, work, record->comment_start, record->comment_end,
                                  buffer) != 0) {
      return -1;
    }
  } else if (stream_seek(graphic, point, SeekStart) != 0) {
    return -1;
  }
  return copy_span(graphic, work, WholeFile, buffer);
}
