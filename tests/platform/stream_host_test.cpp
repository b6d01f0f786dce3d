// (tests/platform/stream_host_test.cpp)
// Streams on real files: the six open modes, text translation both ways,
// positions in text mode, switching between reading and writing.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "tests/support/bytes.h"
#include "tests/support/temp_dir.h"

namespace {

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
      {"rt", true, true, "old"},       {"rt", false, false, nullptr},
      {"rb", true, true, "old"},       {"rb", false, false, nullptr},
      {"r+b", true, true, "new"},      {"r+b", false, false, nullptr},
      {"wt", true, true, "new"},       {"wt", false, true, "new"},
      {"wb", true, true, "new"},       {"wb", false, true, "new"},
      {"at", true, true, "oldnew"},    {"at", false, true, "new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + (c.existing ? " existing" : " missing"));
    TempDir dir;
    std::string path = dir.file("F.DAT");
    if (c.existing) write_file(path, "old");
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
      {"unknown mode", path.c_str(), "r"},    {"mode with extra", path.c_str(), "rb+"},
      {"text update", path.c_str(), "r+t"},   {"empty mode", path.c_str(), ""},
      {"empty path", "", "rb"},               {"blank path", "   ", "wb"},
      {"too long", too_long.c_str(), "wb"},   {"directory", dir.path().c_str(), "rb"},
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
      {"Ctrl-Z ends the read", std::string("AB\x1A" "CD", 5), "AB"},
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
  write_file(dir.file("T.TXT"), std::string("AB\x1A" "CD\n", 6));
  Stream* s = open_shared(dir.file("T.TXT").c_str(), "rt", DenyWrite);
  ASSERT_NE(nullptr, s);
  char line[32];
  ASSERT_NE(nullptr, stream_gets(line, sizeof line, s));
  EXPECT_STREQ("AB", line);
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

}  // namespace
