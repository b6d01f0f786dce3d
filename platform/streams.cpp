// (platform/streams.cpp)
// Buffered streams over the system's files, the same on every system: the
// six open modes, DOS text rules done here rather than by the C library, and
// the operations that work on a stream's file (length, size, stamp, closing
// them all). The system calls under them are the host layer's.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host.h"
#include "platform/platform.h"

namespace {

const std::uint8_t CarriageReturn = 0x0D;
const std::uint8_t LineFeed = 0x0A;
const std::uint8_t ControlZ = 0x1A;

struct HostStream {
  Stream base;  // first, so that a Stream* is the HostStream*
  host::FileHandle file;
  bool text;
  bool readable;
  bool writable;
  bool append;      // every write goes to the end of the file
  bool sequential;  // no positions: write() and read() rather than pwrite/pread
  bool console;
  bool failed;              // the error indicator
  bool writing;             // the buffer holds bytes waiting to be written
  std::int64_t buffer_pos;  // file offset of buffer[0]
  std::int32_t fill;        // bytes read ahead, or waiting to be written
  HostStream* older;        // the list of open streams, for close_all_files
  HostStream* newer;
  std::uint8_t buffer[host::StreamBufferSize];
};

HostStream* newest_stream = nullptr;

HostStream* as_host(Stream* s) { return reinterpret_cast<HostStream*>(s); }

// Inline reads (stream_getc) see the buffer only in binary read mode; text
// mode always takes the slow path, which translates.
void set_read_view(HostStream* h) {
  h->base.read_end = (h->text || h->writing) ? h->buffer : h->buffer + h->fill;
  if (h->writing) h->base.next = h->buffer;
}

std::int64_t position_of(const HostStream* h) {
  if (h->writing) return h->buffer_pos + h->fill;
  return h->buffer_pos + (h->base.next - h->buffer);
}

// Writes out what the buffer holds. Data that could not be written is
// dropped, so that a full disk fails each write rather than looping.
Int flush_pending(HostStream* h) {
  if (!h->writing || h->fill == 0) return 0;
  bool ok =
      (!h->console && host::injected_fault(FileOperation::Write))
          ? false
          : host::write_file(h->file, h->buffer, h->fill, h->buffer_pos, h->sequential, h->append);
  if (h->append) {
    // The end as the write found it, for the next tell.
    std::int64_t end = host::file_position(h->file);
    h->buffer_pos = end >= 0 ? end : h->buffer_pos + h->fill;
  } else if (ok) {
    h->buffer_pos += h->fill;
  }
  h->fill = 0;
  if (!ok) {
    h->failed = true;
    return StreamEof;
  }
  return 0;
}

// Switches to reading at the current position; false when the stream
// cannot read or pending data could not be written.
bool begin_reading(HostStream* h) {
  if (!h->readable) {
    h->failed = true;
    return false;
  }
  if (!h->writing) return true;
  Int flushed = flush_pending(h);
  h->writing = false;
  h->fill = 0;
  h->base.next = h->buffer;
  set_read_view(h);
  return flushed == 0;
}

bool begin_writing(HostStream* h) {
  if (!h->writable) {
    h->failed = true;
    return false;
  }
  if (h->writing) return true;
  // Read-ahead is dropped; writing starts where reading had got to.
  h->buffer_pos = position_of(h);
  h->fill = 0;
  h->writing = true;
  set_read_view(h);
  return true;
}

// Reads the next buffer-full; false at the end of the file or on failure.
bool refill(HostStream* h) {
  h->buffer_pos += h->fill;
  h->fill = 0;
  h->base.next = h->buffer;
  if (!h->console && host::injected_fault(FileOperation::Read)) {
    h->failed = true;
    set_read_view(h);
    return false;
  }
  std::int32_t got =
      host::read_file(h->file, h->buffer, host::StreamBufferSize, h->buffer_pos, h->sequential);
  if (got < 0) h->failed = true;
  if (got > 0) h->fill = got;
  set_read_view(h);
  return got > 0;
}

Int raw_byte(HostStream* h) {
  if (h->base.next >= h->buffer + h->fill && !refill(h)) return StreamEof;
  return *h->base.next++;
}

// A carriage return is dropped and the byte after it is delivered in its
// place, untranslated; Ctrl-Z ends the read in progress only.
Int text_byte(HostStream* h) {
  Int c = raw_byte(h);
  if (c == ControlZ) return StreamEof;
  if (c == CarriageReturn) return raw_byte(h);
  return c;
}

// How many of the buffered bytes from the read position, at most limit,
// the read rules deliver as they stand: in text mode those before the
// first carriage return or Ctrl-Z; with to_line_end, up to and including
// the first line feed. They are copied in one go rather than byte by byte.
std::int32_t plain_run(const HostStream* h, std::int32_t limit, bool to_line_end) {
  const std::uint8_t* from = h->base.next;
  const std::int32_t available = std::int32_t(h->buffer + h->fill - from);
  if (limit > available) limit = available;
  if (limit <= 0) return 0;
  if (to_line_end) {
    const void* end = std::memchr(from, LineFeed, std::size_t(limit));
    if (end != nullptr) limit = std::int32_t(static_cast<const std::uint8_t*>(end) - from) + 1;
  }
  if (h->text) {
    const void* ret = std::memchr(from, CarriageReturn, std::size_t(limit));
    if (ret != nullptr) limit = std::int32_t(static_cast<const std::uint8_t*>(ret) - from);
    const void* end = std::memchr(from, ControlZ, std::size_t(limit));
    if (end != nullptr) limit = std::int32_t(static_cast<const std::uint8_t*>(end) - from);
  }
  return limit;
}

bool put_raw(HostStream* h, std::uint8_t byte) {
  if (h->fill == host::StreamBufferSize && flush_pending(h) != 0) return false;
  h->buffer[h->fill++] = byte;
  return true;
}

// Puts count bytes into the buffer, writing it out each time it is full;
// how many were taken (fewer only when a write failed).
std::int32_t put_plain(HostStream* h, const std::uint8_t* in, std::int32_t count) {
  std::int32_t done = 0;
  while (done < count) {
    if (h->fill == host::StreamBufferSize && flush_pending(h) != 0) break;
    std::int32_t room = host::StreamBufferSize - h->fill;
    std::int32_t take = count - done < room ? count - done : room;
    std::memcpy(h->buffer + h->fill, in + done, size_t(take));
    h->fill += take;
    done += take;
  }
  return done;
}

void link_stream(HostStream* h) {
  h->older = newest_stream;
  h->newer = nullptr;
  if (newest_stream != nullptr) newest_stream->newer = h;
  newest_stream = h;
}

void unlink_stream(HostStream* h) {
  if (h->newer != nullptr) h->newer->older = h->older;
  if (h->older != nullptr) h->older->newer = h->newer;
  if (newest_stream == h) newest_stream = h->older;
}

HostStream console_stream;
bool console_ready = false;
bool console_held = false;  // line ends do not write the console's buffer out
// Standard input and output as streams of their own, for a list and JSON
// lines a board pipes through the program; made at their first use.
HostStream input_stream;
HostStream output_stream;
bool input_ready = false;
bool output_ready = false;

// A stream over a standard file: sequential, in text mode, never in the list
// of open streams (closing the program's files leaves it open), and, like
// the console, never counted by the fault seam.
void make_standard(HostStream* h, host::FileHandle file, bool writes) {
  h->file = file;
  h->text = true;
  h->readable = !writes;
  h->writable = writes;
  h->sequential = true;
  h->console = true;
  h->writing = writes;
  h->failed = false;
  h->fill = 0;
  h->buffer_pos = 0;
  h->base.layer = h;
  h->base.next = h->buffer;
  set_read_view(h);
}

bool is_standard(const HostStream* h) {
  return h == &console_stream || h == &input_stream || h == &output_stream;
}

struct ModeRule {
  const char* mode;
  host::OpenRule open;
  bool text;
};

const ModeRule ModeRules[] = {
    {"rt", {true, false, false, false, false}, true},
    {"rb", {true, false, false, false, false}, false},
    {"r+b", {true, true, false, false, false}, false},
    {"wt", {false, true, true, true, false}, true},
    {"wb", {false, true, true, true, false}, false},
    {"w+b", {true, true, true, true, false}, false},
    {"at", {false, true, false, true, true}, true},
};

const ModeRule* find_mode(const char* mode) {
  if (mode == nullptr) return nullptr;
  for (const ModeRule& rule : ModeRules) {
    if (std::strcmp(rule.mode, mode) == 0) return &rule;
  }
  return nullptr;
}

}  // namespace

