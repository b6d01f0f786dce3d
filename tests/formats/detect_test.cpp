// (tests/formats/detect_test.cpp)
// Tests of format detection and the shared byte readers.
#include "formats/detect.h"

#include <gtest/gtest.h>

#include "tests/support/damage.h"
#include "tests/support/image_builders.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(DetectFormat, NamesTheFormatByItsFirstBytesOnly) {
  CheckerSetup setup;
  struct Case {
    const char* what;
    Bytes file;
    ImageFormat want;
  };
  const Case cases[] = {
      {"GIF87a", Bytes("GIF87a").fill(20, 0), ImageFormat::GIF87a},
      {"GIF89a", Bytes("GIF89a").fill(20, 0), ImageFormat::GIF89a},
      {"GIF8 then 8a", Bytes("GIF88a").fill(20, 0), ImageFormat::Unknown},
      {"GIF8 then 7b", Bytes("GIF87b").fill(20, 0), ImageFormat::Unknown},
      {"GIF7 is no GIF", Bytes("GIF79a").fill(20, 0), ImageFormat::Unknown},
      {"lower-case signature", Bytes("gif89a").fill(20, 0), ImageFormat::Unknown},
      {"JPEG", Bytes().u8(0xFF).u8(0xD8).u8(0xFF).fill(20, 0), ImageFormat::JPEG},
      {"SOI without a marker after it", Bytes().u8(0xFF).u8(0xD8).u8(0xFE).fill(20, 0),
       ImageFormat::Unknown},
      {"BM declaring under 16 MB", Bytes("BM").le32(0x00FFFFFF).fill(20, 0), ImageFormat::BMP},
      {"BM declaring 16 MB", Bytes("BM").le32(0x01000000).fill(20, 0), ImageFormat::Unknown},
      {"bm lower case", Bytes("bm").le32(100).fill(20, 0), ImageFormat::Unknown},
      {"empty file", Bytes(), ImageFormat::Unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.want, setup.check(c.file).format);
  }
}

