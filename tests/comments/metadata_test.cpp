// (tests/comments/metadata_test.cpp)
// Copying a JPEG without its Exif and XMP segments, and the rewrite of a
// graphic that takes them out, failures and hostile lengths included.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "comments/comment.h"
#include "formats/jpeg.h"
#include "tests/support/bytes.h"
#include "tests/support/console_capture.h"
#include "tests/support/fake_timing.h"
#include "tests/support/file_faults.h"
#include "tests/support/image_builders.h"
#include "tests/support/metadata_copy.h"
#include "tests/support/png_data.h"
#include "tests/support/temp_dir.h"
#include "vocabulary/codes.h"

namespace {

const unsigned Sof0 = 0xC0;

Bytes frame_and_scan() {
  return jpeg_dqt(0)
      .append(jpeg_sof(Sof0, 8, 8, 16, 1))
      .append(jpeg_flat_tables())
      .append(jpeg_sos(1, jpeg_flat_scan(2)))
      .append(jpeg_eoi());
}

class CopyWithoutMetadata : public ::testing::Test {
 protected:
  // Runs the copy of file into a second file; *copied gets what it wrote.
  std::int32_t copy(const Bytes& file, std::string* copied, MetadataScope scope = PrivateMetadata) {
    write_file(dir_.file("IN.JPG"), file.data);
    Stream* source = open_shared(dir_.file("IN.JPG").c_str(), "rb", DenyWrite);
    Stream* target = open_shared(dir_.file("OUT.JPG").c_str(), "wb", DenyReadWrite);
    EXPECT_NE(nullptr, source);
    EXPECT_NE(nullptr, target);
    if (source == nullptr || target == nullptr) return -99;
    std::int32_t got = copy_jpeg_without_metadata(source, target, scope, buffer_);
    stream_close(target);
    stream_close(source);
    *copied = read_file(dir_.file("OUT.JPG"));
    return got;
  }
  // The count alone, with no target.
  std::int32_t count(const Bytes& file, MetadataScope scope = PrivateMetadata) {
    write_file(dir_.file("IN.JPG"), file.data);
    Stream* source = open_shared(dir_.file("IN.JPG").c_str(), "rb", DenyWrite);
    EXPECT_NE(nullptr, source);
    if (source == nullptr) return -99;
    std::int32_t got = copy_jpeg_without_metadata(source, nullptr, scope, buffer_);
    stream_close(source);
    return got;
  }

