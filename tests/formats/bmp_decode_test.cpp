// (tests/formats/bmp_decode_test.cpp)
// Tests of the BMP image-data verifier (DECODE_CHECK) through
// check_by_format: impossible header values, pixel rows and RLE streams
// that leave the image or the file, and the same files without it.
#include <gtest/gtest.h>

#include <string>

#include "formats/bmp.h"
#include "formats/check.h"
#include "platform/platform.h"
#include "tests/support/bmp_data.h"
#include "tests/support/damage.h"
#include "tests/support/image_builders.h"
#include "tests/support/temp_dir.h"

namespace {

// Members this helper does not set keep the defaults BmpFields gives them, so a case differs from
// a sound file only in what it passes here. Compression 0 means uncompressed rows; the RLE and
// bit-field cases pass their own value.
BmpFields fields_of(std::uint32_t header_size, std::int32_t width, std::int32_t height,
                    std::uint16_t bits, std::int32_t compression = 0) {
  BmpFields f;
  f.header_size = header_size;
  f.width = width;
  f.height = height;
  f.bits = bits;
  f.compression = compression;
  return f;
}

// Takes the fields by value, so a shared const base can serve several cases and stay unchanged.
// The value is signed: -1 goes into the header as 0xFFFFFFFF.
BmpFields with_colors_used(BmpFields f, std::int32_t colors_used) {
  f.colors_used = colors_used;
  return f;
}

// An RLE8 or RLE4 file of width x height with stream as its pixel data.
Bytes rle8_file(std::int32_t width, std::int32_t height, const Bytes& stream) {
  // The bit count has to agree with the compression: 8 goes with compression 1, and 4 with
  // compression 2 in rle4_file below. Mixed pairs are an error of their own, so the header test
  // builds those with bmp_rle_file directly.
  return bmp_rle_file(fields_of(40, width, height, 8, 1), stream);
}
Bytes rle4_file(std::int32_t width, std::int32_t height, const Bytes& stream) {
  return bmp_rle_file(fields_of(40, width, height, 4, 2), stream);
}

// A damaged file and what it gives with and without DECODE_CHECK.
struct Case {
  const char* what;
  // Held by value, so a case can be built from temporaries inside the array initialiser.
  Bytes file;
  bool modern;      // BMP_MODERN
  // Where this is Passed and want is not, the failure can only come from the verifier. Where it is
  // a failure already, want repeats it, because the verifier does not replace the walk's code.
  ResultCode walk;  // without DECODE_CHECK: the walk's result, as before
  ResultCode want;  // with it
};

// Checks each file twice, first with decode off and then on, so one table shows both what the walk
// alone says and what the verifier adds. The count is passed separately because the array arrives
// as a plain pointer. One setup serves the whole table, so bmp_modern and decode must both be
// assigned again for each case; otherwise a case would inherit the settings of the one before it.
void expect_cases(const Case* cases, std::size_t count) {
  CheckerSetup setup;
  for (std::size_t i = 0; i < count; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    setup.options.bmp_modern = c.modern;
    setup.options.decode = false;
    // The format is compared as well, so that a file which is not recognised as BMP cannot be
    // mistaken for one that was judged.
    Checked old = setup.check(c.file);
    EXPECT_EQ(ImageFormat::BMP, old.format);
    EXPECT_EQ(c.walk, old.result);
    setup.options.decode = true;
    EXPECT_EQ(c.want, setup.check(c.file).result);
  }
}

TEST(DecodeBmp, HeaderValuesNoBitmapCanHaveFailWith57) {
  const BmpFields base = fields_of(40, 4, 2, 8);
  // The width -127 case patches only the header of this file. The rows for 127 pixels are still
  // there, so the sign of the width is the one thing that can make it fail, and the unpatched file
  // is the control that passes.
  const Bytes wide_127 = bmp_file(fields_of(40, 127, 2, 8));
  // rle_rows takes bits, width and height in that order. This stream is used with a 4-bit header,
  // which passes, and with an RLE8 or a top-down header, which fails, so the stream itself cannot
  // be the cause.
  const Bytes sound_rle4 = rle_rows(4, 4, 2);
  // The pixel offset cases sit on both sides of one boundary. The file header takes bytes 0 to 13
  // and a 40-byte information header bytes 14 to 53, so 14 + 39 = 53 still points into the header
  // and fails, while 14 + 40 = 54 is the first byte after it and passes, although the palette
  // starts there. For the V5 header the last byte is 14 + 123 = 137.
  const Case cases[] = {
      {"the base file", bmp_file(base), false, Passed, Passed},
      {"0 bits", bmp_file(fields_of(40, 4, 2, 0)), false, Passed, ImpossibleHeader},
      {"2 bits", bmp_file(fields_of(40, 4, 2, 2)), false, Passed, ImpossibleHeader},
      {"3 bits", bmp_file(fields_of(40, 4, 2, 3)), false, Passed, ImpossibleHeader},
      {"30000 bits", bmp_file(fields_of(40, 4, 2, 30000)), false, Passed, ImpossibleHeader},
      {"OS/2 1.x, 2 bits", bmp_file(fields_of(12, 4, 2, 2)), false, Passed, ImpossibleHeader},
      {"width 0", bmp_file(fields_of(40, 0, 2, 8)), false, Passed, ImpossibleHeader},
      {"width -127", set_bmp_field(wide_127, BmpWidthOffset, std::uint32_t(-127)), false, Passed,
       ImpossibleHeader},
      {"width 127", wide_127, false, Passed, Passed},
      {"OS/2 1.x, width 0", bmp_file(fields_of(12, 0, 2, 8)), false, Passed, ImpossibleHeader},
      {"height 0", bmp_file(fields_of(40, 4, 0, 8)), false, Passed, ImpossibleHeader},
      {"OS/2 1.x, height 0", bmp_file(fields_of(12, 4, 0, 8)), false, Passed, ImpossibleHeader},
      {"OS/2 2.x, height 0", bmp_file(fields_of(64, 4, 0, 8)), false, Passed, ImpossibleHeader},
      // The walk compares colours-used signed: 0x80000000 and more pass it.
      {"colours used 0xFFFFFFFF of 256", bmp_file(with_colors_used(base, -1)), false, Passed,
       ImpossibleHeader},
      {"colours used 0x80000001 of 2",
       set_bmp_field(bmp_file(fields_of(40, 4, 2, 1)), BmpColorsUsedOffset, 0x80000001u), false,
       Passed, ImpossibleHeader},
      {"colours used 256 of 256", bmp_file(with_colors_used(base, 256)), false, Passed, Passed},
      // A file that fails its walk is not decoded: the walk's code stands.
      {"colours used 257 of 256", bmp_file(with_colors_used(base, 257)), false, BmpTooManyColors,
       BmpTooManyColors},
      {"RLE8 with 4 bits", bmp_rle_file(fields_of(40, 4, 2, 4, 1), sound_rle4), false, Passed,
       ImpossibleHeader},
      {"RLE4 with 8 bits", bmp_rle_file(fields_of(40, 4, 2, 8, 2), rle_rows(8, 4, 2)), false,
       Passed, ImpossibleHeader},
      {"RLE4 with 4 bits", bmp_rle_file(fields_of(40, 4, 2, 4, 2), sound_rle4), false, Passed,
       Passed},
      {"bit fields with 24 bits", bmp_file(fields_of(124, 4, 2, 24, 3)), true, Passed,
       ImpossibleHeader},
      {"alpha bit fields with 8 bits", bmp_file(fields_of(108, 4, 2, 8, 6)), true, Passed,
       ImpossibleHeader},
      {"bit fields with 16 bits", bmp_file(fields_of(108, 4, 2, 16, 3)), true, Passed, Passed},
      {"top-down RLE8", rle8_file(4, -2, rle_rows(8, 4, 2)), false, Passed, ImpossibleHeader},
      {"top-down RLE4", rle4_file(4, -2, sound_rle4), false, Passed, ImpossibleHeader},
      {"pixel offset 0", set_bmp_field(bmp_file(base), BmpPixelOffsetOffset, 0), false, Passed,
       ImpossibleHeader},
      {"pixel offset inside the information header",
       set_bmp_field(bmp_file(base), BmpPixelOffsetOffset, 14 + 39), false, Passed,
       ImpossibleHeader},
      {"pixel offset inside a V5 header",
       set_bmp_field(bmp_file(fields_of(124, 4, 2, 24)), BmpPixelOffsetOffset, 14 + 123), true,
       Passed, ImpossibleHeader},
      {"pixel offset right after the header, on the palette",
       set_bmp_field(bmp_file(base), BmpPixelOffsetOffset, 14 + 40), false, Passed, Passed},
  };
  expect_cases(cases, sizeof cases / sizeof cases[0]);
}

// Rows count with their padding. At 5 pixels of 24 bits a row is 15 bytes padded to 16, so three
// rows need 48 bytes, and cutting a single byte removes nothing but padding from the last row, yet
// the file must fail.
TEST(DecodeBmp, PixelRowsPastTheImageEndFailWith56) {
  const Bytes windows = bmp_file(fields_of(40, 5, 3, 24));  // rows of 15 + 1 padding bytes
  // The walk does not compare the size field of the 12-byte and 64-byte headers with the file, so
  // these two can be cut without with_size_field_of_file. The 40-byte and V5 files need it, or the
  // walk stops them with PrematureEnd before the verifier runs.
  const Bytes os2 = bmp_file(fields_of(64, 5, 3, 24));
  const Bytes core = bmp_file(fields_of(12, 5, 3, 24));
  // A negative height marks a top-down image. The size must be worked out from 3 rows, not from
  // -3.
  const Bytes top_down = bmp_file(fields_of(40, 5, -3, 24));
  // Several cases aim at overflow. The sound Windows file is 54 + 48 = 102 bytes, so an offset of
  // 55 needs 103 and fails by one byte. Offset 0xFFFFFFFF plus 48 would wrap to 47 in 32 bits and
  // seem to fit. Height -0x80000000 has no positive counterpart in 32 bits, and 2^31 rows of 4
  // bytes are 2^33 bytes, which 32 bits would cut to 0.
  const Case cases[] = {
      {"rows exactly filling the file", windows, false, Passed, Passed},
      {"one byte short, size field made right", with_size_field_of_file(cut_last(windows, 1)),
       false, Passed, ImageDataDamaged},
      {"one byte short, as the walk sees it", cut_last(windows, 1), false, PrematureEnd,
       PrematureEnd},
      {"OS/2 2.x, one byte short", cut_last(os2, 1), false, Passed, ImageDataDamaged},
      {"OS/2 1.x, one byte short", cut_last(core, 1), false, Passed, ImageDataDamaged},
      {"OS/2 1.x, a row short", cut_last(core, 16), false, Passed, ImageDataDamaged},
      {"top-down, sound", top_down, false, Passed, Passed},
      {"top-down, one byte short", with_size_field_of_file(cut_last(top_down, 1)), false, Passed,
       ImageDataDamaged},
      {"OS/2 2.x, data left after the rows", Bytes(os2).fill(7, 0xAA), false, Passed, Passed},
      {"pixel offset at the end of the file",
       set_bmp_field(windows, BmpPixelOffsetOffset, std::uint32_t(windows.size())), false, Passed,
       ImageDataDamaged},
      {"pixel offset past the end of the file",
       set_bmp_field(windows, BmpPixelOffsetOffset, std::uint32_t(windows.size() + 1)), false,
       Passed, ImageDataDamaged},
      {"pixel offset 0xFFFFFFFF", set_bmp_field(windows, BmpPixelOffsetOffset, 0xFFFFFFFFu), false,
       Passed, ImageDataDamaged},
      {"pixel offset one late", set_bmp_field(windows, BmpPixelOffsetOffset, 14 + 40 + 1), false,
       Passed, ImageDataDamaged},
      // 2^31 - 1 pixels of 32 bits: 2^33 bytes a row, beyond any 32-bit size.
      {"width 0x7FFFFFFF",
       set_bmp_field(bmp_file(fields_of(40, 1, 1, 32)), BmpWidthOffset, 0x7FFFFFFFu), false, Passed,
       ImageDataDamaged},
      {"height -0x80000000",
       set_bmp_field(bmp_file(fields_of(40, 1, 1, 32)), BmpHeightOffset, 0x80000000u), false,
       Passed, ImageDataDamaged},
      {"V5 with bit fields, one byte short",
       with_size_field_of_file(cut_last(bmp_file(fields_of(124, 3, 2, 32, 3)), 1)), true, Passed,
       ImageDataDamaged},
  };
  expect_cases(cases, sizeof cases / sizeof cases[0]);
}

TEST(DecodeBmp, RleStreamLeavingTheImageOrEndingEarlyFailsWith56) {
  // rle_rows closes its last row with an end of line and then an end of bitmap. Cutting 2 bytes
  // from its stream therefore drops the end of bitmap and leaves the position one row above the
  // image.
  const Bytes eol = rle_end_of_line();
  const Bytes eob = rle_end_of_bitmap();
  // width 4, height 2 unless the case says otherwise
  auto rle8 = [](const Bytes& stream) { return rle8_file(4, 2, stream); };
  // The position may reach the end of a row but not pass it: in a row of 4, runs of 2 and 2 pass,
  // while 2 and 3 make 5 and fail. Likewise the row number may reach the height, since a sound
  // stream ends its last row with an end of line, but drawing there or a further end of line
  // fails. Rows left undrawn are no fault. rle8_absolute(3) is 2 bytes of header, 3 pixels and 1
  // padding byte, so cutting 1 byte loses the padding and cutting 2 loses a pixel as well.
  const Case cases[] = {
      {"sound RLE8", rle8(rle_rows(8, 4, 2)), false, Passed, Passed},
      {"sound RLE4, odd width", rle4_file(5, 3, rle_rows(4, 5, 3)), false, Passed, Passed},
      {"last row ended by end of bitmap",
       rle8(rle_run(4, 1).append(eol).append(rle8_absolute(4)).append(eob)), false, Passed, Passed},
      {"end of bitmap before the last row", rle8(rle_run(4, 1).append(eob)), false, Passed, Passed},
      {"run to the row end", rle8(rle_run(2, 1).append(rle_run(2, 2)).append(eob)), false, Passed,
       Passed},
      {"run past the row end", rle8(rle_run(2, 1).append(rle_run(3, 2)).append(eob)), false, Passed,
       ImageDataDamaged},
      {"run of 5 in a row of 4", rle8(rle_run(5, 1).append(eob)), false, Passed, ImageDataDamaged},
      {"absolute run past the row end", rle8(rle_run(1, 1).append(rle8_absolute(4)).append(eob)),
       false, Passed, ImageDataDamaged},
      {"RLE4 run past the row end", rle4_file(5, 1, rle_run(6, 0x12).append(eob)), false, Passed,
       ImageDataDamaged},
      {"RLE4 absolute run past the row end", rle4_file(5, 1, rle4_absolute(7).append(eob)), false,
       Passed, ImageDataDamaged},
      {"delta to the top row's end", rle8(rle_delta(4, 1).append(eob)), false, Passed, Passed},
      {"delta past the last row", rle8(rle_delta(0, 3).append(eob)), false, Passed,
       ImageDataDamaged},
      {"delta past the row end", rle8(rle_run(1, 1).append(rle_delta(4, 0)).append(eob)), false,
       Passed, ImageDataDamaged},
      {"delta above the image, then a run", rle8(rle_delta(0, 2).append(rle_run(1, 1)).append(eob)),
       false, Passed, ImageDataDamaged},
      {"an end of line too many", rle8(Bytes().append(eol).append(eol).append(eol).append(eob)),
       false, Passed, ImageDataDamaged},
      {"a run above the last row",
       rle8(cut_last(rle_rows(8, 4, 2), 2).append(rle_run(1, 1)).append(eob)), false, Passed,
       ImageDataDamaged},
      {"an absolute run above the last row",
       rle8(cut_last(rle_rows(8, 4, 2), 2).append(rle8_absolute(3)).append(eob)), false, Passed,
       ImageDataDamaged},
      {"no end of bitmap", rle8(cut_last(rle_rows(8, 4, 2), 2)), false, Passed, ImageDataDamaged},
      {"the file ends inside an absolute run",
       rle8(rle_run(1, 1).append(cut_last(rle8_absolute(3), 2))), false, Passed, ImageDataDamaged},
      {"the file ends after an absolute run without its padding",
       rle8(rle_run(1, 1).append(cut_last(rle8_absolute(3), 1))), false, Passed, ImageDataDamaged},
      {"the file ends inside a delta", rle8(Bytes().u8(0).u8(2).u8(1)), false, Passed,
       ImageDataDamaged},
      {"the file ends after a run's count", rle8(rle_run(4, 1).u8(0)), false, Passed,
       ImageDataDamaged},
      {"empty stream", rle8(Bytes()), false, Passed, ImageDataDamaged},
      // Only the stream up to its end of bitmap is image data.
      {"data left after the end of bitmap", rle8(rle_rows(8, 4, 2).fill(9, 0xFF)), false, Passed,
       Passed},
      {"OS/2 2.x, no end of bitmap",
       bmp_rle_file(fields_of(64, 4, 2, 8, 1), cut_last(rle_rows(8, 4, 2), 2)), false, Passed,
       ImageDataDamaged},
      {"V5, run past the row end",
       bmp_rle_file(fields_of(124, 4, 2, 8, 1), rle_run(5, 1).append(eob)), true, Passed,
       ImageDataDamaged},
  };
  expect_cases(cases, sizeof cases / sizeof cases[0]);
}

// pixvet keeps the low 16 bits of width and height in its record; the
// verifier reads the fields from the file, so both builds agree.
TEST(DecodeBmp, WidthsBeyond16BitsAreJudgedFromTheFile) {
  CheckerSetup setup;
  setup.options.decode = true;
  // 40000 pixels of 1 bit are 5000 bytes, already a multiple of 4, so the row has no padding and
  // the byte cut below holds pixels.
  const Bytes wide = bmp_file(fields_of(40, 40000, 1, 1));
  Checked got = setup.check(wide);
  EXPECT_EQ(Passed, got.result);
  // With a 16-bit Int the record holds 40000 - 65536 = -25536. A verifier that took its width from
  // there would turn this sound file down as negative.
  EXPECT_EQ((IntBits == 16) ? Int(40000 - 65536) : Int(40000), got.record.width);
  EXPECT_EQ(ImageDataDamaged, setup.check(with_size_field_of_file(cut_last(wide, 1))).result);
  // 65535 is the largest width the 16-bit field of the 12-byte header can hold. The verifier has
  // to read it unsigned, or it would be -1 and impossible.
  const Bytes core = bmp_file(fields_of(12, 65535, 1, 1));
  got = setup.check(core);
  EXPECT_EQ(Passed, got.result);
  EXPECT_EQ((IntBits == 16) ? Int(-1) : Int(65535), got.record.width);
  EXPECT_EQ(ImageDataDamaged, setup.check(cut_last(core, 1)).result);
  // An RLE8 row of 300 pixels, more than one run can hold.
  const Bytes rle = rle8_file(300, 2, rle_rows(8, 300, 2));
  // A run's count is one byte, so 300 pixels need at least two runs, such as 255 and 45, and the
  // position in the row has to carry over from one to the next.
  EXPECT_EQ(Passed, setup.check(rle).result);
  EXPECT_EQ(ImageDataDamaged,
            setup.check(rle8_file(299, 2, rle_rows(8, 300, 2))).result);  // a row too long
}

// The stream's buffer holds 64 KiB: these streams refill it mid-RLE, and
// the fault after the refill is still found.
TEST(DecodeBmp, RleStreamLongerThanTheStreamBufferIsWalkedToItsEnd) {
  CheckerSetup setup;
  setup.options.decode = true;
  // These sizes are chosen to outgrow the buffer. A row written as one absolute run takes 2 + 255
  // bytes, 1 of padding and 2 for the end of line, 260 in all, and 300 such rows make 78000 bytes.
  const unsigned width = 255;
  const unsigned height = 600;  // every other row in absolute mode
  const Bytes stream = rle_rows(8, width, height);
  const Bytes sound = rle8_file(width, height, stream);
  // Guards the premise of the test: were the file to fit in the buffer, the checks below would
  // pass without a refill ever happening.
  ASSERT_GT(sound.size(), std::size_t(65536) + 4096);
  EXPECT_EQ(Passed, setup.check(sound).result);
  // Twice the width keeps this stream long too, because RLE4 packs two pixels into a byte: 510
  // pixels still need 255 bytes in absolute mode.
  EXPECT_EQ(Passed,
            setup.check(rle4_file(2 * width, height, rle_rows(4, 2 * width, height))).result);
  // The last row one pixel wider than the image, after the refill.
  const Bytes last_row_long = rle8_file(width, height,
                                        cut_last(stream, 4)
                                            .append(rle_run(1, 7))
                                            .append(rle_end_of_line())
                                            .append(rle_end_of_bitmap()));
  // The 4 bytes cut off are the last end of line and the end of bitmap. The added run then draws
  // one pixel at column 255 of a row that is already full, so the fault lies in the last bytes of
  // the stream.
  EXPECT_EQ(ImageDataDamaged, setup.check(last_row_long).result);
  // Here only the end of bitmap is missing, so the verifier has to reach the true end of the file
  // to notice.
  EXPECT_EQ(ImageDataDamaged, setup.check(rle8_file(width, height, cut_last(stream, 2))).result);
  // The same files pass the walk alone.
  setup.options.decode = false;
  EXPECT_EQ(Passed, setup.check(last_row_long).result);
}

// Each sound fixture cut at every length: the walk's PrematureEnd inside
// the headers, the verifier's ImageDataDamaged in the pixel data (the OS/2
// headers have no file-size field that the walk holds them to).
TEST(DecodeBmp, SoundFilesCutAnywhereFail) {
  CheckerSetup setup;
  setup.options.decode = true;
  // The fixtures use 64-byte and 12-byte headers on purpose. With a 40-byte header the walk would
  // answer a cut in the pixel data with PrematureEnd, and the verifier would not be reached.
  const Bytes files[] = {
      bmp_rle_file(fields_of(64, 5, 3, 8, 1), rle_rows(8, 5, 3)),
      bmp_rle_file(fields_of(64, 5, 3, 4, 2), rle_rows(4, 5, 3)),
      bmp_file(fields_of(64, 3, 2, 24)),
      bmp_file(fields_of(12, 3, 2, 4)),
  };
  for (const Bytes& sound : files) {
    ASSERT_EQ(Passed, setup.check(sound).result);
    // Only the low byte of the header size is read, which is enough for 64 and 12. The headers
    // then end at 14 + 64 = 78 and 14 + 12 = 26.
    const std::size_t header_end =
        BmpFileHeaderSize + std::uint8_t(sound.data[BmpHeaderSizeOffset]);
    // Starts at 6 because a shorter piece is not recognised as BMP. The full length is left out,
    // having been checked above.
    for (std::size_t length = 6; length < sound.size(); ++length) {
      SCOPED_TRACE(testing::Message() << "a file of " << sound.size() << " cut to " << length);
      const Checked got = setup.check(sound.prefix(length));
      EXPECT_EQ(ImageFormat::BMP, got.format);
      // In the palette the pixel offset lies past the end.
      EXPECT_EQ(length < header_end ? PrematureEnd : ImageDataDamaged, got.result);
    }
  }
}

// Bytes after original_size - junk_bytes are not the image's: an end of
// bitmap among them does not count.
TEST(DecodeBmp, StreamIsReadOnlyToTheImageEnd) {
  TempDir directory;
  const std::string path = directory.file("RLE.BMP");
  const Bytes file = rle8_file(4, 2, rle_rows(8, 4, 2));
  write_file(path, file.data);
  // decode_bmp is called directly on this stream with a record filled in by hand, because check
  // would work out original_size and junk_bytes itself. All three calls share the stream, so a
  // result must not depend on where the call before left the position.
  Stream* stream = open_shared(path.c_str(), "rb", DenyWrite);
  ASSERT_NE(nullptr, stream);
  CheckerSetup setup;
  setup.options.decode = true;
  FileRecord record = {};
  record.format = ImageFormat::BMP;
  record.original_size = std::int32_t(file.size());
  EXPECT_EQ(Passed, decode_bmp(stream, &record, setup.options));
  // One junk byte moves the image end into the 2-byte end of bitmap. The byte is still in the
  // file, but the verifier must not read it, so the stream counts as unfinished.
  record.junk_bytes = 1;
  EXPECT_EQ(ImageDataDamaged, decode_bmp(stream, &record, setup.options));
  record.junk_bytes = 0;
  // The size claims 10 bytes more than the file has. The end of bitmap comes before that, so the
  // excess is not needed and the file passes.
  record.original_size = std::int32_t(file.size() + 10);  // the file as the search saw it
  EXPECT_EQ(Passed, decode_bmp(stream, &record, setup.options));
  stream_close(stream);
}

TEST(DecodeBmp, InformationOnlySkipsTheVerifier) {
  CheckerSetup setup;
  setup.options.decode = true;
  setup.options.info_only = true;
  // 0 bits is an impossible value that the walk lets through, so a pass here shows that the
  // verifier did not run even though decode is on.
  EXPECT_EQ(Passed, setup.check(bmp_file(fields_of(40, 4, 2, 0))).result);
  setup.options.info_only = false;
  // The control: the same file fails once info_only is off.
  EXPECT_EQ(ImpossibleHeader, setup.check(bmp_file(fields_of(40, 4, 2, 0))).result);
}

TEST(DecodeBmp, SoundFilesOfEveryKindPass) {
  CheckerSetup setup;
  setup.options.decode = true;
  struct Sound {
    const char* what;
    BmpFields fields;
    bool modern;
  };
  // Most widths are odd so that rows need padding: 33 pixels of 1 bit fill 5 bytes and are stored
  // in 8, and 3 pixels of 16 bits fill 6 and are stored in 8. The files end with their last row,
  // so a verifier that reckons a row too long fails here; one that reckons it too short is caught
  // by the cut files above.
  const Sound cases[] = {
      {"1 bit", fields_of(40, 33, 5, 1), false},
      {"4 bits", fields_of(40, 7, 3, 4), false},
      {"8 bits", fields_of(40, 64, 48, 8), false},
      {"16 bits", fields_of(40, 3, 3, 16), false},
      {"24 bits", fields_of(40, 5, 5, 24), false},
      {"32 bits", fields_of(40, 2, 2, 32), false},
      {"32 bits under BMP_MODERN", fields_of(40, 2, 2, 32), true},
      {"top-down", fields_of(40, 4, -6, 8), false},
      {"OS/2 1.x, 24 bits", fields_of(12, 7, 3, 24), false},
      {"OS/2 2.x, 1 bit", fields_of(64, 9, 9, 1), false},
      {"V4, 16-bit bit fields", fields_of(108, 5, 4, 16, 3), true},
      {"V5, 32-bit alpha bit fields", fields_of(124, 5, 4, 32, 6), true},
      {"Windows, 32-bit bit fields", fields_of(40, 5, 4, 32, 3), true},
      {"V5, top-down", fields_of(124, 4, -6, 24), true},
  };
  for (const Sound& c : cases) {
    SCOPED_TRACE(c.what);
    // The V4 and V5 headers and the bit fields are refused by the walk without this option, so it
    // has to follow the table.
    setup.options.bmp_modern = c.modern;
    EXPECT_EQ(Passed, setup.check(bmp_file(c.fields)).result);
  }
}

// Builds the path from the source directory given by the PIXVET_SOURCE_DIR macro, so the tests
// find their data whatever directory they run in. The macro is wrapped in std::string because two
// string literals cannot be joined with +.
std::string source_path(const std::string& relative) {
  return std::string(PIXVET_SOURCE_DIR) + "/" + relative;
}

TEST(DecodeBmp, RealEncodersFilesPass) {
  CheckerSetup setup;
  setup.options.decode = true;
  struct Real {
    const char* file;
    bool modern;
  };
  // The two V5 files need bmp_modern to get through the walk; the others are checked with it off.
  const Real cases[] = {
      {"bmp1.bmp", false},        {"bmp4.bmp", false},    {"bmp8.bmp", false},
      {"bmp24.bmp", false},       {"bmp_os2.bmp", false}, {"bmp_v5.bmp", true},
      {"bmp_v5_alpha.bmp", true},
  };
  for (const Real& c : cases) {
    SCOPED_TRACE(c.file);
    setup.options.bmp_modern = c.modern;
    const Bytes file(read_file(source_path(std::string("tests/data/") + c.file)));
    // Stops the whole test, not just this file, when there is no data to judge. cut_last and the
    // size field make sense only on a real file.
    ASSERT_FALSE(file.data.empty());
    EXPECT_EQ(Passed, setup.check(file).result);
    // Its last row cut short (the size field made right) fails.
    EXPECT_EQ(ImageDataDamaged, setup.check(with_size_field_of_file(cut_last(file, 1))).result);
  }
}

}  // namespace