namespace host {

Stream* open_stream(const char* path, const char* mode, ShareMode share, std::int32_t max_path) {
  const ModeRule* rule = find_mode(mode);
  if (rule == nullptr || path == nullptr) return nullptr;
  if (share != DenyReadWrite && share != DenyWrite) return nullptr;
  if (injected_fault(FileOperation::Open)) return nullptr;
  while (*path == ' ' || *path == '\t') ++path;
  // Taken before the open, so that a failure leaves nothing open or created.
  // Only the fields are cleared: the buffer is read only up to its fill,
  // and clearing it would touch every page of it in a run that reads a
  // few bytes.
  HostStream* h = static_cast<HostStream*>(std::malloc(sizeof(HostStream)));
  if (h == nullptr) return nullptr;
  std::memset(h, 0, offsetof(HostStream, buffer));
  bool sequential = false;
  h->file = open_file(path, rule->open, share, max_path, &sequential);
  if (h->file == NoFile) {
    std::free(h);
    return nullptr;
  }
  h->text = rule->text;
  h->readable = rule->open.reads;
  h->writable = rule->open.writes;
  h->append = rule->open.append;
  h->sequential = sequential;
  h->base.layer = h;
  h->base.next = h->buffer;
  if (rule->open.append && !h->sequential) {
    std::int64_t end = file_size(h->file);
    h->buffer_pos = end > 0 ? end : 0;
  }
  set_read_view(h);
  link_stream(h);
  return &h->base;
}

FileHandle stream_file(Stream* s) {
  if (s == nullptr) return NoFile;
  return as_host(s)->file;
}

}  // namespace host