  TempDir dir_;
  char buffer_[DiskBufferSize];
};

TEST_F(CopyWithoutMetadata, LeavesOutExifAndXmpAndCopiesEveryOtherByte) {
  const std::string scan_with_markers("\x12\xFF\x00\x34\xFF\xD3\x56\xFF\xFF\xD9", 10);
  Bytes many_exif;
  for (int i = 0; i < 3000; ++i) many_exif.append(jpeg_segment(0xE1, std::string("Exif\0\0", 6)));
  const Bytes extension = jpeg_segment(0xE1, std::string("http://ns.adobe.com/xmp/extension/\0"
                                                         "0123456789ABCDEF0123456789ABCDEF",
                                                         67));
  struct Case {
    const char* what;
    Bytes file;
    Bytes want;
    std::int32_t removed;
  };
  const Case cases[] = {
      {"camera file: Exif, XMP, ICC, comment",
       jpeg_soi()
           .append(jpeg_exif())
           .append(jpeg_xmp())
           .append(jpeg_icc())
           .append(jpeg_comment("kept"))
           .append(frame_and_scan()),
       jpeg_soi().append(jpeg_icc()).append(jpeg_comment("kept")).append(frame_and_scan()), 2},
      {"JFIF file without metadata", sound_jpeg(16, 8), sound_jpeg(16, 8), 0},
      {"XMP extension", jpeg_soi().append(jpeg_jfif()).append(extension).append(frame_and_scan()),
       jpeg_soi().append(jpeg_jfif()).append(frame_and_scan()), 1},
      {"Exif between frame and tables",
       jpeg_soi()
           .append(jpeg_jfif())
           .append(jpeg_sof(Sof0, 8, 8, 16, 1))
           .append(jpeg_exif())
           .append(jpeg_flat_tables())
           .append(jpeg_sos(1, "\x0F"))
           .append(jpeg_eoi()),
       jpeg_soi()
           .append(jpeg_jfif())
           .append(jpeg_sof(Sof0, 8, 8, 16, 1))
           .append(jpeg_flat_tables())
           .append(jpeg_sos(1, "\x0F"))
           .append(jpeg_eoi()),
       1},
      // Stuffed zeros, restart markers and fill bytes belong to the scan.
      // Where rubbish or the end of the file would follow SOI or scan data,
      // an empty APP1 segment keeps the place.
      {"XMP after a scan with markers in it",
       jpeg_soi()
           .append(jpeg_jfif())
           .append(jpeg_sos(1, scan_with_markers.substr(0, 7)))
           .append(jpeg_xmp())
           .append(jpeg_exif())
           .append(jpeg_sos(1, scan_with_markers)),
       jpeg_soi()
           .append(jpeg_jfif())
           .append(jpeg_sos(1, scan_with_markers.substr(0, 7)))
           .append(jpeg_sos(1, scan_with_markers)),
       2},
      {"Exif between SOI and rubbish",
       jpeg_soi().append(jpeg_exif()).text("ab").append(frame_and_scan()),
       jpeg_soi().append(Bytes().u8(0xFF).u8(0xE1).be16(2)).text("ab").append(frame_and_scan()), 1},
      {"Exif and XMP, then the end of the file", jpeg_soi().append(jpeg_exif()).append(jpeg_xmp()),
       jpeg_soi().append(Bytes().u8(0xFF).u8(0xE1).be16(2)), 2},
      {"XMP between a scan and rubbish at the end of the file",
       jpeg_soi().append(jpeg_jfif()).append(jpeg_sos(1, "\x0F")).append(jpeg_xmp()).text("  "),
       jpeg_soi()
           .append(jpeg_jfif())
           .append(jpeg_sos(1, "\x0F"))
           .append(Bytes().u8(0xFF).u8(0xE1).be16(2))
           .text("  "),
       1},
      {"XMP between a scan and a lone 0xFF at the end of the file",
       jpeg_soi().append(jpeg_jfif()).append(jpeg_sos(1, "\x0F")).append(jpeg_xmp()).u8(0xFF),
       jpeg_soi()
           .append(jpeg_jfif())
           .append(jpeg_sos(1, "\x0F"))
           .append(Bytes().u8(0xFF).u8(0xE1).be16(2))
           .u8(0xFF),
       1},
      {"XMP between a scan and a stuffed zero",
       jpeg_soi()
           .append(jpeg_jfif())
           .append(jpeg_sos(1, "\x0F"))
           .append(jpeg_xmp())
           .text(std::string("\xFF\x00", 2)),
       jpeg_soi()
           .append(jpeg_jfif())
           .append(jpeg_sos(1, "\x0F"))
           .append(Bytes().u8(0xFF).u8(0xE1).be16(2))
           .text(std::string("\xFF\x00", 2)),
       1},
      {"fill bytes before an Exif segment go with it",
       jpeg_soi().u8(0xFF).u8(0xFF).append(jpeg_exif()).append(frame_and_scan()),
       jpeg_soi().append(frame_and_scan()), 1},
      {"rubbish between segments and bytes after EOI stay",
       jpeg_soi()
           .text("ab")
           .append(jpeg_exif())
           .text("cd")
           .append(frame_and_scan())
           .text(std::string("\xFF\xE1\x00\x08Exif\0\0tail", 14)),
       jpeg_soi()
           .text("ab")
           .text("cd")
           .append(frame_and_scan())
           .text(std::string("\xFF\xE1\x00\x08Exif\0\0tail", 14)),
       1},
      {"Exif in a segment of length 2",
       jpeg_soi()
           .append(Bytes().u8(0xFF).u8(0xE1).be16(2).text(std::string("Exif\0\0", 6)))
           .append(frame_and_scan()),
       jpeg_soi()
           .append(Bytes().u8(0xFF).u8(0xE1).be16(2).text(std::string("Exif\0\0", 6)))
           .append(frame_and_scan()),
       0},
      {"Exif identifier in APP2 and XMP in a comment",
       jpeg_soi()
           .append(jpeg_segment(0xE2, std::string("Exif\0\0", 6)))
           .append(jpeg_comment(std::string("http://ns.adobe.com/xap/1.0/\0", 29)))
           .append(frame_and_scan()),
       jpeg_soi()
           .append(jpeg_segment(0xE2, std::string("Exif\0\0", 6)))
           .append(jpeg_comment(std::string("http://ns.adobe.com/xap/1.0/\0", 29)))
           .append(frame_and_scan()),
       0},
      {"Exif without its second zero",
       jpeg_soi().append(jpeg_segment(0xE1, std::string("Exif\0", 5))).append(frame_and_scan()),
       jpeg_soi().append(jpeg_segment(0xE1, std::string("Exif\0", 5))).append(frame_and_scan()), 0},
      {"3000 Exif segments", jpeg_soi().append(many_exif).append(frame_and_scan()),
       jpeg_soi().append(frame_and_scan()), 3000},
      {"file ending in its scan", jpeg_soi().append(jpeg_exif()).append(jpeg_sos(1, "\x01\xFF")),
       jpeg_soi().append(jpeg_sos(1, "\x01\xFF")), 1},
  };
  CheckerSetup setup;
  setup.options.jpeg_header = AnyHeader;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string copied;
    EXPECT_EQ(c.removed, copy(c.file, &copied));
    EXPECT_BYTES_EQ(c.want.data, copied);
    EXPECT_EQ(c.removed, count(c.file));
    // A file that passed still passes.
    if (setup.check(c.file).result == Passed) {
      EXPECT_EQ(Passed, setup.check(Bytes(copied)).result);
    }
  }
}

