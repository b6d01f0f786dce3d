// (tests/formats/gif_decode_test.cpp)
// Tests of the GIF image data verifier (DECODE_CHECK), run through the
// choice of checker on files built byte by byte and on real encoders' files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "formats/gif.h"
#include "tests/support/damage.h"
#include "tests/support/gif_data.h"
#include "tests/support/image_builders.h"
#include "tests/support/temp_dir.h"

namespace {

const unsigned Trailer = 0x3B;
const unsigned Interlaced = 0x40;  // in an image descriptor's packed byte

// With a minimum code size of 2: the clear and end codes, and the first
// entry a clear leaves free.
const unsigned Clear2 = 4;
const unsigned End2 = 5;
const unsigned FirstFree2 = 6;

// A GIF89a of width x height with a 4-colour global table holding images.
Bytes gif_of(unsigned width, unsigned height, const Bytes& images) {
  return gif_screen("89a", width, height, GlobalTableOf4)
      .append(gif_color_table(4))
      .append(images)
      .u8(Trailer);
}

// An image at 0,0 whose data is the given sub-blocks (each at most 255
// bytes), then the terminator.
Bytes image_with_blocks(unsigned width, unsigned height, unsigned min_code_size,
                        const std::vector<std::string>& blocks, unsigned packed = 0) {
  Bytes image = Bytes().u8(0x2C).le16(0).le16(0).le16(width).le16(height).u8(packed);
  image.u8(min_code_size);
  for (const std::string& block : blocks) image.u8(unsigned(block.size())).text(block);
  return image.u8(0);
}

// An image at 0,0 of width x height whose data is codes (minimum code size
// 2), packed as a decoder reads them.
Bytes image_of_codes(unsigned width, unsigned height, const std::vector<unsigned>& codes,
                     unsigned packed = 0) {
  return gif_image_with_data(0, 0, width, height, packed, 2, gif_pack_codes(2, codes));
}

// pixels of colour 0 and 1 in turn.
std::vector<unsigned> alternating(std::size_t count) {
  std::vector<unsigned> pixels(count);
  for (std::size_t i = 0; i < count; ++i) pixels[i] = unsigned(i % 2);
  return pixels;
}

// An image at 0,0 of width x height whose data codes count pixels.
Bytes image_of_pixels(unsigned width, unsigned height, std::size_t count, unsigned packed = 0) {
  return gif_image_with_data(0, 0, width, height, packed, 2, gif_lzw(2, alternating(count)));
}

struct Case {
  const char* what;
  Bytes file;
  ResultCode want;  // with DECODE_CHECK
};

// Each case with DECODE_CHECK gives its code, and without it the walk's:
// these walks all pass, since the walk never reads the image data.
void expect_cases(const Case* cases, std::size_t count) {
  CheckerSetup setup;
  for (std::size_t i = 0; i < count; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    setup.options.decode = true;
    EXPECT_EQ(c.want, setup.check(c.file).result);
    setup.options.decode = false;
    EXPECT_EQ(Passed, setup.check(c.file).result);
  }
}

TEST(DecodeGif, SoundImageDataPasses) {
  const std::string padded_bits = gif_pack_codes(2, {Clear2, 0, 1, 0, 1, End2});
  std::string high_bits_set = padded_bits;
  high_bits_set.back() = char(std::uint8_t(high_bits_set.back()) | 0xF0);
  const Case cases[] = {
      {"GIF89a, 4 colours", sound_gif(), Passed},
      {"GIF87a, 1-bit table, minimum code size 2",
       gif_screen("87a", 2, 2, GlobalTableOf2)
           .append(gif_color_table(2))
           .append(gif_image(0, 0, 2, 2))
           .u8(Trailer),
       Passed},
      {"minimum code size 8, 256 colours",
       gif_screen("89a", 16, 16, GlobalTableOf256)
           .append(gif_color_table(256))
           .append(gif_image_with_data(0, 0, 16, 16, 0, 8, gif_lzw(8, gif_noise_pixels(256, 256))))
           .u8(Trailer),
       Passed},
      {"a code equal to the next free entry (KwKwK)",
       gif_of(3, 1, image_of_codes(3, 1, {Clear2, 0, FirstFree2, End2})), Passed},
      // The table reaches 8 entries at the fourth code: the last three are
      // 4 bits wide.
      {"codes that grow to 4 bits",
       gif_of(5, 1, image_of_codes(5, 1, {Clear2, 0, 1, 0, 1, 1, End2})), Passed},
      {"no clear code first", gif_of(4, 1, image_of_codes(4, 1, {0, 1, 0, 1, End2})), Passed},
      {"a clear code before the end code",
       gif_of(4, 1, image_of_codes(4, 1, {Clear2, 0, 1, 0, 1, Clear2, End2})), Passed},
      {"set padding bits after the end code",
       gif_of(4, 1, gif_image_with_data(0, 0, 4, 1, 0, 2, high_bits_set)), Passed},
      {"zero bytes after the end code in its sub-block",
       gif_of(4, 1, gif_image_with_data(0, 0, 4, 1, 0, 2, padded_bits + std::string(3, '\0'))),
       Passed},
      // What follows the end code up to the terminator is skipped, as
      // decoders skip it: the picture shows whole.
      {"a non-zero byte after the end code in its sub-block",
       gif_of(4, 1,
              gif_image_with_data(0, 0, 4, 1, 0, 2,
                                  gif_pack_codes(2, {Clear2, 0, 1, 0, 1, End2}) + "\x01")),
       Passed},
      {"a zero sub-block after the end code's",
       gif_of(4, 1,
              image_with_blocks(
                  4, 1, 2, {gif_pack_codes(2, {Clear2, 0, 1, 0, 1, End2}), std::string(1, '\0')})),
       Passed},
      // Read on as codes, 0x54 would be a clear and a second end code:
      // skipped as every decoder skips it.
      {"a sub-block of a clear and an end code after the end code's",
       gif_of(4, 1,
              image_with_blocks(4, 1, 2, {gif_pack_codes(2, {Clear2, 0, 1, 0, 1, End2}), "\x54"})),
       Passed},
      // The codes run on across sub-blocks: the end code starts in the
      // first and ends in the second.
      {"the codes split across sub-blocks",
       gif_of(4, 1, image_with_blocks(4, 1, 2, {padded_bits.substr(0, 2), padded_bits.substr(2)})),
       Passed},
      {"interlaced", gif_of(4, 4, image_of_pixels(4, 4, 16, Interlaced)), Passed},
      {"two images, an extension and stray bytes between them",
       gif_of(4, 2,
              Bytes(gif_image(0, 0, 4, 2))
                  .append(gif_extension(0xFE, "between"))
                  .u8(0x00)
                  .append(gif_image(0, 0, 2, 1))),
       Passed},
  };
  expect_cases(cases, sizeof cases / sizeof cases[0]);
}

TEST(DecodeGif, DamagedImageDataFailsWithTheWalkPassing) {
  const Bytes sound = gif_of(4, 2, image_of_pixels(4, 2, 8));
  const std::size_t codes_at = gif_image_data_at(sound) + 2;  // past code size and count
  const Case cases[] = {
      // The second code, pixel 0 in bits 3-5, made 4: a clear, one pixel less.
      {"a flipped bit making a pixel the clear code", or_byte(sound, codes_at, 0x20),
       ImageDataDamaged},
      {"a code beyond the next free entry",
       gif_of(3, 1, image_of_codes(3, 1, {Clear2, 0, FirstFree2 + 1, End2})), ImageDataDamaged},
      // Sized as if the code stood for one pixel, so that only the code
      // itself can fail them.
      {"the first code after a clear not a root (KwKwK with nothing before)",
       gif_of(1, 1, image_of_codes(1, 1, {Clear2, FirstFree2, End2})), ImageDataDamaged},
      {"a non-root after a later clear",
       gif_of(3, 1, image_of_codes(3, 1, {Clear2, 0, 1, Clear2, FirstFree2, End2})),
       ImageDataDamaged},
      {"the first code not a root, no clear",
       gif_of(1, 1, image_of_codes(1, 1, {FirstFree2, End2})), ImageDataDamaged},
      {"no end code: the stream ends after every pixel",
       gif_of(4, 1, image_of_codes(4, 1, {Clear2, 0, 1, 0, 1})), ImageDataDamaged},
      {"no data sub-block at all", gif_of(4, 1, image_with_blocks(4, 1, 2, {})), ImageDataDamaged},
      {"one pixel too few", gif_of(4, 2, image_of_pixels(4, 2, 7)), ImageDataDamaged},
      {"one pixel too many", gif_of(4, 2, image_of_pixels(4, 2, 9)), ImageDataDamaged},
      {"too many through a long entry",
       gif_of(3, 1, image_of_codes(3, 1, {Clear2, 0, 1, FirstFree2, End2})), ImageDataDamaged},
      {"interlaced, one row short", gif_of(4, 4, image_of_pixels(4, 4, 12, Interlaced)),
       ImageDataDamaged},
      {"the second image damaged, the first sound",
       gif_of(4, 2, Bytes(gif_image(0, 0, 4, 2)).append(image_of_pixels(4, 2, 7))),
       ImageDataDamaged},
      {"the first image damaged, the second sound",
       gif_of(4, 2, Bytes(image_of_pixels(4, 2, 9)).append(gif_image(0, 0, 4, 2))),
       ImageDataDamaged},
  };
  expect_cases(cases, sizeof cases / sizeof cases[0]);
}

TEST(DecodeGif, FlippedBitThatOnlyChangesAColourPasses) {
  // The same second code made 1: a pixel of another colour, which nothing in
  // the data can tell from the first. This also shows that the flip that
  // fails above hits the code it means to.
  const Bytes sound = gif_of(4, 2, image_of_pixels(4, 2, 8));
  const std::size_t codes_at = gif_image_data_at(sound) + 2;
  CheckerSetup setup;
  setup.options.decode = true;
  EXPECT_EQ(Passed, setup.check(sound).result);
  EXPECT_EQ(Passed, setup.check(or_byte(sound, codes_at, 0x08)).result);
  EXPECT_EQ(ImageDataDamaged, setup.check(or_byte(sound, codes_at, 0x20)).result);
}

TEST(DecodeGif, MinimumCodeSizeOutsideTwoToEightIsImpossible) {
  const Bytes sound = gif_of(4, 2, image_of_pixels(4, 2, 8));
  const std::size_t size_at = gif_image_data_at(sound);
  const Bytes two_images = gif_of(4, 2, Bytes(gif_image(0, 0, 4, 2)).append(gif_image(0, 0, 4, 2)));
  std::vector<Case> cases;
  for (unsigned size : {0u, 1u, 9u, 12u, 255u}) {
    cases.push_back({"first image", set_byte(sound, size_at, size), ImpossibleHeader});
  }
  cases.push_back({"second image, size 9",
                   set_byte(two_images, gif_image_data_at(two_images, 1), 9), ImpossibleHeader});
  // The first fault met decides.
  cases.push_back(
      {"size 9 after a damaged first image",
       gif_of(
           4, 2,
           Bytes(image_of_pixels(4, 2, 7)).append(gif_image_with_data(0, 0, 4, 2, 0, 9, "\x01"))),
       ImageDataDamaged});
  expect_cases(cases.data(), cases.size());
}

TEST(DecodeGif, RealEncodersFilesPassAndTheirDamageFails) {
  CheckerSetup setup;
  setup.options.decode = true;
  for (const char* name : {"gif87a.gif", "gif89a_comment.gif"}) {
    SCOPED_TRACE(name);
    const Bytes file(read_file(std::string(PIXVET_SOURCE_DIR) + "/tests/data/" + name));
    ASSERT_FALSE(file.data.empty());
    EXPECT_EQ(Passed, setup.check(file).result);
    const std::size_t size_at = gif_image_data_at(file);
    EXPECT_EQ(ImpossibleHeader, setup.check(set_byte(file, size_at, 9)).result);
    // The image one row taller than its codes fill (the screen too, so that
    // the walk still passes).
    Bytes taller = file;
    const std::size_t height_at = size_at - 3;  // descriptor: height, packed, then the data
    taller.data[height_at] = char(taller.data[height_at] + 1);
    taller.data[8] = char(taller.data[8] + 1);  // the screen's height
    EXPECT_EQ(Passed, CheckerSetup().check(taller).result);
    EXPECT_EQ(ImageDataDamaged, setup.check(taller).result);
  }
}

// A large image fills the table over and over and its data runs past the
// stream's 64 KiB buffer, so the codes are read across refills.
TEST(DecodeGif, LargeImageAcrossBufferRefillsAndFullTables) {
  const unsigned width = 320, height = 300;
  const std::vector<unsigned> pixels = gif_noise_pixels(std::size_t(width) * height, 256);
  // A row to spare on the screen for the image one row too tall.
  const Bytes head =
      gif_screen("89a", width, height + 1, GlobalTableOf256).append(gif_color_table(256));
  auto file_of = [&](const std::vector<unsigned>& codes, unsigned image_height) {
    return Bytes(head)
        .append(gif_image_with_data(0, 0, width, image_height, 0, 8, gif_pack_codes(8, codes)))
        .u8(Trailer);
  };
  const std::vector<unsigned> cleared = gif_lzw_codes(8, pixels, FullTable::Clear);
  const std::vector<unsigned> deferred = gif_lzw_codes(8, pixels, FullTable::Keep);
  std::size_t clears = 0;
  for (unsigned code : cleared) clears += (code == 256);
  ASSERT_GT(clears, 3u);  // the table filled and started again
  ASSERT_GT(deferred.size(), 2u * 4096);
  ASSERT_EQ(1, std::count(deferred.begin(), deferred.end(), 256u));

  // After the refill, with pixels still to come: a clear and then a code
  // that is no root.
  std::vector<unsigned> broken = cleared;
  broken.insert(broken.end() - 3, {256, 258});
  const std::vector<unsigned> before_broken(cleared.begin(), cleared.end() - 3);
  ASSERT_GT(head.size() + gif_pack_codes(8, before_broken).size(), 65536u);

  CheckerSetup setup;
  setup.options.decode = true;
  const Bytes sound_cleared = file_of(cleared, height);
  const Bytes sound_deferred = file_of(deferred, height);
  ASSERT_GT(sound_cleared.size(), 2u * 65536);
  EXPECT_EQ(Passed, setup.check(sound_cleared).result);
  EXPECT_EQ(Passed, setup.check(sound_deferred).result);
  EXPECT_EQ(ImageDataDamaged, setup.check(file_of(broken, height)).result);
  // Every pixel decoded, one row missing at the very end.
  EXPECT_EQ(ImageDataDamaged, setup.check(file_of(cleared, height + 1)).result);
  EXPECT_EQ(ImageDataDamaged, setup.check(file_of(deferred, height - 1)).result);
  setup.options.decode = false;
  EXPECT_EQ(Passed, setup.check(file_of(broken, height)).result);
}

// Long entries repeated make a count that passes 2^32: stopped as soon as
// it passes the image, it cannot wrap round to the image's size.
TEST(DecodeGif, PixelCountCannotWrapRound) {
  const unsigned size = 10;  // a 10 x 10 image
  // A KwKwK chain: each code the next free entry, one pixel longer than the
  // last, until the table is full with 4095 standing for 4091 pixels.
  std::vector<unsigned> codes = {Clear2, 0};
  std::uint64_t pixels = 1;
  for (unsigned code = FirstFree2; code < 4096; ++code) {
    codes.push_back(code);
    pixels += code - 4;
  }
  const std::uint64_t want = (std::uint64_t(1) << 32) + size * size;
  codes.insert(codes.end(), std::size_t((want - pixels) / 4091), 4095);
  codes.insert(codes.end(), std::size_t((want - pixels) % 4091), 0);
  codes.push_back(End2);
  const Bytes file = gif_of(size, size, image_of_codes(size, size, codes));
  CheckerSetup setup;
  setup.options.decode = true;
  EXPECT_EQ(ImageDataDamaged, setup.check(file).result);
}

// Cut at every length, a file's result under DECODE_CHECK is the walk's:
// where the walk passes, the image data it passed over is whole.
TEST(DecodeGif, CutFilesKeepTheWalksResult) {
  const Bytes file = gif_of(8, 4,
                            Bytes(gif_graphic_control())
                                .append(gif_image(0, 0, 8, 4))
                                .append(gif_extension(0xFE, "a comment"))
                                .append(gif_image(0, 0, 4, 2, Interlaced)));
  CheckerSetup setup;
  for (std::size_t length = 0; length <= file.size(); ++length) {
    SCOPED_TRACE(length);
    const Bytes cut = cut_at(file, length);
    setup.options.decode = false;
    const ResultCode walk = setup.check(cut).result;
    setup.options.decode = true;
    EXPECT_EQ(walk, setup.check(cut).result);
  }
}

TEST(DecodeGif, FailedDecodeCutsNoJunk) {
  const Bytes junk = Bytes().fill(5, 0x1A);
  const Bytes damaged = Bytes(gif_of(4, 2, image_of_pixels(4, 2, 7))).append(junk);
  const Bytes sound = Bytes(sound_gif()).append(junk);
  CheckerSetup setup;
  setup.options.trim = true;
  setup.options.decode = true;
  Checked got = setup.check(sound);
  EXPECT_EQ(Passed, got.result);
  EXPECT_EQ(5, got.record.junk_bytes);
  got = setup.check(damaged);
  EXPECT_EQ(ImageDataDamaged, got.result);
  EXPECT_EQ(0, got.record.junk_bytes);
  setup.options.decode = false;
  got = setup.check(damaged);
  EXPECT_EQ(Passed, got.result);
  EXPECT_EQ(5, got.record.junk_bytes);
}

TEST(DecodeGif, InformationOnlyAndFailedWalksAreNotDecoded) {
  const Bytes damaged = gif_of(4, 2, image_of_pixels(4, 2, 7));
  CheckerSetup setup;
  setup.options.decode = true;
  setup.options.info_only = true;
  EXPECT_EQ(Passed, setup.check(damaged).result);
  setup.options.info_only = false;
  // A GIF87a with a comment extension fails its walk: the walk's code stands.
  const Bytes in87a = gif_screen("87a", 4, 2, GlobalTableOf4)
                          .append(gif_color_table(4))
                          .append(gif_extension(0xFE, "x"))
                          .append(image_of_pixels(4, 2, 7))
                          .u8(Trailer);
  EXPECT_EQ(GifExtensionIn87a, setup.check(in87a).result);
}

}  // namespace
