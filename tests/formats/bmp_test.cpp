// (tests/formats/bmp_test.cpp)
// Tests of the BMP checker on files built header field by field.
#include "formats/bmp.h"

#include <gtest/gtest.h>

#include "tests/support/damage.h"
#include "tests/support/image_builders.h"

namespace {

// Compression is not a parameter here. Tests that need another value, or any other field changed,
// edit the returned fields through their own with helper.
BmpFields fields_of(std::uint32_t header_size, std::int32_t width, std::int32_t height,
                    std::uint16_t bits) {
  BmpFields f;
  f.header_size = header_size;
  f.width = width;
  f.height = height;
  f.bits = bits;
  return f;
}

// Checks what the walk writes to the record as well as its result. Height is stored with its sign,
// so the top-down file is expected to report -6 and not 6.
TEST(CheckBmp, SoundFilesPassWithTheirMeasurements) {
  CheckerSetup setup;
  struct Case {
    const char* what;
    BmpFields fields;
    // The number recorded for the kind of header: 0 for 12 bytes, 1 for 40 and 2 for 64. The
    // modern test further down adds 3 for 108 and 4 for 124.
    Int variant;
    // Two to the power of the bit count, for example 256 for 8 bits and 16777216 for 24. For 32
    // bits that power does not fit in 32 bits, and the expected value is 0 or 1 depending on
    // IntBits.
    std::int32_t colors;
  };
  const Case cases[] = {
      {"Windows, 8 bits", fields_of(40, 64, 48, 8), 1, 256},
      {"Windows, 1 bit", fields_of(40, 33, 5, 1), 1, 2},
      {"Windows, 4 bits", fields_of(40, 7, 3, 4), 1, 16},
      {"Windows, 24 bits", fields_of(40, 5, 5, 24), 1, 16777216},
      {"Windows, top-down", fields_of(40, 4, -6, 8), 1, 256},
      {"OS/2 1.x, 4 bits", fields_of(12, 100, 50, 4), 0, 16},
      {"OS/2 2.x, 8 bits", fields_of(64, 9, 9, 8), 2, 256},
      {"16 bits", fields_of(40, 2, 2, 16), 1, 65536},
      {"32 bits", fields_of(40, 2, 2, 32), 1, (IntBits == 16) ? 0 : 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Checked got = setup.check(bmp_file(c.fields));
    EXPECT_EQ(ImageFormat::BMP, got.format);
    EXPECT_EQ(Passed, got.result);
    EXPECT_EQ(c.variant, got.record.variant);
    EXPECT_EQ(c.fields.width, got.record.width);
    EXPECT_EQ(c.fields.height, got.record.height);
    EXPECT_EQ(c.colors, got.record.colors);
    EXPECT_EQ(0, got.record.flags);
    EXPECT_EQ(0, got.record.junk_bytes);
  }
}

// Later tests overwrite the result of earlier ones, in the order planes, compression, colours
// used. So planes 2 with compression 5 reports the compression, and compression 5 with 1000
// colours reports the colours.
TEST(CheckBmp, EachFaultGivesItsCodeAndTheLastInOrderWins) {
  CheckerSetup setup;
  // Edits a copy and returns it, so base stays as it is for the next case. The change is a plain
  // function pointer, which only lambdas without captures convert to, so a change can use nothing
  // but the fields it is handed.
  auto with = [](BmpFields f, void (*change)(BmpFields*)) {
    change(&f);
    return f;
  };
  // 8 bits allow 256 colours, which is the limit that the colours-used cases lie just on and just
  // over.
  const BmpFields base = fields_of(40, 64, 48, 8);
  struct Case {
    const char* what;
    BmpFields fields;
    ResultCode want;
  };
  // The cases that are one off in size build the file once inside the change to learn its true
  // length, then store that length less 1. A header of 108 bytes is a fault here because
  // bmp_modern is not set.
  const Case cases[] = {
      {"header of 108 bytes", with(base, [](BmpFields* f) { f->header_size = 108; }),
       BmpBadHeaderSize},
      {"header of 16 bytes", with(base, [](BmpFields* f) { f->header_size = 16; }),
       BmpBadHeaderSize},
      {"planes 2", with(base, [](BmpFields* f) { f->planes = 2; }), BmpBadPlanes},
      {"planes 0 with the old header",
       with(fields_of(12, 4, 4, 4), [](BmpFields* f) { f->planes = 0; }), BmpBadPlanes},
      {"bit fields compression", with(base, [](BmpFields* f) { f->compression = 3; }),
       BmpBadCompression},
      {"negative compression", with(base, [](BmpFields* f) { f->compression = -1; }),
       BmpBadCompression},
      {"RLE4 compression", with(base, [](BmpFields* f) { f->compression = 2; }), Passed},
      {"300 colours used of 256", with(base, [](BmpFields* f) { f->colors_used = 300; }),
       BmpTooManyColors},
      {"256 colours used of 256", with(base, [](BmpFields* f) { f->colors_used = 256; }), Passed},
      // Compared as signed numbers, 0xFFFFFFFF is -1.
      {"colours used 0xFFFFFFFF", with(base, [](BmpFields* f) { f->colors_used = -1; }), Passed},
      {"size field one short",
       with(base, [](BmpFields* f) { f->file_size = bmp_file(*f).size() - 1; }), PrematureEnd},
      {"planes 2 and compression 5",
       with(base,
            [](BmpFields* f) {
              // Two faults in one header: the result must name the compression, which is tested
              // after the planes.
              f->planes = 2;
              f->compression = 5;
            }),
       BmpBadCompression},
      {"compression 5 and too many colours",
       with(base,
            [](BmpFields* f) {
              f->compression = 5;
              f->colors_used = 1000;
            }),
       BmpTooManyColors},
      // The size test runs only when the header is sound.
      {"planes 2 and a wrong size field",
       with(base,
            [](BmpFields* f) {
              f->planes = 2;
              // 10 is wrong for any file these tests build, but the planes fault already stands
              // and the size comparison is not reached.
              f->file_size = 10;
            }),
       BmpBadPlanes},
      {"OS/2 2.x with a wrong size field",
       with(fields_of(64, 4, 4, 8), [](BmpFields* f) { f->file_size = 10; }), Passed},
      {"OS/2 1.x with a wrong size field",
       with(fields_of(12, 4, 4, 8), [](BmpFields* f) { f->file_size = 10; }), Passed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.want, setup.check(bmp_file(c.fields)).result);
  }
}

// The size field must equal the file's length, not merely fit inside it, so a Windows file that is
// too long also gives PrematureEnd.
TEST(CheckBmp, OneByteAppendedFailsOnlyTheWindowsHeader) {
  CheckerSetup setup;
  // The extra byte is appended after bmp_file has filled in the size field, which leaves the field
  // one less than the length.
  Bytes windows = bmp_file(fields_of(40, 64, 48, 8)).u8(0);
  Bytes os2 = bmp_file(fields_of(64, 64, 48, 8)).u8(0);
  EXPECT_EQ(PrematureEnd, setup.check(windows).result);
  EXPECT_EQ(Passed, setup.check(os2).result);
}

// The minimum lists width, height and colours. A value equal to its minimum is enough, as 10
// against 10 shows. Height is compared with its sign: -480 is less than 200, so a top-down image
// of 480 rows is below the minimum while the bottom-up one passes.
TEST(CheckBmp, MinimumResolutionComparesTheStoredNumbers) {
  CheckerSetup setup;
  struct Case {
    const char* what;
    BmpFields fields;
    MinResolution minimum;
    ResultCode want;
  };
  // The colours case relies on the derived count: 4 bits give 16 colours, which is less than 256.
  const Case cases[] = {
      {"bottom-up 480 against 200", fields_of(40, 2, 480, 1), {0, 200, 0}, Passed},
      {"top-down -480 against 200", fields_of(40, 2, -480, 1), {0, 200, 0}, BelowMinimum},
      {"width", fields_of(12, 10, 10, 8), {11, 0, 0}, BelowMinimum},
      {"colours", fields_of(64, 10, 10, 4), {0, 0, 256}, BelowMinimum},
      {"all met", fields_of(40, 10, 10, 24), {10, 10, 16777216}, Passed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Assigned for each case because the setup is shared, and a minimum left over from the case
    // before would decide the result.
    setup.options.minimum = c.minimum;
    EXPECT_EQ(c.want, setup.check(bmp_file(c.fields)).result);
  }
}

TEST(CheckBmp, InformationOnlyKeepsHeaderFaultsAndSkipsTheLaterTests) {
  CheckerSetup setup;
  setup.options.info_only = true;
  // Far above the 4 x 4 images below, so a Passed shows that the minimum was not applied.
  setup.options.minimum = {1000, 1000, 0};
  BmpFields header_of_108 = fields_of(108, 4, 4, 8);
  EXPECT_EQ(BmpBadHeaderSize, setup.check(bmp_file(header_of_108)).result);
  BmpFields wrong_size = fields_of(40, 4, 4, 8);
  // Without info_only this mismatch would give PrematureEnd. Together with the minimum above, one
  // file covers both of the tests that are skipped.
  wrong_size.file_size = 99;
  Checked got = setup.check(bmp_file(wrong_size));
  EXPECT_EQ(Passed, got.result);
  // The record must still be filled in, since its measurements are what an information-only run is
  // for.
  EXPECT_EQ(4, got.record.width);
  EXPECT_EQ(256, got.record.colors);
  // The header itself still has to be there.
  Bytes cut_inside_the_header = cut_at(bmp_file(wrong_size), BmpCompressionOffset);
  // The cut falls before the compression field, so the header cannot be read in full and info_only
  // does not excuse that.
  EXPECT_EQ(PrematureEnd, setup.check(cut_inside_the_header).result);
}

TEST(CheckBmp, WideBitmapsKeepTheLow16BitsInPixvet) {
  CheckerSetup setup;
  BmpFields wide = fields_of(40, 70000, 1, 1);
  Checked got = setup.check(bmp_file(wide));
  EXPECT_EQ(Passed, got.result);
  // 70000 - 65536 = 4464 is what a 16-bit Int keeps. The result is Passed in both builds.
  EXPECT_EQ((IntBits == 16) ? Int(70000 - 65536) : Int(70000), got.record.width);
  BmpFields old = fields_of(12, 65535, 1, 1);
  got = setup.check(bmp_file(old));
  // The same 16 bits read as a signed number: 65535 becomes -1.
  EXPECT_EQ((IntBits == 16) ? Int(-1) : Int(65535), got.record.width);
}

// Cuts a sound file of each older header at each shorter length, including the empty file, and
// expects one of three outcomes depending on where the cut falls.
TEST(CheckBmp, FileEndingInsideItsHeaderFailsWith3) {
  CheckerSetup setup;
  for (std::uint32_t header_size : {12u, 40u, 64u}) {
    const Bytes sound = bmp_file(fields_of(header_size, 4, 4, 8));
    ASSERT_EQ(Passed, setup.check(sound).result);
    for (std::size_t length = 0; length < sound.size(); ++length) {
      SCOPED_TRACE(testing::Message() << header_size << "-byte header cut to " << length);
      Checked got = setup.check(sound.prefix(length));
      // Under 6 bytes the file is not recognised as BMP at all, so only the format is compared and
      // not the result.
      if (length < 6) {
        EXPECT_EQ(ImageFormat::Unknown, got.format);
      } else if (length < BmpFileHeaderSize + header_size) {
        // For the 40-byte header this covers lengths 6 to 53, as 14 + 40 = 54 is the first length
        // that holds both headers whole.
        EXPECT_EQ(PrematureEnd, got.result);
      } else {
        // Past the header only the Windows file-size field notices the cut.
        EXPECT_EQ(header_size == 40 ? PrematureEnd : Passed, got.result);
      }
    }
  }
}

// BMP_MODERN: the V4 and V5 headers, bit fields and 32 bits per pixel. Each
// file is also checked without the setting, where it keeps its old result.
TEST(CheckBmp, ModernHeadersPassOnlyWithBmpModern) {
  CheckerSetup setup;
  // Sets the compression on a copy: 3 for bit fields, 6 for alpha bit fields.
  auto with = [](BmpFields f, std::int32_t compression) {
    f.compression = compression;
    return f;
  };
  struct Case {
    const char* what;
    BmpFields fields;
    Int variant;
    std::int32_t colors;
    // What the same file gives with bmp_modern off. A V4 or V5 header is refused for its size; a
    // 40-byte header gets as far as its compression.
    ResultCode old_result;
    std::int32_t old_colors;
  };
  // The colour count of a 32-bit file without bmp_modern, the same pair of values as in the first
  // test. With the option on, 32 bits count as 16777216 colours instead.
  const std::int32_t old32 = (IntBits == 16) ? 0 : 1;
  const Case cases[] = {
      {"V4, 24 bits", fields_of(108, 6, 3, 24), 3, 16777216, BmpBadHeaderSize, 0},
      {"V5, 8 bits", fields_of(124, 6, 3, 8), 4, 256, BmpBadHeaderSize, 0},
      {"V5, 32-bit bit fields", with(fields_of(124, 5, 4, 32), 3), 4, 16777216, BmpBadHeaderSize,
       0},
      {"V4, 16-bit bit fields", with(fields_of(108, 5, 4, 16), 3), 3, 65536, BmpBadHeaderSize, 0},
      {"Windows, 32-bit bit fields", with(fields_of(40, 5, 4, 32), 3), 1, 16777216,
       BmpBadCompression, old32},
      {"Windows, 32-bit alpha bit fields", with(fields_of(40, 5, 4, 32), 6), 1, 16777216,
       BmpBadCompression, old32},
      {"Windows, 32 bits uncompressed", fields_of(40, 5, 4, 32), 1, 16777216, Passed, old32},
      {"Windows, top-down V5", fields_of(124, 4, -6, 24), 4, 16777216, BmpBadHeaderSize, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes file = bmp_file(c.fields);
    // Both settings are tried on the same bytes, so any difference between the two results comes
    // from the option alone.
    setup.options.bmp_modern = true;
    Checked got = setup.check(file);
    EXPECT_EQ(ImageFormat::BMP, got.format);
    EXPECT_EQ(Passed, got.result);
    EXPECT_EQ(c.variant, got.record.variant);
    EXPECT_EQ(c.fields.width, got.record.width);
    EXPECT_EQ(c.fields.height, got.record.height);
    EXPECT_EQ(c.colors, got.record.colors);
    setup.options.bmp_modern = false;
    got = setup.check(file);
    EXPECT_EQ(c.old_result, got.result);
    // A file refused for its header size has no colour count to compare, so old_colors matters
    // only for the 40-byte header.
    if (c.old_result != BmpBadHeaderSize) {
      EXPECT_EQ(c.old_colors, got.record.colors);
    }
  }
}

// The option widens what is accepted but switches no other test off: size field, planes,
// compression and colours used are held to as before, and an unlisted header size such as 56 is
// still refused.
TEST(CheckBmp, ModernHeadersKeepTheOtherTests) {
  CheckerSetup setup;
  setup.options.bmp_modern = true;
  auto with = [](BmpFields f, void (*change)(BmpFields*)) {
    change(&f);
    return f;
  };
  struct Case {
    const char* what;
    BmpFields fields;
    ResultCode want;
  };
  // The size field is tried one under and one over, since V4 and V5 demand an exact match like the
  // 40-byte header. Compressions 4, 5 and 7 lie around the accepted 3 and 6, so a simple upper
  // limit would not do.
  const Case cases[] = {
      {"V4 with a size field one short",
       with(fields_of(108, 4, 4, 24), [](BmpFields* f) { f->file_size = bmp_file(*f).size() - 1; }),
       PrematureEnd},
      {"V5 with a size field one over",
       with(fields_of(124, 4, 4, 24), [](BmpFields* f) { f->file_size = bmp_file(*f).size() + 1; }),
       PrematureEnd},
      {"OS/2 2.x with a wrong size field still passes",
       with(fields_of(64, 4, 4, 8), [](BmpFields* f) { f->file_size = 10; }), Passed},
      {"V5, JPEG compression",
       with(fields_of(124, 4, 4, 24), [](BmpFields* f) { f->compression = 4; }), BmpBadCompression},
      {"V4, PNG compression",
       with(fields_of(108, 4, 4, 24), [](BmpFields* f) { f->compression = 5; }), BmpBadCompression},
      {"V4, compression 7",
       with(fields_of(108, 4, 4, 24), [](BmpFields* f) { f->compression = 7; }), BmpBadCompression},
      {"V5, planes 2", with(fields_of(124, 4, 4, 24), [](BmpFields* f) { f->planes = 2; }),
       BmpBadPlanes},
      {"V5, 300 colours used of 256",
       with(fields_of(124, 4, 4, 8), [](BmpFields* f) { f->colors_used = 300; }), BmpTooManyColors},
      {"header of 56 bytes",
       with(fields_of(40, 4, 4, 24), [](BmpFields* f) { f->header_size = 56; }), BmpBadHeaderSize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.want, setup.check(bmp_file(c.fields)).result);
  }
  // One byte appended, as for the 40-byte header.
  EXPECT_EQ(PrematureEnd, setup.check(bmp_file(fields_of(124, 4, 4, 24)).u8(0)).result);
  setup.options.minimum = {0, 0, 16777216};
  // 32 bits count as 16777216 colours here and just meet the minimum; the 16-bit file has 65536
  // and does not.
  EXPECT_EQ(Passed, setup.check(bmp_file(fields_of(108, 4, 4, 32))).result);
  EXPECT_EQ(BelowMinimum, setup.check(bmp_file(fields_of(108, 4, 4, 16))).result);
}

TEST(CheckBmp, ModernHeaderCutAnywhereFailsWith3) {
  CheckerSetup setup;
  setup.options.bmp_modern = true;
  for (std::uint32_t header_size : {108u, 124u}) {
    const Bytes sound = bmp_file(fields_of(header_size, 4, 4, 8));
    ASSERT_EQ(Passed, setup.check(sound).result);
    // One outcome serves all lengths from 6 on. Inside the headers the read falls short, and past
    // them the size field no longer matches the length, so unlike the OS/2 files no cut goes
    // unnoticed.
    for (std::size_t length = 6; length < sound.size(); ++length) {
      SCOPED_TRACE(testing::Message() << header_size << "-byte header cut to " << length);
      Checked got = setup.check(sound.prefix(length));
      // A cut before the header-size field leaves the byte-5 rule's BMP.
      EXPECT_EQ(ImageFormat::BMP, got.format);
      EXPECT_EQ(PrematureEnd, got.result);
    }
  }
}

// A 24-bit picture of 2400 x 2400 is more than 16 MiB: only the
// header-size field tells it from text that begins "BM".
TEST(CheckBmp, LargeFileIsRecognisedAndPassesWithBmpModern) {
  CheckerSetup setup;
  // Rows are 2400 x 3 = 7200 bytes without padding, so the pixels take 17280000 bytes and the file
  // 54 more.
  const Bytes large = bmp_file(fields_of(40, 2400, 2400, 24));
  // Keeps the test meaningful: from 16777216 bytes on, byte 5 of the file, the top byte of the
  // size field, is no longer 0, and a smaller file would be recognised without the option.
  ASSERT_GE(large.size(), std::size_t(16777216));
  // Without bmp_modern such a file is not taken for a BMP at all, so there is no result to
  // compare, only the format.
  EXPECT_EQ(ImageFormat::Unknown, setup.check(large).format);
  setup.options.bmp_modern = true;
  Checked got = setup.check(large);
  EXPECT_EQ(ImageFormat::BMP, got.format);
  EXPECT_EQ(Passed, got.result);
  EXPECT_EQ(2400, got.record.width);
  EXPECT_EQ(16777216, got.record.colors);
}

}  // namespace
