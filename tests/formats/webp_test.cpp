// (tests/formats/webp_test.cpp)
// Tests of the WebP checker and its metadata strip on files built chunk by
// chunk.
#include "formats/webp.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/host.h"
#include "tests/support/damage.h"
#include "tests/support/image_builders.h"
#include "tests/support/temp_dir.h"
#include "tests/support/webp_data.h"

namespace {

const std::int32_t TrueColour = 16777216;

TEST(CheckWebp, SoundFilesPassWithTheirMeasurements) {
  CheckerSetup setup;
  setup.options.trim = true;
  WebpParts everything;
  everything.icc = everything.alpha = everything.lossy = everything.exif = everything.xmp = true;
  WebpParts lossless_alpha;
  lossless_alpha.alpha = true;  // the flag alone: VP8L carries its own alpha
  struct Case {
    const char* what;
    Bytes file;
    Int width, height;
    Int variant;
    Int images;
  };
  const Case cases[] = {
      {"simple lossy", webp_file(webp_vp8(5, 3)), 5, 3, WebpLossy, 1},
      {"simple lossless", sound_webp(7, 9), 7, 9, WebpLossless, 1},
      {"simple lossless, 16384 x 16384", sound_webp(16384, 16384), 16384, 16384, WebpLossless, 1},
      {"simple, an unknown chunk after the bitstream",
       webp_file(webp_vp8l(4, 2).append(webp_chunk("abcd", "odd"))), 4, 2, WebpLossless, 1},
      {"extended, bitstream alone", extended_webp(WebpParts{}), 4, 2, WebpExtended, 1},
      {"extended, every still chunk", extended_webp(everything, 6, 5), 6, 5, WebpExtended, 1},
      {"extended lossless with the alpha flag", extended_webp(lossless_alpha), 4, 2, WebpExtended,
       1},
      {"extended, unknown chunks anywhere",
       webp_file(webp_vp8x(WebpExifFlag, 4, 2)
                     .append(webp_chunk("UNK1", "a"))
                     .append(webp_vp8l(4, 2))
                     .append(webp_chunk("UNK2", ""))
                     .append(webp_exif())
                     .append(webp_chunk("UNK3", "xyz"))),
       4, 2, WebpExtended, 1},
      {"animation of one frame", animated_webp(1), 2, 2, WebpExtended, 1},
      {"animation of three frames with metadata", animated_webp(3, true), 6, 2, WebpExtended, 3},
      {"animation, frames at the canvas's far corner, lossy with alpha",
       webp_file(webp_vp8x(WebpAnimationFlag | WebpAlphaFlag, 10, 8)
                     .append(webp_anim())
                     .append(webp_anmf(0, 0, 10, 8, webp_vp8l(10, 8)))
                     .append(webp_anmf(6, 4, 4, 4,
                                       webp_alph(4, 4)
                                           .append(webp_vp8(4, 4))
                                           .append(webp_chunk("UNKN", "in a frame"))))),
       10, 8, WebpExtended, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Checked got = setup.check(c.file);
    EXPECT_EQ(ImageFormat::WebP, got.format);
    EXPECT_EQ(Passed, got.result);
    EXPECT_EQ(c.width, got.record.width);
    EXPECT_EQ(c.height, got.record.height);
    EXPECT_EQ(TrueColour, got.record.colors);
    EXPECT_EQ(c.variant, got.record.variant);
    EXPECT_EQ(c.images, got.record.image_count);
    EXPECT_EQ(0, got.record.flags);
    EXPECT_EQ(0, got.record.junk_bytes);
    EXPECT_EQ(std::int32_t(c.file.size()), got.position);
  }
}

TEST(CheckWebp, EachFaultGivesItsCode) {
  CheckerSetup setup;
  const Bytes still = extended_webp(WebpParts{});
  const Bytes vp8 = webp_vp8(4, 2);
  const Bytes vp8l = webp_vp8l(4, 2);
  const Bytes x_plain = webp_vp8x(0, 4, 2);
  const Bytes x_animated = webp_vp8x(WebpAnimationFlag, 4, 2);
  const Bytes frame = webp_anmf(0, 0, 4, 2, webp_vp8l(4, 2));
  const Bytes animation = Bytes(x_animated).append(webp_anim()).append(frame);
  struct Case {
    const char* what;
    Bytes file;
    ResultCode want;
  };
  const Case cases[] = {
      // The container.
      {"RIFF header alone", webp_file(Bytes()), WebpBadChunk},
      {"a RIFF size past the end", webp_file(vp8l, 4 + vp8l.size() + 8), PrematureEnd},
      {"a RIFF size that ends inside the chunk", webp_file(vp8l, 4 + vp8l.size() - 2),
       WebpBadChunk},
      {"a RIFF size that leaves 4 bytes after the chunk",
       webp_file(Bytes(vp8l).fill(4, 0), 4 + vp8l.size() + 4), WebpBadChunk},
      {"a chunk size past the RIFF size", webp_file(webp_chunk("VP8L", vp8l_payload(4, 2), 4000)),
       WebpBadChunk},
      {"an odd size whose pad byte the RIFF size leaves out",
       webp_file(Bytes(vp8).append(webp_chunk("abcd", "x").prefix(9))), WebpBadChunk},
      {"a file that ends inside a chunk", cut_last(webp_file(vp8l), 1), PrematureEnd},
      // What comes first.
      {"an unknown chunk first", webp_file(webp_chunk("abcd", "").append(vp8l)), WebpChunkOrder},
      {"ALPH first", webp_file(webp_alph(4, 2).append(vp8)), WebpChunkOrder},
      {"a simple file with a second bitstream", webp_file(Bytes(vp8).append(vp8l)), WebpChunkOrder},
      {"a simple file with EXIF", webp_file(Bytes(vp8l).append(webp_exif())), WebpChunkOrder},
      // The bitstream headers.
      {"VP8 shorter than its header", webp_file(webp_chunk("VP8 ", vp8_payload(4, 2).substr(0, 9))),
       WebpBadChunk},
      {"VP8 not a key frame", webp_file(webp_chunk("VP8 ", "\x01" + vp8_payload(4, 2).substr(1))),
       WebpBadImageHeader},
      {"VP8 start code wrong", set_byte(webp_file(vp8), 20 + 4, 0x02), WebpBadImageHeader},
      {"VP8 width 0", webp_file(webp_vp8(0, 2)), WebpBadImageHeader},
      {"VP8 height 0", webp_file(webp_vp8(4, 0)), WebpBadImageHeader},
      {"VP8L shorter than its header",
       webp_file(webp_chunk("VP8L", vp8l_payload(4, 2).substr(0, 4))), WebpBadChunk},
      {"VP8L signature wrong", set_byte(webp_file(vp8l), 20, 0x2E), WebpBadImageHeader},
      {"VP8L version 1", or_byte(webp_file(vp8l), 20 + 4, 0x20), WebpBadImageHeader},
      // The extended header and the order.
      {"VP8X shorter than 10 bytes",
       webp_file(webp_chunk("VP8X", std::string(9, '\0')).append(vp8l)), WebpBadChunk},
      {"VP8X without an image", webp_file(x_plain), WebpChunkOrder},
      {"VP8X twice", webp_file(Bytes(x_plain).append(x_plain).append(vp8l)), WebpChunkOrder},
      {"two bitstreams", webp_file(Bytes(x_plain).append(vp8l).append(vp8l)), WebpChunkOrder},
      {"ICCP without its flag", webp_file(Bytes(x_plain).append(webp_iccp()).append(vp8l)),
       WebpBadExtendedHeader},
      {"the ICC flag without ICCP", webp_file(webp_vp8x(WebpIccFlag, 4, 2).append(vp8l)),
       WebpBadExtendedHeader},
      {"ICCP after the bitstream",
       webp_file(webp_vp8x(WebpIccFlag, 4, 2).append(vp8l).append(webp_iccp())), WebpChunkOrder},
      {"EXIF without its flag", webp_file(Bytes(x_plain).append(vp8l).append(webp_exif())),
       WebpBadExtendedHeader},
      {"the EXIF flag without EXIF", webp_file(webp_vp8x(WebpExifFlag, 4, 2).append(vp8l)),
       WebpBadExtendedHeader},
      {"EXIF before the bitstream",
       webp_file(webp_vp8x(WebpExifFlag, 4, 2).append(webp_exif()).append(vp8l)), WebpChunkOrder},
      {"XMP without its flag", webp_file(Bytes(x_plain).append(vp8l).append(webp_xmp())),
       WebpBadExtendedHeader},
      {"the XMP flag without XMP", webp_file(webp_vp8x(WebpXmpFlag, 4, 2).append(vp8l)),
       WebpBadExtendedHeader},
      {"XMP before EXIF",
       webp_file(webp_vp8x(WebpExifFlag | WebpXmpFlag, 4, 2)
                     .append(vp8l)
                     .append(webp_xmp())
                     .append(webp_exif())),
       WebpChunkOrder},
      {"ALPH without the alpha flag", webp_file(Bytes(x_plain).append(webp_alph(4, 2)).append(vp8)),
       WebpBadExtendedHeader},
      {"ALPH with compression 2",
       webp_file(webp_vp8x(WebpAlphaFlag, 4, 2).append(webp_alph(4, 2, 0x02)).append(vp8)),
       WebpBadImageHeader},
      {"ALPH after the bitstream",
       webp_file(webp_vp8x(WebpAlphaFlag, 4, 2).append(vp8).append(webp_alph(4, 2))),
       WebpChunkOrder},
      {"a still image not the canvas's size", webp_file(Bytes(x_plain).append(webp_vp8l(4, 3))),
       WebpOutsideCanvas},
      {"a canvas of more than 2^32 - 1 pixels",
       webp_file(webp_vp8x(0, 0x10000, 0x10000).append(vp8l)), WebpBadExtendedHeader},
      // Animation.
      {"ANIM without the animation flag",
       webp_file(Bytes(x_plain).append(webp_anim()).append(frame)), WebpBadExtendedHeader},
      {"the animation flag with a still image", webp_file(Bytes(x_animated).append(vp8l)),
       WebpBadExtendedHeader},
      {"the animation flag without ANIM", webp_file(Bytes(x_animated)), WebpBadExtendedHeader},
      {"ANMF before ANIM", webp_file(Bytes(x_animated).append(frame).append(webp_anim())),
       WebpChunkOrder},
      {"ANIM without a frame", webp_file(Bytes(x_animated).append(webp_anim())), WebpChunkOrder},
      {"ANIM shorter than 6 bytes",
       webp_file(Bytes(x_animated).append(webp_chunk("ANIM", "abcde")).append(frame)),
       WebpBadChunk},
      {"ANMF shorter than its header",
       webp_file(Bytes(x_animated).append(webp_anim()).append(webp_chunk("ANMF", "short"))),
       WebpBadChunk},
      {"a frame without a bitstream",
       webp_file(Bytes(x_animated).append(webp_anim()).append(webp_anmf(0, 0, 4, 2, Bytes()))),
       WebpChunkOrder},
      {"a frame with two bitstreams",
       webp_file(Bytes(x_animated)
                     .append(webp_anim())
                     .append(webp_anmf(0, 0, 4, 2, Bytes(vp8l).append(vp8l)))),
       WebpChunkOrder},
      {"a frame holding EXIF",
       webp_file(Bytes(x_animated)
                     .append(webp_anim())
                     .append(webp_anmf(0, 0, 4, 2, Bytes(vp8l).append(webp_exif())))),
       WebpChunkOrder},
      {"a frame whose chunk runs past it",
       webp_file(Bytes(x_animated)
                     .append(webp_anim())
                     .append(webp_anmf(0, 0, 4, 2, webp_chunk("VP8L", vp8l_payload(4, 2), 40)))
                     .fill(40, 0)),
       WebpBadChunk},
      {"a frame one pixel wider than the canvas",
       webp_file(
           Bytes(x_animated).append(webp_anim()).append(webp_anmf(0, 0, 5, 2, webp_vp8l(5, 2)))),
       WebpOutsideCanvas},
      {"a frame placed past the canvas's right edge",
       webp_file(
           Bytes(x_animated).append(webp_anim()).append(webp_anmf(2, 0, 4, 2, webp_vp8l(4, 2)))),
       WebpOutsideCanvas},
      {"a frame placed below the canvas",
       webp_file(
           Bytes(x_animated).append(webp_anim()).append(webp_anmf(0, 2, 4, 2, webp_vp8l(4, 2)))),
       WebpOutsideCanvas},
      {"a frame's bitstream not the frame's size",
       webp_file(
           Bytes(x_animated).append(webp_anim()).append(webp_anmf(0, 0, 4, 2, webp_vp8l(2, 2)))),
       WebpOutsideCanvas},
      {"ALPH in a frame without the alpha flag",
       webp_file(Bytes(x_animated)
                     .append(webp_anim())
                     .append(webp_anmf(0, 0, 4, 2, webp_alph(4, 2).append(vp8)))),
       WebpBadExtendedHeader},
      {"ALPH after the frame's bitstream",
       webp_file(webp_vp8x(WebpAnimationFlag | WebpAlphaFlag, 4, 2)
                     .append(webp_anim())
                     .append(webp_anmf(0, 0, 4, 2, Bytes(vp8).append(webp_alph(4, 2))))),
       WebpChunkOrder},
      {"EXIF between frames",
       webp_file(webp_vp8x(WebpAnimationFlag | WebpExifFlag, 4, 2)
                     .append(webp_anim())
                     .append(frame)
                     .append(webp_exif())
                     .append(frame)),
       WebpChunkOrder},
      {"ANIM twice", webp_file(Bytes(animation).append(webp_anim())), WebpChunkOrder},
      {"a still bitstream after the frames", webp_file(Bytes(animation).append(vp8l)),
       WebpBadExtendedHeader},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Checked got = setup.check(c.file);
    ASSERT_EQ(ImageFormat::WebP, got.format);
    EXPECT_EQ(c.want, got.result);
    EXPECT_EQ(0, got.record.junk_bytes);
  }
  ASSERT_EQ(Passed, setup.check(still).result);
  ASSERT_EQ(Passed, setup.check(webp_file(animation)).result);
}

TEST(CheckWebp, TheFirstFaultInTheFileDecides) {
  CheckerSetup setup;
  const Bytes vp8l = webp_vp8l(4, 2);
  struct Case {
    const char* what;
    Bytes file;
    ResultCode want;
  };
  const Case cases[] = {
      {"a bad VP8L header, then a chunk past the RIFF size",
       webp_file(Bytes(set_byte(vp8l, 8, 0)).append(webp_chunk("abcd", "", 100))),
       WebpBadImageHeader},
      {"EXIF without its flag before an ICC flag without ICCP",
       webp_file(webp_vp8x(WebpIccFlag, 4, 2).append(vp8l).append(webp_exif())),
       WebpBadExtendedHeader},
      {"a frame outside the canvas before a frame without a bitstream",
       webp_file(webp_vp8x(WebpAnimationFlag, 4, 2)
                     .append(webp_anim())
                     .append(webp_anmf(2, 0, 4, 2, webp_vp8l(4, 2)))
                     .append(webp_anmf(0, 0, 4, 2, Bytes()))),
       WebpOutsideCanvas},
      {"a second bitstream before a chunk that runs past the file",
       webp_file(Bytes(vp8l).append(vp8l).append(webp_chunk("abcd", "", 1000)), 2000),
       WebpChunkOrder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.want, setup.check(c.file).result);
  }
}

TEST(CheckWebp, BytesAfterTheRiffSizeAreJunkToCut) {
  CheckerSetup setup;
  for (const Bytes& sound : {sound_webp(), extended_webp(WebpParts{}), animated_webp(2, true)}) {
    Bytes after = Bytes(sound).append(webp_vp8l(4, 2)).fill(7, 0x55);  // chunk-like, or not
    const std::int32_t junk = std::int32_t(after.size() - sound.size());
    setup.options.trim = false;
    Checked got = setup.check(after);
    EXPECT_EQ(Passed, got.result);
    EXPECT_EQ(0, got.record.junk_bytes);

    setup.options.trim = true;
    got = setup.check(after);
    EXPECT_EQ(Passed, got.result);
    EXPECT_EQ(junk, got.record.junk_bytes);
    EXPECT_EQ(std::int32_t(sound.size()), got.position);

    // Cut as well when the minimum fails the file.
    setup.options.minimum = {100, 0, 0};
    got = setup.check(after);
    EXPECT_EQ(BelowMinimum, got.result);
    EXPECT_EQ(junk, got.record.junk_bytes);
    setup.options.minimum = {};
  }
}

TEST(CheckWebp, MinimumResolutionFailsOnAnyOfItsThreeValues) {
  CheckerSetup setup;
  const Bytes file = extended_webp(WebpParts{}, 64, 32);
  struct Case {
    MinResolution minimum;
    ResultCode want;
  };
  const Case cases[] = {
      {{0, 0, 0}, Passed},
      {{64, 32, TrueColour}, Passed},
      {{65, 0, 0}, BelowMinimum},
      {{0, 33, 0}, BelowMinimum},
      {{0, 0, TrueColour + 1}, BelowMinimum},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.minimum.width << "," << c.minimum.height << "," << c.minimum.colors);
    setup.options.minimum = c.minimum;
    EXPECT_EQ(c.want, setup.check(file).result);
  }
}

TEST(CheckWebp, CanvasesAbove32767AsEachBuildHoldsThem) {
  CheckerSetup setup;
  // The canvas of an animation may be 2^24 wide; its frames are not decoded here.
  struct Case {
    std::uint32_t width, height;
    Int pixvet_width, pixvet_height;  // the low 16 bits
  };
  const Case cases[] = {
      {32768, 2, -32768, 2},
      {40000, 70000, -25536, 4464},
      {0x1000000, 2, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    Bytes file = webp_file(webp_vp8x(WebpAnimationFlag, c.width, c.height)
                               .append(webp_anim())
                               .append(webp_anmf(0, 0, 2, 2, webp_vp8l(2, 2))));
    Checked got = setup.check(file);
    EXPECT_EQ(Passed, got.result);
    EXPECT_EQ((IntBits == 16) ? c.pixvet_width : Int(c.width), got.record.width);
    EXPECT_EQ((IntBits == 16) ? c.pixvet_height : Int(c.height), got.record.height);
  }
}

TEST(CheckWebp, InformationOnlyStopsOnceTheSizeIsKnown) {
  CheckerSetup setup;
  setup.options.info_only = true;
  setup.options.minimum = {1000, 1000, 0};
  struct Case {
    const char* what;
    Bytes file;
    Int width, height, images;
  };
  // What follows the size would fail each file.
  const Case cases[] = {
      {"simple", webp_file(webp_vp8l(9, 7).append(webp_exif())), 9, 7, 1},
      {"extended", webp_file(webp_vp8x(0, 12, 10).append(webp_vp8l(4, 2))), 12, 10, 1},
      {"animated", webp_file(webp_vp8x(WebpAnimationFlag, 12, 10)), 12, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Checked got = setup.check(c.file);
    EXPECT_EQ(Passed, got.result);
    EXPECT_EQ(c.width, got.record.width);
    EXPECT_EQ(c.height, got.record.height);
    EXPECT_EQ(c.images, got.record.image_count);
  }
}

TEST(CheckWebp, CutAtEveryLengthEndsPrematurely) {
  CheckerSetup setup;
  setup.options.trim = true;
  WebpParts everything;
  everything.icc = everything.alpha = everything.lossy = everything.exif = everything.xmp = true;
  const Bytes sounds[] = {webp_file(webp_vp8(4, 2)), sound_webp(), extended_webp(everything),
                          animated_webp(2, true)};
  for (const Bytes& sound : sounds) {
    ASSERT_EQ(Passed, setup.check(sound).result);
    for (std::size_t length = 0; length < sound.size(); ++length) {
      SCOPED_TRACE(length);
      Checked got = setup.check(sound.prefix(length));
      if (length < 12) {
        EXPECT_EQ(ImageFormat::Unknown, got.format);
        continue;
      }
      // The RIFF size still counts the lost bytes.
      EXPECT_EQ(PrematureEnd, got.result);
      EXPECT_EQ(0, got.record.junk_bytes);
      EXPECT_LE(got.position, std::int32_t(length));
    }
  }
}

TEST(CheckWebp, ChunksAcrossABufferRefillAreReadWhole) {
  CheckerSetup setup;
  setup.options.trim = true;
  // 4096 is pixvet's disk buffer; the host streams refill every
  // StreamBufferSize bytes. An unknown chunk before the bitstream ends a few
  // bytes before the boundary, so the VP8L head, its header or its end stand
  // across it.
  for (std::size_t boundary : {std::size_t(4096), std::size_t(host::StreamBufferSize)}) {
    for (std::size_t before = 1; before <= 14; ++before) {
      SCOPED_TRACE(testing::Message() << before << " before " << boundary);
      const Bytes head = webp_vp8x(WebpXmpFlag, 4, 2);
      const std::size_t filler = boundary - before - 12 - head.size() - 8;
      Bytes chunks = Bytes(head)
                         .append(webp_chunk("FILL", std::string(filler, '\x5A')))
                         .append(webp_vp8l(4, 2))
                         .append(webp_xmp());
      Bytes file = webp_file(chunks);
      const std::int32_t end = std::int32_t(file.size());
      file.text("trailing");
      Checked got = setup.check(file);
      EXPECT_EQ(Passed, got.result);
      EXPECT_EQ(end, got.position);
      EXPECT_EQ(8, got.record.junk_bytes);

      // A fault in the header across the boundary is still seen.
      Bytes bad = set_byte(webp_file(chunks), webp_chunk_at(file, "VP8L") + 8, 0x2E);
      EXPECT_EQ(WebpBadImageHeader, setup.check(bad).result);
    }
  }
}

TEST(CheckWebp, ThousandsOfFramesAndChunksAreWalkedThrough) {
  CheckerSetup setup;
  Bytes chunks = webp_vp8x(WebpAnimationFlag, 2, 2).append(webp_anim());
  const Bytes frame = webp_anmf(0, 0, 2, 2, webp_vp8l(2, 2));
  const Bytes tiny = webp_chunk("tiNy", "");
  for (int i = 0; i < 5000; ++i) chunks.append(frame).append(tiny);
  const Bytes file = webp_file(chunks);
  Checked got = setup.check(file);
  EXPECT_EQ(Passed, got.result);
  EXPECT_EQ(5000, got.record.image_count);
  EXPECT_EQ(std::int32_t(file.size()), got.position);

  // One frame among them outside the canvas is found.
  const Bytes one_outside = set_byte(file, webp_chunk_at(file, "ANMF", 3210) + 8, 1);
  EXPECT_EQ(WebpOutsideCanvas, setup.check(one_outside).result);
}

}  // namespace
