// (tests/formats/png_decode_test.cpp)
// Tests of the PNG image data verifier (DECODE_CHECK) on files built from
// deflated rows, each run through the walk and then the verifier.
#include <gtest/gtest.h>

#include <string>

#include "formats/png.h"
#include "platform/host.h"
#include "tests/support/damage.h"
#include "tests/support/image_builders.h"
#include "tests/support/png_data.h"
#include "tests/support/temp_dir.h"

namespace {

const std::size_t AdlerBytes = 4;  // the zlib stream's last field

std::string source_path(const std::string& relative) {
  return std::string(PIXVET_SOURCE_DIR) + "/" + relative;
}

// An RGB image of 13 x 7 whose rows use every filter type.
const std::uint32_t Width = 13, Height = 7;
std::string rgb_rows() { return png_rows(Width, Height, 8, 2); }
Bytes rgb_png(const std::string& stream, const Bytes& before = Bytes(),
              const Bytes& after = Bytes()) {
  return png_with_stream(Width, Height, 8, 2, 0, stream, before, after);
}

// The stream with the byte at its offset at XORed with mask.
std::string flipped(std::string stream, std::size_t at, unsigned mask = 0x10) {
  stream[at] = char(stream[at] ^ mask);
  return stream;
}

// A zlib header (RFC 1950, section 2.2): CMF, then FLG made to check.
std::string zlib_header(unsigned cmf, unsigned flg_level_and_dict) {
  unsigned flg = flg_level_and_dict;
  flg += 31 - ((cmf * 256 + flg) % 31);
  return std::string(1, char(cmf)) + char(flg);
}

// The data byte at offset of the chunk at chunk_at XORed with mask, the
// CRC made right again.
Bytes flip_chunk_byte(const Bytes& file, std::size_t chunk_at, std::size_t offset, unsigned mask) {
  const unsigned old = std::uint8_t(file.data.at(chunk_at + 8 + offset));
  return set_chunk_byte(file, chunk_at, offset, old ^ mask);
}

// Where the last chunk of type starts.
std::size_t last_chunk_at(const Bytes& file, const std::string& type) {
  std::size_t found = file.size();
  for (std::size_t at = 8; at + 12 <= file.size();) {
    if (file.data.compare(at + 4, 4, type) == 0) found = at;
    at = png_crc_at(file, at) + 4;
  }
  return found;
}

struct Case {
  const char* what;
  Bytes file;
  ResultCode want;
};

void expect_each(const CheckerSetup& setup, const Case* cases, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(cases[i].want, setup.check(cases[i].file).result);
  }
}

