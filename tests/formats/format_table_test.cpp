// (tests/formats/format_table_test.cpp)
// The format table: a row for every format, each row's parts its own, and
// the insertion point that each walk records for a rewrite.
#include "formats/format_table.h"

#include <gtest/gtest.h>

#include "tests/support/image_builders.h"

namespace {

TEST(FormatTable, EveryKnownFormatHasItsRowAndUnknownNone) {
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
    EXPECT_NE(nullptr, parts->rewrite);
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
  };
  const DetectSwitches switches = {true, false};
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

// The whole walk notes where the walk in insertion mode stops: after the
// global colour table, the first frame header (the end of a JPEG that has
// none), IHDR; a BMP has no place.
TEST(FormatTable, WalkRecordsWhereANewCommentGoes) {
  struct Case {
    const char* what;
    Bytes file;
    std::int32_t want;
  };
  const Case cases[] = {
      {"GIF with a global table", sound_gif(), 13 + 3 * 4},
      {"GIF without one", gif_screen("89a", 2, 2, 0x00).append(gif_image(0, 0, 2, 2)).u8(0x3B), 13},
      {"JPEG", sound_jpeg(), -1},
      {"JPEG with Exif before its frame", exif_jpeg(), -1},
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
    const Checked stopped = setup.check(c.file, true);
    EXPECT_EQ(stopped.position, whole.record.insert_at);
    if (c.want >= 0) {
      EXPECT_EQ(c.want, whole.record.insert_at);
    }
  }
}

}  // namespace
