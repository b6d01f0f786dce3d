// (tests/formats/format_table_test.cpp)
// The format table: a row for every format, each row's parts its own, and
// the insertion point that each walk records for a rewrite.
#include "formats/format_table.h"

#include <gtest/gtest.h>

#include "formats/jpeg.h"
#include "formats/webp.h"
#include "tests/support/damage.h"
#include "tests/support/image_builders.h"
#include "tests/support/webp_data.h"

namespace {

// The offset right after the first SOF0 segment of file.
std::int32_t frame_end(const Bytes& file) {
  const std::size_t at = jpeg_segment_at(file, 0xC0);
  const auto length = static_cast<unsigned char>(file.data[at + 2]) * 256u +
                      static_cast<unsigned char>(file.data[at + 3]);
  return std::int32_t(at + 2 + length);
}

TEST(FormatTable, EveryKnownFormatHasItsRowAndUnknownNone) {
  // Every strip and template asked for: a row that can still ask for no
  // comment rewrite (WebP has no comment) needs none.
  Settings all_on = {};
  all_on.gif_strip_cmt = all_on.jpeg_strip_cmt = all_on.png_strip_cmt = 1;
  EXPECT_EQ(nullptr, format_parts(ImageFormat::Unknown));
  EXPECT_EQ(nullptr, format_parts(ImageFormat(ImageFormatCount)));
  for (Int f = 1; f < ImageFormatCount; ++f) {
    SCOPED_TRACE(f);
    const FormatParts* parts = format_parts(ImageFormat(f));
    ASSERT_NE(nullptr, parts);
    EXPECT_EQ(ImageFormat(f), parts->format);
    EXPECT_NE(nullptr, parts->detect);
    EXPECT_NE(nullptr, parts->check);
    EXPECT_NE(nullptr, parts->settings);
    const FormatSettings asked = parts->settings(all_on);
    EXPECT_EQ(asked.strip_comment || asked.template_slot >= 0, parts->rewrite != nullptr);
    // A format reads its comment exactly when it can write one.
    EXPECT_EQ(parts->extract_comment == nullptr, parts->write_comment == nullptr);
  }
}

// Each sound file is taken by its own row alone.
TEST(FormatTable, EachRowDetectsItsOwnFilesOnly) {
  struct Case {
    const char* what;
    Bytes file;
    ImageFormat format;
  };
  const Case cases[] = {
      {"GIF87a", gif_screen("87a", 4, 2, 0x80).append(gif_color_table(2)), ImageFormat::GIF87a},
      {"GIF89a", sound_gif(), ImageFormat::GIF89a},
      {"JPEG", sound_jpeg(), ImageFormat::JPEG},
      {"BMP", bmp_file(BmpFields{}), ImageFormat::BMP},
      {"PNG", sound_png(), ImageFormat::PNG},
      {"WebP", sound_webp(), ImageFormat::WebP},
  };
  const DetectSwitches switches = {true, false, true};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (Int f = 1; f < ImageFormatCount; ++f) {
      const FormatParts* parts = format_parts(ImageFormat(f));
      const bool own = ImageFormat(f) == c.format;
      const auto* head = reinterpret_cast<const std::uint8_t*>(c.file.data.data());
      EXPECT_EQ(own, parts->detect(head, std::int32_t(c.file.data.size()), nullptr, switches))
          << format_text(ImageFormat(f));
    }
  }
}

// The walk notes where a new comment goes: after the global colour table,
// the first frame header (the end of a JPEG that has none), IHDR.
TEST(FormatTable, WalkRecordsWhereANewCommentGoes) {
  struct Case {
    const char* what;
    Bytes file;
    std::int32_t want;
  };
  const Case cases[] = {
      {"GIF with a global table", sound_gif(), 13 + 3 * 4},
      {"GIF without one", gif_screen("89a", 2, 2, 0x00).append(gif_image(0, 0, 2, 2)).u8(0x3B), 13},
      {"JPEG", sound_jpeg(), frame_end(sound_jpeg())},
      {"JPEG with Exif before its frame", exif_jpeg(), frame_end(exif_jpeg())},
      // It passes, having no EOI to end it: a new comment goes at its end.
      {"JPEG ending before any frame header", jpeg_soi().append(jpeg_jfif()),
       std::int32_t(jpeg_soi().append(jpeg_jfif()).data.size())},
      {"PNG", sound_png(), 8 + 25},
  };
  CheckerSetup setup;
  setup.options.jpeg_header = ExifHeader;  // the camera file has no JFIF header
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Checked whole = setup.check(c.file);
    ASSERT_EQ(Passed, whole.result);
    EXPECT_EQ(c.want, whole.record.insert_at);
  }
}

}  // namespace

namespace {

// The one WARNING of a DECODE_CHECK run names WebP only where WEBP_CHECK
// lets WebP files in; JPEG as before.
TEST(FormatTable, FormatsNotDecodedNameWebpOnlyUnderWebpCheck) {
  Settings settings = {};
  const char* off = formats_not_decoded(settings);
  EXPECT_STREQ(jpeg_data_decoded() ? nullptr : "JPEG", off);
  settings.webp_check = 1;
  const char* on = formats_not_decoded(settings);
  if (webp_data_decoded()) {
    EXPECT_STREQ(off, on);
  } else {
    EXPECT_STREQ(jpeg_data_decoded() ? "WebP" : "JPEG or WebP", on);
  }
}

}  // namespace