// ALL keeps of APP0 to APP15 only what a decoder reads; Y, on the same
// files, still takes out Exif and XMP alone.
TEST_F(CopyWithoutMetadata, AllKeepsOnlyTheApplicationSegmentsDecodingNeeds) {
  const Bytes empty_app13 = Bytes().u8(0xFF).u8(0xED).be16(2);
  const Bytes empty_app1 = Bytes().u8(0xFF).u8(0xE1).be16(2);
  struct Case {
    const char* what;
    Bytes file;
    Bytes want_all;
    std::int32_t removed_all;
    Bytes want_private;
    std::int32_t removed_private;
  };
  const Case cases[] = {
      {"phone photo: every kind of segment",
       jpeg_soi()
           .append(jpeg_jfif())
           .append(jpeg_jfxx())
           .append(jpeg_maker_app0())
           .append(jpeg_exif())
           .append(jpeg_icc())
           .append(jpeg_xmp())
           .append(jpeg_iptc())
           .append(jpeg_adobe())
           .append(jpeg_segment(0xEF, "maker notes"))
           .append(jpeg_comment("kept"))
           .append(frame_and_scan()),
       jpeg_soi()
           .append(jpeg_jfif())
           .append(jpeg_jfxx())
           .append(jpeg_icc())
           .append(jpeg_adobe())
           .append(jpeg_comment("kept"))
           .append(frame_and_scan()),
       5,
       jpeg_soi()
           .append(jpeg_jfif())
           .append(jpeg_jfxx())
           .append(jpeg_maker_app0())
           .append(jpeg_icc())
           .append(jpeg_iptc())
           .append(jpeg_adobe())
           .append(jpeg_segment(0xEF, "maker notes"))
           .append(jpeg_comment("kept"))
           .append(frame_and_scan()),
       2},
      // The identifier counts only under its own marker, whole, with its zero.
      {"kept identifiers under other markers, or cut short",
       jpeg_soi()
           .append(jpeg_segment(0xE1, std::string("JFIF\0\x01\x02", 7)))
           .append(jpeg_segment(0xE0, "JFIF"))
           .append(jpeg_segment(0xE2, "ICC_PROFILE"))
           .append(jpeg_segment(0xED, "Adobe"))
           .append(frame_and_scan()),
       jpeg_soi().append(frame_and_scan()), 4,
       jpeg_soi()
           .append(jpeg_segment(0xE1, std::string("JFIF\0\x01\x02", 7)))
           .append(jpeg_segment(0xE0, "JFIF"))
           .append(jpeg_segment(0xE2, "ICC_PROFILE"))
           .append(jpeg_segment(0xED, "Adobe"))
           .append(frame_and_scan()),
       0},
      // An empty segment carries nothing; one left out after scan data,
      // before the end of the file, leaves an empty APP1 in its place, as
      // under Y.
      {"empty segment stays, IPTC after it goes",
       jpeg_soi().append(empty_app13).append(jpeg_iptc()).text("ab").append(frame_and_scan()),
       jpeg_soi().append(empty_app13).text("ab").append(frame_and_scan()), 1,
       jpeg_soi().append(empty_app13).append(jpeg_iptc()).text("ab").append(frame_and_scan()), 0},
      {"IPTC after the scan, then the end of the file",
       jpeg_soi().append(jpeg_jfif()).append(jpeg_sos(1, "\x0F")).append(jpeg_iptc()),
       jpeg_soi().append(jpeg_jfif()).append(jpeg_sos(1, "\x0F")).append(empty_app1), 1,
       jpeg_soi().append(jpeg_jfif()).append(jpeg_sos(1, "\x0F")).append(jpeg_iptc()), 0},
  };
  CheckerSetup setup;
  setup.options.jpeg_header = AnyHeader;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string copied;
    EXPECT_EQ(c.removed_all, copy(c.file, &copied, AllMetadata));
    EXPECT_BYTES_EQ(c.want_all.data, copied);
    EXPECT_EQ(c.removed_all, count(c.file, AllMetadata));
    EXPECT_EQ(0, count(Bytes(copied), AllMetadata));
    if (setup.check(c.file).result == Passed) {
      EXPECT_EQ(Passed, setup.check(Bytes(copied)).result);
    }
    EXPECT_EQ(c.removed_private, copy(c.file, &copied, PrivateMetadata));
    EXPECT_BYTES_EQ(c.want_private.data, copied);
  }
}

