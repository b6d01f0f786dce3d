// (tests/formats/jpeg_test.cpp)
// Tests of the JPEG checker on files built segment by segment.
#include "formats/jpeg.h"

#include <gtest/gtest.h>

#include "platform/host.h"
#include "tests/support/damage.h"
#include "tests/support/image_builders.h"

namespace {

const unsigned Sof0 = 0xC0;
const unsigned Sof2 = 0xC2;
const unsigned Dht = 0xC4;

// SOI, JFIF, DQT and a baseline greyscale frame of 16 x 8: what precedes
// the tables and the scan in most fixtures.
Bytes jpeg_start() {
  return jpeg_soi().append(jpeg_jfif(1, 2)).append(jpeg_dqt(0)).append(jpeg_sof(Sof0, 8, 8, 16, 1));
}

// The tables, a scan of two flat blocks and EOI.
Bytes jpeg_rest() {
  return jpeg_flat_tables().append(jpeg_sos(1, jpeg_flat_scan(2))).append(jpeg_eoi());
}

Bytes marker(unsigned code) { return Bytes().u8(0xFF).u8(code); }

TEST(CheckJpeg, SoundFilesPassWithTheirMeasurements) {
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
      {"baseline greyscale", sound_jpeg(16, 8), 16, 8, 256, 0x0102, 0},
      {"progressive colour, JFIF 1.01",
       jpeg_soi()
           .append(jpeg_jfif(1, 1))
           .append(jpeg_dqt(0))
           .append(jpeg_dqt(0x11))  // 16-bit table 1
           .append(jpeg_sof(Sof2, 8, 480, 640, 3))
           .append(jpeg_flat_tables())
           .append(jpeg_sos(3, "\x12\x34"))
           .append(jpeg_sos(3, "\x56"))
           .append(jpeg_eoi()),
       640, 480, 16777216, 0x0101, 0},
      {"JFIF header after the frame, extension, fill bytes and restart interval",
       jpeg_soi()
           .append(jpeg_sof(Sof0, 8, 8, 16, 1))
           .append(jpeg_jfif(1, 2))
           .append(jpeg_jfxx())
           .append(Bytes().u8(0xFF).u8(0xFF).u8(0xFF))  // fill bytes before DHT
           .append(jpeg_flat_tables())
           .append(Bytes().u8(0xFF).u8(0xDD).be16(4).be16(1))
           .append(jpeg_sos(1, jpeg_flat_scan(2)))
           .append(jpeg_eoi()),
       16, 8, 256, 0x0102, FileFlag::JfifExtensions},
      {"segments skipped by length",
       jpeg_start()
           .append(jpeg_segment(0xE1, "Exif\0\0 data"))
           .append(jpeg_segment(0xEF, "app15"))
           .append(jpeg_segment(0xF0, "jpg0"))
           .append(jpeg_segment(0xFD, "jpg13"))
           .append(jpeg_segment(0xC8, "jpg"))
           .append(jpeg_segment(0xCC, "dac"))
           .append(jpeg_segment(0xDC, "\x00\x08"))
           .append(jpeg_segment(0xDE, ""))
           .append(jpeg_segment(0xDF, "\x11"))
           .append(jpeg_rest()),
       16, 8, 256, 0x0102, 0},
      {"ends after the frame header, no scan and no EOI", jpeg_start(), 16, 8, 256, 0x0102, 0},
      {"ends on a lone 0xFF", jpeg_start().u8(0xFF), 16, 8, 256, 0x0102, 0},
      {"rubbish without a following marker", jpeg_start().text("ab"), 16, 8, 256, 0x0102, 0},
      {"12-bit colour", jpeg_soi().append(jpeg_jfif()).append(jpeg_sof(0xC1, 12, 4, 4, 3)), 4, 4,
       (IntBits == 16) ? 0 : 16, 0x0102, 0},
      {"8-bit CMYK", jpeg_soi().append(jpeg_jfif()).append(jpeg_sof(0xC1, 8, 4, 4, 4)), 4, 4,
       (IntBits == 16) ? 0 : 1, 0x0102, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Checked got = setup.check(c.file);
    EXPECT_EQ(Passed, got.result);
    EXPECT_EQ(c.width, got.record.width);
    EXPECT_EQ(c.height, got.record.height);
    EXPECT_EQ(c.colors, got.record.colors);
    EXPECT_EQ(c.variant, got.record.variant);
    EXPECT_EQ(c.flags, got.record.flags);
    EXPECT_EQ(0, got.record.junk_bytes);
    EXPECT_EQ(0, got.record.image_count);
  }
}

TEST(CheckJpeg, EachFaultGivesItsCode) {
  CheckerSetup setup;
  const std::string table = jpeg_huffman_table(0x00, {1});
  const Bytes with_table = jpeg_start().append(jpeg_dht(table));
  struct Case {
    const char* what;
    Bytes file;
    ResultCode want;
  };
  const Case cases[] = {
      {"end inside a segment", jpeg_start().append(jpeg_flat_tables().prefix(10)), PrematureEnd},
      {"end inside a length", jpeg_start().u8(0xFF).u8(0xE1).u8(0), PrematureEnd},
      {"end inside scan data",
       jpeg_start().append(jpeg_flat_tables()).append(jpeg_sos(1, "\x01\xFF")), PrematureEnd},
      {"end inside the DHT code counts", jpeg_start().u8(0xFF).u8(0xC4).be16(31).u8(0).fill(5, 0),
       PrematureEnd},
      {"second SOI", jpeg_start().append(jpeg_soi()).append(jpeg_rest()), JpegSecondSoi},
      {"second JFIF header", jpeg_start().append(jpeg_jfif()).append(jpeg_rest()), JpegSecondJfif},
      {"JFXX before JFIF", jpeg_soi().append(jpeg_jfxx()).append(jpeg_jfif()), JpegJfxxBeforeJfif},
      {"second frame header", jpeg_start().append(jpeg_sof(0xC1, 8, 8, 16, 1)).append(jpeg_rest()),
       JpegSecondFrame},
      {"frame length not 8 + 3 x components",
       jpeg_soi()
           .append(jpeg_jfif())
           .append(jpeg_segment(Sof0, Bytes().u8(8).be16(8).be16(8).u8(3).fill(3, 1).data))
           .append(jpeg_rest()),
       JpegBadFrameLength},
      {"DHT class 2",
       jpeg_start().append(jpeg_dht(jpeg_huffman_table(0x20, {1}))).append(jpeg_rest()),
       JpegBadHuffmanTable},
      {"DHT identifier 4", jpeg_start().append(jpeg_dht(jpeg_huffman_table(0x14, {1}))),
       JpegBadHuffmanTable},
      {"DHT class 0, identifier 4", jpeg_start().append(jpeg_dht(jpeg_huffman_table(0x04, {1}))),
       JpegBadHuffmanTable},
      {"DHT counts above 256",
       jpeg_start().append(jpeg_dht(jpeg_huffman_table(0x00, std::vector<unsigned>(16, 17)))),
       JpegBadHuffmanTable},
      {"DHT counts above the segment",
       grow_segment_length(with_table, jpeg_segment_at(with_table, Dht), -1), JpegBadHuffmanTable},
      {"length of 1", jpeg_start().u8(0xFF).u8(0xE1).be16(1).append(jpeg_rest()), JpegBadLength},
      {"length of 0", jpeg_start().u8(0xFF).u8(0xDC).be16(0).append(jpeg_rest()), JpegBadLength},
      {"restart marker between segments", jpeg_start().append(marker(0xD3)).append(jpeg_rest()),
       JpegBadLength},
      {"scan before the frame header",
       jpeg_soi()
           .append(jpeg_jfif())
           .append(jpeg_flat_tables())
           .append(jpeg_sos(1, "\x00"))
           .append(jpeg_eoi()),
       JpegScanTooEarly},
      {"no JFIF header, only APP1",
       jpeg_soi()
           .append(jpeg_segment(0xE1, "Exif\0\0"))
           .append(jpeg_dqt(0))
           .append(jpeg_sof(Sof0, 8, 8, 16, 1))
           .append(jpeg_rest()),
       JpegScanTooEarly},
      {"JFIF identifier without its zero byte",
       jpeg_soi()
           .append(jpeg_segment(0xE0, Bytes("JFIFX").u8(1).u8(2).fill(9, 0).data))
           .append(jpeg_sof(Sof0, 8, 8, 16, 1))
           .append(jpeg_rest()),
       JpegScanTooEarly},
      {"JFIF header too short to be looked at",
       jpeg_soi()
           .append(jpeg_segment(0xE0, Bytes("JFIF").u8(0).u8(1).u8(2).fill(6, 0).data))
           .append(jpeg_sof(Sof0, 8, 8, 16, 1))
           .append(jpeg_rest()),
       JpegScanTooEarly},
      {"EOI before any scan", jpeg_start().append(jpeg_eoi()), JpegEoiBeforeScan},
      {"DQT identifier 4", jpeg_start().append(jpeg_dqt(4)).append(jpeg_rest()), JpegBadQuantTable},
      {"DRI of length 5", jpeg_start().u8(0xFF).u8(0xDD).be16(5).be16(1).append(jpeg_rest()),
       JpegBadRestartInterval},
      {"marker 0x01", jpeg_start().append(marker(0x01)).append(jpeg_rest()), JpegUnknownMarker},
      {"marker 0xBF", jpeg_start().append(marker(0xBF)).append(jpeg_rest()), JpegUnknownMarker},
      {"marker 0xF1", jpeg_start().append(marker(0xF1)).append(jpeg_rest()), JpegUnknownMarker},
      {"marker 0xFC", jpeg_start().append(marker(0xFC)).append(jpeg_rest()), JpegUnknownMarker},
      // The segment in hand is still read to its end: the end of the file
      // inside it then decides.
      {"bad frame length, then the end",
       jpeg_soi()
           .append(jpeg_jfif())
           .append(marker(Sof0))
           .be16(17)
           .u8(8)
           .be16(8)
           .be16(8)
           .u8(1)
           .fill(2, 0),
       PrematureEnd},
      {"bad DHT class, then the end", jpeg_start().u8(0xFF).u8(0xC4).be16(19).u8(0x20).fill(4, 0),
       PrematureEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.want, setup.check(c.file).result);
  }
}

TEST(CheckJpeg, ScanDataEndsOnlyAtARealMarker) {
  CheckerSetup setup;
  setup.options.trim = true;
  struct Case {
    const char* what;
    std::string scan;
  };
  const Case cases[] = {
      {"stuffed zero and restart markers",
       std::string("\x12\xFF\x00\x34\xFF\xD0\x56\xFF\xD7\x78", 10)},
      {"fill byte before EOI", std::string("\x12\x34\xFF")},  // EOI follows: FF FF D9
      {"fill byte before a restart marker inside the scan", std::string("\x12\xFF\xFF\xD0\x34", 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes file =
        jpeg_start().append(jpeg_flat_tables()).append(jpeg_sos(1, c.scan)).append(jpeg_eoi());
    Checked got = setup.check(file);
    // A restart marker after a fill byte ends the scan and is then stray.
    const bool stray_restart = c.scan.find("\xFF\xFF\xD0") != std::string::npos;
    EXPECT_EQ(stray_restart ? JpegBadLength : Passed, got.result);
    if (!stray_restart) {
      EXPECT_EQ(std::int32_t(file.size()), got.position);
    }
    EXPECT_EQ(0, got.record.flags);
  }
}

TEST(CheckJpeg, RubbishBetweenSegmentsIsJunkButBytesAfterEoiAreCut) {
  CheckerSetup setup;
  Bytes between = jpeg_start().text("\x01\x02").append(jpeg_rest());
  Bytes after = jpeg_start().append(jpeg_rest()).fill(100, 0x55);

  Checked got = setup.check(between);
  EXPECT_EQ(Passed, got.result);
  EXPECT_EQ(FileFlag::Junk, got.record.flags);

  got = setup.check(after);  // TRIM_EOF off
  EXPECT_EQ(Passed, got.result);
  EXPECT_EQ(0, got.record.flags);
  EXPECT_EQ(0, got.record.junk_bytes);

  setup.options.trim = true;
  got = setup.check(after);
  EXPECT_EQ(0, got.record.flags);
  EXPECT_EQ(100, got.record.junk_bytes);
  EXPECT_EQ(std::int32_t(after.size() - 100), got.position);

  // Cut as well when the minimum fails the file; not after a fault.
  setup.options.minimum = {17, 0, 0};
  got = setup.check(after);
  EXPECT_EQ(BelowMinimum, got.result);
  EXPECT_EQ(100, got.record.junk_bytes);
  setup.options.minimum = {};
  Bytes dqt_identifier_5 = jpeg_start().append(jpeg_dqt(5)).append(jpeg_rest()).fill(100, 0x55);
  EXPECT_EQ(0, setup.check(dqt_identifier_5).record.junk_bytes);
}

TEST(CheckJpeg, MinimumResolutionFailsOnAnyOfItsThreeValues) {
  CheckerSetup setup;
  const Bytes file = sound_jpeg(64, 32);  // 256 colours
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
}

TEST(CheckJpeg, CommentOffsetsBoundTheLastCommentWithText) {
  CheckerSetup setup;
  Bytes head = jpeg_start();
  Bytes first = jpeg_comment("first");
  Bytes second = jpeg_comment("12345678");  // length 10
  Bytes file =
      Bytes(head).append(first).append(second).append(jpeg_comment("")).append(jpeg_rest());
  Checked got = setup.check(file);
  EXPECT_EQ(Passed, got.result);
  EXPECT_EQ(FileFlag::Comment, got.record.flags);
  EXPECT_EQ(std::int32_t(head.size() + first.size()), got.record.comment_start);
  EXPECT_EQ(12, got.record.comment_end - got.record.comment_start);

  got = setup.check(Bytes(head).append(jpeg_comment("")).append(jpeg_rest()));
  EXPECT_EQ(Passed, got.result);
  EXPECT_EQ(0, got.record.flags);
  EXPECT_EQ(0, got.record.comment_end);
}

TEST(CheckJpeg, HuffmanTableLengthMustMatchItsTables) {
  CheckerSetup setup;
  const std::string tables =
      jpeg_huffman_table(0x00, {0, 1, 5, 1, 1, 1, 1, 1, 1}) +                         // 12 values
      jpeg_huffman_table(0x10, {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D});  // 162
  ASSERT_EQ(std::size_t(17 + 12 + 17 + 162), tables.size());
  struct Case {
    const char* what;
    int length;
    bool ends_after;
    ResultCode want;
  };
  const Case cases[] = {
      {"exact", 2 + 17 + 12 + 17 + 162, false, Passed},
      // The following marker's 0xFF is read as a class byte.
      {"one byte too long", 2 + 17 + 12 + 17 + 162 + 1, false, JpegBadHuffmanTable},
      {"one byte too long at the end of the file", 2 + 17 + 12 + 17 + 162 + 1, true, PrematureEnd},
      // Too short for the first table header: the count wraps and the walk
      // reads on into the next segment.
      {"too short for a table", 2 + 10, false, JpegBadHuffmanTable},
      {"empty", 2, false, Passed},
      {"one byte too short", 2 + 17 + 12 + 17 + 162 - 1, false, JpegBadHuffmanTable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes file = jpeg_start().append(jpeg_dht(c.length == 2 ? std::string() : tables, c.length));
    // Enough scan data that tables read from it meet no end of file.
    if (!c.ends_after) file.append(jpeg_sos(1, std::string(1000, '\x11'))).append(jpeg_eoi());
    EXPECT_EQ(c.want, setup.check(file).result);
  }
}

TEST(CheckJpeg, QuantisationTableLengthMustMatchItsTables) {
  CheckerSetup setup;
  // An 8-bit and a 16-bit table in one segment.
  const Bytes tables = Bytes().u8(0x00).fill(64, 1).u8(0x11).fill(128, 1);
  const Bytes two_tables = Bytes().u8(0xFF).u8(0xDB).be16(2 + 65 + 129).append(tables);
  struct Case {
    const char* what;
    Bytes segment;
    bool ends_after;
    ResultCode want;
  };
  const Case cases[] = {
      {"two tables", two_tables, false, Passed},
      {"empty", Bytes().u8(0xFF).u8(0xDB).be16(2), false, Passed},
      // The following marker's 0xFF is read as a table identifier.
      {"one byte too long", grow_segment_length(two_tables, 0, 1), false, JpegBadQuantTable},
      {"one byte too long at the end of the file", grow_segment_length(two_tables, 0, 1), true,
       PrematureEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes file = jpeg_start().append(c.segment);
    // Enough scan data that a table read from it meets no end of file.
    if (!c.ends_after) {
      file.append(jpeg_flat_tables()).append(jpeg_sos(1, std::string(1000, '\x11')));
      file.append(jpeg_eoi());
    }
    Checked got = setup.check(file);
    EXPECT_EQ(c.want, got.result);
    EXPECT_EQ(0, got.record.flags);
  }
}

TEST(CheckJpeg, InformationOnlyStopsAfterTheFrameHeaderWhereANewCommentGoes) {
  CheckerSetup setup;
  setup.options.minimum = {1000, 1000, 0};
  // What follows the frame header would fail the file.
  Bytes head = jpeg_soi()
                   .append(jpeg_jfif())
                   .append(jpeg_comment("old"))
                   .append(jpeg_sof(Sof0, 8, 48, 64, 3));
  Bytes file = Bytes(head).append(jpeg_dqt(9)).append(jpeg_eoi());
  Checked got = setup.check(file);
  EXPECT_EQ(JpegBadQuantTable, got.result);
  EXPECT_EQ(std::int32_t(head.size()), got.record.insert_at);
  EXPECT_EQ(FileFlag::Comment, got.record.flags);

  setup.options.info_only = true;
  got = setup.check(file);
  EXPECT_EQ(Passed, got.result);
  EXPECT_EQ(std::int32_t(head.size()), got.position);
  EXPECT_EQ(64, got.record.width);
  EXPECT_EQ(48, got.record.height);
  EXPECT_EQ(16777216, got.record.colors);
}

TEST(CheckJpeg, SixteenBitLengthsOfPixvet) {
  CheckerSetup setup;
  // A comment length of 0: pixvet skips 65534 bytes and goes on, pixvet2
  // reads to the end of the file.
  Bytes file = jpeg_start().u8(0xFF).u8(0xFE).be16(0).fill(65534, 'c').append(jpeg_rest());
  Checked got = setup.check(file);
  EXPECT_EQ((IntBits == 16) ? Passed : PrematureEnd, got.result);
  EXPECT_EQ(FileFlag::Comment, got.record.flags);

  Bytes wide = jpeg_soi().append(jpeg_jfif()).append(jpeg_sof(Sof0, 8, 65535, 65535, 1));
  got = setup.check(wide);
  EXPECT_EQ(Passed, got.result);
  EXPECT_EQ((IntBits == 16) ? Int(-1) : Int(65535), got.record.width);
}

TEST(CheckJpeg, CutAtEveryLengthEndsWithACodeForACutFile) {
  CheckerSetup setup;
  setup.options.trim = true;
  const Bytes sound = jpeg_start()
                          .append(jpeg_comment("comment"))
                          .append(Bytes().u8(0xFF).u8(0xDD).be16(4).be16(2))
                          .append(jpeg_flat_tables())
                          .append(jpeg_sos(1, std::string("\x00\xFF\x00\xFF\xD0\x0F", 6)))
                          .append(jpeg_eoi());
  ASSERT_EQ(Passed, setup.check(sound).result);
  for (std::size_t length = 0; length < sound.size(); ++length) {
    SCOPED_TRACE(length);
    Checked got = setup.check(sound.prefix(length));
    if (length < 3) {
      EXPECT_EQ(ImageFormat::Unknown, got.format);
      continue;
    }
    EXPECT_TRUE(got.result == PrematureEnd || got.result == Passed) << got.result;
    EXPECT_EQ(0, got.record.junk_bytes);
  }
}

TEST(CheckJpeg, ScanAcrossABufferBoundaryEndsAtItsMarker) {
  CheckerSetup setup;
  setup.options.trim = true;
  const Bytes prefix = jpeg_start().append(jpeg_flat_tables()).append(jpeg_sos(1, ""));
  struct Case {
    const char* what;
    Bytes tail;  // from the byte before the boundary
  };
  const Case cases[] = {
      // The walk steps back over the boundary to read the marker again.
      {"EOI across the boundary", Bytes().u8(0xFF).u8(0xD9)},
      {"stuffed zero across the boundary, fill byte before EOI",
       Bytes().u8(0xFF).u8(0x00).fill(10, 0x21).u8(0xFF).u8(0xFF).u8(0xD9)},
  };
  // 4096 is pixvet's disk buffer; the host streams refill every StreamBufferSize bytes.
  for (std::size_t boundary : {std::size_t(4096), std::size_t(host::StreamBufferSize)}) {
    const std::string scan(boundary - 1 - prefix.size(), '\x21');
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << " at " << boundary);
      Bytes file = Bytes(prefix).text(scan).append(c.tail);
      const std::int32_t end = std::int32_t(file.size());
      file.text("trailing");
      Checked got = setup.check(file);
      EXPECT_EQ(Passed, got.result);
      EXPECT_EQ(end, got.position);
      EXPECT_EQ(8, got.record.junk_bytes);
    }
  }
}

// JPEG_HEADER: JFIF (as always), EXIF (the JFIF header or an Exif segment)
// or ANY (the frame header alone) before the first scan; every other test
// of the walk stays. Each file runs under all three rules.
TEST(CheckJpeg, JpegHeaderDecidesWhatTheFirstScanNeeds) {
  CheckerSetup setup;
  const Bytes tables_and_frame = jpeg_dqt(0).append(jpeg_sof(Sof0, 8, 8, 16, 1));
  const Bytes no_header = jpeg_soi().append(tables_and_frame).append(jpeg_rest());
  auto with_app1 = [&](const Bytes& app1) {
    return jpeg_soi().append(app1).append(tables_and_frame).append(jpeg_rest());
  };
  std::string many;
  for (int i = 0; i < 5000; ++i) many += jpeg_segment(0xE1, "Exif").data;
  struct Case {
    const char* what;
    Bytes file;
    ResultCode jfif, exif, any;
    const char* text_jfif;
    const char* text_other;  // EXIF and ANY
  };
  const Case cases[] = {
      {"JFIF only", sound_jpeg(16, 8), Passed, Passed, Passed, "1.2", "1.2"},
      {"Exif only", exif_jpeg(16, 8), JpegScanTooEarly, Passed, Passed, "0.0", "Exif"},
      {"JFIF and Exif",
       jpeg_soi()
           .append(jpeg_jfif(1, 1))
           .append(jpeg_exif())
           .append(tables_and_frame)
           .append(jpeg_rest()),
       Passed, Passed, Passed, "1.1", "1.1"},
      {"XMP only", with_app1(jpeg_xmp()), JpegScanTooEarly, JpegScanTooEarly, Passed, "0.0", "-"},
      {"neither header", no_header, JpegScanTooEarly, JpegScanTooEarly, Passed, "0.0", "-"},
      {"Exif then 0xFF, not two zeros", with_app1(jpeg_segment(0xE1, std::string("Exif\0\xFF", 6))),
       JpegScanTooEarly, JpegScanTooEarly, Passed, "0.0", "-"},
      {"Exif exactly six bytes", with_app1(jpeg_segment(0xE1, std::string("Exif\0\0", 6))),
       JpegScanTooEarly, Passed, Passed, "0.0", "Exif"},
      {"Exif cut by its segment length", with_app1(jpeg_segment(0xE1, std::string("Exif\0", 5))),
       JpegScanTooEarly, JpegScanTooEarly, Passed, "0.0", "-"},
      // The identifier after an empty segment is rubbish between segments.
      {"Exif after a segment of length 2",
       with_app1(Bytes().u8(0xFF).u8(0xE1).be16(2).text(std::string("Exif\0\0", 6))),
       JpegScanTooEarly, JpegScanTooEarly, Passed, "0.0", "-"},
      {"Exif in APP2, not APP1", with_app1(jpeg_segment(0xE2, std::string("Exif\0\0MM", 8))),
       JpegScanTooEarly, JpegScanTooEarly, Passed, "0.0", "-"},
      {"Exif between frame and scan",
       jpeg_soi().append(tables_and_frame).append(jpeg_exif()).append(jpeg_rest()),
       JpegScanTooEarly, Passed, Passed, "0.0", "Exif"},
      {"Exif only after the scan",
       jpeg_soi()
           .append(tables_and_frame)
           .append(jpeg_flat_tables())
           .append(jpeg_sos(1, jpeg_flat_scan(2)))
           .append(jpeg_exif())
           .append(jpeg_eoi()),
       JpegScanTooEarly, JpegScanTooEarly, Passed, "0.0", "-"},
      {"a frame and no scan", jpeg_soi().append(tables_and_frame), Passed, Passed, Passed, "0.0",
       "-"},
      {"no frame before the scan",
       jpeg_soi()
           .append(jpeg_exif())
           .append(jpeg_flat_tables())
           .append(jpeg_sos(1, jpeg_flat_scan(2)))
           .append(jpeg_eoi()),
       JpegScanTooEarly, JpegScanTooEarly, JpegScanTooEarly, "0.0", "Exif"},
      {"5000 short APP1 segments", with_app1(Bytes(many)), JpegScanTooEarly, JpegScanTooEarly,
       Passed, "0.0", "-"},
      {"APP1 length past the end",
       jpeg_soi().append(Bytes().u8(0xFF).u8(0xE1).be16(4000).text(std::string("Exif\0\0", 6))),
       PrematureEnd, PrematureEnd, PrematureEnd, "0.0", "Exif"},
      {"identifier cut by the end of the file",
       jpeg_soi().append(Bytes().u8(0xFF).u8(0xE1).be16(30).text("Ex")), PrematureEnd, PrematureEnd,
       PrematureEnd, "0.0", "-"},
      {"APP1 length 1", with_app1(Bytes().u8(0xFF).u8(0xE1).be16(1)), JpegBadLength, JpegBadLength,
       JpegBadLength, "0.0", "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ResultCode want[] = {c.jfif, c.exif, c.any};
    for (Int rule : {JfifHeader, ExifHeader, AnyHeader}) {
      SCOPED_TRACE(testing::Message() << "rule " << rule);
      setup.options.jpeg_header = rule;
      Checked got = setup.check(c.file);
      EXPECT_EQ(want[rule], got.result);
      char text[VariantTextSize];
      variant_text(&got.record, text, sizeof text);
      EXPECT_STREQ(rule == JfifHeader ? c.text_jfif : c.text_other, text);
      // variant stays the JFIF version.
      EXPECT_EQ(std::string(text) == "1.1"   ? 0x0101
                : std::string(text) == "1.2" ? 0x0102
                                             : 0,
                got.record.variant);
    }
  }
}

TEST(CheckJpeg, ExifOnlyFileMeasuredUnderInformationOnlyAndCutAnywhere) {
  CheckerSetup setup;
  setup.options.jpeg_header = ExifHeader;
  setup.options.trim = true;
  const Bytes sound = exif_jpeg(24, 16);
  Checked whole = setup.check(sound);
  ASSERT_EQ(Passed, whole.result);
  EXPECT_EQ(24, whole.record.width);
  EXPECT_EQ(16, whole.record.height);
  setup.options.info_only = true;
  Checked info = setup.check(sound);
  char text[VariantTextSize];
  variant_text(&info.record, text, sizeof text);
  EXPECT_STREQ("Exif", text);
  setup.options.info_only = false;
  for (std::size_t length = 3; length < sound.size(); ++length) {
    SCOPED_TRACE(length);
    Checked got = setup.check(sound.prefix(length));
    EXPECT_TRUE(got.result == PrematureEnd || got.result == Passed) << got.result;
    EXPECT_EQ(0, got.record.junk_bytes);
  }
}

}  // namespace