Stream* console() {
  if (!console_ready) {
    make_standard(&console_stream, host::console_file(), true);
    console_ready = true;
  }
  return &console_stream.base;
}

void console_to_standard_error(bool to_error) {
  console();
  console_stream.file = to_error ? host::standard_error_file() : host::console_file();
}

void hold_console_lines(bool held) { console_held = held; }

Stream* standard_input() {
  if (!input_ready) {
    make_standard(&input_stream, host::standard_input_file(), false);
    input_ready = true;
  }
  return &input_stream.base;
}

Stream* standard_output() {
  if (!output_ready) {
    make_standard(&output_stream, host::console_file(), true);
    output_ready = true;
  }
  return &output_stream.base;
}

Int stream_getc_slow(Stream* s) {
  HostStream* h = as_host(s);
  if (!begin_reading(h)) return StreamEof;
  return h->text ? text_byte(h) : raw_byte(h);
}

Int stream_get_line(char* buffer, Int size, Stream* s) {
  if (buffer == nullptr || size <= 0 || s == nullptr) return 0;
  HostStream* h = as_host(s);
  std::int32_t length = 0;
  const std::int32_t room = std::int32_t(size) - 1;
  if (room > 0 && begin_reading(h)) {
    while (length < room) {
      const std::int32_t run = plain_run(h, room - length, true);
      if (run > 0) {
        std::memcpy(buffer + length, h->base.next, std::size_t(run));
        h->base.next += run;
        length += run;
        if (buffer[length - 1] == char(LineFeed)) break;
        continue;
      }
      // A carriage return, a Ctrl-Z, or the buffer used up.
      const Int c = h->text ? text_byte(h) : raw_byte(h);
      if (c == StreamEof) break;
      buffer[length++] = char(c);
      if (c == LineFeed) break;
    }
  }
  buffer[length] = '\0';
  return Int(length);
}

char* stream_gets(char* buffer, Int size, Stream* s) {
  if (buffer == nullptr || size <= 0 || s == nullptr) return nullptr;
  if (stream_get_line(buffer, size, s) == 0 && size > 1) return nullptr;
  return buffer;
}

std::int32_t stream_read(Stream* s, void* buffer, std::int32_t count) {
  if (s == nullptr || buffer == nullptr || count <= 0) return 0;
  HostStream* h = as_host(s);
  if (!begin_reading(h)) return 0;
  std::uint8_t* out = static_cast<std::uint8_t*>(buffer);
  std::int32_t done = 0;
  if (h->text) {
    while (done < count) {
      const std::int32_t run = plain_run(h, count - done, false);
      if (run > 0) {
        std::memcpy(out + done, h->base.next, std::size_t(run));
        h->base.next += run;
        done += run;
        continue;
      }
      Int c = text_byte(h);
      if (c == StreamEof) break;
      out[done++] = std::uint8_t(c);
    }
    return done;
  }
  while (done < count) {
    std::int32_t available = std::int32_t(h->buffer + h->fill - h->base.next);
    if (available == 0) {
      if (!refill(h)) break;
      continue;
    }
    std::int32_t take = count - done < available ? count - done : available;
    std::memcpy(out + done, h->base.next, size_t(take));
    h->base.next += take;
    done += take;
  }
  return done;
}