TEST(DetectFormat, PngOnlyUnderItsSwitchAndByAllEightBytes) {
  TempDir directory;
  const std::string path = directory.file("UPLOAD.PNG");
  struct Case {
    const char* what;
    Bytes file;
    bool png;  // with the switch on
  };
  const Case cases[] = {
      {"signature and more", png_signature().fill(20, 0), true},
      {"signature alone", png_signature(), true},
      {"seven bytes of it", png_signature().prefix(7), false},
      // A text-mode transfer turns CR LF into LF, or LF into CR LF.
      {"CR LF made LF", Bytes(std::string("\x89PNG\n\x1A\n", 7)).fill(20, 0), false},
      {"LF made CR LF", Bytes(std::string("\x89PNG\r\n\x1A\r\n", 9)).fill(20, 0), false},
      {"top bit stripped", Bytes(std::string("\x09PNG\r\n\x1A\n", 8)).fill(20, 0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(path, c.file.data);
    Stream* stream = open_shared(path.c_str(), "rb", DenyWrite);
    ASSERT_NE(nullptr, stream);
    EXPECT_EQ(c.png ? ImageFormat::PNG : ImageFormat::Unknown, detect_format(stream, true));
    EXPECT_EQ(ImageFormat::Unknown, detect_format(stream, false));
    EXPECT_EQ(ImageFormat::Unknown, detect_format(stream));
    stream_close(stream);
  }
}

// Under BMP_MODERN the header-size field, not the size, makes a BMP; every
// file the byte-5 rule takes stays a BMP.
TEST(DetectFormat, BmpModernTakesAnyKnownHeaderSizeWhateverTheFileSize) {
  CheckerSetup setup;
  struct Case {
    const char* what;
    Bytes file;
    ImageFormat old_format;
    ImageFormat modern_format;
  };
  auto bm = [](std::uint32_t size_field, std::uint32_t header_size) {
    return Bytes("BM").le32(size_field).le32(0).le32(54).le32(header_size).fill(40, 0);
  };
  const Case cases[] = {
      {"64 MB, header 40", bm(0x04000000, 40), ImageFormat::Unknown, ImageFormat::BMP},
      {"16 MB, header 12", bm(0x01000000, 12), ImageFormat::Unknown, ImageFormat::BMP},
      {"20 MB, header 64", bm(0x01400000, 64), ImageFormat::Unknown, ImageFormat::BMP},
      {"2 GB, header 108", bm(0x80000000, 108), ImageFormat::Unknown, ImageFormat::BMP},
      {"16 MB, header 124", bm(0x01000000, 124), ImageFormat::Unknown, ImageFormat::BMP},
      {"16 MB, header 56", bm(0x01000000, 56), ImageFormat::Unknown, ImageFormat::Unknown},
      {"16 MB, header 40 with a high byte", bm(0x01000000, 0x01000028), ImageFormat::Unknown,
       ImageFormat::Unknown},
      {"small, header 56", bm(1000, 56), ImageFormat::BMP, ImageFormat::BMP},
      {"text beginning BM", Bytes("BMW drivers wanted: call the board at night\r\n"),
       ImageFormat::Unknown, ImageFormat::Unknown},
      {"16 MB, cut inside the header-size field",
       cut_at(bm(0x01000000, 40), BmpHeaderSizeOffset + 3), ImageFormat::Unknown,
       ImageFormat::Unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setup.options.bmp_modern = false;
    EXPECT_EQ(c.old_format, setup.check(c.file).format);
    setup.options.bmp_modern = true;
    EXPECT_EQ(c.modern_format, setup.check(c.file).format);
  }
}

TEST(DetectFormat, ShortFileIsJudgedOnTheBytesItHas) {
  CheckerSetup setup;
  struct Case {
    const char* what;
    Bytes file;
    ImageFormat want;
  };
  const Case cases[] = {
      // The zero that BMP needs at offset 5 is not there.
      {"5 bytes beginning BM", Bytes("BM").fill(3, 0), ImageFormat::Unknown},
      {"6 bytes BM", Bytes("BM").fill(4, 0), ImageFormat::BMP},
      {"GIF89 without its a", Bytes("GIF89"), ImageFormat::Unknown},
      {"GIF8 alone", Bytes("GIF8"), ImageFormat::Unknown},
      {"GIF89a alone", Bytes("GIF89a"), ImageFormat::GIF89a},
      {"3 bytes of JPEG", Bytes().u8(0xFF).u8(0xD8).u8(0xFF), ImageFormat::JPEG},
      {"2 bytes of JPEG", Bytes().u8(0xFF).u8(0xD8), ImageFormat::Unknown},
      {"one byte", Bytes("B"), ImageFormat::Unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.want, setup.check(c.file).format);
  }
}

// read_sub_block and skip_bytes over one file; the fixture names each outcome.
class ByteReaders : public ::testing::Test {
 protected:
  Stream* open(const Bytes& file) {
    write_file(directory_.file("DATA.BIN"), file.data);
    stream_ = open_shared(directory_.file("DATA.BIN").c_str(), "rb", DenyWrite);
    EXPECT_NE(nullptr, stream_);
    return stream_;
  }
  void TearDown() override {
    if (stream_ != nullptr) stream_close(stream_);
  }

  TempDir directory_;
  Stream* stream_ = nullptr;
  char buffer_[256];
};

TEST_F(ByteReaders, SubBlockStoresDataAndTerminator) {
  Stream* s = open(Bytes().u8(3).text("abc").u8(255).fill(255, 'x').u8(0));
  ResultCode result = Passed;
  EXPECT_EQ(3, read_sub_block(s, buffer_, &result));
  EXPECT_STREQ("abc", buffer_);
  EXPECT_EQ(255, read_sub_block(s, buffer_, &result));
  EXPECT_EQ(std::string(255, 'x'), std::string(buffer_));
  EXPECT_EQ(0, read_sub_block(s, buffer_, &result));
  EXPECT_EQ(Passed, result);
}

TEST_F(ByteReaders, SubBlockCutShortKeepsWhatItReadThenMeetsTheEnd) {
  Stream* s = open(Bytes().u8(10).text("abcd"));
  ResultCode result = Passed;
  EXPECT_EQ(4, read_sub_block(s, buffer_, &result));
  EXPECT_STREQ("abcd", buffer_);
  EXPECT_EQ(PrematureEnd, result);
  result = Passed;
  buffer_[0] = 'z';
  EXPECT_EQ(0, read_sub_block(s, buffer_, &result));  // no count byte left
  EXPECT_STREQ("", buffer_);
  EXPECT_EQ(PrematureEnd, result);
}

TEST_F(ByteReaders, SkipNoticesTheEndAndANegativeCountReadsToIt) {
  Stream* s = open(Bytes().fill(10, 7));
  EXPECT_EQ(0, skip_bytes(s, 4));
  EXPECT_EQ(4, stream_tell(s));
  EXPECT_EQ(0, skip_bytes(s, 0));
  EXPECT_EQ(-1, skip_bytes(s, 7));  // only 6 left
  EXPECT_EQ(10, stream_tell(s));
  stream_seek(s, 2, SeekStart);
  EXPECT_EQ(-1, skip_bytes(s, -5));
  EXPECT_EQ(10, stream_tell(s));
}

TEST_F(ByteReaders, SkipOverARefillEndsAtTheRealEnd) {
  // Bigger than one stream buffer, so the last buffer is only partly filled.
  Stream* s = open(Bytes().fill(40000, 3));
  EXPECT_EQ(0, skip_bytes(s, 39000));
  EXPECT_EQ(39000, stream_tell(s));
  stream_seek(s, 0, SeekStart);
  EXPECT_EQ(-1, skip_bytes(s, 45000));
  EXPECT_EQ(40000, stream_tell(s));
}

TEST(ColorsForBits, CountsOf32OrMoreDifferBetweenThePrograms) {
  EXPECT_EQ(2, colors_for_bits(1));
  EXPECT_EQ(16777216, colors_for_bits(24));
  EXPECT_EQ(INT32_MIN, colors_for_bits(31));
  // pixvet2 shifts by the count modulo 32, pixvet gives 0.
  EXPECT_EQ((IntBits == 16) ? 0 : 1, colors_for_bits(32));
  EXPECT_EQ((IntBits == 16) ? 0 : 16, colors_for_bits(36));
  EXPECT_EQ((IntBits == 16) ? 0 : 16777216, colors_for_bits(-8));
}

}  // namespace
