// (formats/stream_cursor.h)
// A walker's own copy of a stream's read position, for the loops that pass
// over every byte of a file. stream_getc stores the position back into the
// stream after each byte, and that store costs more than the read; a cursor
// keeps it in a local and hands it back only when the buffer runs out or
// the walker releases the stream for any other operation.
#ifndef PIXVET_FORMATS_STREAM_CURSOR_H_
#define PIXVET_FORMATS_STREAM_CURSOR_H_

#include <cstdint>

#include "platform/platform.h"

struct StreamCursor {
  Stream* stream;
  const std::uint8_t* next;
  const std::uint8_t* end;
};

// Takes over the stream's position; nothing else may use the stream until
// release_cursor.
inline StreamCursor take_cursor(Stream* s) {
  StreamCursor cursor = {s, s->next, s->read_end};
  return cursor;
}

// The same byte, or end of file, as stream_getc would give.
inline Int cursor_getc(StreamCursor* c) {
  if (c->next < c->end) return *c->next++;
  c->stream->next = c->next;
  Int byte = stream_getc_slow(c->stream);
  c->next = c->stream->next;
  c->end = c->stream->read_end;
  return byte;
}

// Bytes left in the buffer before the next refill.
inline std::int32_t cursor_buffered(const StreamCursor* c) {
  return std::int32_t(c->end - c->next);
}

// Gives the position back to the stream.
inline void release_cursor(StreamCursor* c) { c->stream->next = c->next; }

#endif  // PIXVET_FORMATS_STREAM_CURSOR_H_