std::int32_t stream_skip(Stream* s, std::int32_t count) {
  if (s == nullptr || count <= 0) return 0;
  HostStream* h = as_host(s);
  if (!begin_reading(h)) return 0;
  std::int32_t done = 0;
  while (done < count) {
    if (h->text) {
      if (text_byte(h) == StreamEof) break;
      ++done;
      continue;
    }
    std::int32_t available = std::int32_t(h->buffer + h->fill - h->base.next);
    if (available == 0) {
      // Read, not moved past: only reading meets the end of the file.
      if (!refill(h)) break;
      continue;
    }
    std::int32_t take = count - done < available ? count - done : available;
    h->base.next += take;
    done += take;
  }
  return done;
}

std::int32_t stream_write(Stream* s, const void* buffer, std::int32_t count) {
  if (s == nullptr || buffer == nullptr || count <= 0) return 0;
  HostStream* h = as_host(s);
  if (!begin_writing(h)) return 0;
  const std::uint8_t* in = static_cast<const std::uint8_t*>(buffer);
  std::int32_t done = 0;
  bool line_ended = false;
  if (h->text) {
    while (done < count) {
      // The bytes before the next line feed go as they are.
      const void* feed = std::memchr(in + done, LineFeed, std::size_t(count - done));
      const std::int32_t plain =
          feed == nullptr ? count - done
                          : std::int32_t(static_cast<const std::uint8_t*>(feed) - (in + done));
      const std::int32_t copied = put_plain(h, in + done, plain);
      done += copied;
      if (copied < plain || done == count) break;
      if (!put_raw(h, CarriageReturn)) break;
      line_ended = true;
      if (!put_raw(h, LineFeed)) break;
      ++done;
    }
  } else {
    done = put_plain(h, in, count);
  }
  // The console is line-buffered, so that its lines come out in order with
  // anything else written to standard output.
  if (h->console && line_ended && !(h == &console_stream && console_held)) flush_pending(h);
  return done;
}

Int stream_putc(Stream* s, Int byte) {
  std::uint8_t value = std::uint8_t(byte);
  if (stream_write(s, &value, 1) != 1) return StreamEof;
  return value;
}

Int stream_puts(Stream* s, const char* text) {
  if (text == nullptr) return StreamEof;
  std::int32_t length = std::int32_t(std::strlen(text));
  return stream_write(s, text, length) == length ? 0 : StreamEof;
}

Int stream_vprintf(Stream* s, const char* format, va_list arguments) {
  if (s == nullptr || format == nullptr) return -1;
  char local[1024];
  va_list again;
  va_copy(again, arguments);
  int length = std::vsnprintf(local, sizeof local, format, arguments);
  if (length < 0) {
    va_end(again);
    return -1;
  }
  const char* text = local;
  char* large = nullptr;
  if (size_t(length) >= sizeof local) {
    large = static_cast<char*>(std::malloc(size_t(length) + 1));
    if (large == nullptr) {
      va_end(again);
      return -1;
    }
    std::vsnprintf(large, size_t(length) + 1, format, again);
    text = large;
  }
  va_end(again);
  std::int32_t written = stream_write(s, text, std::int32_t(length));
  std::free(large);
  if (written != length) return -1;
  // A count that does not fit the build's Int is still a success.
  return length > 32767 && IntBits == 16 ? Int(32767) : Int(length);
}

Int stream_printf(Stream* s, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  Int result = stream_vprintf(s, format, arguments);
  va_end(arguments);
  return result;
}

Int stream_seek(Stream* s, std::int32_t offset, SeekOrigin origin) {
  if (s == nullptr) return -1;
  HostStream* h = as_host(s);
  if (h->sequential) return -1;
  if (h->writing) {
    if (flush_pending(h) != 0) return -1;
  }
  std::int64_t from;
  if (origin == SeekStart) {
    from = 0;
  } else if (origin == SeekCurrent) {
    from = position_of(h);
  } else if (origin == SeekEnd) {
    from = host::file_size(h->file);
    if (from < 0) return -1;
  } else {
    return -1;
  }
  std::int64_t target = from + offset;
  if (target < 0 || target > INT32_MAX) return -1;
  if (h->writing) {
    h->buffer_pos = target;
    return 0;
  }
  // Within the bytes read ahead the buffer is kept.
  if (target >= h->buffer_pos && target <= h->buffer_pos + h->fill) {
    h->base.next = h->buffer + (target - h->buffer_pos);
    return 0;
  }
  h->buffer_pos = target;
  h->fill = 0;
  h->base.next = h->buffer;
  set_read_view(h);
  return 0;
}

std::int32_t stream_tell(Stream* s) {
  if (s == nullptr) return -1;
  HostStream* h = as_host(s);
  if (h->sequential) return -1;
  std::int64_t position = position_of(h);
  if (position > INT32_MAX) return -1;
  return std::int32_t(position);
}

