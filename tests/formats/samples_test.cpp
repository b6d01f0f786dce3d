// (tests/formats/samples_test.cpp)
// Files written by real encoders must pass; the sample upload area and the
// fuzz seeds are made here from the builders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/damage.h"
#include "tests/support/image_builders.h"
#include "tests/support/sauce_data.h"
#include "tests/support/temp_dir.h"
#include "tests/support/webp_data.h"

namespace {

std::string source_path(const std::string& relative) {
  return std::string(PIXVET_SOURCE_DIR) + "/" + relative;
}

TEST(EncodedFiles, RealEncodersFilesPassWithTheirMeasurements) {
  CheckerSetup setup;
  setup.options.trim = true;
  struct Case {
    const char* file;
    ImageFormat format;
    Int width, height;
    std::int32_t colors;
    Int variant;
    std::uint16_t flags;
  };
  const Case cases[] = {
      {"gif87a.gif", ImageFormat::GIF87a, 24, 16, 16, 0, 0},
      {"gif89a_comment.gif", ImageFormat::GIF89a, 16, 8, 4, 0, FileFlag::Comment},
      {"jfif_baseline.jpg", ImageFormat::JPEG, 32, 24, 16777216, 0x0101, 0},
      {"jfif_progressive.jpg", ImageFormat::JPEG, 32, 24, 16777216, 0x0101, 0},
      {"bmp1.bmp", ImageFormat::BMP, 16, 8, 2, 1, 0},
      {"bmp4.bmp", ImageFormat::BMP, 16, 8, 16, 1, 0},
      {"bmp8.bmp", ImageFormat::BMP, 16, 16, 256, 1, 0},
      {"bmp24.bmp", ImageFormat::BMP, 16, 8, 16777216, 1, 0},
      {"bmp_os2.bmp", ImageFormat::BMP, 16, 8, 16, 0, 0},
      {"png_grey.png", ImageFormat::PNG, 16, 8, 256, 0, 0},
      {"png_grey16_comment_netpbm.png", ImageFormat::PNG, 16, 8, 65536, 0, FileFlag::Comment},
      {"png_palette.png", ImageFormat::PNG, 16, 8, 8, 3, 0},
      {"png_rgb.png", ImageFormat::PNG, 16, 8, 16777216, 2, 0},
      {"png_rgb16_netpbm.png", ImageFormat::PNG, 16, 8, 16777216, 2, 0},
      {"png_rgba.png", ImageFormat::PNG, 16, 8, 16777216, 6, 0},
      {"png_interlaced_netpbm.png", ImageFormat::PNG, 16, 8, 8, 3, FileFlag::Interlaced},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string bytes = read_file(source_path(std::string("tests/data/") + c.file));
    ASSERT_FALSE(bytes.empty());
    Checked got = setup.check(Bytes(bytes));
    EXPECT_EQ(c.format, got.format);
    EXPECT_EQ(Passed, got.result);
    EXPECT_EQ(c.width, got.record.width);
    EXPECT_EQ(c.height, got.record.height);
    EXPECT_EQ(c.colors, got.record.colors);
    EXPECT_EQ(c.variant, got.record.variant);
    EXPECT_EQ(c.flags, got.record.flags);
    EXPECT_EQ(0, got.record.junk_bytes);
    if (c.format == ImageFormat::PNG) {
      EXPECT_EQ(1, got.record.image_count);
    }
    // The walks end at the end of the image, here the end of the file.
    if (c.format != ImageFormat::BMP) {
      EXPECT_EQ(std::int32_t(bytes.size()), got.position);
    }
  }
}

// The WebP files of Debian's cwebp, img2webp and webpmux: every kind the
// walk tells apart, frames counted.
TEST(EncodedFiles, WebpFilesOfTheWebpToolsPass) {
  CheckerSetup setup;
  setup.options.trim = true;
  struct Case {
    const char* file;
    Int variant;
    Int images;
  };
  const Case cases[] = {
      {"webp_lossy.webp", WebpLossy, 1},       {"webp_lossless.webp", WebpLossless, 1},
      {"webp_alpha.webp", WebpExtended, 1},    {"webp_metadata.webp", WebpExtended, 1},
      {"webp_animated.webp", WebpExtended, 3}, {"webp_animated_metadata.webp", WebpExtended, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string bytes = read_file(source_path(std::string("tests/data/") + c.file));
    ASSERT_FALSE(bytes.empty());
    Checked got = setup.check(Bytes(bytes));
    EXPECT_EQ(ImageFormat::WebP, got.format);
    EXPECT_EQ(Passed, got.result);
    EXPECT_EQ(32, got.record.width);
    EXPECT_EQ(24, got.record.height);
    EXPECT_EQ(16777216, got.record.colors);
    EXPECT_EQ(c.variant, got.record.variant);
    EXPECT_EQ(c.images, got.record.image_count);
    EXPECT_EQ(0, got.record.junk_bytes);
    EXPECT_EQ(std::int32_t(bytes.size()), got.position);
  }
}

// A camera's Exif-only photo and ImageMagick's default V5 BMPs: each passes
// under its setting and keeps its old result without it.
TEST(EncodedFiles, CameraPhotoAndCurrentBmpsPassOnlyUnderTheirSettings) {
  struct Case {
    const char* file;
    ImageFormat format;
    Int width, height;
    std::int32_t colors;
    Int variant;
    const char* variant_text;
    ResultCode old_result;
    std::int32_t junk_bytes;
  };
  const Case cases[] = {
      // The camera wrote 23299 bytes (zeros and a stray EOI) after the image.
      {"camera_exif.jpg", ImageFormat::JPEG, 2560, 1920, 16777216, 0, "Exif", JpegScanTooEarly,
       23299},
      {"bmp_v5.bmp", ImageFormat::BMP, 16, 8, 16777216, 4, "Windows V5", BmpBadHeaderSize, 0},
      {"bmp_v5_alpha.bmp", ImageFormat::BMP, 16, 8, 16777216, 4, "Windows V5", BmpBadHeaderSize, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string bytes = read_file(source_path(std::string("tests/data/") + c.file));
    ASSERT_FALSE(bytes.empty());
    CheckerSetup setup;
    setup.options.trim = true;
    Checked old = setup.check(Bytes(bytes));
    EXPECT_EQ(c.format, old.format);
    EXPECT_EQ(c.old_result, old.result);
    setup.options.jpeg_header = ExifHeader;
    setup.options.bmp_modern = true;
    Checked got = setup.check(Bytes(bytes));
    EXPECT_EQ(c.format, got.format);
    EXPECT_EQ(Passed, got.result);
    EXPECT_EQ(c.width, got.record.width);
    EXPECT_EQ(c.height, got.record.height);
    EXPECT_EQ(c.colors, got.record.colors);
    EXPECT_EQ(c.variant, got.record.variant);
    char text[VariantTextSize];
    variant_text(&got.record, text, sizeof text);
    EXPECT_STREQ(c.variant_text, text);
    EXPECT_EQ(c.junk_bytes, got.record.junk_bytes);
  }
}

TEST(EncodedFiles, GifCommentOffsetsBoundTheEncodersCommentBlock) {
  CheckerSetup setup;
  const std::string bytes = read_file(source_path("tests/data/gif89a_comment.gif"));
  Checked got = setup.check(Bytes(bytes));
  ASSERT_EQ(Passed, got.result);
  // Header, screen and a 4-colour table, then the comment of 42 characters.
  EXPECT_EQ(13 + 12, got.record.comment_start);
  EXPECT_EQ(13 + 12 + 2 + 1 + 42 + 1, got.record.comment_end);
}

// ---------------------------------------------------------------- samples

struct Sample {
  const char* name;
  Bytes file;
  ImageFormat format;
  ResultCode result;
  std::int32_t junk_bytes;  // with TRIM_EOF on
};

// A 32 x 16 GIF89a of 16 colours in diagonal bands.
Bytes sample_gif() {
  std::vector<unsigned> pixels;
  for (unsigned y = 0; y < 16; ++y) {
    for (unsigned x = 0; x < 32; ++x) pixels.push_back(((x + y) / 3) % 16);
  }
  return gif_screen("89a", 32, 16, GlobalTableOf16)
      .append(gif_color_table(16))
      .append(gif_image_with_data(0, 0, 32, 16, 0, 4, gif_lzw(4, pixels)))
      .u8(0x3B);
}

// A 24 x 12 RGB PNG with the caller's comment.
Bytes sample_png() {
  return png_signature()
      .append(png_ihdr(24, 12, 8, 2))
      .append(png_text("Comment", "High tide at the harbour wall."))
      .append(png_idat(24, 12, 8, 2))
      .append(png_iend());
}

// The sample upload area: what a caller might send, and what becomes of it.
std::vector<Sample> upload_samples() {
  const Bytes jpeg = sound_jpeg(32, 16);
  std::vector<Sample> samples;
  // The caller's own comment, for the comment log and the strip to show.
  const Bytes sunset = gif_screen("89a", 32, 16, GlobalTableOf16)
                           .append(gif_color_table(16))
                           .append(gif_extension(0xFE, "Sunset from the lighthouse pier.\r\n"))
                           .append(Bytes(sample_gif().data.substr(GifScreenSize + 16 * 3)));
  samples.push_back({"SUNSET.GIF", sunset, ImageFormat::GIF89a, Passed, 0});
  samples.push_back({"HARBOR.JPG", jpeg, ImageFormat::JPEG, Passed, 0});
  // A transfer protocol padded the last block with Ctrl-Z.
  samples.push_back({"PADDED.GIF", sample_gif().fill(100, 0x1A), ImageFormat::GIF89a, Passed, 100});
  samples.push_back({"PARTIAL.JPG", cut_last(jpeg, 3), ImageFormat::JPEG, PrematureEnd, 0});
  samples.push_back({"LOGO.BMP",
                     [] {
                       BmpFields f;
                       f.width = 16;
                       f.height = 16;
                       f.bits = 4;
                       return bmp_file(f);
                     }(),
                     ImageFormat::BMP, Passed, 0});
  // Found only under PNG_CHECK; the second was padded like PADDED.GIF.
  samples.push_back({"TIDES.PNG", sample_png(), ImageFormat::PNG, Passed, 0});
  samples.push_back(
      {"CHART.PNG", sound_png(24, 12, 4, 3).fill(64, 0x1A), ImageFormat::PNG, Passed, 64});
  samples.push_back({"README.TXT", Bytes("Pictures from the harbour festival.\r\n"),
                     ImageFormat::Unknown, Passed, 0});
  // An artpack's picture with its SAUCE record, padded in transfer before
  // it: under SAUCE only the padding is cut.
  SauceFields art;
  art.title = "Harbour lights";
  art.author = "Jo Sample";
  art.group = "Festival Crew";
  art.date = "19960519";
  art.tinfo[0] = 32;
  art.tinfo[1] = 16;
  art.tinfo[2] = 4;
  art.file_size = std::uint32_t(sample_gif().size() + 40);
  art.comments = {"Drawn for the harbour festival."};
  samples.push_back({"ARTPACK.GIF", sample_gif().fill(40, 0x1A).append(sauce_tail(art)),
                     ImageFormat::GIF89a, Passed, 40});
  // An ANSI screen with its record: unknown, described from the record.
  SauceFields screen;
  screen.title = "Welcome to the festival";
  screen.author = "Jo Sample";
  screen.group = "Festival Crew";
  screen.date = "19960520";
  screen.data_type = 1;
  screen.file_type = 1;
  screen.tinfo[0] = 80;
  screen.tinfo[1] = 3;
  screen.font = "IBM VGA";
  samples.push_back({"WELCOME.ANS",
                     Bytes("\x1b[0;1;33m  Harbour festival\x1b[0m\r\n"
                           "\x1b[36m  pictures uploaded this week\x1b[0m\r\n\r\n")
                         .append(sauce_tail(screen)),
                     ImageFormat::Unknown, Passed, 0});
  return samples;
}

void expect_sample(const CheckerSetup& setup, const Sample& s, const Bytes& file) {
  SCOPED_TRACE(s.name);
  Checked got = setup.check(file);
  EXPECT_EQ(s.format, got.format);
  EXPECT_EQ(s.result, got.result);
  EXPECT_EQ(s.junk_bytes, got.record.junk_bytes);
}

TEST(Samples, CommittedUploadAreaIsWhatTheBuildersMake) {
  CheckerSetup setup;
  setup.options.trim = true;
  setup.options.sauce = true;  // as the sample configuration has it
  for (const Sample& s : upload_samples()) {
    SCOPED_TRACE(s.name);
    const std::string committed = read_file(source_path(std::string("examples/upload/") + s.name));
    EXPECT_BYTES_EQ(s.file.data, committed);
    expect_sample(setup, s, Bytes(committed));
  }
}

// Writes the sample upload area into $PIXVET_SAMPLES_OUT, run as
//   PIXVET_SAMPLES_OUT=examples/upload build/pixvet2_formats_tests
//   --gtest_also_run_disabled_tests --gtest_filter=Samples.DISABLED_WriteUploadArea
TEST(Samples, DISABLED_WriteUploadArea) {
  CheckerSetup setup;
  setup.options.trim = true;
  setup.options.sauce = true;
  const char* out = std::getenv("PIXVET_SAMPLES_OUT");
  ASSERT_NE(nullptr, out) << "set PIXVET_SAMPLES_OUT to the target folder";
  for (const Sample& s : upload_samples()) {
    expect_sample(setup, s, s.file);
    write_file(std::string(out) + "/" + s.name, s.file.data);
    EXPECT_EQ(s.file.data, read_file(std::string(out) + "/" + s.name));
  }
}

// Writes a seed corpus for the fuzz targets into $PIXVET_SAMPLES_OUT: one
// sound file of each shape the builders make, each checked to pass.
TEST(Samples, DISABLED_WriteFuzzSeeds) {
  CheckerSetup setup;
  const char* out = std::getenv("PIXVET_SAMPLES_OUT");
  ASSERT_NE(nullptr, out) << "set PIXVET_SAMPLES_OUT to the target folder";
  BmpFields old_header;
  old_header.header_size = 12;
  BmpFields new_header;
  new_header.header_size = 64;
  new_header.bits = 24;
  BmpFields v4;
  v4.header_size = 108;
  v4.bits = 32;
  v4.compression = 3;
  BmpFields v5;
  v5.header_size = 124;
  v5.bits = 24;
  WebpParts every_still_part;
  every_still_part.icc = every_still_part.alpha = every_still_part.lossy = true;
  every_still_part.exif = every_still_part.xmp = true;
  const std::vector<std::pair<const char*, Bytes>> seeds = {
      {"gif87a.gif", gif_screen("87a", 4, 4, GlobalTableOf2)
                         .append(gif_color_table(2))
                         .append(gif_extension(0x02, "private"))
                         .append(gif_image(0, 0, 4, 4))
                         .u8(0x3B)},
      {"gif89a.gif", gif_screen("89a", 8, 8, GlobalTableOf4)
                         .append(gif_color_table(4))
                         .append(gif_extension(0xFE, "a comment"))
                         .append(gif_graphic_control())
                         .append(gif_extension(0xFF, "NETSCAPE2.0"))
                         .append(gif_image(0, 0, 8, 4, 0xC0))
                         .append(gif_image(0, 4, 8, 4))
                         .u8(0x3B)},
      {"gif_bands.gif", sample_gif()},
      {"jpeg_baseline.jpg", sound_jpeg(16, 8)},
      {"jpeg_progressive.jpg", jpeg_soi()
                                   .append(jpeg_jfif(1, 1))
                                   .append(jpeg_jfxx())
                                   .append(jpeg_comment("a comment"))
                                   .append(jpeg_dqt(0))
                                   .append(jpeg_dqt(0x11))
                                   .append(jpeg_sof(0xC2, 8, 16, 16, 3))
                                   .append(Bytes().u8(0xFF).u8(0xDD).be16(4).be16(1))
                                   .append(jpeg_flat_tables())
                                   .append(jpeg_sos(3, std::string("\x12\xFF\x00\xFF\xD1\x34", 6)))
                                   .append(jpeg_segment(0xE1, "Exif"))
                                   .append(jpeg_sos(3, "\x56"))
                                   .append(jpeg_eoi())},
      {"bmp_windows.bmp", bmp_file(BmpFields())},
      {"bmp_os2_old.bmp", bmp_file(old_header)},
      {"bmp_os2_new.bmp", bmp_file(new_header)},
      {"png_rgb.png", sample_png()},
      {"png_palette.png", png_signature()
                              .append(png_ihdr(8, 4, 2, 3, 1))
                              .append(png_chunk("gAMA", std::string("\0\0\xB1\x8F", 4)))
                              .append(png_plte(4))
                              .append(png_chunk("tRNS", std::string(1, '\0')))
                              .append(png_idat(8, 4, 2, 3))
                              .append(png_chunk("IDAT", ""))
                              .append(png_chunk("zTXt", std::string("Comment\0\0\x78\x9C", 11)))
                              .append(png_chunk("tIME", std::string(7, '\1')))
                              .append(png_iend())},
      {"png_grey16.png", sound_png(5, 3, 16, 0)},
      // Files from cameras and current editors, passed by the new settings.
      {"jpeg_exif.jpg", exif_jpeg(16, 8)},
      {"jpeg_metadata.jpg", jpeg_soi()
                                .append(jpeg_jfif(1, 2))
                                .append(jpeg_exif())
                                .append(jpeg_icc())
                                .append(jpeg_xmp())
                                .append(jpeg_dqt(0))
                                .append(jpeg_sof(0xC0, 8, 8, 16, 1))
                                .append(jpeg_flat_tables())
                                .append(jpeg_sos(1, jpeg_flat_scan(2)))
                                .append(jpeg_xmp())
                                .append(jpeg_eoi())},
      {"bmp_v4_bitfields.bmp", bmp_file(v4)},
      {"bmp_v5.bmp", bmp_file(v5)},
      {"webp_built_lossy.webp", webp_file(webp_vp8(8, 4))},
      {"webp_built_lossless.webp", sound_webp(8, 4)},
      {"webp_built_extended.webp", extended_webp(every_still_part, 6, 4)},
      {"webp_built_animated.webp", animated_webp(3, true)},
  };
  setup.options.jpeg_header = ExifHeader;
  setup.options.bmp_modern = true;
  for (const auto& [name, file] : seeds) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Passed, setup.check(file).result);
    write_file(std::string(out) + "/" + name, file.data);
  }
}

}  // namespace
