// (tests/comments/comment_test.cpp)
// Comment extraction into the comment log, the comment block writer, and
// the rewrite of a graphic through its work file, failures included.
#include "comments/comment.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32  // fork, wait and the file-size limit
#include <sys/resource.h>
#include <sys/wait.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "formats/format_table.h"
#include "tests/run/run_harness.h"
#include "tests/support/bytes.h"
#include "tests/support/child_holder.h"
#include "tests/support/console_capture.h"
#include "tests/support/fake_timing.h"
#include "tests/support/file_faults.h"
#include "tests/support/temp_dir.h"
#include "vocabulary/codes.h"

namespace {

// A 2x2 GIF: header and logical screen descriptor (packed 0x80: a global
// table of two colours), the table, one image, the trailer.
Bytes gif_screen(const char* version, unsigned packed) {
  return Bytes().text("GIF").text(version).le16(2).le16(2).u8(packed).u8(0).u8(0);
}
Bytes gif_table() { return Bytes().fill(3, 0x00).fill(3, 0xFF); }
Bytes gif_image() {
  return Bytes().u8(0x2C).le16(0).le16(0).le16(2).le16(2).u8(0).u8(2).u8(2).u8(0x4C).u8(0x01).u8(
      0);  // LZW size, one sub-block, terminator
}
Bytes gif_comment(const std::string& text) {
  return Bytes().u8(0x21).u8(0xFE).u8(unsigned(text.size())).text(text).u8(0);
}
const std::size_t GifTableEnd = 19;  // 13 bytes of header and screen, 6 of table

// A baseline JFIF file: SOI, APP0, DQT, SOF0 at 89, DHT at 102, SOS, data, EOI.
Bytes jpeg_start() {
  return Bytes()
      .u8(0xFF)
      .u8(0xD8)
      .u8(0xFF)
      .u8(0xE0)
      .be16(16)
      .text(std::string("JFIF", 5))
      .u8(1)
      .u8(2)
      .u8(0)
      .be16(1)
      .be16(1)
      .u8(0)
      .u8(0)
      .u8(0xFF)
      .u8(0xDB)
      .be16(67)
      .u8(0)
      .fill(64, 1);
}
Bytes jpeg_frame() {
  return Bytes().u8(0xFF).u8(0xC0).be16(11).u8(8).be16(2).be16(2).u8(1).u8(1).u8(0x11).u8(0);
}
Bytes jpeg_rest() {
  return Bytes()
      .u8(0xFF)
      .u8(0xC4)
      .be16(20)
      .u8(0)
      .u8(1)
      .fill(15, 0)
      .u8(0)
      .u8(0xFF)
      .u8(0xDA)
      .be16(8)
      .u8(1)
      .u8(1)
      .u8(0)
      .u8(0)
      .u8(63)
      .u8(0)
      .u8(0x12)
      .u8(0x34)
      .u8(0xFF)
      .u8(0xD9);
}
Bytes jpeg_comment(const std::string& text) {
  return Bytes().u8(0xFF).u8(0xFE).be16(unsigned(text.size() + 2)).text(text);
}
const std::size_t JpegFrameEnd = 102;

std::string current_directory() {
  char here[4096];
  return getcwd(here, sizeof here) != nullptr ? std::string(here) : std::string();
}

// Notes, at each pause of an error report, what the graphic's directory
// holds and what sunset.gif holds then: a report must not pause while the
// graphic is away from its name.
class WatchingTiming : public FakeTiming {
 public:
  explicit WatchingTiming(const std::string& directory) : directory_(directory) {}
  void pause(EnvironmentKind kind, std::int16_t ticks) override {
    FakeTiming::pause(kind, ticks);
    names_seen.push_back(names_in(directory_));
    graphics_seen.push_back(read_file(directory_ + "/sunset.gif"));
  }
  std::vector<std::vector<std::string>> names_seen;
  std::vector<std::string> graphics_seen;

 private:
  std::string directory_;
};

class CommentTest : public ::testing::Test {
 protected:
  // No log, no templates, nothing stripped: each test turns on what it needs.
  void SetUp() override {
    start_ = current_directory();
    start_directory_ = start_ + "/";
    context_ = CommentContext{};
    context_.disk_buffer = disk_;
    context_.comment_buffer = comment_;
    context_.start_directory = start_directory_.c_str();
    context_.variables.board_name = "Owl";
    context_.variables.sysop_name = "";
    context_.variables.run_date = "";
    context_.variables.run_time = "";
    context_.variables.work_buffer = disk_;
  }
  void TearDown() override {
    if (context_.comment_log != nullptr) stream_close(context_.comment_log);
  }

  void use_template(char* buffer, Int slot, const std::string& text) {
    std::memset(buffer, 0, TemplateSize);
    std::memcpy(buffer, text.data(), text.size());
    templates_[slot] = buffer;
  }
  void gif_template(const std::string& text) { use_template(gif_template_, GifTemplate, text); }
  void jpeg_template(const std::string& text) { use_template(jpeg_template_, JpegTemplate, text); }

  // The context the run gives a file of format: its strip setting and its
  // template, chosen by the format table.
  const CommentContext& for_format(ImageFormat format) {
    Settings settings = {};
    settings.gif_strip_cmt = gif_strip_ ? 1 : 0;
    settings.jpeg_strip_cmt = jpeg_strip_ ? 1 : 0;
    const FormatSettings these = format_settings(settings, format);
    context_.strip = these.strip_comment;
    context_.template_text = these.template_slot >= 0 ? templates_[these.template_slot] : nullptr;
    return context_;
  }

  // A record as the walk leaves it; a new block goes where the fixtures of
  // this file have it unless insert says otherwise.
  FileRecord record_of(ImageFormat format, std::uint16_t flags = 0, std::size_t start = 0,
                       std::size_t end = 0, std::int32_t insert = -1) {
    FileRecord record;
    std::memset(&record, 0, sizeof record);
    snprintf(record.name, sizeof record.name, "SUNSET.GIF");
    record.format = format;
    record.flags = flags;
    record.comment_start = std::int32_t(start);
    record.comment_end = std::int32_t(end);
    if (format == ImageFormat::JPEG) record.insert_at = std::int32_t(JpegFrameEnd);
    if (format == ImageFormat::GIF87a || format == ImageFormat::GIF89a) {
      record.insert_at = std::int32_t(GifTableEnd);
    }
    if (insert >= 0) record.insert_at = insert;
    return record;
  }