Int stream_flush(Stream* s) {
  if (s == nullptr) return StreamEof;
  HostStream* h = as_host(s);
  if (!h->console && host::injected_fault(FileOperation::Flush)) {
    // The bytes are lost, as when the disk refused them.
    h->fill = h->writing ? 0 : h->fill;
    h->failed = true;
    return StreamEof;
  }
  return flush_pending(h);
}

Int stream_sync(Stream* s) {
  if (s == nullptr) return StreamEof;
  HostStream* h = as_host(s);
  if (flush_pending(h) != 0) return StreamEof;
  if (h->console) return 0;
  if (host::injected_fault(FileOperation::Sync) || !host::sync_file(h->file)) {
    h->failed = true;
    return StreamEof;
  }
  return 0;
}

Int stream_file_id(Stream* s, FileId* id) {
  if (s == nullptr || id == nullptr) return -1;
  return host::file_identity(as_host(s)->file, id);
}

Int stream_link_count(Stream* s, std::int32_t* links) {
  if (s == nullptr || links == nullptr) return -1;
  return host::file_links(as_host(s)->file, links);
}

Int stream_error(Stream* s) {
  if (s == nullptr) return 1;
  return as_host(s)->failed ? 1 : 0;
}

namespace {

// True when h is one of the open streams; compares pointers only, so a
// stream that close_all_files already closed is never looked into.
bool is_open(const HostStream* h) {
  for (const HostStream* open = newest_stream; open != nullptr; open = open->older) {
    if (open == h) return true;
  }
  return false;
}

}  // namespace

Int stream_close(Stream* s) {
  if (s == nullptr) return StreamEof;
  HostStream* h = as_host(s);
  if (is_standard(h)) return h->writing ? flush_pending(h) : 0;
  // Closing twice (by hand after close_all_files) fails harmlessly.
  if (!is_open(h)) return StreamEof;
  Int result = 0;
  if (host::injected_fault(FileOperation::Close)) {
    // What was still buffered never reaches the file.
    if (h->writing) h->fill = 0;
    result = StreamEof;
  }
  if (flush_pending(h) != 0) result = StreamEof;
  unlink_stream(h);
  // Closing the file also lets go of its sharing.
  if (!host::close_file(h->file)) result = StreamEof;
  std::free(h);
  return result;
}

// ---------------------------------------------------------------- files

Int close_all_files() {
  if (console_ready) flush_pending(&console_stream);
  if (output_ready) flush_pending(&output_stream);
  Int closed = 0;
  bool failed = false;
  while (newest_stream != nullptr) {
    if (stream_close(&newest_stream->base) != 0) failed = true;
    if (closed < 32767) ++closed;
  }
  return failed ? Int(-1) : closed;
}

std::int32_t file_length(Stream* s) {
  if (s == nullptr) return -1;
  HostStream* h = as_host(s);
  // Bytes still in the buffer belong to the file as the program sees it.
  if (h->writing && flush_pending(h) != 0) return -1;
  std::int64_t length = host::file_size(h->file);
  if (length < 0 || length > INT32_MAX) return -1;
  return std::int32_t(length);
}

Int set_file_size(Stream* s, std::int32_t size) {
  if (s == nullptr || size < 0) return -1;
  HostStream* h = as_host(s);
  // Pending bytes go out first, or the close would write them past the cut.
  if (h->writing && flush_pending(h) != 0) return -1;
  if (!h->writable) return -1;
  if (host::injected_fault(FileOperation::SetSize)) return -1;
  bool cut = host::cut_file(h->file, size);
  if (!h->writing) {
    // Read-ahead may hold bytes that are gone now; the position stays.
    h->buffer_pos = position_of(h);
    h->fill = 0;
    h->base.next = h->buffer;
    set_read_view(h);
  }
  return cut ? 0 : -1;
}

Int get_file_stamp(Stream* s, std::uint16_t* date, std::uint16_t* time) {
  if (s == nullptr || date == nullptr || time == nullptr) return -1;
  return host::file_stamp(as_host(s)->file, date, time);
}

Int set_file_stamp(Stream* s, std::uint16_t date, std::uint16_t time) {
  if (s == nullptr) return -1;
  HostStream* h = as_host(s);
  // Written later, pending bytes would move the stamp again.
  if (h->writing && flush_pending(h) != 0) return -1;
  if (host::injected_fault(FileOperation::SetStamp)) return -1;
  return host::put_file_stamp(h->file, date, time);
}