// The sound files beside which the damaged ones are made: each passes.
TEST(DecodePng, SoundImageDataPasses) {
  CheckerSetup setup;
  setup.options.decode = true;
  const std::string text(200000, 'a');  // inflates through the scratch buffer many times over
  const Case cases[] = {
      {"RGB, every filter type", rgb_png(png_deflate(rgb_rows())), Passed},
      {"stored blocks (the builders' own)", sound_png(), Passed},
      {"grey, 1 bit, 9 wide: a row of two bytes", sound_png(9, 3, 1, 0), Passed},
      {"palette, 2 bits", png_with_stream(5, 3, 2, 3, 0, png_deflate(png_rows(5, 3, 2, 3))),
       Passed},
      {"RGBA, 16 bits", png_with_stream(3, 4, 16, 6, 0, png_deflate(png_rows(3, 4, 16, 6))),
       Passed},
      {"the stream over IDAT chunks of one byte each",
       png_with_stream(Width, Height, 8, 2, 0, png_deflate(rgb_rows()), Bytes(), Bytes(), 1),
       Passed},
      {"an empty IDAT after the stream's end",
       rgb_png(png_deflate(rgb_rows()), Bytes(), png_chunk("IDAT", "")), Passed},
      {"zTXt before the image, zTXt after it",
       rgb_png(png_deflate(rgb_rows()), png_ztxt("Title", "Harbour"),
               png_ztxt("Comment", "Low tide")),
       Passed},
      {"zTXt of 200000 bytes inflated", rgb_png(png_deflate(rgb_rows()), png_ztxt("Comment", text)),
       Passed},
      {"iCCP", rgb_png(png_deflate(rgb_rows()), png_iccp("sRGB profile", std::string(3000, 'p'))),
       Passed},
      {"iTXt compressed", rgb_png(png_deflate(rgb_rows()), png_itxt("Comment", "Ebbe", 1)), Passed},
      {"iTXt not compressed: its text is not a stream",
       rgb_png(png_deflate(rgb_rows()), png_itxt("Comment", "no zlib here", 0)), Passed},
      {"interlaced 1 x 1: pass 1 only",
       png_with_stream(1, 1, 8, 0, 1, png_deflate(png_adam7_rows(1, 1, 8, 0))), Passed},
      {"interlaced 5 x 3: passes 3 and 7 empty",
       png_with_stream(5, 3, 8, 2, 1, png_deflate(png_adam7_rows(5, 3, 8, 2))), Passed},
      {"interlaced 13 x 7, RGB",
       png_with_stream(Width, Height, 8, 2, 1, png_deflate(png_adam7_rows(Width, Height, 8, 2))),
       Passed},
      {"interlaced 17 x 9, grey 1 bit",
       png_with_stream(17, 9, 1, 0, 1, png_deflate(png_adam7_rows(17, 9, 1, 0))), Passed},
  };
  expect_each(setup, cases, sizeof cases / sizeof cases[0]);
}

