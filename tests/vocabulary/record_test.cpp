// (tests/vocabulary/record_test.cpp)
#include "vocabulary/record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/result_codes.h"

TEST(MakeColorsText, ScalesToMegaAndKilo) {
  struct Case {
    std::int32_t colors;
    const char* want;
  } cases[] = {
      {16777216, "16M"}, {1048576, "1M"}, {1048575, "1023K"}, {65536, "64K"}, {32768, "32K"},
      {1024, "1K"},      {1023, "1023"},  {256, "256"},       {2, "2"},       {0, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colors);
    char text[ColorsTextSize];
    make_colors_text(c.colors, text, sizeof text);
    EXPECT_STREQ(c.want, text);
  }
}

TEST(MakeColorsText, NeverOverrunsItsSixBytes) {
  char text[ColorsTextSize + 4];
  std::memset(text, 'x', sizeof text);
  make_colors_text(-2147483647 - 1, text, ColorsTextSize);
  EXPECT_LE(std::strlen(text), std::size_t(ColorsTextSize - 1));
  EXPECT_EQ('x', text[ColorsTextSize]);
}

TEST(FormatText, NamesEachFormatAndTreatsOthersAsUnknown) {
  EXPECT_STREQ("Unknown", format_text(ImageFormat::Unknown));
  EXPECT_STREQ("GIF87a", format_text(ImageFormat::GIF87a));
  EXPECT_STREQ("GIF89a", format_text(ImageFormat::GIF89a));
  EXPECT_STREQ("JPEG", format_text(ImageFormat::JPEG));
  EXPECT_STREQ("BMP", format_text(ImageFormat::BMP));
  EXPECT_STREQ("PNG", format_text(ImageFormat::PNG));
  EXPECT_EQ(5, Int(ImageFormat::PNG));
  EXPECT_STREQ("WebP", format_text(ImageFormat::WebP));
  EXPECT_EQ(6, Int(ImageFormat::WebP));
  EXPECT_STREQ("Unknown", format_text(ImageFormat(7)));
  EXPECT_STREQ("Unknown", format_text(ImageFormat(-1)));
  EXPECT_STREQ("OS/2 1.x", bmp_variant_text(0));
  EXPECT_STREQ("Windows", bmp_variant_text(1));
  EXPECT_STREQ("OS/2 2.x", bmp_variant_text(2));
}

TEST(ResultText, EveryCodeHasItsOwnText) {
  for (ResultCode code : EveryResultCode) {
    EXPECT_STRNE(result_text(code), "unknown result") << int(code);
    for (ResultCode other : EveryResultCode) {
      if (other != code) {
        EXPECT_STRNE(result_text(code), result_text(other)) << int(code);
      }
    }
  }
  EXPECT_STREQ(result_text(ResultCode(-99)), "unknown result");
}

TEST(VariantText, JfifVersionForJpegHeaderVariantForBmpNothingElse) {
  FileRecord record = {};
  char text[VariantTextSize];
  record.format = ImageFormat::JPEG;
  record.variant = 0x0102;
  variant_text(&record, text, sizeof text);
  EXPECT_STREQ("1.2", text);
  record.format = ImageFormat::BMP;
  record.variant = 2;
  variant_text(&record, text, sizeof text);
  EXPECT_STREQ("OS/2 2.x", text);
  record.format = ImageFormat::GIF89a;
  variant_text(&record, text, sizeof text);
  EXPECT_STREQ("", text);
  record.format = ImageFormat::PNG;  // the colour type has no text
  variant_text(&record, text, sizeof text);
  EXPECT_STREQ("", text);
}

TEST(VariantText, JpegWithoutJfifHeaderAndCurrentBmpHeaders) {
  struct Case {
    ImageFormat format;
    Int variant;
    Int jpeg_header;
    const char* want;
  };
  const Case cases[] = {
      {ImageFormat::JPEG, 0, ExifHeader, "Exif"},
      {ImageFormat::JPEG, 0, AnyHeader, "-"},
      {ImageFormat::JPEG, 0, JfifHeader, "0.0"},  // as always without a JFIF header
      {ImageFormat::JPEG, 0x0101, JfifHeader, "1.1"},
      {ImageFormat::BMP, 1, JfifHeader, "Windows"},
      {ImageFormat::BMP, 3, JfifHeader, "Windows V4"},
      {ImageFormat::BMP, 4, JfifHeader, "Windows V5"},
      {ImageFormat::BMP, 5, JfifHeader, ""},
      {ImageFormat::BMP, 4, ExifHeader, "Windows V5"},  // a JPEG's field only
      {ImageFormat::WebP, WebpLossy, JfifHeader, "lossy"},
      {ImageFormat::WebP, WebpLossless, JfifHeader, "lossless"},
      {ImageFormat::WebP, WebpExtended, JfifHeader, "extended"},
      {ImageFormat::WebP, 3, JfifHeader, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.format) << " " << c.variant << " " << c.jpeg_header);
    FileRecord record = {};
    record.format = c.format;
    record.variant = c.variant;
    record.jpeg_header = c.jpeg_header;
    char text[VariantTextSize];
    variant_text(&record, text, sizeof text);
    EXPECT_STREQ(c.want, text);
  }
}
