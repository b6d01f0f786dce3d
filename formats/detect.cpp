// (formats/detect.cpp)
// Format detection through the format table, and the byte readers shared
// by the checkers and the comment parts.
#include "formats/detect.h"

#include <cstdint>
#include <cstring>

#include "formats/format_table.h"
#include "formats/stream_cursor.h"

namespace {

const Int SignatureBytes = 12;  // read at once; the first six tested, eight for PNG, 12 for WebP

}  // namespace

std::int32_t read_head(Stream* stream, std::uint8_t* head, Int count) {
  if (stream_seek(stream, 0, SeekStart) != 0) return 0;
  return stream_read(stream, head, count);
}

bool bytes_are(const std::uint8_t* head, std::int32_t got, Int at, const char* text, Int length) {
  if (at + length > got) return false;
  return std::memcmp(head + at, text, std::size_t(length)) == 0;
}

ImageFormat detect_format(Stream* stream, const DetectSwitches& switches) {
  std::uint8_t head[SignatureBytes] = {};
  const std::int32_t got = read_head(stream, head, SignatureBytes);
  for (Int f = 0; f < ImageFormatCount; ++f) {
    const FormatParts* parts = format_parts(ImageFormat(f));
    if (parts != nullptr && parts->detect(head, got, stream, switches)) return parts->format;
  }
  return ImageFormat::Unknown;
}

Int read_sub_block(Stream* stream, char* buffer, ResultCode* result) {
  StreamCursor cursor = take_cursor(stream);
  Int count = cursor_getc(&cursor);
  if (count == StreamEof) {
    release_cursor(&cursor);
    *result = PrematureEnd;
    buffer[0] = 0;
    return 0;
  }
  // count is 0-255: the data and its terminator always fit the 256 bytes.
  Int stored = 0;
  if (cursor_buffered(&cursor) >= count) {  // the usual case: one copy
    std::memcpy(buffer, cursor.next, std::size_t(count));
    cursor.next += count;
    stored = count;
  }
  while (stored < count) {
    Int byte = cursor_getc(&cursor);
    if (byte == StreamEof) {
      *result = PrematureEnd;
      break;
    }
    buffer[stored] = char(byte);
    ++stored;
  }
  release_cursor(&cursor);
  buffer[stored] = 0;
  return stored;
}

Int skip_bytes(Stream* stream, std::int32_t count) {
  // Read and discard rather than seek: a seek past the end succeeds
  // silently, and the end of the file is what we are looking for.
  if (count >= 0) return stream_skip(stream, count) == count ? 0 : -1;
  while (stream_skip(stream, INT32_MAX) == INT32_MAX) {
  }
  return -1;
}

void skip_sub_blocks(Stream* stream, ResultCode* result) {
  // The blocks are passed over where they lie in the stream's buffer; only
  // one that runs past it goes through a refill.
  StreamCursor cursor = take_cursor(stream);
  for (;;) {
    Int count = cursor_getc(&cursor);
    if (count == StreamEof) {
      *result = PrematureEnd;
      break;
    }
    if (count == 0) break;
    if (cursor_buffered(&cursor) >= count) {
      cursor.next += count;
      continue;
    }
    release_cursor(&cursor);
    if (stream_skip(stream, count) != count) {
      *result = PrematureEnd;
      return;
    }
    cursor = take_cursor(stream);
  }
  release_cursor(&cursor);
}

std::int32_t colors_for_bits(std::int32_t bits) {
  // The two programs have always differed here, and boards compare the
  // numbers: pixvet2 shifts by the count modulo 32 as its processor does,
  // pixvet's 32-bit shift gives 0.
  if (IntBits == 16) {
    if (bits < 0 || bits >= 32) return 0;
    return std::int32_t(std::uint32_t(1) << bits);
  }
  return std::int32_t(std::uint32_t(1) << (std::uint32_t(bits) & 31));
}

bool below_minimum(const MinResolution* minimum, const FileRecord* record) {
  return (minimum->width != 0 && minimum->width > record->width) ||
         (minimum->height != 0 && minimum->height > record->height) ||
         (minimum->colors != 0 && minimum->colors > record->colors);
}

std::int32_t junk_after_image(Stream* stream, FileRecord* record, bool trim) {
  record->image_end = stream_tell(stream);
  if (!trim) return 0;
  std::int32_t after = record->original_size - record->image_end;
  return (after > 0) ? after : 0;
}