// Damaged image data and compressed chunks, each sound to the walk (the
// CRCs made right): the verifier fails them, and without DECODE_CHECK the
// walk's old result stands.
TEST(DecodePng, DamagedImageDataFailsOnlyUnderDecodeCheck) {
  const std::string stream = png_deflate(rgb_rows());
  const std::string rows = rgb_rows();
  std::string filter_5 = rows;
  filter_5[3 * (1 + Width * 3)] = 5;  // the fourth row's filter type
  const std::string without_adler = stream.substr(0, stream.size() - AdlerBytes);
  const Bytes sound = rgb_png(stream);
  const std::size_t idat = png_chunk_at(sound, "IDAT");
  const std::string sound_text = png_deflate("The harbour wall at high tide, from the east.");

  const Case cases[] = {
      // A flipped bit in the deflate blocks, the CRC made right again.
      {"IDAT: a bit of the blocks flipped",
       flip_chunk_byte(sound, idat, stream.size() / 2, 0x10),
       ImageDataDamaged},
      {"IDAT: the Adler-32 wrong", rgb_png(flipped(stream, stream.size() - 1, 0x01)),
       ImageDataDamaged},
      {"IDAT: the zlib header does not check", rgb_png(flipped(stream, 1, 0x01)),
       ImageDataDamaged},
      {"IDAT: compression method 7, not deflate",
       rgb_png(zlib_header(0x77, 0x80) + stream.substr(2)), ImageDataDamaged},
      {"IDAT: a window of 64 KiB", rgb_png(zlib_header(0x88, 0x80) + stream.substr(2)),
       ImageDataDamaged},
      {"IDAT: a preset dictionary", rgb_png(zlib_header(0x78, 0xA0) + "\0\0\0\1" + stream.substr(2)),
       ImageDataDamaged},
      {"a filter type of 5", rgb_png(png_deflate(filter_5)), ImageDataDamaged},
      {"one row short", rgb_png(png_deflate(png_rows(Width, Height - 1, 8, 2))),
       ImageDataDamaged},
      {"one row too many", rgb_png(png_deflate(png_rows(Width, Height + 1, 8, 2))),
       ImageDataDamaged},
      {"the last row a byte short", rgb_png(png_deflate(rows.substr(0, rows.size() - 1))),
       ImageDataDamaged},
      {"the last row a byte long", rgb_png(png_deflate(rows + "x")), ImageDataDamaged},
      {"the rows of a 14-wide image", rgb_png(png_deflate(png_rows(Width + 1, Height, 8, 2))),
       ImageDataDamaged},
      {"no stream at all: an empty IDAT", rgb_png(""), ImageDataDamaged},
      {"bytes after the stream in its IDAT", rgb_png(stream + std::string(2, '\0')),
       ImageDataDamaged},
      {"bytes after the stream in an IDAT of their own",
       rgb_png(stream, Bytes(), png_chunk("IDAT", "x")), ImageDataDamaged},
      {"a second stream after the first", rgb_png(stream + png_deflate("")), ImageDataDamaged},
      {"the stream cut before its Adler-32: every row there", rgb_png(without_adler),
       ImageDataDamaged},
      {"the stream cut in half", rgb_png(stream.substr(0, stream.size() / 2)), ImageDataDamaged},
      {"a 1 x 1 image whose stream inflates to 1 MiB",
       png_with_stream(1, 1, 8, 2, 0, png_deflate(std::string(1 << 20, '\0'))), ImageDataDamaged},
      {"interlaced: the progressive rows", png_with_stream(Width, Height, 8, 2, 1, stream),
       ImageDataDamaged},
      {"interlaced: pass 7 a row short",
       png_with_stream(Width, Height, 8, 2, 1,
                       png_deflate(png_adam7_rows(Width, Height, 8, 2)
                                       .substr(0, png_adam7_rows(Width, Height, 8, 2).size() -
                                                      (1 + Width * 3)))),
       ImageDataDamaged},
      {"not interlaced: the rows of the seven passes",
       rgb_png(png_deflate(png_adam7_rows(Width, Height, 8, 2))), ImageDataDamaged},
      {"zTXt: a bit of its stream flipped",
       rgb_png(stream, png_ztxt_stream("Comment", flipped(sound_text, sound_text.size() / 2))),
       ImageDataDamaged},
      {"zTXt: its stream cut short",
       rgb_png(stream, png_ztxt_stream("Comment", sound_text.substr(0, sound_text.size() - 1))),
       ImageDataDamaged},
      {"zTXt: bytes after its stream", rgb_png(stream, png_ztxt_stream("Comment", sound_text + "x")),
       ImageDataDamaged},
      {"zTXt: no stream at all", rgb_png(stream, png_ztxt_stream("Comment", "")),
       ImageDataDamaged},
      {"zTXt: compression method 1", rgb_png(stream, png_ztxt("Comment", "tide", 1)),
       ImageDataDamaged},
      {"zTXt: a keyword of 85 bytes, beyond 79",
       rgb_png(stream, png_ztxt_stream(std::string(85, 'k'), sound_text)), ImageDataDamaged},
      {"zTXt: a keyword with no end", rgb_png(stream, png_chunk("zTXt", std::string(90, 'k'))),
       ImageDataDamaged},
      {"zTXt after the image: its stream's Adler-32 wrong",
       rgb_png(stream, Bytes(),
               png_ztxt_stream("Comment", flipped(sound_text, sound_text.size() - 1, 0x01))),
       ImageDataDamaged},
      {"iCCP: a bit of the profile's stream flipped",
       [&] {
         const Bytes file = rgb_png(stream, png_iccp("Profile", std::string(3000, 'p')));
         return flip_chunk_byte(file, png_chunk_at(file, "iCCP"), compressed_part_at("Profile") + 6,
                                0x04);
       }(),
       ImageDataDamaged},
      {"iTXt compressed: a bit of its stream flipped",
       [&] {
         const Bytes file = rgb_png(stream, png_itxt("Comment", std::string(500, 'e'), 1));
         // Keyword, zero, flag, method, "en", zero, "Kommentar", zero: 23
         // bytes before the stream.
         return flip_chunk_byte(file, png_chunk_at(file, "iTXt"), 23 + 6, 0x20);
       }(),
       ImageDataDamaged},
      {"iTXt: a compression flag of 2", rgb_png(stream, png_itxt("Comment", "Ebbe", 2)),
       ImageDataDamaged},
  };
  CheckerSetup setup;
  setup.options.decode = true;
  expect_each(setup, cases, sizeof cases / sizeof cases[0]);

  CheckerSetup walk_only;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Passed, walk_only.check(c.file).result);
  }
}