// Every cut of a phone's photo under ALL, as under Y above.
TEST_F(CopyWithoutMetadata, AllCutAtEveryLengthIsCopiedOrRefused) {
  const Bytes phone = jpeg_soi()
                          .append(jpeg_jfif())
                          .append(jpeg_maker_app0())
                          .append(jpeg_exif())
                          .append(jpeg_icc())
                          .append(jpeg_iptc())
                          .append(jpeg_adobe())
                          .append(frame_and_scan());
  expect_every_cut_copied_or_refused(copy_jpeg_without_metadata, phone, AllMetadata,
                                     {"MKR1", std::string("Exif\0\0", 6), "Photoshop 3.0"});
}

TEST_F(CopyWithoutMetadata, LengthsThatLieAreDamage) {
  struct Case {
    const char* what;
    Bytes file;
  };
  const Case cases[] = {
      {"APP1 length past the end",
       jpeg_soi().append(Bytes().u8(0xFF).u8(0xE1).be16(60000).text(std::string("Exif\0\0", 6)))},
      {"identifier cut by the end of the file",
       jpeg_soi().append(Bytes().u8(0xFF).u8(0xE1).be16(40).text("http://ns.ad"))},
      {"length cut by the end of the file", jpeg_soi().append(Bytes().u8(0xFF).u8(0xE1).u8(0x00))},
      {"length 1", jpeg_soi().append(Bytes().u8(0xFF).u8(0xE1).be16(1)).append(frame_and_scan())},
      {"kept segment past the end",
       jpeg_soi().append(jpeg_exif()).append(Bytes().u8(0xFF).u8(0xDB).be16(500).fill(10, 1))},
      {"no SOI", Bytes("BM").append(jpeg_exif())},
      {"empty file", Bytes()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string copied;
    EXPECT_EQ(MetadataDamaged, copy(c.file, &copied));
    EXPECT_EQ(MetadataDamaged, count(c.file));
  }
}

// Each cut of a camera file either copies what it can follow or is damage;
// what is copied is never longer than the file and holds no Exif segment.
TEST_F(CopyWithoutMetadata, CutAtEveryLengthIsCopiedOrRefused) {
  const Bytes sound = exif_jpeg(16, 8);
  for (std::size_t length = 0; length < sound.size(); ++length) {
    SCOPED_TRACE(length);
    std::string copied;
    std::int32_t got = copy(sound.prefix(length), &copied);
    if (got == MetadataDamaged) continue;
    ASSERT_GE(got, 0);
    EXPECT_LE(copied.size(), length);
    EXPECT_EQ(std::string::npos, copied.find(std::string("Exif\0\0", 6)));
  }
}

// ---------------------------------------------------------------- rewriting

class StripMetadata : public ::testing::Test {
 protected:
  void SetUp() override {
    char here[4096];
    start_directory_ = std::string(getcwd(here, sizeof here) != nullptr ? here : "") + "/";
    context_ = CommentContext{};
    context_.disk_buffer = disk_;
    context_.comment_buffer = comment_;
    context_.start_directory = start_directory_.c_str();
    context_.metadata_strip = PrivateMetadata;
    context_.variables.board_name = "Owl";
    context_.variables.sysop_name = "";
    context_.variables.run_date = "";
    context_.variables.run_time = "";
    context_.variables.work_buffer = disk_;
  }
  FileRecord record_of(const Bytes& file) {
    FileRecord record;
    std::memset(&record, 0, sizeof record);
    snprintf(record.name, sizeof record.name, "PHOTO.JPG");
    record.format = ImageFormat::JPEG;
    record.original_size = std::int32_t(file.size());
    record.new_size = std::int32_t(file.size());
    return record;
  }
  // Writes dir/photo.jpg, holds it as the pipeline does and strips it.
  Int strip(const Bytes& file, FileRecord* record) {
    write_file(path(), file.data);
    Stream* held = open_shared(path().c_str(), "r+b", DenyReadWrite);
    EXPECT_NE(nullptr, held);
    if (held == nullptr) return -1;
    Int code = strip_metadata(context_, &held, path().c_str(), record);
    stream_close(held);
    return code;
  }
  // What the comment rewrite is asked: the old comment stripped or not, the
  // template's text or none.
  void comment_steps(bool strip, const char* text) {
    context_.strip = strip;
    context_.template_text = nullptr;
    if (text != nullptr) {
      std::memset(template_, 0, sizeof template_);
      std::memcpy(template_, text, std::strlen(text));
      context_.template_text = template_;
    }
  }
  std::string path() { return dir_.file("photo.jpg"); }
  std::string photo() { return read_file(path()); }

  char disk_[DiskBufferSize];
  char comment_[CommentBufferSize];
  char template_[TemplateSize];
  CommentContext context_;
  std::string start_directory_;
  TempDir dir_;
  FakeTiming timing_;
};

const Bytes camera_file() {
  return jpeg_soi()
      .append(jpeg_exif())
      .append(jpeg_icc())
      .append(jpeg_xmp())
      .append(frame_and_scan());
}
const Bytes stripped_camera_file() {
  return jpeg_soi().append(jpeg_icc()).append(frame_and_scan());
}

TEST_F(StripMetadata, TakesTheSegmentsOutAndNotesItInTheRecord) {
  FileRecord record = record_of(camera_file());
  ConsoleCapture console;
  EXPECT_EQ(0, strip(camera_file(), &record));
  EXPECT_BYTES_EQ(stripped_camera_file().data, photo());
  EXPECT_NE(0, record.flags & FileFlag::MetadataRemoved);
  EXPECT_EQ(std::int32_t(stripped_camera_file().size()), record.new_size);
  EXPECT_EQ(std::int32_t(camera_file().size()), record.original_size);
  EXPECT_EQ(std::vector<std::string>{"photo.jpg"}, names_in(dir_.path()));
  EXPECT_EQ("", console.text());
}

TEST_F(StripMetadata, NothingToTakeOutOrSwitchedOffLeavesTheFileAlone) {
  struct Case {
    const char* what;
    Bytes file;
    bool on;
    ImageFormat format;
  };
  const Case cases[] = {
      {"no metadata", sound_jpeg(16, 8), true, ImageFormat::JPEG},
      {"switched off", camera_file(), false, ImageFormat::JPEG},
      {"a format without metadata", camera_file(), true, ImageFormat::BMP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    context_.metadata_strip = c.on ? PrivateMetadata : NoMetadata;
    FileRecord record = record_of(c.file);
    record.format = c.format;
    write_file(path(), c.file.data);
    ASSERT_EQ(0, chmod(path().c_str(), 0644));
    struct stat before;
    ASSERT_EQ(0, stat(path().c_str(), &before));
    ConsoleCapture console;
    EXPECT_EQ(0, strip(c.file, &record));
    struct stat after;
    ASSERT_EQ(0, stat(path().c_str(), &after));
    EXPECT_EQ(before.st_ino, after.st_ino);  // never replaced
    EXPECT_BYTES_EQ(c.file.data, photo());
    EXPECT_EQ(0, record.flags);
    EXPECT_EQ(std::int32_t(c.file.size()), record.new_size);
    EXPECT_EQ("", console.text());
  }
}

TEST_F(StripMetadata, DamagedFileKeepsItsBytesAndTheRunSaysSo) {
  const Bytes damaged =
      jpeg_soi().append(jpeg_exif()).append(Bytes().u8(0xFF).u8(0xE1).be16(9000).text("Exif"));
  FileRecord record = record_of(damaged);
  ConsoleCapture console;
  EXPECT_EQ(CommentWriteFailed, strip(damaged, &record));
  EXPECT_BYTES_EQ(damaged.data, photo());
  EXPECT_EQ(0, record.flags & FileFlag::MetadataRemoved);
  EXPECT_EQ(std::int32_t(damaged.size()), record.new_size);
  EXPECT_EQ(std::vector<std::string>{"photo.jpg"}, names_in(dir_.path()));
  EXPECT_NE(std::string::npos, console.text().find("ERROR: Can't remove metadata from '"))
      << console.text();
}

TEST_F(StripMetadata, RetainedDateStampSurvives) {
  for (bool retain : {true, false}) {
    SCOPED_TRACE(retain);
    context_.retain_dates = retain;
    FileRecord record = record_of(camera_file());
    record.stamp_date = pack_date(2001, 6, 30);
    record.stamp_time = pack_time(10, 20, 30);
    ASSERT_EQ(0, strip(camera_file(), &record));
    struct stat info;
    ASSERT_EQ(0, stat(path().c_str(), &info));
    const std::tm when = *std::localtime(&info.st_mtime);
    if (retain) {
      EXPECT_EQ(2001, when.tm_year + 1900);
      EXPECT_EQ(6, when.tm_mon + 1);
      EXPECT_EQ(30, when.tm_mday);
      EXPECT_EQ(10, when.tm_hour);
      EXPECT_EQ(20, when.tm_min);
      EXPECT_EQ(30, when.tm_sec);
    } else {
      EXPECT_NE(2001, when.tm_year + 1900);
    }
  }
}

// Every file operation of a sound strip failed in turn, as a full disk or
// a bad sector would: the old file or the new one stands whole under its
// name, nothing else is left, and a kept old file was reported.
TEST_F(StripMetadata, AnyFailingCallLeavesTheOldOrTheNewFileWhole) {
  const Bytes file = camera_file();
  const Bytes want = stripped_camera_file();
  long count = 0;
  {
    FileRecord record = record_of(file);
    write_file(path(), file.data);
    Stream* held = open_shared(path().c_str(), "r+b", DenyReadWrite);
    ASSERT_NE(nullptr, held);
    FaultPlan plan;
    ASSERT_EQ(0, strip_metadata(context_, &held, path().c_str(), &record));
    count = plan.calls();
    stream_close(held);
    ASSERT_EQ("", first_difference(want.data, photo()));
  }
  for (Int error : {EIO, ENOSPC}) {
    for (long n = 1; n <= count; ++n) {
      SCOPED_TRACE(testing::Message() << "call " << n << " of " << count << ", error " << error);
      FileRecord record = record_of(file);
      write_file(path(), file.data);
      Stream* held = open_shared(path().c_str(), "r+b", DenyReadWrite);
      ASSERT_NE(nullptr, held);
      ConsoleCapture console;
      Int code;
      {
        FaultPlan plan;
        plan.fail_call(n, error);
        code = strip_metadata(context_, &held, path().c_str(), &record);
        EXPECT_TRUE(plan.fired());
      }
      stream_close(held);
      ASSERT_EQ(0, chdir(start_directory_.c_str()));  // a failed way back leaves it elsewhere
      const std::string got = photo();
      const bool old = got == file.data;
      const bool fresh = got == want.data;
      EXPECT_TRUE(old || fresh) << first_difference(want.data, got);
      EXPECT_EQ(std::vector<std::string>{"photo.jpg"}, names_in(dir_.path()));
      EXPECT_EQ(fresh, code == 0) << code;
      EXPECT_EQ(fresh, (record.flags & FileFlag::MetadataRemoved) != 0);
      if (old) {
        EXPECT_NE(std::string::npos, console.text().find("ERROR: ")) << console.text();
        EXPECT_EQ(std::int32_t(file.size()), record.new_size);
      } else {
        EXPECT_EQ(std::int32_t(want.size()), record.new_size);
      }
    }
  }
}

// A PNG and a GIF through the same rewrite: the metadata alone, or with
// the old comment stripped, replaced or a new one inserted in the same
// copy, wherever the metadata stands among the other blocks.
TEST_F(StripMetadata, PngAndGifLoseTheirMetadataAloneOrWithACommentRewrite) {
  const Bytes png_head = png_signature().append(png_ihdr(4, 2, 8, 2));
  const Bytes png_rest = png_idat(4, 2, 8, 2).append(png_iend());
  const Bytes png_xmp = png_itxt("XML:com.adobe.xmp", xmp_packet(), 0);
  const Bytes png_old = png_text("Comment", "old words");
  const Bytes screen = gif_screen("89a", 4, 2, GlobalTableOf4).append(gif_color_table(4));
  const Bytes frame = gif_image(0, 0, 4, 2);
  const Bytes gif_old = gif_extension(0xFE, "old words");
  const Bytes xmp = gif_xmp(xmp_packet());
  struct Case {
    const char* what;
    Bytes file;
    bool strip;        // the old comment goes
    const char* text;  // the template, or none
    Bytes want;
  };
  const Case cases[] = {
      {"PNG, metadata alone",
       Bytes(png_head).append(png_exif()).append(png_old).append(png_xmp).append(png_rest), false,
       nullptr, Bytes(png_head).append(png_old).append(png_rest)},
      {"PNG, comment stripped",
       Bytes(png_head).append(png_exif()).append(png_old).append(png_xmp).append(png_rest), true,
       nullptr, Bytes(png_head).append(png_rest)},
      {"PNG, comment replaced",
       Bytes(png_head).append(png_exif()).append(png_old).append(png_xmp).append(png_rest), true,
       "new words", Bytes(png_head).append(png_text("Comment", "new words")).append(png_rest)},
      {"PNG, comment inserted",
       Bytes(png_head)
           .append(png_rest.prefix(png_rest.size() - 12))
           .append(png_exif())
           .append(png_iend()),
       false, "by @BOARDNAME@",
       Bytes(png_head).append(png_text("Comment", "by Owl")).append(png_rest)},
      {"GIF, metadata alone", Bytes(screen).append(xmp).append(gif_old).append(frame).u8(0x3B),
       false, nullptr, Bytes(screen).append(gif_old).append(frame).u8(0x3B)},
      {"GIF, comment stripped between two XMP extensions",
       Bytes(screen).append(xmp).append(gif_old).append(xmp).append(frame).u8(0x3B), true, nullptr,
       Bytes(screen).append(frame).u8(0x3B)},
      {"GIF, comment replaced", Bytes(screen).append(xmp).append(gif_old).append(frame).u8(0x3B),
       true, "new words",
       Bytes(screen).append(gif_extension(0xFE, "new words")).append(frame).u8(0x3B)},
      {"GIF, comment inserted", Bytes(screen).append(frame).append(xmp).u8(0x3B), false,
       "by @BOARDNAME@",
       Bytes(screen).append(gif_extension(0xFE, "by Owl")).append(frame).u8(0x3B)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    comment_steps(c.strip, c.text);
    const Checked walk = CheckerSetup().check(c.file);
    ASSERT_EQ(Passed, walk.result);
    FileRecord record = walk.record;
    record.original_size = std::int32_t(c.file.size());
    record.new_size = std::int32_t(c.file.size());
    write_file(path(), c.file.data);
    Stream* held = open_shared(path().c_str(), "r+b", DenyReadWrite);
    ASSERT_NE(nullptr, held);
    ConsoleCapture console;
    if (c.strip || c.text != nullptr) {
      EXPECT_EQ(0, replace_comment(context_, &held, path().c_str(), &record));
    } else {
      EXPECT_EQ(0, strip_metadata(context_, &held, path().c_str(), &record));
    }
    stream_close(held);
    EXPECT_BYTES_EQ(c.want.data, photo());
    EXPECT_NE(0, record.flags & FileFlag::MetadataRemoved);
    EXPECT_EQ(std::int32_t(c.want.size()), record.new_size);
    EXPECT_EQ("", console.text());
    EXPECT_EQ(Passed, CheckerSetup().check(Bytes(photo())).result);
  }
}

// The comment rewrite takes the metadata out in the same rewrite: the file
// it leaves is held write-only, so no second rewrite could follow it.
TEST_F(StripMetadata, CommentRewriteTakesTheMetadataWithIt) {
  const Bytes frame = jpeg_sof(Sof0, 8, 8, 16, 1);
  const Bytes rest = jpeg_flat_tables().append(jpeg_sos(1, jpeg_flat_scan(2))).append(jpeg_eoi());
  const Bytes head = jpeg_soi().append(jpeg_jfif()).append(jpeg_dqt(0));
  const Bytes exif = jpeg_exif();
  struct Case {
    const char* what;
    Bytes file;
    bool strip;
    const char* text;
    std::int32_t comment_start, comment_end;  // as the checker found them
    Bytes want;
    bool removed;
  };
  const Bytes with_comment = Bytes(head)
                                 .append(exif)
                                 .append(jpeg_comment("old words"))
                                 .append(frame)
                                 .append(jpeg_xmp())
                                 .append(rest);
  const std::int32_t comment_at = std::int32_t(head.size() + exif.size());
  const std::int32_t comment_end = comment_at + std::int32_t(jpeg_comment("old words").size());
  // Two fill bytes before the comment, whose offsets name the 0xFF right
  // before its 0xFE: the fill bytes stay, as a plain comment strip keeps them.
  const Bytes filled = Bytes(head)
                           .append(exif)
                           .u8(0xFF)
                           .u8(0xFF)
                           .append(jpeg_comment("old words"))
                           .append(frame)
                           .append(rest);
  const Case cases[] = {
      {"insert", Bytes(head).append(exif).append(frame).append(jpeg_xmp()).append(rest), false,
       "by @BOARDNAME@", 0, 0,
       Bytes(head).append(frame).append(jpeg_comment("by Owl")).append(rest), true},
      {"strip", with_comment, true, nullptr, comment_at, comment_end,
       Bytes(head).append(frame).append(rest), true},
      {"replace", with_comment, true, "new words", comment_at, comment_end,
       Bytes(head).append(jpeg_comment("new words")).append(frame).append(rest), true},
      {"strip after fill bytes", filled, true, nullptr, comment_at + 2, comment_end + 2,
       Bytes(head).u8(0xFF).u8(0xFF).append(frame).append(rest), true},
      {"insert, no metadata", Bytes(head).append(frame).append(rest), false, "x", 0, 0,
       Bytes(head).append(frame).append(jpeg_comment("x")).append(rest), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    comment_steps(c.strip, c.text);
    FileRecord record = record_of(c.file);
    // Where the walk found a new comment's place.
    record.insert_at = CheckerSetup().check(c.file).record.insert_at;
    if (c.strip) record.flags |= FileFlag::Comment;
    record.comment_start = c.comment_start;
    record.comment_end = c.comment_end;
    write_file(path(), c.file.data);
    Stream* held = open_shared(path().c_str(), "r+b", DenyReadWrite);
    ASSERT_NE(nullptr, held);
    ConsoleCapture console;
    EXPECT_EQ(0, replace_comment(context_, &held, path().c_str(), &record));
    stream_close(held);
    EXPECT_BYTES_EQ(c.want.data, photo());
    EXPECT_EQ(c.removed, (record.flags & FileFlag::MetadataRemoved) != 0);
    EXPECT_EQ(std::int32_t(c.want.size()), record.new_size);
    EXPECT_EQ("", console.text());
  }
}

// A limit that falls inside a segment is no place to cut: the copy is
// refused rather than cut at the wrong place.
TEST_F(CopyWithoutMetadata, PartEndingInsideASegmentIsDamage) {
  const Bytes file = camera_file();
  write_file(dir_.file("IN.JPG"), file.data);
  Stream* source = open_shared(dir_.file("IN.JPG").c_str(), "rb", DenyWrite);
  Stream* target = open_shared(dir_.file("OUT.JPG").c_str(), "wb", DenyReadWrite);
  ASSERT_NE(nullptr, source);
  ASSERT_NE(nullptr, target);
  const std::int32_t inside_icc = std::int32_t(2 + jpeg_exif().size() + 10);
  EXPECT_EQ(MetadataDamaged,
            copy_part_without_metadata(source, target, inside_icc, PrivateMetadata, buffer_));
  // From the end of the Exif segment to the end of the file: the XMP goes.
  ASSERT_EQ(0, stream_seek(source, std::int32_t(2 + jpeg_exif().size()), SeekStart));
  EXPECT_EQ(1, copy_part_without_metadata(source, target, -1, PrivateMetadata, buffer_));
  stream_close(target);
  stream_close(source);
}

// ---------------------------------------------------------------- decoding

bool have_djpeg() { return std::system("command -v djpeg >/dev/null 2>&1") == 0; }

// The pixels djpeg decodes from the file at path, as PPM/PGM bytes; empty
// when it fails.
std::string decoded(const std::string& path, const std::string& out) {
  const std::string command = "djpeg -pnm -outfile '" + out + "' '" + path + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return "";
  return read_file(out);
}

// A camera's photo and a built one: after the copy no Exif or XMP segment
// is left, the colour profile is where it was, and djpeg decodes the same
// pixels.
TEST_F(CopyWithoutMetadata, DecodesToTheSamePixels) {
  if (!have_djpeg()) GTEST_SKIP() << "djpeg (libjpeg-turbo-progs) is not installed";
  struct Case {
    const char* what;
    Bytes file;
    MetadataScope scope;
    std::int32_t removed;
  };
  const Bytes phone = jpeg_soi()
                          .append(jpeg_jfif())
                          .append(jpeg_maker_app0())
                          .append(jpeg_exif())
                          .append(jpeg_icc())
                          .append(jpeg_iptc())
                          .append(jpeg_adobe())
                          .append(frame_and_scan());
  const Case cases[] = {
      {"camera photo",
       Bytes(read_file(std::string(PIXVET_SOURCE_DIR) + "/tests/data/camera_exif.jpg")),
       PrivateMetadata, 1},
      {"camera photo, ALL",
       Bytes(read_file(std::string(PIXVET_SOURCE_DIR) + "/tests/data/camera_exif.jpg")),
       AllMetadata, 1},
      {"built photo with Exif, ICC and XMP", camera_file(), PrivateMetadata, 2},
      {"built phone photo with IPTC and Adobe's transform, ALL", phone, AllMetadata, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_GT(c.file.size(), 100u);
    std::string copied;
    ASSERT_EQ(c.removed, copy(c.file, &copied, c.scope));
    EXPECT_LT(copied.size(), c.file.size());
    EXPECT_EQ(0, count(Bytes(copied), c.scope));
    const std::string icc = "ICC_PROFILE";
    EXPECT_EQ(c.file.data.find(icc) == std::string::npos, copied.find(icc) == std::string::npos);
    write_file(dir_.file("STRIPPED.JPG"), copied);
    const std::string before = decoded(dir_.file("IN.JPG"), dir_.file("BEFORE.PNM"));
    const std::string after = decoded(dir_.file("STRIPPED.JPG"), dir_.file("AFTER.PNM"));
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(before == after) << "the pixels differ";
  }
}

}  // namespace
