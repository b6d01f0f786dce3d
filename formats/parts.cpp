// (formats/parts.cpp)
// The copy and the comment-log text that every format's parts share.
#include "formats/parts.h"

#include <cstring>

#include "vocabulary/codes.h"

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
