// (tests/formats/png_test.cpp)
// Tests of the PNG checker on files built chunk by chunk.
#include "formats/png.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/host.h"
#include "tests/support/damage.h"
#include "tests/support/image_builders.h"

namespace {

const std::uint32_t WrongCrc = 0x00010000;  // a mask for flip_crc

// Signature and an RGB IHDR of 4 x 2: what precedes the other chunks in
// most fixtures.
Bytes png_start(unsigned colour_type = 2, unsigned depth = 8) {
  return png_signature().append(png_ihdr(4, 2, depth, colour_type));
}

// Image data and IEND.
Bytes png_rest(unsigned colour_type = 2, unsigned depth = 8) {
  return png_idat(4, 2, depth, colour_type).append(png_iend());
}

// A chunk with a length field of its own choosing, no data behind it.
Bytes chunk_head(std::uint32_t length, const std::string& type) {
  return Bytes()
      .u8(length >> 24)
      .u8((length >> 16) & 0xFF)
      .u8((length >> 8) & 0xFF)
      .u8(length & 0xFF)
      .text(type);
}

TEST(CheckPng, SoundFilesPassWithTheirMeasurements) {
  CheckerSetup setup;
  setup.options.trim = true;
  struct Case {
    const char* what;
    Bytes file;
    Int width, height;
    std::int32_t colors;
    Int variant;
    std::uint16_t flags;
  };
  const Case cases[] = {
      {"grey, 1 bit", sound_png(9, 3, 1, 0), 9, 3, 2, 0, 0},
      {"grey, 2 bits", sound_png(5, 3, 2, 0), 5, 3, 4, 0, 0},
      {"grey, 4 bits", sound_png(3, 3, 4, 0), 3, 3, 16, 0, 0},
      {"grey, 8 bits", sound_png(4, 2, 8, 0), 4, 2, 256, 0, 0},
      {"grey, 16 bits", sound_png(4, 2, 16, 0), 4, 2, 65536, 0, 0},
      {"RGB, 8 bits", sound_png(4, 2, 8, 2), 4, 2, 16777216, 2, 0},
      {"RGB, 16 bits", sound_png(4, 2, 16, 2), 4, 2, 16777216, 2, 0},
      {"palette of 2, 1 bit", sound_png(8, 1, 1, 3), 8, 1, 2, 3, 0},
      {"palette of 256, 8 bits", sound_png(4, 2, 8, 3), 4, 2, 256, 3, 0},
      {"palette of 5, 4 bits: the entries count",
       png_start(3, 4).append(png_plte(5)).append(png_rest(3, 4)), 4, 2, 5, 3, 0},
      {"grey and alpha, 8 bits", sound_png(4, 2, 8, 4), 4, 2, 65536, 4, 0},
      {"grey and alpha, 16 bits", sound_png(4, 2, 16, 4), 4, 2, 16777216, 4, 0},
      {"RGBA, 8 bits", sound_png(4, 2, 8, 6), 4, 2, 16777216, 6, 0},
      {"RGBA, 16 bits", sound_png(4, 2, 16, 6), 4, 2, 16777216, 6, 0},
      {"interlaced",
       png_signature().append(png_ihdr(4, 2, 8, 0, 1)).append(png_rest(0)),  // data not decoded
       4, 2, 256, 0, FileFlag::Interlaced},
      {"RGB with a suggested palette", png_start().append(png_plte(3)).append(png_rest()), 4, 2,
       16777216, 2, 0},
      {"every known ancillary chunk in its place",
       png_start(3, 8)
           .append(png_chunk("cHRM", std::string(32, '\1')))
           .append(png_chunk("gAMA", std::string("\0\0\xB1\x8F", 4)))
           .append(png_chunk("sBIT", "\x08\x08\x08"))
           .append(png_chunk("sRGB", std::string(1, '\0')))
           .append(png_chunk("tEXt", std::string("Title\0x", 7)))
           .append(png_plte(2))
           .append(png_chunk("bKGD", std::string(1, '\0')))
           .append(png_chunk("hIST", std::string(4, '\0')))
           .append(png_chunk("tRNS", std::string(1, '\0')))
           .append(png_chunk("pHYs", std::string(9, '\0')))
           .append(png_chunk("sCAL",
                             "\x01"
                             "1"))
           .append(png_chunk("sPLT", std::string("s\0\x08", 3)))
           .append(png_chunk("sPLT", std::string("t\0\x08", 3)))
           .append(png_chunk("vpAg", "any"))  // unknown ancillary: passed over
           .append(png_idat(4, 2, 8, 3))
           .append(png_idat(4, 2, 8, 3))  // IDAT after IDAT
           .append(png_chunk("oFFs", std::string(9, '\0')))
           .append(png_chunk("tIME", std::string(7, '\0')))
           .append(png_chunk("zTXt", std::string("Title\0\0x", 8)))
           .append(png_chunk("iTXt", std::string("Title\0\0\0\0\0x", 11)))
           .append(png_iend()),
       4, 2, 2, 3, 0},
      {"iCCP instead of sRGB",
       png_start().append(png_chunk("iCCP", std::string("p\0\0x", 4))).append(png_rest()), 4, 2,
       16777216, 2, 0},
      {"empty IDAT chunks", png_start().append(png_chunk("IDAT", "")).append(png_iend()), 4, 2,
       16777216, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Checked got = setup.check(c.file);
    EXPECT_EQ(ImageFormat::PNG, got.format);
    EXPECT_EQ(Passed, got.result);
    EXPECT_EQ(c.width, got.record.width);
    EXPECT_EQ(c.height, got.record.height);
    EXPECT_EQ(c.colors, got.record.colors);
    EXPECT_EQ(c.variant, got.record.variant);
    EXPECT_EQ(c.flags, got.record.flags);
    EXPECT_EQ(1, got.record.image_count);
    EXPECT_EQ(0, got.record.junk_bytes);
    EXPECT_EQ(std::int32_t(c.file.size()), got.position);
  }
}

TEST(CheckPng, EachFaultGivesItsCode) {
  CheckerSetup setup;
  const Bytes sig = png_signature();
  const Bytes idat = png_idat(4, 2, 8, 2);
  const Bytes sound = png_start().append(png_rest());
  const std::size_t ihdr = png_chunk_at(sound, "IHDR");
  const std::size_t idat_at = png_chunk_at(sound, "IDAT");
  const std::size_t iend = png_chunk_at(sound, "IEND");
  struct Case {
    const char* what;
    Bytes file;
    ResultCode want;
  };
  const Case cases[] = {
      {"signature only", Bytes(sig), PrematureEnd},
      {"end inside a chunk head", png_start().append(idat.prefix(5)), PrematureEnd},
      {"end inside the data", png_start().append(cut_last(idat, 6)), PrematureEnd},
      {"end inside a CRC", png_start().append(cut_last(idat, 2)), PrematureEnd},
      {"no IEND", png_start().append(idat), PrematureEnd},
      {"a length that runs past the end", png_start().append(chunk_head(1000, "IDAT")).fill(20, 0),
       PrematureEnd},
      {"a length of 2^31 - 1 in a small file",
       png_start().append(chunk_head(0x7FFFFFFF, "IDAT")).fill(20, 0), PrematureEnd},
      {"a length of 2^31 - 1, then the end inside the head",
       png_start().append(chunk_head(0x7FFFFFFF, "IDAT").prefix(4)), PrematureEnd},
      {"a length of 2^31, then the end inside the head",
       png_start().append(chunk_head(0x80000000u, "IDAT").prefix(4)), PngBadChunk},
      {"a length of 2^32 - 1, then the end inside the type",
       png_start().append(chunk_head(0xFFFFFFFFu, "IDAT").prefix(6)), PngBadChunk},

      {"no IHDR", Bytes(sig).append(idat).append(png_iend()), PngBadHeader},
      {"IHDR after another chunk",
       Bytes(sig).append(png_text("Title", "t")).append(png_ihdr(4, 2, 8, 2)).append(png_rest()),
       PngBadHeader},
      {"IHDR of length 0", Bytes(sig).append(png_chunk("IHDR", "")).append(png_rest()),
       PngBadHeader},
      {"IHDR of length 12",
       Bytes(sig).append(png_chunk("IHDR", png_ihdr_data(4, 2, 8, 2).substr(0, 12))), PngBadHeader},
      {"IHDR of length 14",
       Bytes(sig).append(png_chunk("IHDR", png_ihdr_data(4, 2, 8, 2) + "x")).append(png_rest()),
       PngBadHeader},
      {"IHDR cut short", cut_at(sound, png_crc_at(sound, ihdr) - 1), PrematureEnd},
      {"width 0", Bytes(sig).append(png_ihdr(0, 2, 8, 2)).append(png_rest()), PngBadHeader},
      {"height 0", Bytes(sig).append(png_ihdr(4, 0, 8, 2)).append(png_rest()), PngBadHeader},
      {"width 2^31", Bytes(sig).append(png_ihdr(0x80000000u, 2, 8, 2)).append(png_rest()),
       PngBadHeader},
      {"height 2^32 - 1", Bytes(sig).append(png_ihdr(4, 0xFFFFFFFFu, 8, 2)).append(png_rest()),
       PngBadHeader},
      {"grey of 3 bits", Bytes(sig).append(png_ihdr(4, 2, 3, 0)).append(png_rest(0)), PngBadHeader},
      {"RGB of 4 bits", Bytes(sig).append(png_ihdr(4, 2, 4, 2)).append(png_rest()), PngBadHeader},
      {"palette of 16 bits", Bytes(sig).append(png_ihdr(4, 2, 16, 3)).append(png_rest()),
       PngBadHeader},
      {"grey and alpha of 1 bit", Bytes(sig).append(png_ihdr(4, 2, 1, 4)).append(png_rest()),
       PngBadHeader},
      {"RGBA of 2 bits", Bytes(sig).append(png_ihdr(4, 2, 2, 6)).append(png_rest()), PngBadHeader},
      {"colour type 1", Bytes(sig).append(png_ihdr(4, 2, 8, 1)).append(png_rest()), PngBadHeader},
      {"colour type 5", Bytes(sig).append(png_ihdr(4, 2, 8, 5)).append(png_rest()), PngBadHeader},
      {"colour type 7", Bytes(sig).append(png_ihdr(4, 2, 8, 7)).append(png_rest()), PngBadHeader},
      {"compression 1", set_chunk_byte(sound, ihdr, IhdrCompressionOffset, 1), PngBadHeader},
      {"filter 1", set_chunk_byte(sound, ihdr, IhdrFilterOffset, 1), PngBadHeader},
      {"interlace 2", Bytes(sig).append(png_ihdr(4, 2, 8, 2, 2)).append(png_rest()), PngBadHeader},

      {"IHDR CRC flipped", flip_crc(sound, ihdr, WrongCrc), PngBadCrc},
      {"IDAT CRC flipped",
       png_start().append(flip_crc(png_chunk("IDAT", "data"), 0)).append(png_iend()), PngBadCrc},
      {"IEND CRC flipped", flip_crc(sound, iend, 0x80000000u), PngBadCrc},
      {"text chunk CRC flipped",
       png_start()
           .append(flip_crc(png_chunk("tEXt", std::string("Comment\0x", 9)), 0, WrongCrc))
           .append(png_rest()),
       PngBadCrc},
      {"unknown ancillary chunk CRC flipped",
       png_start().append(flip_crc(png_chunk("prVt", "x"), 0, 0xFFFFFFFFu)).append(png_rest()),
       PngBadCrc},
      // The walk then takes a byte of the CRC for data and misreads the CRC.
      {"IDAT length one over", grow_chunk_length(sound, idat_at, 1), PngBadCrc},

      {"second IHDR", png_start().append(png_ihdr(4, 2, 8, 2)).append(png_rest()), PngChunkOrder},
      {"second PLTE", png_start().append(png_plte(2)).append(png_plte(2)).append(png_rest()),
       PngChunkOrder},
      {"PLTE after IDAT", png_start().append(idat).append(png_plte(2)).append(png_iend()),
       PngChunkOrder},
      {"PLTE in greyscale", png_start(0).append(png_plte(2)).append(png_rest(0)), PngChunkOrder},
      {"PLTE in grey and alpha", png_start(4).append(png_plte(2)).append(png_rest(4)),
       PngChunkOrder},
      {"indexed without PLTE", png_start(3).append(png_rest(3)), PngChunkOrder},
      {"PLTE after bKGD",
       png_start()
           .append(png_chunk("bKGD", std::string(6, '\0')))
           .append(png_plte(2))
           .append(png_rest()),
       PngChunkOrder},
      {"IDAT chunks not in one run",
       png_start().append(idat).append(png_text("Title", "t")).append(idat).append(png_iend()),
       PngChunkOrder},
      {"second gAMA",
       png_start()
           .append(png_chunk("gAMA", "1234"))
           .append(png_chunk("gAMA", "1234"))
           .append(png_rest()),
       PngChunkOrder},
      {"gAMA after PLTE",
       png_start().append(png_plte(2)).append(png_chunk("gAMA", "1234")).append(png_rest()),
       PngChunkOrder},
      {"cHRM after IDAT",
       png_start().append(idat).append(png_chunk("cHRM", std::string(32, '\0'))).append(png_iend()),
       PngChunkOrder},
      {"sBIT after PLTE",
       png_start().append(png_plte(2)).append(png_chunk("sBIT", "123")).append(png_rest()),
       PngChunkOrder},
      {"iCCP and sRGB",
       png_start()
           .append(png_chunk("iCCP", std::string("p\0\0x", 4)))
           .append(png_chunk("sRGB", std::string(1, '\0')))
           .append(png_rest()),
       PngChunkOrder},
      {"sRGB and iCCP",
       png_start()
           .append(png_chunk("sRGB", std::string(1, '\0')))
           .append(png_chunk("iCCP", std::string("p\0\0x", 4)))
           .append(png_rest()),
       PngChunkOrder},
      {"bKGD before an indexed image's PLTE",
       png_start(3)
           .append(png_chunk("bKGD", std::string(1, '\0')))
           .append(png_plte(2))
           .append(png_rest(3)),
       PngChunkOrder},
      {"tRNS after IDAT",
       png_start().append(idat).append(png_chunk("tRNS", std::string(6, '\0'))).append(png_iend()),
       PngChunkOrder},
      {"second tRNS",
       png_start()
           .append(png_chunk("tRNS", std::string(6, '\0')))
           .append(png_chunk("tRNS", std::string(6, '\0')))
           .append(png_rest()),
       PngChunkOrder},
      {"hIST without PLTE",
       png_start().append(png_chunk("hIST", std::string(4, '\0'))).append(png_rest()),
       PngChunkOrder},
      {"pHYs after IDAT",
       png_start().append(idat).append(png_chunk("pHYs", std::string(9, '\0'))).append(png_iend()),
       PngChunkOrder},
      {"second sCAL",
       png_start()
           .append(png_chunk("sCAL",
                             "\x01"
                             "1"))
           .append(png_chunk("sCAL",
                             "\x01"
                             "1"))
           .append(png_rest()),
       PngChunkOrder},
      {"second oFFs",
       png_start()
           .append(png_chunk("oFFs", std::string(9, '\0')))
           .append(idat)
           .append(png_chunk("oFFs", std::string(9, '\0')))
           .append(png_iend()),
       PngChunkOrder},
      {"second tIME",
       png_start()
           .append(png_chunk("tIME", std::string(7, '\0')))
           .append(idat)
           .append(png_chunk("tIME", std::string(7, '\0')))
           .append(png_iend()),
       PngChunkOrder},

      {"unknown critical chunk", png_start().append(png_chunk("ABCD", "x")).append(png_rest()),
       PngUnknownCritical},
      {"IDAT spelt with a small last letter",
       png_start().append(png_chunk("IDAt", "x")).append(png_rest()), PngUnknownCritical},

      {"IEND without IDAT", png_start().append(png_iend()), PngNoImageData},
      {"IEND without IDAT, after a palette", png_start(3).append(png_plte(2)).append(png_iend()),
       PngNoImageData},

      {"length 2^31", png_start().append(chunk_head(0x80000000u, "IDAT")).fill(20, 0), PngBadChunk},
      {"length 2^32 - 1", png_start().append(chunk_head(0xFFFFFFFFu, "teXt")).fill(20, 0),
       PngBadChunk},
      {"a digit in the type", png_start().append(png_chunk("ID4T", "x")).append(png_rest()),
       PngBadChunk},
      {"a blank in the type", png_start().append(png_chunk("te t", "x")).append(png_rest()),
       PngBadChunk},
      {"a letter with bit 7 set", png_start().append(png_chunk("t\xC5Xt", "x")).append(png_rest()),
       PngBadChunk},
      {"palette of 0 bytes", png_start(3).append(png_chunk("PLTE", "")).append(png_rest(3)),
       PngBadChunk},
      {"palette of 4 bytes", png_start(3).append(png_chunk("PLTE", "1234")).append(png_rest(3)),
       PngBadChunk},
      {"palette of 769 bytes",
       png_start(3).append(png_chunk("PLTE", std::string(769, '\0'))).append(png_rest(3)),
       PngBadChunk},
      {"palette of 257 entries",
       png_start(3).append(png_chunk("PLTE", std::string(771, '\0'))).append(png_rest(3)),
       PngBadChunk},
      {"IEND of length 1", png_start().append(idat).append(png_chunk("IEND", "x")), PngBadChunk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Checked got = setup.check(c.file);
    EXPECT_EQ(ImageFormat::PNG, got.format);
    EXPECT_EQ(c.want, got.result);
    EXPECT_EQ(0, got.record.junk_bytes);
    EXPECT_LE(got.position, std::int32_t(c.file.size()));
  }
}

// Of several faults the first met in the file decides; a chunk whose head
// is at fault is judged before its data and CRC are read.
TEST(CheckPng, TheFirstFaultInTheFileDecides) {
  CheckerSetup setup;
  const Bytes sig = png_signature();
  const Bytes idat = png_idat(4, 2, 8, 2);
  struct Case {
    const char* what;
    Bytes file;
    ResultCode want;
  };
  const Case cases[] = {
      {"IHDR CRC flipped, then an unknown critical chunk",
       Bytes(sig)
           .append(flip_crc(png_ihdr(4, 2, 8, 2), 0, WrongCrc))
           .append(png_chunk("ABCD", ""))
           .append(png_rest()),
       PngBadCrc},
      {"unknown critical chunk, then a CRC flipped",
       png_start()
           .append(png_chunk("ABCD", ""))
           .append(flip_crc(png_chunk("IDAT", "x"), 0))
           .append(png_iend()),
       PngUnknownCritical},
      {"a bad IHDR field with a bad CRC",
       Bytes(sig).append(flip_crc(png_ihdr(0, 2, 8, 2), 0, WrongCrc)).append(png_rest()),
       PngBadHeader},
      {"an out-of-place chunk with a bad CRC",
       png_start().append(flip_crc(png_ihdr(4, 2, 8, 2), 0, WrongCrc)).append(png_rest()),
       PngChunkOrder},
      {"an out-of-place chunk whose data runs past the end",
       png_start().append(png_chunk("gAMA", "1234")).append(chunk_head(100, "gAMA")).fill(4, 0),
       PngChunkOrder},
      {"a length past the end, then what would be out of place",
       png_start().append(chunk_head(100, "gAMA")).append(chunk_head(100, "gAMA")).fill(4, 0),
       PrematureEnd},
      {"an out-of-place chunk in a file cut inside it",
       png_start().append(png_plte(2)).append(png_plte(2).prefix(12)), PngChunkOrder},
      {"a CRC flipped before an IEND without IDAT",
       png_start().append(flip_crc(png_chunk("gAMA", "1234"), 0)).append(png_iend()), PngBadCrc},
      {"a bad palette length before a second IHDR",
       png_start(3).append(png_chunk("PLTE", "12")).append(png_ihdr(4, 2, 8, 3)), PngBadChunk},
      {"a bad type before an unknown critical chunk",
       png_start().append(png_chunk("a1bc", "")).append(png_chunk("ABCD", "")).append(png_rest()),
       PngBadChunk},
      {"unknown critical chunk, then IEND without IDAT",
       png_start().append(png_chunk("ABCD", "")).append(png_iend()), PngUnknownCritical},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.want, setup.check(c.file).result);
  }
}

TEST(CheckPng, BytesAfterIendAreJunkToCut) {
  CheckerSetup setup;
  const Bytes sound = sound_png();
  Bytes after = Bytes(sound).fill(100, 0x55);
  Checked got = setup.check(after);  // TRIM_EOF off
  EXPECT_EQ(Passed, got.result);
  EXPECT_EQ(0, got.record.junk_bytes);
  EXPECT_EQ(0, got.record.flags);

  setup.options.trim = true;
  got = setup.check(after);
  EXPECT_EQ(Passed, got.result);
  EXPECT_EQ(100, got.record.junk_bytes);
  EXPECT_EQ(0, got.record.flags);
  EXPECT_EQ(std::int32_t(sound.size()), got.position);

  // Chunks after IEND are not looked at: a sound-looking IDAT and a broken
  // one are junk alike.
  Bytes chunks =
      Bytes(sound).append(png_idat(4, 2, 8, 2)).append(flip_crc(png_chunk("ABCD", "x"), 0));
  got = setup.check(chunks);
  EXPECT_EQ(Passed, got.result);
  EXPECT_EQ(std::int32_t(chunks.size() - sound.size()), got.record.junk_bytes);

  // Cut as well when the minimum fails the file; not after a fault.
  setup.options.minimum = {5, 0, 0};
  got = setup.check(after);
  EXPECT_EQ(BelowMinimum, got.result);
  EXPECT_EQ(100, got.record.junk_bytes);
  setup.options.minimum = {};
  Bytes idat_crc_flipped =
      png_start().append(flip_crc(png_chunk("IDAT", "x"), 0)).append(png_iend()).fill(100, 0x55);
  got = setup.check(idat_crc_flipped);
  EXPECT_EQ(PngBadCrc, got.result);
  EXPECT_EQ(0, got.record.junk_bytes);
}

TEST(CheckPng, MinimumResolutionFailsOnAnyOfItsThreeValues) {
  CheckerSetup setup;
  const Bytes file = sound_png(64, 32, 8, 3);  // 256 colours
  struct Case {
    MinResolution minimum;
    ResultCode want;
  };
  const Case cases[] = {
      {{0, 0, 0}, Passed},        {{64, 32, 256}, Passed},     {{65, 0, 0}, BelowMinimum},
      {{0, 33, 0}, BelowMinimum}, {{0, 0, 257}, BelowMinimum},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.minimum.width << "," << c.minimum.height << "," << c.minimum.colors);
    setup.options.minimum = c.minimum;
    EXPECT_EQ(c.want, setup.check(file).result);
  }
  // The palette's entries are the colours, not its bit depth.
  setup.options.minimum = {0, 0, 16};
  Bytes small_palette = png_start(3, 8).append(png_plte(15)).append(png_rest(3, 8));
  EXPECT_EQ(BelowMinimum, setup.check(small_palette).result);
}

TEST(CheckPng, WidthsAndHeightsAbove32767AsEachBuildHoldsThem) {
  CheckerSetup setup;
  // The image data is never inflated, so a tiny IDAT stands for a huge image.
  struct Case {
    std::uint32_t width, height;
    Int pixvet_width, pixvet_height;  // the low 16 bits
  };
  const Case cases[] = {
      {32767, 32768, 32767, -32768},
      {40000, 70000, -25536, 4464},
      {65536, 0x7FFFFFFF, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    Bytes file = png_signature().append(png_ihdr(c.width, c.height, 8, 0)).append(png_rest(0));
    Checked got = setup.check(file);
    EXPECT_EQ(Passed, got.result);
    EXPECT_EQ((IntBits == 16) ? c.pixvet_width : Int(c.width), got.record.width);
    EXPECT_EQ((IntBits == 16) ? c.pixvet_height : Int(c.height), got.record.height);
  }
  // The minimum compares what the build holds: in pixvet 40000 is below 640.
  setup.options.minimum = {640, 0, 0};
  Bytes wide = png_signature().append(png_ihdr(40000, 10, 8, 0)).append(png_rest(0));
  EXPECT_EQ((IntBits == 16) ? BelowMinimum : Passed, setup.check(wide).result);
}

TEST(CheckPng, InformationOnlyStopsAfterTheHeaderWhereANewCommentGoes) {
  CheckerSetup setup;
  setup.options.minimum = {1000, 1000, 0};
  // What follows IHDR fails the file; the place after it is noted first.
  Bytes head = png_signature().append(png_ihdr(64, 48, 4, 3));
  Bytes file = Bytes(head).append(png_chunk("ABCD", "")).append(png_iend());
  Checked got = setup.check(file);
  EXPECT_EQ(PngUnknownCritical, got.result);
  EXPECT_EQ(std::int32_t(head.size()), got.record.insert_at);
  EXPECT_EQ(33, got.record.insert_at);

  setup.options.info_only = true;
  got = setup.check(file);
  EXPECT_EQ(Passed, got.result);
  EXPECT_EQ(std::int32_t(head.size()), got.position);
  EXPECT_EQ(64, got.record.width);
  EXPECT_EQ(48, got.record.height);
  EXPECT_EQ(16, got.record.colors);  // the bit depth's: no palette read yet
  EXPECT_EQ(3, got.record.variant);

  // A fault of IHDR itself is still told.
  Bytes ihdr_crc_flipped = png_signature().append(flip_crc(png_ihdr(64, 48, 8, 2), 0, WrongCrc));
  EXPECT_EQ(PngBadCrc, setup.check(ihdr_crc_flipped).result);
}

TEST(CheckPng, CommentChunksSetTheFlagAndBoundTheirSpan) {
  CheckerSetup setup;
  const Bytes head = png_start();
  struct Case {
    const char* what;
    Bytes chunk;
    bool comment;
  };
  const Case cases[] = {
      {"tEXt Comment", png_text("Comment", "hello"), true},
      {"tEXt Comment, empty text", png_text("Comment", ""), true},
      {"zTXt Comment", png_chunk("zTXt", std::string("Comment\0\0x\x9C", 11)), true},
      {"iTXt Comment", png_chunk("iTXt", std::string("Comment\0\0\0en\0\0hi", 15)), true},
      {"tEXt Title", png_text("Title", "hello"), false},
      {"tEXt Comments", png_text("Comments", "hello"), false},
      {"Comment without its zero", png_chunk("tEXt", "Comment"), false},
      {"an unknown chunk with Comment data", png_chunk("coMm", std::string("Comment\0x", 9)),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Checked got = setup.check(Bytes(head).append(c.chunk).append(png_rest()));
    EXPECT_EQ(Passed, got.result);
    EXPECT_EQ(c.comment ? FileFlag::Comment : 0, got.record.flags);
    if (c.comment) {
      EXPECT_EQ(std::int32_t(head.size()), got.record.comment_start);
      EXPECT_EQ(std::int32_t(head.size() + c.chunk.size()), got.record.comment_end);
    }
  }

  // From the first comment chunk to the end of the last, other chunks
  // between them included.
  const Bytes first = png_text("Comment", "one");
  const Bytes between = png_text("Title", "t");
  Bytes file = Bytes(head)
                   .append(first)
                   .append(between)
                   .append(png_idat(4, 2, 8, 2))
                   .append(png_chunk("iTXt", std::string("Comment\0\0\0\0\0two", 15)));
  const std::int32_t end = std::int32_t(file.size());
  file.append(png_text("Author", "a")).append(png_iend());
  Checked got = setup.check(file);
  EXPECT_EQ(Passed, got.result);
  EXPECT_EQ(std::int32_t(head.size()), got.record.comment_start);
  EXPECT_EQ(end, got.record.comment_end);
}

TEST(CheckPng, CutAtEveryLengthEndsPrematurely) {
  CheckerSetup setup;
  setup.options.trim = true;
  const Bytes sound = png_start(3, 2)
                          .append(png_chunk("gAMA", std::string("\0\0\xB1\x8F", 4)))
                          .append(png_plte(4))
                          .append(png_chunk("tRNS", std::string(1, '\0')))
                          .append(png_text("Comment", "cut me"))
                          .append(png_idat(4, 2, 2, 3))
                          .append(png_chunk("IDAT", ""))
                          .append(png_chunk("tIME", std::string(7, '\0')))
                          .append(png_iend());
  ASSERT_EQ(Passed, setup.check(sound).result);
  for (std::size_t length = 0; length < sound.size(); ++length) {
    SCOPED_TRACE(length);
    Checked got = setup.check(sound.prefix(length));
    if (length < 8) {
      EXPECT_EQ(ImageFormat::Unknown, got.format);
      continue;
    }
    // Every cut loses IEND at least.
    EXPECT_EQ(PrematureEnd, got.result);
    EXPECT_EQ(0, got.record.junk_bytes);
    EXPECT_LE(got.position, std::int32_t(length));
  }
}

TEST(CheckPng, ChunksAcrossABufferRefillAreReadWhole) {
  CheckerSetup setup;
  setup.options.trim = true;
  // 4096 is pixvet's disk buffer; the host streams refill every StreamBufferSize bytes. The
  // first IDAT ends a few bytes before the boundary, so the second's head,
  // its data or its CRC stand across it.
  const Bytes head = png_start();
  for (std::size_t boundary : {std::size_t(4096), std::size_t(host::StreamBufferSize)}) {
    for (std::size_t before = 1; before <= 14; ++before) {
      SCOPED_TRACE(testing::Message() << before << " before " << boundary);
      const std::size_t first_data = boundary - before - head.size() - 12;
      Bytes file = Bytes(head)
                       .append(png_chunk("IDAT", std::string(first_data, '\x5A')))
                       .append(png_chunk("IDAT", "across"))
                       .append(png_iend());
      const std::int32_t end = std::int32_t(file.size());
      file.text("trailing");
      Checked got = setup.check(file);
      EXPECT_EQ(Passed, got.result);
      EXPECT_EQ(end, got.position);
      EXPECT_EQ(8, got.record.junk_bytes);

      // A CRC fault in the chunk across the boundary is still seen.
      Bytes across_crc_flipped = Bytes(head)
                                     .append(png_chunk("IDAT", std::string(first_data, '\x5A')))
                                     .append(flip_crc(png_chunk("IDAT", "across"), 0, 0x01000000))
                                     .append(png_iend());
      EXPECT_EQ(PngBadCrc, setup.check(across_crc_flipped).result);
    }
  }
}

TEST(CheckPng, ThousandsOfTinyChunksAreWalkedThrough) {
  CheckerSetup setup;
  Bytes file = png_start();
  const Bytes tiny = png_chunk("tiNy", "");
  for (int i = 0; i < 20000; ++i) file.append(tiny);
  for (int i = 0; i < 1000; ++i) file.append(png_chunk("IDAT", ""));
  file.append(png_iend());
  Checked got = setup.check(file);
  EXPECT_EQ(Passed, got.result);
  EXPECT_EQ(std::int32_t(file.size()), got.position);

  // One wrong CRC among them is found.
  const Bytes one_crc_flipped = flip_crc(file, png_chunk_at(file, "tiNy", 12345));
  EXPECT_EQ(PngBadCrc, setup.check(one_crc_flipped).result);
}

}  // namespace
