// (formats/parts.cpp)
// The copy and the comment-log text that every format's parts share.
#include "formats/parts.h"

#include <cstring>

#include "formats/stream_cursor.h"
#include "vocabulary/codes.h"

void flush_copy(BlockCopy* copy) {
  if (copy->target != nullptr && copy->held > 0 &&
      stream_write(copy->target, copy->buffer, copy->held) != copy->held) {
    copy->failed = true;
  }
  copy->held = 0;
}

void copy_out(BlockCopy* copy, const void* bytes, std::int32_t count) {
  if (copy->target == nullptr) return;
  const char* from = static_cast<const char*>(bytes);
  while (count > 0) {
    if (copy->held == DiskBufferSize) flush_copy(copy);
    std::int32_t room = DiskBufferSize - copy->held;
    std::int32_t take = (count < room) ? count : room;
    std::memcpy(copy->buffer + copy->held, from, std::size_t(take));
    copy->held += take;
    from += take;
    count -= take;
  }
}

void copy_out_byte(BlockCopy* copy, Int byte) {
  const std::uint8_t value = std::uint8_t(byte);
  copy_out(copy, &value, 1);
}

bool pass_bytes(BlockCopy* copy, std::int32_t count, bool keep) {
  StreamCursor cursor = take_cursor(copy->source);
  bool whole = true;
  while (count != 0) {
    std::int32_t buffered = cursor_buffered(&cursor);
    if (buffered > 0) {
      std::int32_t take = (count < 0 || buffered < count) ? buffered : count;
      if (keep) copy_out(copy, cursor.next, take);
      cursor.next += take;
      if (count > 0) count -= take;
      continue;
    }
    Int byte = cursor_getc(&cursor);
    if (byte == StreamEof) {
      whole = count < 0;
      break;
    }
    if (keep) copy_out_byte(copy, byte);
    if (count > 0) --count;
  }
  release_cursor(&cursor);
  return whole;
}

std::int32_t finish_copy(BlockCopy* copy, std::int32_t code, std::int32_t removed) {
  flush_copy(copy);
  // A failed read looks like the end of the file to a walk.
  if (stream_error(copy->source) != 0 || copy->failed) return MetadataCopyFailed;
  if (code != 0) return code;
  return removed;
}

Int copy_span(Stream* source, Stream* target, std::int32_t count, char* buffer) {
  while (count != 0) {
    std::int32_t got = stream_read(source, buffer, DiskBufferSize);
    if (got <= 0) return 0;
    std::int32_t want = (got < count) ? got : count;
    if (stream_write(target, buffer, want) != want) return -1;
    count -= want;
  }
  return 0;
}

char* strip_carriage_returns(char* text) {
  char* to = text;
  for (const char* from = text; *from != 0; ++from) {
    if (*from != '\r') *to++ = *from;
  }
  *to = 0;
  return text;
}

bool log_comment_text(Stream* log, char* text, std::int32_t length) {
  bool ended = std::int32_t(std::strlen(text)) < length;
  stream_puts(log, strip_carriage_returns(text));
  return ended;
}

void log_text_from(Stream* stream, Stream* log, std::uint32_t count, char* buffer) {
  bool ended = false;
  while (count > 0 && !ended) {
    std::int32_t piece =
        (count < std::uint32_t(DiskBufferSize - 1)) ? std::int32_t(count) : DiskBufferSize - 1;
    std::int32_t got = stream_read(stream, buffer, piece);
    if (got <= 0) break;
    buffer[got] = 0;
    ended = log_comment_text(log, buffer, got);
    count -= std::uint32_t(got);
    if (got < piece) break;
  }
}