  bool gif_strip_ = false;
  bool jpeg_strip_ = false;
  const char* templates_[TemplateSlots] = {};

  char disk_[DiskBufferSize];
  char comment_[CommentBufferSize];
  char gif_template_[TemplateSize];
  char jpeg_template_[TemplateSize];
  CommentContext context_;
  std::string start_;
  std::string start_directory_;  // with its separator, as the run holds it
  TempDir dir_;
  FakeTiming timing_;
};

// ---------------------------------------------------------------- extraction

class ExtractComment : public CommentTest {
 protected:
  // Extracts from file with record and returns what the comment log got.
  std::string extract(const Bytes& file, const FileRecord& record) {
    write_file(dir_.file("pic"), file.data);
    context_.comment_log = open_shared(dir_.file("cmt.log").c_str(), "at", DenyWrite);
    EXPECT_NE(nullptr, context_.comment_log);
    Stream* stream = open_shared(dir_.file("pic").c_str(), "rb", DenyReadWrite);
    EXPECT_NE(nullptr, stream);
    if (stream == nullptr || context_.comment_log == nullptr) return "";
    FileRecord extracted = record;
    extract_comment(context_, stream, &extracted);
    EXPECT_EQ(CommentStep::Extracted, extracted.comment_steps);
    stream_close(stream);
    stream_close(context_.comment_log);
    context_.comment_log = nullptr;
    return read_file(dir_.file("cmt.log"));
  }
  const std::string header_ = "***** Comment extracted from:  SUNSET.GIF *****\r\n";
};

TEST_F(ExtractComment, GifTextGoesOutSubBlockBySubBlockWithSingleLineEnds) {
  std::string second("line two\r\nab\0cd", 15);  // text after a zero stays out
  Bytes file = gif_screen("89a", 0x80)
                   .append(gif_table())
                   .u8(0x21)
                   .u8(0xFE)
                   .u8(10)
                   .text("line one\r\n")
                   .u8(unsigned(second.size()))
                   .text(second)
                   .u8(3)
                   .text("end")
                   .u8(0)
                   .append(gif_image())
                   .u8(0x3B);
  FileRecord record =
      record_of(ImageFormat::GIF89a, FileFlag::Comment, GifTableEnd, file.size() - 13);
  EXPECT_BYTES_EQ(header_ + "line one\r\nline two\r\nabend\r\n", extract(file, record));
  EXPECT_TRUE(timing_.pauses.empty());
}

TEST_F(ExtractComment, CutGifCommentWritesWhatWasThere) {
  Bytes file =
      gif_screen("89a", 0x80).append(gif_table()).u8(0x21).u8(0xFE).u8(20).text("only part");
  FileRecord record = record_of(ImageFormat::GIF89a, FileFlag::Comment, GifTableEnd, file.size());
  EXPECT_BYTES_EQ(header_ + "only part\r\n", extract(file, record));
  EXPECT_TRUE(timing_.pauses.empty());
}

TEST_F(ExtractComment, JpegTextUpTo4096BytesIsWritten) {
  struct Case {
    const char* what;
    std::string text;
    std::string logged;
  };
  const Case cases[] = {
      {"exactly 4096", std::string(4096, 'a'), std::string(4096, 'a')},
      {"CR LF across the buffer's end", std::string(4094, 'b') + "\r\n",
       std::string(4094, 'b') + "\r\n"},
      {"a zero byte ends it", std::string(10, 'c') + std::string(1, '\0') + std::string(4085, 'd'),
       std::string(10, 'c')},
      {"a zero byte in the second piece", std::string(4095, 'e') + std::string(1, '\0'),
       std::string(4095, 'e')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(dir_.file("cmt.log").c_str());
    Bytes file = jpeg_start().append(jpeg_comment(c.text)).append(jpeg_frame()).append(jpeg_rest());
    FileRecord record = record_of(ImageFormat::JPEG, FileFlag::Comment, 89, 89 + 4 + c.text.size());
    EXPECT_BYTES_EQ(header_ + c.logged + "\r\n", extract(file, record));
  }
  EXPECT_TRUE(timing_.pauses.empty());
}

// A length field below 2 (which pixvet's 16-bit walk can pass on) wraps to
// a large text length and is refused like any other too long.
TEST_F(ExtractComment, JpegTextOver4096BytesIsReportedAndLeftOut) {
  struct Case {
    unsigned length_field;
    std::string text;
    const char* reported;
  };
  const Case cases[] = {
      {4099, std::string(4097, 'a'), "4097"},
      {0, "xy", (IntBits == 16) ? "65534" : "4294967294"},
      {1, "xy", (IntBits == 16) ? "65535" : "4294967295"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length_field);
    std::remove(dir_.file("cmt.log").c_str());
    Bytes file = jpeg_start()
                     .u8(0xFF)
                     .u8(0xFE)
                     .be16(c.length_field)
                     .text(c.text)
                     .append(jpeg_frame())
                     .append(jpeg_rest());
    FileRecord record = record_of(ImageFormat::JPEG, FileFlag::Comment, 89, 89 + 4 + c.text.size());
    FakeTiming timing;
    ConsoleCapture console;
    EXPECT_BYTES_EQ(header_ + "\r\n", extract(file, record));
    EXPECT_NE(std::string::npos,
              console.text().find(std::string("ERROR: JPEG comment too long to extract (length=") +
                                  c.reported + ")"))
        << console.text();
    EXPECT_EQ(1u, timing.pauses.size());
  }
}

TEST_F(ExtractComment, CutJpegCommentWritesWhatWasThere) {
  Bytes file = jpeg_start().u8(0xFF).u8(0xFE).be16(102).text("half");
  FileRecord record = record_of(ImageFormat::JPEG, FileFlag::Comment, 89, file.size());
  EXPECT_BYTES_EQ(header_ + "half\r\n", extract(file, record));
  EXPECT_TRUE(timing_.pauses.empty());
}

TEST(StripCarriageReturns, RemovesEveryCrInPlace) {
  struct Case {
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {"", ""}, {"\r", ""}, {"a\r\nb\r\n", "a\nb\n"}, {"\r\r\rx\ry\r", "xy"}, {"no cr", "no cr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char buffer[32];
    snprintf(buffer, sizeof buffer, "%s", c.text);
    EXPECT_EQ(buffer, strip_carriage_returns(buffer));
    EXPECT_STREQ(c.want, buffer);
  }
}

// ---------------------------------------------------------------- writing blocks

TEST_F(CommentTest, WriteCommentBlockFormsEachFormatsBlock) {
  auto sub_blocks = [](const std::string& text) {
    Bytes block = Bytes().u8(0x21).u8(0xFE);
    for (std::size_t at = 0; at < text.size(); at += 255) {
      std::string piece = text.substr(at, 255);
      block.u8(unsigned(piece.size())).text(piece);
    }
    return block.u8(0);
  };
  struct Case {
    const char* what;
    ImageFormat format;
    std::string text;
    Bytes want;
  };
  const std::string t255(255, 'x'), t256(256, 'y'), t600(600, 'z'), t300(300, 'j');
  const Case cases[] = {
      {"GIF, empty", ImageFormat::GIF89a, "", Bytes().u8(0x21).u8(0xFE).u8(0)},
      {"GIF, 255", ImageFormat::GIF89a, t255, Bytes().u8(0x21).u8(0xFE).u8(255).text(t255).u8(0)},
      {"GIF87a, 256", ImageFormat::GIF87a, t256,
       Bytes().u8(0x21).u8(0xFE).u8(255).text(t256.substr(0, 255)).u8(1).text("y").u8(0)},
      {"GIF, 600", ImageFormat::GIF89a, t600, sub_blocks(t600)},
      {"JPEG, 300", ImageFormat::JPEG, t300,
       Bytes().u8(0xFF).u8(0xFE).u8(0x01).u8(0x2E).text(t300)},
      {"JPEG, empty", ImageFormat::JPEG, "", Bytes().u8(0xFF).u8(0xFE).u8(0x00).u8(0x02)},
      {"BMP", ImageFormat::BMP, "text", Bytes()},
      {"Unknown", ImageFormat::Unknown, "text", Bytes()},
  };
  // The 600-byte text, spelled out once: 255, 255 and 90.
  EXPECT_EQ(2u + 256 + 256 + 91 + 1, sub_blocks(t600).size());
  EXPECT_EQ(90u, unsigned(std::uint8_t(sub_blocks(t600).data[2 + 256 + 256])));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(comment_, 0, sizeof comment_);
    std::memcpy(comment_, c.text.data(), c.text.size());
    Stream* target = open_shared(dir_.file("block").c_str(), "wb", DenyReadWrite);
    ASSERT_NE(nullptr, target);
    FileRecord record = record_of(c.format);
    EXPECT_EQ(0, write_comment_block(target, &record, comment_));
    stream_close(target);
    EXPECT_BYTES_EQ(c.want.data, read_file(dir_.file("block")));
  }
}

TEST_F(CommentTest, CopySpanCopiesUpToTheCountOrTheSourcesEnd) {
  std::string source_bytes;
  for (int i = 0; i < 10000; ++i) source_bytes.push_back(char(i * 7 + i / 256));
  write_file(dir_.file("source"), source_bytes);
  const std::int32_t counts[] = {0, 1, 4095, 4096, 4097, 10000, 10001, 2147483647};
  for (std::int32_t count : counts) {
    SCOPED_TRACE(count);
    Stream* source = open_shared(dir_.file("source").c_str(), "rb", DenyWrite);
    Stream* target = open_shared(dir_.file("target").c_str(), "wb", DenyReadWrite);
    ASSERT_NE(nullptr, source);
    ASSERT_NE(nullptr, target);
    EXPECT_EQ(0, copy_span(source, target, count, disk_));
    stream_close(target);
    stream_close(source);
    std::size_t want = std::min<std::size_t>(std::size_t(count), source_bytes.size());
    EXPECT_BYTES_EQ(source_bytes.substr(0, want), read_file(dir_.file("target")));
  }
}

TEST_F(CommentTest, CopySpanGivesMinusOneWhenTheTargetRefuses) {
  write_file(dir_.file("source"), std::string(100, 's'));
  write_file(dir_.file("target"), "kept");
  Stream* source = open_shared(dir_.file("source").c_str(), "rb", DenyWrite);
  Stream* target = open_shared(dir_.file("target").c_str(), "rb", DenyWrite);  // no writing
  ASSERT_NE(nullptr, source);
  ASSERT_NE(nullptr, target);
  EXPECT_EQ(-1, copy_span(source, target, 100, disk_));
  stream_close(target);
  stream_close(source);
  EXPECT_EQ("kept", read_file(dir_.file("target")));
}

// ---------------------------------------------------------------- rewriting

class ReplaceComment : public CommentTest {
 protected:
  // Rewrites dir/sunset.gif holding file, opened by the name given;
  // returns replace_comment's code.
  Int rewrite(const Bytes& file, FileRecord* record, const std::string& name = "sunset.gif") {
    write_file(dir_.file("sunset.gif"), file.data);
    return rewrite_at(dir_.file(name), file.size(), record);
  }
  // Opens the graphic at path as the pipeline does ("r+b", or "rb" when it
  // is read-only), lets replace_comment rewrite it and closes it after.
  Int rewrite_at(const std::string& path, std::size_t size, FileRecord* record) {
    Stream* held = open_graphic(path);
    if (held == nullptr) return -1;
    record->new_size = std::int32_t(size);
    Int code = replace_comment(for_format(record->format), &held, path.c_str(), record);
    stream_close(held);
    return code;
  }
  Stream* open_graphic(const std::string& path) {
    const char* mode = writable(path) ? "r+b" : "rb";
    Stream* held = open_shared(path.c_str(), mode, DenyReadWrite);
    EXPECT_NE(nullptr, held) << path;
    return held;
  }
  static bool writable(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && (info.st_mode & S_IWUSR) != 0;
  }
  std::string graphic() { return read_file(dir_.file("sunset.gif")); }
  std::string work_path() { return dir_.file("~PIXVET.CMT"); }
};

Bytes plain_gif87() {
  return gif_screen("87a", 0x80).append(gif_table()).append(gif_image()).u8(0x3B);
}
// plain_gif87 with the comment text inserted after its table.
Bytes commented_gif89(const std::string& text) {
  return gif_screen("89a", 0x80)
      .append(gif_table())
      .append(gif_comment(text))
      .append(gif_image())
      .u8(0x3B);
}

TEST_F(ReplaceComment, RewritesTheFileByteForByte) {
  const std::string t10 = "0123456789";
  const std::string t300(300, 'k');
  Bytes gif89_with_comment = gif_screen("89a", 0x80)
                                 .append(gif_table())
                                 .append(gif_comment("hello"))
                                 .append(gif_image())
                                 .u8(0x3B);
  const std::size_t gif_comment_end = GifTableEnd + 9;
  Bytes gif87 = gif_screen("87a", 0x80).append(gif_table()).append(gif_image()).u8(0x3B);
  Bytes gif87_89 = gif_screen("89a", 0x80).append(gif_table());
  Bytes jpeg = jpeg_start().append(jpeg_frame()).append(jpeg_rest());
  Bytes jpeg_with_comment =
      jpeg_start().append(jpeg_frame()).append(jpeg_comment("old one")).append(jpeg_rest());
  const std::size_t jpeg_comment_end = JpegFrameEnd + 4 + 7;
  Bytes bmp = Bytes().text("BM").le32(30).le32(0).le32(26).le32(12).fill(10, 0);

  struct Case {
    const char* what;
    Bytes file;
    FileRecord record;
    Int gif_strip;
    Int jpeg_strip;
    const char* gif_text;   // none: no GIF template
    const char* jpeg_text;  // none: no JPEG template
    Bytes want;
    std::uint8_t steps;  // what the record says was done
  };
  const Case cases[] = {
      {"GIF89a losing its comment", gif89_with_comment,
       record_of(ImageFormat::GIF89a, FileFlag::Comment, GifTableEnd, gif_comment_end), 1, 0,
       nullptr, nullptr, gif_screen("89a", 0x80).append(gif_table()).append(gif_image()).u8(0x3B),
       CommentStep::Stripped},
      {"GIF89a comment replaced in place, with @-variables", gif89_with_comment,
       record_of(ImageFormat::GIF89a, FileFlag::Comment, GifTableEnd, gif_comment_end), 1, 0,
       "by @BOARDNAME@", nullptr,
       gif_screen("89a", 0x80)
           .append(gif_table())
           .append(gif_comment("by Owl"))
           .append(gif_image())
           .u8(0x3B),
       CommentStep::Stripped | CommentStep::Inserted},
      {"GIF89a keeping its comment, a new one inserted", gif89_with_comment,
       record_of(ImageFormat::GIF89a, FileFlag::Comment, GifTableEnd, gif_comment_end), 0, 1, "new",
       nullptr,
       gif_screen("89a", 0x80)
           .append(gif_table())
           .append(gif_comment("new"))
           .append(gif_comment("hello"))
           .append(gif_image())
           .u8(0x3B),
       CommentStep::Inserted},
      {"GIF87a gaining a 10-byte comment", gif87, record_of(ImageFormat::GIF87a), 0, 0, t10.c_str(),
       nullptr, Bytes(gif87_89).append(gif_comment(t10)).append(gif_image()).u8(0x3B),
       CommentStep::Inserted},
      {"GIF87a without a global table", gif_screen("87a", 0x00).append(gif_image()).u8(0x3B),
       record_of(ImageFormat::GIF87a, 0, 0, 0, 13), 0, 0, "x", nullptr,
       gif_screen("89a", 0x00).append(gif_comment("x")).append(gif_image()).u8(0x3B),
       CommentStep::Inserted},
      {"JPEG gaining a 300-byte comment", jpeg, record_of(ImageFormat::JPEG), 0, 0, nullptr,
       t300.c_str(),
       jpeg_start()
           .append(jpeg_frame())
           .u8(0xFF)
           .u8(0xFE)
           .u8(0x01)
           .u8(0x2E)
           .text(t300)
           .append(jpeg_rest()),
       CommentStep::Inserted},
      {"JPEG comment replaced in place", jpeg_with_comment,
       record_of(ImageFormat::JPEG, FileFlag::Comment, JpegFrameEnd, jpeg_comment_end), 0, 1,
       "gif text", "new text",
       jpeg_start().append(jpeg_frame()).append(jpeg_comment("new text")).append(jpeg_rest()),
       CommentStep::Stripped | CommentStep::Inserted},
      {"JPEG losing its comment", jpeg_with_comment,
       record_of(ImageFormat::JPEG, FileFlag::Comment, JpegFrameEnd, jpeg_comment_end), 1, 1,
       nullptr, nullptr, jpeg, CommentStep::Stripped},
      {"BMP passed through by a GIF template", bmp, record_of(ImageFormat::BMP), 0, 0, "gif text",
       nullptr, bmp, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gif_strip_ = c.gif_strip != 0;
    jpeg_strip_ = c.jpeg_strip != 0;
    templates_[GifTemplate] = nullptr;
    templates_[JpegTemplate] = nullptr;
    if (c.gif_text != nullptr) gif_template(c.gif_text);
    if (c.jpeg_text != nullptr) jpeg_template(c.jpeg_text);
    FileRecord record = c.record;
    EXPECT_EQ(0, rewrite(c.file, &record));
    EXPECT_BYTES_EQ(c.want.data, graphic());
    EXPECT_EQ(std::int32_t(c.want.size()), record.new_size);
    EXPECT_EQ(c.steps, record.comment_steps);
    EXPECT_EQ(std::vector<std::string>{"sunset.gif"}, names_in(dir_.path()));
    EXPECT_EQ(start_, current_directory());
  }
  EXPECT_TRUE(timing_.pauses.empty());
}

TEST_F(ReplaceComment, GrowsByTheBlockAndNewSizeSeesTheSizeBeforeIt) {
  Bytes gif87 = gif_screen("87a", 0x80).append(gif_table()).append(gif_image()).u8(0x3B);
  gif_template("@NSIZE@ @OSIZE@");
  FileRecord record = record_of(ImageFormat::GIF87a);
  record.original_size = 1000;  // as found, before a junk cut
  EXPECT_EQ(0, rewrite(gif87, &record));
  std::string text = std::to_string(gif87.size()) + " 1000";
  EXPECT_EQ(std::int32_t(gif87.size() + 4 + text.size()), record.new_size);
  EXPECT_EQ('9', graphic()[4]);
  EXPECT_EQ(text, graphic().substr(GifTableEnd + 3, text.size()));
}

TEST_F(ReplaceComment, NothingToDoLeavesTheFileAlone) {
  Bytes gif = gif_screen("89a", 0x80)
                  .append(gif_table())
                  .append(gif_comment("keep"))
                  .append(gif_image())
                  .u8(0x3B);
  jpeg_template("for JPEG files only");
  FileRecord record =
      record_of(ImageFormat::GIF89a, FileFlag::Comment, GifTableEnd, GifTableEnd + 8);
  struct stat before;
  write_file(dir_.file("sunset.gif"), gif.data);
  ASSERT_EQ(0, stat(dir_.file("sunset.gif").c_str(), &before));
  EXPECT_EQ(0, rewrite_at(dir_.file("sunset.gif"), gif.size(), &record));
  struct stat after;
  ASSERT_EQ(0, stat(dir_.file("sunset.gif").c_str(), &after));
  EXPECT_EQ(before.st_ino, after.st_ino);  // not even rewritten
  EXPECT_BYTES_EQ(gif.data, graphic());
}

TEST_F(ReplaceComment, KeepsTheGraphicsNameAsSpelledOnDisk) {
  const char* given_names[] = {"sunset.gif", "SUNSET.GIF"};
  for (const char* given : given_names) {
    SCOPED_TRACE(given);
    gif_template("hi");
    FileRecord record = record_of(ImageFormat::GIF87a);
    Bytes gif87 = gif_screen("87a", 0x80).append(gif_table()).append(gif_image()).u8(0x3B);
    EXPECT_EQ(0, rewrite(gif87, &record, given));
    EXPECT_EQ(std::vector<std::string>{"sunset.gif"}, names_in(dir_.path()));
    EXPECT_EQ(gif87.size() + 6, graphic().size());
  }
}

// Nothing holds a work file but the run writing it, so one that nobody
// holds was left by a run that was stopped; the graphic never depends on it.
TEST_F(ReplaceComment, LeftOverWorkFileIsRemovedWithAWarningAndTheRewriteGoesOn) {
  write_file(work_path(), "left by a run that was stopped");
  gif_template("hi");
  FileRecord record = record_of(ImageFormat::GIF87a);
  ConsoleCapture console;
  EXPECT_EQ(0, rewrite(plain_gif87(), &record));
  EXPECT_BYTES_EQ(commented_gif89("hi").data, graphic());
  EXPECT_EQ(std::vector<std::string>{"sunset.gif"}, names_in(dir_.path()));
  EXPECT_NE(std::string::npos, console.text().find("WARNING: Removed work file '" + work_path() +
                                                   "' left by an interrupted run"))
      << console.text();
  EXPECT_EQ(1u, timing_.pauses.size());
  EXPECT_EQ(start_, current_directory());
}

TEST_F(ReplaceComment, WorkFileHeldByAnotherRunFailsWith160AndChangesNothing) {
  Bytes gif87 = plain_gif87();
  write_file(work_path(), "another run's");
  ChildHolder other_run(work_path(), "r+b", DenyReadWrite);
  ASSERT_TRUE(other_run.opened());
  gif_template("hi");
  FileRecord record = record_of(ImageFormat::GIF87a);
  ConsoleCapture console;
  EXPECT_EQ(160, rewrite(gif87, &record));
  EXPECT_BYTES_EQ(gif87.data, graphic());
  // Read once it is let go: Windows lets nobody read it while it is held.
  other_run.release();
  EXPECT_EQ("another run's", read_file(work_path()));
  EXPECT_EQ(std::int32_t(gif87.size()), record.new_size);
  EXPECT_NE(std::string::npos,
            console.text().find("ERROR: Can't create backup graphic file (comment)"));
  // Waited for with growing waits, some 15 seconds in all, then the report.
  const std::vector<int>& pauses = timing_.pauses;
  ASSERT_LT(2u, pauses.size());
  EXPECT_EQ(1, pauses.front());
  EXPECT_EQ(18, *std::max_element(pauses.begin(), pauses.end() - 1));
  EXPECT_EQ(273, std::accumulate(pauses.begin(), pauses.end() - 1, 0));
  EXPECT_EQ(55, pauses.back());
  EXPECT_EQ(start_, current_directory());
}

// Another run holds the work name for a moment, as each of its rewrites
// does: this one waits until it is let go, then rewrites as usual.
TEST_F(ReplaceComment, WorkFileHeldForAMomentIsWaitedFor) {
  write_file(work_path(), "another run's");
  ChildHolder other_run(work_path(), "r+b", DenyReadWrite);
  ASSERT_TRUE(other_run.opened());
  ReleasingTiming released(&other_run, work_path(), 4);
  gif_template("hi");
  FileRecord record = record_of(ImageFormat::GIF87a);
  ConsoleCapture console;
  EXPECT_EQ(0, rewrite(plain_gif87(), &record));
  EXPECT_BYTES_EQ(commented_gif89("hi").data, graphic());
  EXPECT_EQ(std::vector<std::string>{"sunset.gif"}, names_in(dir_.path()));
  EXPECT_EQ((std::vector<int>{1, 2, 4, 8}), released.pauses);
  EXPECT_EQ(std::string::npos, console.text().find("WARNING")) << console.text();
}

// Another run can take the work name and be done with it between this run's
// look at the name and its open: the open fails, the name is free again, and
// the next try must have it.
TEST_F(ReplaceComment, WorkFileOpenRefusedOnceIsTriedAgain) {
  gif_template("hi");
  FileRecord record = record_of(ImageFormat::GIF87a);
  ConsoleCapture console;
  FaultPlan plan;
  plan.fail_call_of(FileOperation::Open, 2);  // the first opens the graphic
  EXPECT_EQ(0, rewrite(plain_gif87(), &record));
  EXPECT_TRUE(plan.fired());
  EXPECT_BYTES_EQ(commented_gif89("hi").data, graphic());
  EXPECT_EQ(std::vector<std::string>{"sunset.gif"}, names_in(dir_.path()));
  EXPECT_EQ(std::string::npos, console.text().find("ERROR")) << console.text();
}

TEST_F(ReplaceComment, RefusedWorkFileOpenLeavesTheGraphicAlone) {
  Bytes gif87 = plain_gif87();
  gif_template("hi");
  FileRecord record = record_of(ImageFormat::GIF87a);
  ConsoleCapture console;
  WatchingTiming watch(dir_.path());
  FaultPlan plan;
  plan.fail_from(FileOperation::Open, 2);  // the first opens the graphic
  EXPECT_EQ(163, rewrite(gif87, &record));
  EXPECT_TRUE(plan.fired());
  EXPECT_BYTES_EQ(gif87.data, graphic());
  EXPECT_EQ(std::vector<std::string>{"sunset.gif"}, names_in(dir_.path()));
  EXPECT_EQ(std::int32_t(gif87.size()), record.new_size);
  EXPECT_NE(std::string::npos, console.text().find("ERROR: Can't open graphic work file(s)"));
  ASSERT_EQ(1u, watch.pauses.size());
  EXPECT_EQ(std::vector<std::string>{"sunset.gif"}, watch.names_seen[0]);
#ifndef _WIN32  // Windows lets nobody read the graphic while the rewrite holds it
  EXPECT_BYTES_EQ(gif87.data, watch.graphics_seen[0]);
#endif
  EXPECT_EQ(start_, current_directory());
}

#ifndef _WIN32  // Windows keeps no two names that differ only in case
// Two uploads whose names differ only in case: the name on disk that was
// found is the one rewritten, and its twin keeps every byte.
TEST_F(ReplaceComment, CaseTwinOfTheGraphicIsNeverTouched) {
  Bytes gif87 = plain_gif87();
  Bytes twin = commented_gif89("the other caller's upload");
  gif_template("hi");
  const char* names[][2] = {{"lower.gif", "Lower.GIF"}, {"Lower.GIF", "lower.gif"}};
  for (const auto& pair : names) {
    SCOPED_TRACE(pair[0]);
    write_file(dir_.file(pair[0]), gif87.data);
    write_file(dir_.file(pair[1]), twin.data);
    FileRecord record = record_of(ImageFormat::GIF87a);
    snprintf(record.name, sizeof record.name, "LOWER.GIF");
    EXPECT_EQ(0, rewrite_at(dir_.file(pair[0]), gif87.size(), &record));
    EXPECT_BYTES_EQ(commented_gif89("hi").data, read_file(dir_.file(pair[0])));
    EXPECT_BYTES_EQ(twin.data, read_file(dir_.file(pair[1])));
    EXPECT_EQ((std::vector<std::string>{"Lower.GIF", "lower.gif"}), names_in(dir_.path()));
    std::remove(dir_.file(pair[0]).c_str());
    std::remove(dir_.file(pair[1]).c_str());
  }
  EXPECT_TRUE(timing_.pauses.empty());
}
#endif

// Appends to the graphic through a descriptor of its own at the first call
// of one file operation, as an uploader that takes no lock would.
class AppendingUploader : public FileFaults {
 public:
  AppendingUploader(const std::string& path, FileOperation at) : path_(path), at_(at) {
    previous_ = replace_file_faults(this);
  }
  ~AppendingUploader() { replace_file_faults(previous_); }
  Int before(FileOperation operation) override {
    if (operation != at_ || appended) return 0;
    int fd = open(path_.c_str(), O_WRONLY | O_APPEND);
    appended = fd >= 0 && write(fd, "MORE", 4) == 4;
    if (fd >= 0) close(fd);
    return 0;
  }
  bool appended = false;

 private:
  std::string path_;
  FileOperation at_;
  FileFaults* previous_;
};

#ifndef _WIN32  // an uploader appends to the held graphic, which Windows refuses
TEST_F(ReplaceComment, BytesAppendedDuringTheRewriteAreKept) {
  struct Case {
    const char* what;
    FileOperation at;
  };
  const Case cases[] = {
      {"before the copy", FileOperation::ChangeDirectory},
      {"while the graphic is read", FileOperation::Read},
      {"after the copy, before the replace", FileOperation::Sync},
  };
  Bytes gif87 = plain_gif87();
  gif_template("hi");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(dir_.file("sunset.gif"), gif87.data);
    FileRecord record = record_of(ImageFormat::GIF87a);
    ConsoleCapture console;
    Int code;
    {
      AppendingUploader uploader(dir_.file("sunset.gif"), c.at);
      code = rewrite_at(dir_.file("sunset.gif"), gif87.size(), &record);
      EXPECT_TRUE(uploader.appended);
    }
    EXPECT_EQ(164, code);
    EXPECT_BYTES_EQ(gif87.data + "MORE", graphic());
    EXPECT_EQ(std::vector<std::string>{"sunset.gif"}, names_in(dir_.path()));
    EXPECT_EQ(std::int32_t(gif87.size()), record.new_size);
    EXPECT_NE(std::string::npos,
              console.text().find("ERROR: Graphic file 'sunset.gif' changed during the comment "
                                  "rewrite, not rewritten"))
        << console.text();
    EXPECT_EQ(start_, current_directory());
  }
}
#endif

// Each file operation of a rewrite fails in turn, as a full disk or a bad
// sector would fail it: under its name the graphic is always whole, old or
// new, no work file stays, and keeping the old one is always reported.
TEST_F(ReplaceComment, AnyFailingCallLeavesTheOldOrTheNewGraphicWhole) {
  Bytes jpeg = jpeg_start().append(jpeg_frame()).append(jpeg_rest());
  struct Case {
    const char* what;
    Bytes file;
    FileRecord record;
    Int strip;
    const char* text;  // the template of the format; none: no template
    bool retain_dates;
    Bytes want;
  };
  const Case cases[] = {
      {"strip", commented_gif89("hello"),
       record_of(ImageFormat::GIF89a, FileFlag::Comment, GifTableEnd, GifTableEnd + 9), 1, nullptr,
       false, gif_screen("89a", 0x80).append(gif_table()).append(gif_image()).u8(0x3B)},
      {"replace, date kept", commented_gif89("hello"),
       record_of(ImageFormat::GIF89a, FileFlag::Comment, GifTableEnd, GifTableEnd + 9), 1,
       "by @BOARDNAME@", true, commented_gif89("by Owl")},
      {"insert into a GIF87a", plain_gif87(), record_of(ImageFormat::GIF87a), 0, "new", false,
       commented_gif89("new")},
      {"insert into a JPEG", jpeg, record_of(ImageFormat::JPEG), 0, "new text", false,
       jpeg_start().append(jpeg_frame()).append(jpeg_comment("new text")).append(jpeg_rest())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gif_strip_ = c.strip != 0;
    jpeg_strip_ = c.strip != 0;
    context_.retain_dates = c.retain_dates;
    templates_[GifTemplate] = nullptr;
    templates_[JpegTemplate] = nullptr;
    if (c.text != nullptr) {
      if (c.record.format == ImageFormat::JPEG) {
        jpeg_template(c.text);
      } else {
        gif_template(c.text);
      }
    }

    long count = 0;
    {
      FileRecord record = c.record;
      write_file(dir_.file("sunset.gif"), c.file.data);
      Stream* held = open_graphic(dir_.file("sunset.gif"));
      ASSERT_NE(nullptr, held);
      record.new_size = std::int32_t(c.file.size());
      FaultPlan plan;
      ASSERT_EQ(0, replace_comment(for_format(record.format), &held,
                                   dir_.file("sunset.gif").c_str(), &record));
      count = plan.calls();
      stream_close(held);
      ASSERT_EQ("", first_difference(c.want.data, graphic()));
    }
    for (Int error : {EIO, ENOSPC}) {
      for (long n = 1; n <= count; ++n) {
        SCOPED_TRACE(testing::Message() << "call " << n << " of " << count << ", error " << error);
        FileRecord record = c.record;
        write_file(dir_.file("sunset.gif"), c.file.data);
        Stream* held = open_graphic(dir_.file("sunset.gif"));
        ASSERT_NE(nullptr, held);
        record.new_size = std::int32_t(c.file.size());
        ConsoleCapture console;
        Int code;
        {
          FaultPlan plan;
          plan.fail_call(n, error);
          code = replace_comment(for_format(record.format), &held, dir_.file("sunset.gif").c_str(),
                                 &record);
          EXPECT_TRUE(plan.fired());
        }
        stream_close(held);
        ASSERT_EQ(0, chdir(start_.c_str()));  // a failed way back leaves it elsewhere

        const std::string got = graphic();
        const bool old = got == c.file.data;
        const bool fresh = got == c.want.data;
        EXPECT_TRUE(old || fresh) << "against the new file: " << first_difference(c.want.data, got);
        EXPECT_EQ(std::vector<std::string>{"sunset.gif"}, names_in(dir_.path()));
        EXPECT_EQ(fresh, code == 0) << code;
        if (old) {
          const std::string text = console.text();
          EXPECT_TRUE(text.find("ERROR: ") != std::string::npos ||
                      text.find("WARNING: ") != std::string::npos)
              << text;
          EXPECT_EQ(std::int32_t(c.file.size()), record.new_size);
        } else {
          EXPECT_EQ(std::int32_t(c.want.size()), record.new_size);
        }
      }
    }
  }
}

TEST_F(ReplaceComment, RetainedDateStampSurvivesTheRewrite) {
  Bytes gif87 = gif_screen("87a", 0x80).append(gif_table()).append(gif_image()).u8(0x3B);
  gif_template("dated");
  for (bool retain : {true, false}) {
    SCOPED_TRACE(retain);
    context_.retain_dates = retain;
    FileRecord record = record_of(ImageFormat::GIF87a);
    record.stamp_date = pack_date(1999, 12, 31);
    record.stamp_time = pack_time(23, 58, 30);
    EXPECT_EQ(0, rewrite(gif87, &record));
    struct stat info;
    ASSERT_EQ(0, stat(dir_.file("sunset.gif").c_str(), &info));
    std::tm when;
    when = *std::localtime(&info.st_mtime);  // one thread: no need for localtime_r
    if (retain) {
      EXPECT_EQ(1999, when.tm_year + 1900);
      EXPECT_EQ(12, when.tm_mon + 1);
      EXPECT_EQ(31, when.tm_mday);
      EXPECT_EQ(23, when.tm_hour);
      EXPECT_EQ(58, when.tm_min);
      EXPECT_EQ(30, when.tm_sec);
    } else {
      EXPECT_NE(1999, when.tm_year + 1900);
    }
  }
}

#ifndef _WIN32  // POSIX mode bits
// The new file takes the graphic's access rights, a read-only one's too,
// and no work file stays behind.
TEST_F(ReplaceComment, GraphicKeepsItsAccessRights) {
  gif_template("hi");
  for (mode_t mode : {mode_t(0640), mode_t(0444), mode_t(0604)}) {
    SCOPED_TRACE(mode);
    write_file(dir_.file("sunset.gif"), plain_gif87().data);
    ASSERT_EQ(0, chmod(dir_.file("sunset.gif").c_str(), mode));
    FileRecord record = record_of(ImageFormat::GIF87a);
    ConsoleCapture console;
    EXPECT_EQ(0, rewrite_at(dir_.file("sunset.gif"), plain_gif87().size(), &record));
    EXPECT_BYTES_EQ(commented_gif89("hi").data, graphic());
    struct stat info;
    ASSERT_EQ(0, stat(dir_.file("sunset.gif").c_str(), &info));
    EXPECT_EQ(mode, info.st_mode & 07777);
    EXPECT_EQ(std::vector<std::string>{"sunset.gif"}, names_in(dir_.path()));
    EXPECT_EQ("", console.text());
    ASSERT_EQ(0, chmod(dir_.file("sunset.gif").c_str(), 0644));
  }
}
#endif

// The work file is made new for the rewrite and never cut: with every cut
// of a file opened anew failing, the rewrite goes through and leaves no
// work file.
TEST_F(ReplaceComment, WorkFileIsMadeNewNotCut) {
  gif_template("hi");
  FileRecord record = record_of(ImageFormat::GIF87a);
  ConsoleCapture console;
  FaultPlan faults;
  faults.fail_from(FileOperation::Truncate, 1);
  EXPECT_EQ(0, rewrite(plain_gif87(), &record));
  EXPECT_EQ(0, faults.calls_of(FileOperation::Truncate));
  EXPECT_BYTES_EQ(commented_gif89("hi").data, graphic());
  EXPECT_EQ(std::vector<std::string>{"sunset.gif"}, names_in(dir_.path()));
  EXPECT_EQ("", console.text());
}

TEST_F(ReplaceComment, UndeletedWorkFileIsReportedAndClearedByTheNextRewrite) {
  Bytes gif87 = plain_gif87();
  gif_template("hi");
  {
    FileRecord record = record_of(ImageFormat::GIF87a);
    ConsoleCapture console;
    WriteAndDeleteRefused faults;
    EXPECT_EQ(164, rewrite(gif87, &record));
    EXPECT_BYTES_EQ(gif87.data, graphic());
    EXPECT_TRUE(file_exists(work_path()));
    const std::string text = console.text();
    EXPECT_NE(std::string::npos,
              text.find("ERROR: Can't write new graphic file 'sunset.gif' (comment)"));
    EXPECT_NE(std::string::npos,
              text.find("WARNING: Can't delete graphic work file '" + work_path() + "'"))
        << text;
  }
  FileRecord record = record_of(ImageFormat::GIF87a);
  ConsoleCapture console;
  EXPECT_EQ(0, rewrite(gif87, &record));
  EXPECT_BYTES_EQ(commented_gif89("hi").data, graphic());
  EXPECT_EQ(std::vector<std::string>{"sunset.gif"}, names_in(dir_.path()));
  EXPECT_NE(std::string::npos, console.text().find("WARNING: Removed work file"));
  EXPECT_EQ(start_, current_directory());
}

#ifndef _WIN32  // a file-size limit (RLIMIT_FSIZE) in a forked child
// The rewrite under a file-size limit below the new file's size: the write
// fails for real, and the graphic stays whole under its name.
TEST_F(ReplaceComment, FailedWriteGivesTheGraphicBack) {
  Bytes gif87 = gif_screen("87a", 0x80).append(gif_table()).append(gif_image()).u8(0x3B);
  gif_template(std::string(TemplateSize - 1, 't'));
  const rlim_t limits[] = {10, rlim_t(gif87.size()), rlim_t(gif87.size() + 2000)};
  for (rlim_t limit : limits) {
    SCOPED_TRACE(limit);
    write_file(dir_.file("sunset.gif"), gif87.data);
    FileRecord record = record_of(ImageFormat::GIF87a);
    record.new_size = std::int32_t(gif87.size());
    std::fflush(nullptr);
    stream_flush(console());
    pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit size_limit = {limit, limit};
      if (setrlimit(RLIMIT_FSIZE, &size_limit) != 0) _exit(90);
      WatchingTiming watch(dir_.path());
      Stream* held = open_shared(dir_.file("sunset.gif").c_str(), "r+b", DenyReadWrite);
      if (held == nullptr) _exit(94);
      Int code = replace_comment(for_format(record.format), &held, dir_.file("sunset.gif").c_str(),
                                 &record);
      stream_close(held);
      if (current_directory() != start_) _exit(91);
      if (record.new_size != std::int32_t(gif87.size())) _exit(92);
      // The graphic is whole under its name before the report pauses.
      if (watch.names_seen.size() != 1 ||
          watch.names_seen[0] != std::vector<std::string>{"sunset.gif"} ||
          watch.graphics_seen[0] != gif87.data) {
        _exit(93);
      }
      _exit(code);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(164, WEXITSTATUS(status));
    EXPECT_BYTES_EQ(gif87.data, graphic());
    EXPECT_EQ(std::vector<std::string>{"sunset.gif"}, names_in(dir_.path()));
  }
}
#endif

}  // namespace

namespace {

// ---------------------------------------------------------------- whole runs

// The real program of this build: the comment of an upload goes to the
// comment log and is replaced; a JPEG gains one; both keep their names.
TEST_F(CommentTest, RealProgramExtractsReplacesAndInsertsComments) {
  write_file(dir_.file("PIXVET.CFG"),
             "CMT_LOG_FILE CMT.LOG\r\nGIF_STRIP_CMT Y\r\nGIF_CMT_TPL GIF.TPL\r\n"
             "JPEG_CMT_TPL JPEG.TPL\r\nBOARD_NAME Night Owl\r\nSYSOP_NAME Ann Op\r\n");
  write_file(dir_.file("GIF.TPL"), "Checked for @BOARDNAME@\r\nby @SYSOPNAME@\r\n");
  write_file(dir_.file("JPEG.TPL"), "@FILENAME@ @WID@x@HGT@");
  make_directory(dir_.file("up"));
  Bytes screen = gif_screen("89a", 0x80).append(gif_table());
  write_file(dir_.file("up/sunset.gif"),
             Bytes(screen).append(gif_comment("hello\r\nworld")).append(gif_image()).u8(0x3B).data);
  write_file(dir_.file("up/photo.jpg"), jpeg_start().append(jpeg_frame()).append(jpeg_rest()).data);

  RunResult run = run_real_program({"-CPIXVET.CFG", "-Fup/*.*", "-Q"}, dir_.path());
  EXPECT_EQ(0, run.code) << run.console;
  EXPECT_EQ(std::string::npos, run.console.find("ERROR")) << run.console;

  EXPECT_BYTES_EQ(Bytes(screen)
                      .append(gif_comment("Checked for Night Owl\nby Ann Op\n"))
                      .append(gif_image())
                      .u8(0x3B)
                      .data,
                  read_file(dir_.file("up/sunset.gif")));
  EXPECT_BYTES_EQ(jpeg_start()
                      .append(jpeg_frame())
                      .append(jpeg_comment("PHOTO.JPG 2x2"))
                      .append(jpeg_rest())
                      .data,
                  read_file(dir_.file("up/photo.jpg")));
  EXPECT_EQ((std::vector<std::string>{"photo.jpg", "sunset.gif"}), names_in(dir_.file("up")));

  std::string log = read_file(dir_.file("CMT.LOG"));
  const std::string extracted =
      "***** Comment extracted from:  SUNSET.GIF *****\r\nhello\r\nworld\r\n";
  ASSERT_GE(log.size(), extracted.size());
  EXPECT_EQ(extracted, log.substr(log.size() - extracted.size()));
  EXPECT_EQ(0u, log.find(IntBits == 16 ? "PixVet 1.20 Session: " : "PixVet/2 1.20 Session: "));
}

}  // namespace
