// (tests/platform/streams_test.cpp)
// Streams on real files: the six open modes, text translation both ways,
// positions in text mode, switching between reading and writing.
#ifdef _WIN32
#include <windows.h>
#endif
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/platform.h"
#ifndef _WIN32  // devices, FIFOs and sockets of the tests' own
#include "tests/platform/file_state.h"
#endif
#include "tests/support/bytes.h"
#include "tests/support/console_capture.h"
#include "tests/support/file_faults.h"
#include "tests/support/temp_dir.h"

namespace {

Stream* open_with(const TempDir& dir, const char* name, const std::string& bytes,
                  const char* mode) {
  write_file(dir.file(name), bytes);
  return open_shared(dir.file(name).c_str(), mode, DenyReadWrite);
}

std::string read_all(Stream* s) {
  std::string got;
  for (Int c = stream_getc(s); c != StreamEof; c = stream_getc(s)) got += char(c);
  return got;
}

TEST(OpenShared, ModesOnExistingAndMissingFiles) {
  struct Case {
    const char* mode;
    bool existing;
    bool opens;
    const char* after;  // the file's bytes once written "new" and closed; none: missing
  };
  const Case cases[] = {
      {"rt", true, true, "old text"},    {"rt", false, false, nullptr},
      {"rb", true, true, "old text"},    {"rb", false, false, nullptr},
      {"r+b", true, true, "new text"},   {"r+b", false, false, nullptr},
      {"wt", true, true, "new"},         {"wt", false, true, "new"},
      {"wb", true, true, "new"},         {"wb", false, true, "new"},
      {"at", true, true, "old textnew"}, {"at", false, true, "new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + (c.existing ? " existing" : " missing"));
    TempDir dir;
    std::string path = dir.file("F.DAT");
    if (c.existing) write_file(path, "old text");
    Stream* s = open_shared(path.c_str(), c.mode, DenyWrite);
    ASSERT_EQ(c.opens, s != nullptr);
    if (s == nullptr) {
      EXPECT_FALSE(file_exists(path));
      continue;
    }
    bool writes = c.mode[0] != 'r' || c.mode[1] == '+';
    if (writes) {
      EXPECT_EQ(3, stream_write(s, "new", 3));
    }
    EXPECT_EQ(0, stream_close(s));
    EXPECT_EQ(c.after, read_file(path));
  }
}

TEST(OpenShared, BadArgumentsFailCleanly) {
  TempDir dir;
  std::string path = dir.file("F.DAT");
  write_file(path, "x");
  std::string too_long = dir.path() + "/" + std::string(size_t(MaxPath), 'A');
  const struct {
    const char* what;
    const char* path;
    const char* mode;
  } cases[] = {
      {"unknown mode", path.c_str(), "r"},
      {"mode with extra", path.c_str(), "rb+"},
      {"text update", path.c_str(), "r+t"},
      {"empty mode", path.c_str(), ""},
      {"empty path", "", "rb"},
      {"blank path", "   ", "wb"},
      {"too long", too_long.c_str(), "wb"},
      {"directory", dir.path().c_str(), "rb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(nullptr, open_shared(c.path, c.mode, DenyWrite));
  }
  EXPECT_EQ(nullptr, open_shared(path.c_str(), "rb", ShareMode(0)));
  EXPECT_EQ(nullptr, open_shared(nullptr, "rb", DenyWrite));
  EXPECT_EQ(nullptr, open_shared(path.c_str(), nullptr, DenyWrite));
  EXPECT_EQ(0, close_all_files());
}

#ifndef _WIN32  // FIFOs made with mkfifo
TEST(OpenShared, FifoIsRefusedInEveryMode) {
  // Even with a writer and a reader present, which would let the open through.
  TempDir dir;
  std::string path = dir.file("PIPE.GIF");
  ASSERT_EQ(0, mkfifo(path.c_str(), 0666));
  int other_end = open(path.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(other_end, 0);
  for (const char* mode : {"rt", "rb", "r+b", "wt", "wb", "at"}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(nullptr, open_shared(path.c_str(), mode, DenyWrite));
  }
  close(other_end);
  EXPECT_EQ(0, close_all_files());
}
#endif

#ifndef _WIN32  // POSIX umask and modes
TEST(OpenShared, CreatedFileIsWritableWhateverTheUmask) {
  TempDir dir;
  mode_t previous = umask(0277);
  Stream* s = open_shared(dir.file("NEW.TXT").c_str(), "wt", DenyReadWrite);
  umask(previous);
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(0, stream_close(s));
  EXPECT_EQ(0, test_writable(dir.file("NEW.TXT").c_str()));
}
#endif

TEST(OpenShared, LeadingBlanksAreSkipped) {
  TempDir dir;
  write_file(dir.file("F.DAT"), "x");
  std::string spaced = "   " + dir.file("F.DAT");
  Stream* s = open_shared(spaced.c_str(), "rb", DenyWrite);
  ASSERT_NE(nullptr, s);
  EXPECT_EQ('x', stream_getc(s));
  stream_close(s);
}

TEST(TextStream, ReadDropsCarriageReturnAndStopsAtControlZ) {
  struct Case {
    const char* what;
    std::string file;
    std::string want;  // bytes read until the first end of file
  };
  const Case cases[] = {
      {"CR LF", "A\r\nB", "A\nB"},
      {"CR CR LF", "A\r\r\nB", "A\r\nB"},
      {"bare CR takes the next byte", "A\rB", "AB"},
      {"CR at the end", "A\r", "A"},
      {"CR takes a Ctrl-Z as a byte",
       std::string("A\r\x1A"
                   "B",
                   4),
       std::string("A\x1A"
                   "B",
                   3)},
      {"Ctrl-Z ends the read",
       std::string("AB\x1A"
                   "CD",
                   5),
       "AB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_file(dir.file("T.TXT"), c.file);
    Stream* s = open_shared(dir.file("T.TXT").c_str(), "rt", DenyWrite);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(c.want, read_all(s));
    stream_close(s);
  }
}

TEST(TextStream, LinesGoOnAfterControlZ) {
  TempDir dir;
  write_file(dir.file("T.TXT"), std::string("AB\x1A"
                                            "CD\n",
                                            6));
  Stream* s = open_shared(dir.file("T.TXT").c_str(), "rt", DenyWrite);
  ASSERT_NE(nullptr, s);
  char line[32];
  ASSERT_NE(nullptr, stream_gets(line, sizeof line, s));
  EXPECT_STREQ("AB", line);
  EXPECT_EQ(3, stream_tell(s));  // just past the Ctrl-Z
  ASSERT_EQ(0, stream_seek(s, 2, SeekStart));
  EXPECT_EQ(StreamEof, stream_getc(s));  // the Ctrl-Z again, met by a seek
  ASSERT_NE(nullptr, stream_gets(line, sizeof line, s));
  EXPECT_STREQ("CD\n", line);
  EXPECT_EQ(nullptr, stream_gets(line, sizeof line, s));
  stream_close(s);
}

TEST(TextStream, WriteTurnsLineFeedIntoCarriageReturnLineFeed) {
  TempDir dir;
  Stream* s = open_shared(dir.file("T.TXT").c_str(), "wt", DenyWrite);
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(0, stream_puts(s, "X\n"));
  EXPECT_EQ(4, stream_printf(s, "%d\n\n", 42));  // characters before translation
  EXPECT_EQ('\n', stream_putc(s, '\n'));
  EXPECT_EQ(0, stream_close(s));
  EXPECT_BYTES_EQ("X\r\n42\r\n\r\n\r\n", read_file(dir.file("T.TXT")));
}

TEST(TextStream, TellAndSeekAreByteOffsetsInTheFile) {
  TempDir dir;
  Stream* s = open_with(dir, "T.TXT", "AB\r\nCD\r\n", "rt");
  ASSERT_NE(nullptr, s);
  char line[16];
  ASSERT_NE(nullptr, stream_gets(line, sizeof line, s));
  EXPECT_STREQ("AB\n", line);
  EXPECT_EQ(4, stream_tell(s));  // past the CR LF on disk
  EXPECT_EQ('C', stream_getc(s));
  EXPECT_EQ(5, stream_tell(s));
  ASSERT_EQ(0, stream_seek(s, 2, SeekStart));
  EXPECT_EQ('\n', stream_getc(s));  // the CR at offset 2 is dropped
  ASSERT_EQ(0, stream_seek(s, -2, SeekEnd));
  EXPECT_EQ(6, stream_tell(s));
  EXPECT_EQ('\n', stream_getc(s));
  EXPECT_EQ(StreamEof, stream_getc(s));
  EXPECT_EQ(-1, stream_seek(s, -1, SeekStart));
  EXPECT_EQ(8, stream_tell(s));  // a refused seek leaves the position
  stream_close(s);

  Stream* w = open_shared(dir.file("W.TXT").c_str(), "wt", DenyReadWrite);
  ASSERT_NE(nullptr, w);
  stream_puts(w, "X\nY");
  EXPECT_EQ(4, stream_tell(w));
  stream_close(w);
}

TEST(BinaryStream, UpdateSwitchesBetweenReadingAndWriting) {
  TempDir dir;
  Stream* s = open_with(dir, "F.BIN", "0123456789", "r+b");
  ASSERT_NE(nullptr, s);
  EXPECT_EQ('0', stream_getc(s));
  EXPECT_EQ('1', stream_getc(s));
  EXPECT_EQ(2, stream_write(s, "ab", 2));  // where reading had got to
  EXPECT_EQ(4, stream_tell(s));
  EXPECT_EQ('4', stream_getc(s));  // reading on after the written bytes
  ASSERT_EQ(0, stream_seek(s, 0, SeekStart));
  EXPECT_EQ('X', stream_putc(s, 'X'));
  EXPECT_EQ('1', stream_getc(s));
  ASSERT_EQ(0, stream_seek(s, 0, SeekEnd));
  EXPECT_EQ('Z', stream_putc(s, 'Z'));
  ASSERT_EQ(0, stream_seek(s, 0, SeekStart));
  EXPECT_EQ("X1ab456789Z", read_all(s));
  EXPECT_EQ(0, stream_error(s));
  EXPECT_EQ(0, stream_close(s));
  EXPECT_EQ("X1ab456789Z", read_file(dir.file("F.BIN")));
}

TEST(BinaryStream, ReadsAcrossBufferRefills) {
  std::string bytes;
  for (int i = 0; i < 100000; ++i) bytes += char((i * 7) % 251);
  TempDir dir;
  Stream* s = open_with(dir, "BIG.BIN", bytes, "rb");
  ASSERT_NE(nullptr, s);
  EXPECT_BYTES_EQ(bytes, read_all(s));
  EXPECT_EQ(100000, stream_tell(s));

  // Seeks just inside and just past the bytes read ahead, whatever the
  // buffer's size: the inline read window shows where it ends.
  ASSERT_EQ(0, stream_seek(s, 0, SeekStart));
  stream_getc(s);
  const std::int32_t ahead = std::int32_t(s->read_end - s->next) + 1;
  ASSERT_GE(ahead, 16384);
  ASSERT_LT(ahead + 1, 100000);
  for (std::int32_t target : {ahead - 1, ahead, ahead + 1}) {
    SCOPED_TRACE(target);
    ASSERT_EQ(0, stream_seek(s, 0, SeekStart));
    EXPECT_EQ((unsigned char)bytes[0], stream_getc(s));
    ASSERT_EQ(0, stream_seek(s, target, SeekStart));
    EXPECT_EQ((unsigned char)bytes[size_t(target)], stream_getc(s));
    EXPECT_EQ(target + 1, stream_tell(s));
  }

  ASSERT_EQ(0, stream_seek(s, 32760, SeekStart));
  std::string block(40000, '\0');
  EXPECT_EQ(40000, stream_read(s, block.data(), 40000));
  EXPECT_BYTES_EQ(bytes.substr(32760, 40000), block);
  EXPECT_EQ(72760, stream_tell(s));
  ASSERT_EQ(0, stream_seek(s, -10, SeekCurrent));
  EXPECT_EQ((unsigned char)bytes[72750], stream_getc(s));
  ASSERT_EQ(0, stream_seek(s, 99998, SeekStart));
  EXPECT_EQ(2, stream_read(s, block.data(), 100));
  stream_close(s);
}

TEST(BinaryStream, SkipPassesOverBytesAcrossRefills) {
  // A file of three buffers and some: the skips start and end on either
  // side of the refills, whatever the buffer's size.
  TempDir dir;
  std::string probe_bytes(300000, 'p');
  Stream* probe = open_with(dir, "PROBE.BIN", probe_bytes, "rb");
  ASSERT_NE(nullptr, probe);
  stream_getc(probe);
  const std::int32_t buffer = std::int32_t(probe->read_end - probe->next) + 1;
  stream_close(probe);
  ASSERT_LT(3 * buffer, 300000);

  std::string bytes;
  const std::int32_t size = 3 * buffer + 100;
  for (std::int32_t i = 0; i < size; ++i) bytes += char((i * 7) % 251);
  Stream* s = open_with(dir, "BIG.BIN", bytes, "rb");
  ASSERT_NE(nullptr, s);
  struct Case {
    std::int32_t start;
    std::int32_t count;
    std::int32_t want;  // bytes passed over
  };
  const Case cases[] = {
      {0, 10, 10},      {buffer - 5, 10, 10},  // over the first refill
      {buffer, 1, 1},   {1, 2 * buffer + 7, 2 * buffer + 7},
      {size - 3, 3, 3}, {size - 3, 10, 3},  // the end comes first
      {size, 5, 0},     {7, 0, 0},
      {7, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " + " << c.count);
    ASSERT_EQ(0, stream_seek(s, c.start, SeekStart));
    EXPECT_EQ(c.want, stream_skip(s, c.count));
    EXPECT_EQ(c.start + c.want, stream_tell(s));
    const std::int32_t at = c.start + c.want;
    EXPECT_EQ(at < size ? Int((unsigned char)bytes[size_t(at)]) : StreamEof, stream_getc(s));
  }
  // Skipping and reading from the same start end in the same place.
  std::string block(size_t(buffer), '\0');
  ASSERT_EQ(0, stream_seek(s, 3, SeekStart));
  EXPECT_EQ(buffer, stream_skip(s, buffer));
  EXPECT_EQ(buffer, stream_read(s, block.data(), buffer));
  EXPECT_BYTES_EQ(bytes.substr(size_t(buffer) + 3, size_t(buffer)), block);
  EXPECT_EQ(0, stream_error(s));
  stream_close(s);
}

TEST(Stream, SkipReadsAsTheOtherReadsDo) {
  TempDir dir;
  // Text mode: carriage returns are no bytes, Ctrl-Z ends the skip in hand.
  Stream* t = open_with(dir, "T.TXT",
                        "A\r\nB\x1A"
                        "CD",
                        "rt");
  ASSERT_NE(nullptr, t);
  EXPECT_EQ(3, stream_skip(t, 10));  // "A", line feed, "B"
  EXPECT_EQ(2, stream_skip(t, 10));
  EXPECT_EQ(StreamEof, stream_getc(t));
  stream_close(t);

  // Update mode: written bytes go out first, and the skip starts after them.
  Stream* u = open_with(dir, "U.BIN", "0123456789", "r+b");
  ASSERT_NE(nullptr, u);
  EXPECT_EQ(2, stream_write(u, "ab", 2));
  EXPECT_EQ(3, stream_skip(u, 3));
  EXPECT_EQ(5, stream_tell(u));
  EXPECT_EQ('5', stream_getc(u));
  EXPECT_EQ(0, stream_close(u));
  EXPECT_EQ("ab23456789", read_file(dir.file("U.BIN")));

  // A stream that cannot read passes over nothing and says so.
  Stream* w = open_shared(dir.file("W.BIN").c_str(), "wb", DenyReadWrite);
  ASSERT_NE(nullptr, w);
  EXPECT_EQ(0, stream_skip(w, 1));
  EXPECT_EQ(1, stream_error(w));
  stream_close(w);

  // A failed read ends the skip there, with the error indicator set.
  std::string bytes(200000, 'x');
  Stream* f = open_with(dir, "F.BIN", bytes, "rb");
  ASSERT_NE(nullptr, f);
  stream_getc(f);
  const std::int32_t buffered = std::int32_t(f->read_end - f->next);
  {
    FaultPlan plan;
    plan.fail_call_of(FileOperation::Read, 1);
    EXPECT_EQ(buffered, stream_skip(f, 150000));
    EXPECT_TRUE(plan.fired());
  }
  EXPECT_EQ(1, stream_error(f));
  stream_close(f);
}

TEST(BinaryStream, WritesAcrossBufferFlushes) {
  std::string bytes;
  for (int i = 0; i < 70000; ++i) bytes += char(i % 253);
  TempDir dir;
  Stream* s = open_shared(dir.file("OUT.BIN").c_str(), "wb", DenyReadWrite);
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(1000, stream_write(s, bytes.data(), 1000));
  EXPECT_EQ(69000, stream_write(s, bytes.data() + 1000, 69000));
  EXPECT_EQ(70000, stream_tell(s));
  EXPECT_EQ(0, stream_close(s));
  EXPECT_BYTES_EQ(bytes, read_file(dir.file("OUT.BIN")));
}

#ifndef _WIN32  // another writer beside a DenyWrite holder, which Windows refuses
TEST(TextStream, AppendWritesAlwaysGoToTheEnd) {
  TempDir dir;
  Stream* s = open_with(dir, "PIXVET.LOG", "old\r\n", "at");
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(5, stream_tell(s));
  stream_puts(s, "one\n");
  ASSERT_EQ(0, stream_seek(s, 0, SeekStart));
  stream_puts(s, "two\n");
  ASSERT_EQ(0, stream_flush(s));
  EXPECT_EQ(15, stream_tell(s));
  // Another node appends meanwhile: nothing of its line is overwritten, and
  // the position follows the end of the file.
  int other = open(dir.file("PIXVET.LOG").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(other, 0);
  ASSERT_EQ(7, write(other, "node2\r\n", 7));
  close(other);
  stream_puts(s, "three\n");
  ASSERT_EQ(0, stream_flush(s));
  EXPECT_EQ(29, stream_tell(s));
  EXPECT_EQ(0, stream_close(s));
  EXPECT_EQ("old\r\none\r\ntwo\r\nnode2\r\nthree\r\n", read_file(dir.file("PIXVET.LOG")));
}
#endif

TEST(Stream, LineReadStopsAtItsSize) {
  TempDir dir;
  Stream* s = open_with(dir, "L.TXT", "ABCDEFG\r\n", "rt");
  ASSERT_NE(nullptr, s);
  char line[4];
  ASSERT_NE(nullptr, stream_gets(line, sizeof line, s));
  EXPECT_STREQ("ABC", line);
  ASSERT_NE(nullptr, stream_gets(line, sizeof line, s));
  EXPECT_STREQ("DEF", line);
  ASSERT_NE(nullptr, stream_gets(line, sizeof line, s));
  EXPECT_STREQ("G\n", line);
  EXPECT_EQ(nullptr, stream_gets(line, sizeof line, s));
  stream_close(s);

  // The smallest sizes: 1 reads nothing, 2 one byte; neither writes past them.
  Stream* t = open_with(dir, "T.TXT", "AB\r\n", "rt");
  ASSERT_NE(nullptr, t);
  char tiny[3] = {'x', 'x', 'x'};
  EXPECT_EQ(tiny, stream_gets(tiny, 1, t));
  EXPECT_EQ('\0', tiny[0]);
  EXPECT_EQ('x', tiny[1]);
  EXPECT_EQ(0, stream_tell(t));
  for (const char* want : {"A", "B", "\n"}) {
    SCOPED_TRACE(want);
    ASSERT_EQ(tiny, stream_gets(tiny, 2, t));
    EXPECT_STREQ(want, tiny);
    EXPECT_EQ('x', tiny[2]);
  }
  EXPECT_EQ(nullptr, stream_gets(tiny, 2, t));
  stream_close(t);
}

// Line reads move whole runs of plain bytes at once; they must read what
// byte reads read, where the text rules act at the buffer's edge too.
TEST(Stream, LineReadsReadWhatByteReadsRead) {
  const std::size_t edge = 65536;  // the stream buffer
  auto around_edge = [&](const std::string& bytes) {
    return std::string(edge - 2, 'a') + bytes + "tail\r\n";
  };
  struct Case {
    const char* what;
    std::string file;
  };
  const Case cases[] = {
      {"CR LF lines", "one\r\ntwo\r\n\r\nthree"},
      {"CR CR LF, bare CR, CR at the end", "a\r\r\nb\rc\r\nd\r"},
      {"Ctrl-Z alone, in a line, after CR", std::string("\x1A"
                                                        "ab\x1A"
                                                        "cd\r\x1A"
                                                        "e\n",
                                                        10)},
      {"zero bytes in a line", std::string("a\0b\r\n\0\n", 7)},
      {"CR LF across the edge", around_edge("xy\r\nz")},
      {"CR last in the buffer", around_edge("x\r\r\n")},
      {"Ctrl-Z at the edge", around_edge("x\x1A"
                                         "y\n")},
      {"a line longer than the buffer", std::string(edge + 100, 'b') + "\r\n"},
  };
  for (const Case& c : cases) {
    for (const char* mode : {"rt", "rb"}) {
      for (Int size : {Int(2), Int(5), Int(255)}) {
        SCOPED_TRACE(std::string(c.what) + ", " + mode + ", size " + std::to_string(size));
        TempDir dir;
        write_file(dir.file("L.TXT"), c.file);
        Stream* lines = open_shared(dir.file("L.TXT").c_str(), mode, DenyWrite);
        Stream* bytes = open_shared(dir.file("L.TXT").c_str(), mode, DenyWrite);
        ASSERT_NE(nullptr, lines);
        ASSERT_NE(nullptr, bytes);
        std::vector<char> line(std::size_t(size) + 1);
        // Each read until both stand at the end, through Ctrl-Z's.
        for (std::size_t read = 0; read <= c.file.size() + 1; ++read) {
          std::string want;
          while (want.size() < std::size_t(size) - 1) {
            const Int byte = stream_getc(bytes);
            if (byte == StreamEof) break;
            want += char(byte);
            if (byte == '\n') break;
          }
          const Int got = stream_get_line(line.data(), size, lines);
          ASSERT_EQ(want, std::string(line.data(), std::size_t(got)));
          ASSERT_EQ('\0', line[std::size_t(got)]);
          ASSERT_EQ(stream_tell(bytes), stream_tell(lines));
        }
        stream_close(lines);
        stream_close(bytes);
      }
    }
  }
}

// Text writes copy the runs between line feeds; a feed at the buffer's
// edge still gets its carriage return.
TEST(TextStream, WritesAcrossBufferFlushes) {
  for (std::size_t feed_at : {std::size_t(65534), std::size_t(65535), std::size_t(65536)}) {
    SCOPED_TRACE(feed_at);
    std::string text(70000, 'x');
    text[10] = '\n';
    text[feed_at] = '\n';
    std::string want = text.substr(0, 10) + "\r\n" + text.substr(11, feed_at - 11) + "\r\n" +
                       text.substr(feed_at + 1);
    TempDir dir;
    Stream* s = open_shared(dir.file("T.TXT").c_str(), "wt", DenyWrite);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(std::int32_t(text.size()), stream_write(s, text.data(), std::int32_t(text.size())));
    EXPECT_EQ(0, stream_close(s));
    EXPECT_BYTES_EQ(want, read_file(dir.file("T.TXT")));
  }
}

TEST(Stream, LongFormattedWrite) {
  TempDir dir;
  Stream* s = open_shared(dir.file("P.TXT").c_str(), "wb", DenyReadWrite);
  ASSERT_NE(nullptr, s);
  std::string text(3000, 'x');
  EXPECT_EQ(3002, stream_printf(s, "<%s>", text.c_str()));
  stream_close(s);
  EXPECT_EQ("<" + text + ">", read_file(dir.file("P.TXT")));
}

TEST(Stream, ErrorIndicatorSetByAFailedReadOrWrite) {
  TempDir dir;
  Stream* r = open_with(dir, "R.BIN", "abc", "rb");
  ASSERT_NE(nullptr, r);
  EXPECT_EQ(0, stream_error(r));
  EXPECT_EQ(StreamEof, stream_putc(r, 'x'));
  EXPECT_EQ(1, stream_error(r));
  stream_close(r);
  EXPECT_EQ("abc", read_file(dir.file("R.BIN")));

  Stream* w = open_shared(dir.file("W.BIN").c_str(), "wb", DenyReadWrite);
  ASSERT_NE(nullptr, w);
  EXPECT_EQ(StreamEof, stream_getc(w));
  EXPECT_EQ(1, stream_error(w));
  stream_close(w);

  // Reading to the end is no error.
  Stream* e = open_with(dir, "E.BIN", "a", "rb");
  ASSERT_NE(nullptr, e);
  read_all(e);
  EXPECT_EQ(0, stream_error(e));
  stream_close(e);
}

TEST(Stream, FullDiskFailsTheFlushAndTheClose) {
  TempDir dir;
  FaultPlan faults;
  faults.fail_from(FileOperation::Write, 1, ENOSPC);
  Stream* s = open_shared(dir.file("FULL.BIN").c_str(), "wb", DenyReadWrite);
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(3, stream_write(s, "abc", 3));  // buffered
  EXPECT_EQ(StreamEof, stream_flush(s));
  EXPECT_EQ(1, stream_error(s));
  stream_write(s, "abc", 3);
  EXPECT_EQ(StreamEof, stream_close(s));
  EXPECT_EQ("", read_file(dir.file("FULL.BIN")));
}

TEST(Console, IsATextStreamInLineOrder) {
  ConsoleCapture capture;
  stream_puts(console(), "one\n");
#ifdef _WIN32
  DWORD written = 0;  // another writer of standard output
  ASSERT_NE(0, WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "|", 1, &written, nullptr));
#else
  ASSERT_EQ(1, write(1, "|", 1));  // another writer of standard output
#endif
  stream_printf(console(), "%s\n", "two");
  EXPECT_EQ(0, close_all_files());  // the console stays open
  stream_puts(console(), "three\n");
  EXPECT_EQ("one\r\n|two\r\nthree\r\n", capture.text());
  EXPECT_EQ(0, stream_close(console()));  // flushes only
  stream_puts(console(), "four");
  EXPECT_EQ("one\r\n|two\r\nthree\r\nfour", capture.text());
}

TEST(FileLength, KeepsThePositionAndCountsPendingBytes) {
  TempDir dir;
  Stream* s = open_with(dir, "F.BIN", "0123456789", "r+b");
  ASSERT_NE(nullptr, s);
  EXPECT_EQ('0', stream_getc(s));
  EXPECT_EQ(10, file_length(s));
  EXPECT_EQ('1', stream_getc(s));
  ASSERT_EQ(0, stream_seek(s, 0, SeekEnd));
  stream_write(s, "ab", 2);
  EXPECT_EQ(12, file_length(s));
  EXPECT_EQ(12, stream_tell(s));
  stream_close(s);
  EXPECT_EQ(-1, file_length(nullptr));
}

TEST(SetFileSize, CutsTheFileAtSize) {
  TempDir dir;
  Stream* s = open_with(dir, "PIC.GIF", "GIF89a;junkjunk", "r+b");
  ASSERT_NE(nullptr, s);
  char head[7];
  ASSERT_EQ(7, stream_read(s, head, 7));
  ASSERT_EQ(0, set_file_size(s, 7));
  EXPECT_EQ(7, file_length(s));
  EXPECT_EQ(7, stream_tell(s));
  EXPECT_EQ(StreamEof, stream_getc(s));  // the read-ahead went with the cut
  EXPECT_EQ(0, stream_close(s));
  EXPECT_EQ("GIF89a;", read_file(dir.file("PIC.GIF")));

  // Bytes still buffered are written before the cut, not after it.
  Stream* w = open_shared(dir.file("W.BIN").c_str(), "wb", DenyReadWrite);
  ASSERT_NE(nullptr, w);
  stream_write(w, "0123456789", 10);
  ASSERT_EQ(0, set_file_size(w, 4));
  EXPECT_EQ(0, stream_close(w));
  EXPECT_EQ("0123", read_file(dir.file("W.BIN")));
}

TEST(SetFileSize, ReadOnlyStreamCannotCut) {
  TempDir dir;
  Stream* s = open_with(dir, "PIC.GIF", "GIF89a;junk", "rb");
  ASSERT_NE(nullptr, s);
  EXPECT_NE(0, set_file_size(s, 7));
  stream_close(s);
  EXPECT_EQ("GIF89a;junk", read_file(dir.file("PIC.GIF")));
}

TEST(FileStamp, WrittenStampReadsBack) {
  struct Case {
    const char* what;
    int year, month, day, hour, minute, second;
  };
  const Case cases[] = {
      {"1996 afternoon", 1996, 3, 7, 14, 5, 8},
      {"first day of the packed form", 1980, 1, 1, 0, 0, 0},
      {"summer, odd second rounds down", 2024, 7, 31, 23, 59, 59},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::uint16_t date = pack_date(Int(c.year), Int(c.month), Int(c.day));
    const std::uint16_t time = pack_time(Int(c.hour), Int(c.minute), Int(c.second));
    Stream* s = open_with(dir, "PIC.GIF", "GIF89a", "r+b");
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(0, set_file_stamp(s, date, time));
    std::uint16_t got_date = 0;
    std::uint16_t got_time = 0;
    EXPECT_EQ(0, get_file_stamp(s, &got_date, &got_time));
    EXPECT_EQ(date, got_date);
    EXPECT_EQ(time, got_time);
    EXPECT_EQ(0, stream_close(s));

    // The host sees the same moment in local time, to the even second.
    struct stat info;
    ASSERT_EQ(0, stat(dir.file("PIC.GIF").c_str(), &info));
    std::tm local;
    local = *std::localtime(&info.st_mtime);  // one thread: no need for localtime_r
    EXPECT_EQ(c.year, local.tm_year + 1900);
    EXPECT_EQ(c.month, local.tm_mon + 1);
    EXPECT_EQ(c.day, local.tm_mday);
    EXPECT_EQ(c.hour, local.tm_hour);
    EXPECT_EQ(c.minute, local.tm_min);
    EXPECT_EQ(c.second / 2 * 2, local.tm_sec);

    // The close kept it.
    Stream* r = open_shared(dir.file("PIC.GIF").c_str(), "rb", DenyWrite);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(0, get_file_stamp(r, &got_date, &got_time));
    EXPECT_EQ(date, got_date);
    EXPECT_EQ(time, got_time);
    stream_close(r);
  }
}

#ifndef _WIN32  // the TZ variable and timegm of the C library
// Puts the host in another time zone for its lifetime.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    const char* saved = std::getenv("TZ");
    had_ = saved != nullptr;
    if (had_) previous_ = saved;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (had_) {
      setenv("TZ", previous_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  bool had_;
  std::string previous_;
};

#ifndef _WIN32  // the TZ variable and timegm of the C library
TEST(FileStamp, StampIsLocalTimeOfTheHost) {
  ScopedTimeZone east("XST-3");  // three hours east of UTC: a UTC stamp shows
  TempDir dir;
  Stream* s = open_with(dir, "PIC.GIF", "GIF89a", "r+b");
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(0, set_file_stamp(s, pack_date(1996, 3, 7), pack_time(14, 5, 8)));
  EXPECT_EQ(0, stream_close(s));
  struct stat info;
  ASSERT_EQ(0, stat(dir.file("PIC.GIF").c_str(), &info));
  std::tm utc = {};
  utc.tm_year = 1996 - 1900;
  utc.tm_mon = 2;
  utc.tm_mday = 7;
  utc.tm_hour = 11;
  utc.tm_min = 5;
  utc.tm_sec = 8;
  EXPECT_EQ(timegm(&utc), info.st_mtime);

  // And back: a moment the host wrote reads as its local time.
  struct timespec times[2] = {{0, UTIME_OMIT}, {timegm(&utc) + 1, 0}};
  ASSERT_EQ(0, utimensat(AT_FDCWD, dir.file("PIC.GIF").c_str(), times, 0));
  Stream* r = open_shared(dir.file("PIC.GIF").c_str(), "rb", DenyWrite);
  ASSERT_NE(nullptr, r);
  std::uint16_t date = 0;
  std::uint16_t time = 0;
  EXPECT_EQ(0, get_file_stamp(r, &date, &time));
  EXPECT_EQ(pack_date(1996, 3, 7), date);
  EXPECT_EQ(pack_time(14, 5, 8), time);  // 9 s reads as 8: two-second steps
  stream_close(r);
}
#endif
#endif

TEST(FileStamp, PendingBytesDoNotMoveTheStamp) {
  TempDir dir;
  Stream* s = open_shared(dir.file("NEW.GIF").c_str(), "wb", DenyReadWrite);
  ASSERT_NE(nullptr, s);
  stream_write(s, "GIF89a", 6);
  const std::uint16_t date = pack_date(2001, 2, 3);
  ASSERT_EQ(0, set_file_stamp(s, date, 0));
  EXPECT_EQ(0, stream_close(s));
  Stream* r = open_shared(dir.file("NEW.GIF").c_str(), "rb", DenyWrite);
  ASSERT_NE(nullptr, r);
  std::uint16_t got_date = 0;
  std::uint16_t got_time = 1;
  EXPECT_EQ(0, get_file_stamp(r, &got_date, &got_time));
  EXPECT_EQ(date, got_date);
  EXPECT_EQ(0, got_time);
  stream_close(r);
  EXPECT_EQ("GIF89a", read_file(dir.file("NEW.GIF")));
}

TEST(FileStamp, ImpossibleStampIsRefused) {
  TempDir dir;
  Stream* s = open_with(dir, "PIC.GIF", "GIF89a", "r+b");
  ASSERT_NE(nullptr, s);
  EXPECT_NE(0, set_file_stamp(s, pack_date(2000, 13, 1), 0));
  EXPECT_NE(0, set_file_stamp(s, pack_date(2000, 1, 0), 0));
  EXPECT_NE(0, set_file_stamp(s, pack_date(2000, 1, 1), pack_time(24, 0, 0)));
  stream_close(s);
}

#ifndef _WIN32  // devices, FIFOs, sockets and links made by the test
TEST(OpenShared, OnlyRegularFilesOpenInEveryMode) {
  TempDir dir;
  std::vector<std::string> refused;
  for (NodeKind kind : SpecialKinds) {
    std::string name = std::string(node_kind_name(kind)) + ".gif";
    ASSERT_TRUE(make_node(kind, dir.file(name)));
    refused.push_back(name);
    ASSERT_EQ(0, symlink(dir.file(name).c_str(), dir.file("link-" + name).c_str()));
    refused.push_back("link-" + name);
  }
  const char* const modes[] = {"rt", "rb", "r+b", "wt", "wb", "at"};
  // A link that leads nowhere creates nothing where it leads.
  ASSERT_EQ(0, symlink("NONE.GIF", dir.file("dangling.gif").c_str()));
  refused.push_back("dangling.gif");
  const std::string before = directory_state(dir.path());
  for (const std::string& name : refused) {
    for (const char* mode : modes) {
      SCOPED_TRACE(name + " " + mode);
      EXPECT_EQ(nullptr, open_shared(dir.file(name).c_str(), mode, DenyWrite));
      EXPECT_EQ(before, directory_state(dir.path()));
    }
  }
  EXPECT_EQ(0, close_all_files());

  // A regular file opens through a link, the file itself read and written.
  write_file(dir.file("Pic.Gif"), "GIF89a");
  ASSERT_EQ(0, symlink("Pic.Gif", dir.file("link.gif").c_str()));
  for (const char* mode : modes) {
    SCOPED_TRACE(mode);
    Stream* s = open_shared(dir.file("LINK.GIF").c_str(), mode, DenyReadWrite);
    ASSERT_NE(nullptr, s);
    if (mode[0] == 'r') {
      EXPECT_EQ('G', stream_getc(s));
    }
    EXPECT_EQ(0, stream_close(s));
    EXPECT_EQ(mode[0] == 'w' ? "" : "GIF89a", read_file(dir.file("Pic.Gif")));
    EXPECT_EQ("link 0777", state_of(dir.file("link.gif")).substr(0, 9));
    write_file(dir.file("Pic.Gif"), "GIF89a");
  }
}
#endif

TEST(CloseAllFiles, ClosesEveryStreamButTheConsole) {
  EXPECT_EQ(0, close_all_files());
  TempDir dir;
  Stream* a = open_shared(dir.file("A.LOG").c_str(), "at", DenyWrite);
  Stream* b = open_shared(dir.file("B.TXT").c_str(), "wt", DenyReadWrite);
  Stream* c = open_shared(dir.file("C.TXT").c_str(), "wb", DenyReadWrite);
  ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
  stream_puts(a, "log\n");
  stream_puts(b, "list\n");
  EXPECT_EQ(0, stream_close(c));
  EXPECT_EQ(2, close_all_files());
  EXPECT_EQ(StreamEof, stream_close(a));  // already closed: fails harmlessly
  EXPECT_EQ("log\r\n", read_file(dir.file("A.LOG")));
  EXPECT_EQ("list\r\n", read_file(dir.file("B.TXT")));
  // Closed means the sharing locks are gone too.
  Stream* again = open_shared(dir.file("B.TXT").c_str(), "r+b", DenyReadWrite);
  EXPECT_NE(nullptr, again);
  EXPECT_EQ(1, close_all_files());

  FaultPlan faults;
  faults.fail_from(FileOperation::Write, 1, ENOSPC);
  Stream* full = open_shared(dir.file("FULL.TXT").c_str(), "wb", DenyReadWrite);
  ASSERT_NE(nullptr, full);
  stream_puts(full, "lost");
  EXPECT_EQ(-1, close_all_files());
  EXPECT_EQ(0, close_all_files());  // the stream is gone all the same
}

}  // namespace