// Widths and heights the walk lets through but no count of an image's
// bytes can hold: the verifier fails them before it inflates a byte, and
// the same in both builds, whose Int keeps only 16 bits of a width.
TEST(DecodePng, ImagesBeyondA31BitByteCountAreImpossible) {
  CheckerSetup setup;
  setup.options.decode = true;
  const std::string stream = png_deflate(png_rows(1, 1, 8, 0));
  const Case cases[] = {
      // 2^31 - 2 samples and the filter byte: 2^31 - 1 bytes, the most a
      // count holds; the data then falls short.
      {"grey, 2^31-2 wide, one row: the largest image",
       png_with_stream(0x7FFFFFFE, 1, 8, 0, 0, stream), ImageDataDamaged},
      {"grey, 2^31-1 wide, one row: a byte more", png_with_stream(0x7FFFFFFF, 1, 8, 0, 0, stream),
       ImpossibleHeader},
      {"RGBA 16 bits, 2^31-1 wide: a row beyond 32 bits",
       png_with_stream(0x7FFFFFFF, 1, 16, 6, 0, stream), ImpossibleHeader},
      // 8 bytes a pixel: 2^32 + 8 bytes, which a 32-bit count would wrap to 8.
      {"RGBA 16 bits, 2^29+1 wide: a row beyond 32 bits",
       png_with_stream(0x20000001, 1, 16, 6, 0, stream), ImpossibleHeader},
      {"grey, 2^30 wide, 4 rows", png_with_stream(0x40000000, 4, 8, 0, 0, stream),
       ImpossibleHeader},
      {"grey, 1 wide, 2^31-1 rows", png_with_stream(1, 0x7FFFFFFF, 8, 0, 0, stream),
       ImpossibleHeader},
      {"interlaced grey, 2^31-1 rows of 1", png_with_stream(1, 0x7FFFFFFF, 8, 0, 1, stream),
       ImpossibleHeader},
      {"RGB, 40000 x 40000: 4.8 GB", png_with_stream(40000, 40000, 8, 2, 0, stream),
       ImpossibleHeader},
      {"grey, 1000 x 1000: countable, the data short", png_with_stream(1000, 1000, 8, 0, 0, stream),
       ImageDataDamaged},
  };
  expect_each(setup, cases, sizeof cases / sizeof cases[0]);

  CheckerSetup walk_only;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Passed, walk_only.check(c.file).result);
  }
}

// A text or profile is inflated to 8,000,000 bytes at most, past which
// decoders drop it and show the image: a stream damaged only beyond that
// passes, so that a megabyte of upload cannot cost a gigabyte of inflating;
// one that falls short before it fails.
TEST(DecodePng, AnAncillaryStreamIsJudgedUpTo8000000InflatedBytes) {
  CheckerSetup setup;
  setup.options.decode = true;
  const std::string image = png_deflate(rgb_rows());
  const std::string long_text = png_deflate(std::string(9000000, 'a'));
  const std::string short_text = png_deflate(std::string(7000000, 'a'));
  const Case cases[] = {
      {"9,000,000 bytes, the Adler-32 wrong",
       rgb_png(image, png_ztxt_stream("Comment", flipped(long_text, long_text.size() - 1, 0x01))),
       Passed},
      {"9,000,000 bytes, cut after a tenth of its stream",
       rgb_png(image, png_ztxt_stream("Comment", long_text.substr(0, long_text.size() / 10))),
       ImageDataDamaged},
      {"7,000,000 bytes, the Adler-32 wrong",
       rgb_png(image, png_ztxt_stream("Comment", flipped(short_text, short_text.size() - 1, 0x01))),
       ImageDataDamaged},
  };
  expect_each(setup, cases, sizeof cases / sizeof cases[0]);
}

TEST(DecodePng, RealEncodersFilesPass) {
  CheckerSetup setup;
  setup.options.decode = true;
  setup.options.trim = true;
  const char* const files[] = {"png_grey.png",
                               "png_grey16_comment_netpbm.png",
                               "png_palette.png",
                               "png_rgb.png",
                               "png_rgb16_netpbm.png",
                               "png_rgba.png",
                               "png_interlaced_netpbm.png"};
  for (const char* name : files) {
    SCOPED_TRACE(name);
    const std::string bytes = read_file(source_path(std::string("tests/data/") + name));
    ASSERT_FALSE(bytes.empty());
    const Bytes file(bytes);
    EXPECT_EQ(Passed, setup.check(file).result);

    // The same file with the last byte of its stream, in its last IDAT,
    // wrong: the Adler-32.
    const std::size_t last = last_chunk_at(file, "IDAT");
    const std::size_t data_bytes = png_crc_at(file, last) - last - 8;
    ASSERT_GT(data_bytes, std::size_t(0));
    EXPECT_EQ(ImageDataDamaged, setup.check(flip_chunk_byte(file, last, data_bytes - 1, 1)).result);
  }
}

// Bytes after IEND are junk, not image data: the verifier stops at IEND,
// and the walk's junk count stands for a file that passes and goes for one
// that fails.
TEST(DecodePng, JunkAfterIendIsNotJudged) {
  CheckerSetup setup;
  setup.options.decode = true;
  setup.options.trim = true;
  const std::string stream = png_deflate(rgb_rows());
  Checked sound = setup.check(rgb_png(stream).text("IDAT junk"));
  EXPECT_EQ(Passed, sound.result);
  EXPECT_EQ(9, sound.record.junk_bytes);

  Checked damaged = setup.check(rgb_png(flipped(stream, stream.size() - 1, 1)).text("IDAT junk"));
  EXPECT_EQ(ImageDataDamaged, damaged.result);
  EXPECT_EQ(0, damaged.record.junk_bytes);
}

// A stream larger than the 64 KiB stream buffer, over IDAT chunks of 8192
// bytes and over one IDAT, is read across the refills; damage past the
// first buffer is still found.
TEST(DecodePng, AStreamAcrossBufferRefillsIsReadWhole) {
  CheckerSetup setup;
  setup.options.decode = true;
  const std::uint32_t width = 300, height = 80;  // 72,080 bytes of rows
  const std::string stream = png_deflate(png_rows(width, height, 8, 2, 7));
  ASSERT_GT(stream.size(), std::size_t(host::StreamBufferSize));
  for (std::size_t piece : {std::size_t(8192), stream.size()}) {
    SCOPED_TRACE(piece);
    auto file = [&](const std::string& s) {
      return png_with_stream(width, height, 8, 2, 0, s, Bytes(), Bytes(), piece);
    };
    EXPECT_EQ(Passed, setup.check(file(stream)).result);
    EXPECT_EQ(ImageDataDamaged, setup.check(file(flipped(stream, 70000))).result);
    EXPECT_EQ(ImageDataDamaged, setup.check(file(flipped(stream, stream.size() - 1, 0x01))).result);
    EXPECT_EQ(ImageDataDamaged,
              setup.check(file(png_deflate(png_rows(width, height - 1, 8, 2, 7)))).result);
    EXPECT_EQ(ImageDataDamaged, setup.check(file(stream + "after")).result);
  }
}

// -I measures only: nothing is inflated.
TEST(DecodePng, InformationOnlyInflatesNothing) {
  CheckerSetup setup;
  setup.options.decode = true;
  setup.options.info_only = true;
  const std::string stream = png_deflate(rgb_rows());
  EXPECT_EQ(Passed, setup.check(rgb_png(flipped(stream, stream.size() - 1, 1))).result);
}

}  // namespace
