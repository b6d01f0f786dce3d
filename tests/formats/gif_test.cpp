// (tests/formats/gif_test.cpp)
// Tests of the GIF checker on files built byte by byte.
#include "formats/gif.h"

#include <gtest/gtest.h>

#include "platform/host.h"
#include "tests/support/damage.h"
#include "tests/support/image_builders.h"
#include "tests/support/temp_dir.h"

namespace {

const unsigned Trailer = 0x3B;

// Header, 2-colour global table, one 2 x 2 image, trailer.
Bytes small_gif(const std::string& version) {
  return gif_screen(version, 2, 2, GlobalTableOf2)
      .append(gif_color_table(2))
      .append(gif_image(0, 0, 2, 2))
      .u8(Trailer);
}

TEST(CheckGif, SoundFilesPassWithTheirMeasurements) {
  CheckerSetup setup;
  struct Case {
    const char* what;
    Bytes file;
    Int width, height;
    std::int32_t colors;
    Int images;
    std::uint16_t flags;
  };
  const Case cases[] = {
      {"GIF87a", small_gif("87a"), 2, 2, 2, 1, 0},
      {"GIF89a, graphic control and two images",
       gif_screen("89a", 320, 200, GlobalTableOf256)
           .append(gif_color_table(256))
           .append(gif_graphic_control())
           .append(gif_image(0, 0, 320, 100))
           .append(gif_graphic_control())
           .append(gif_image(0, 100, 320, 100))
           .u8(Trailer),
       320, 200, 256, 2, 0},
      // The count comes from the size bits even without the table.
      {"no global table",
       gif_screen("89a", 8, 8, 0x02).append(gif_image(0, 0, 8, 8, 0x80)).u8(Trailer), 8, 8, 8, 1,
       FileFlag::NoGlobalColorMap | FileFlag::LocalColorMap},
      {"interlaced image with a local table",
       gif_screen("87a", 4, 4, GlobalTableOf2)
           .append(gif_color_table(2))
           .append(gif_image(1, 1, 3, 3, 0xC1))
           .u8(Trailer),
       4, 4, 2, 1, FileFlag::LocalColorMap | FileFlag::Interlaced},
      {"image exactly filling the screen",
       gif_screen("89a", 640, 480, GlobalTableOf16)
           .append(gif_color_table(16))
           .append(gif_image(0, 0, 640, 480))
           .u8(Trailer),
       640, 480, 16, 1, 0},
      {"unknown extension label in GIF87a",
       gif_screen("87a", 2, 2, GlobalTableOf2)
           .append(gif_color_table(2))
           .append(gif_extension(0x02, "private"))
           .append(gif_image(0, 0, 2, 2))
           .u8(Trailer),
       2, 2, 2, 1, 0},
      {"sort flag of an image in GIF89a",
       gif_screen("89a", 2, 2, GlobalTableOf2)
           .append(gif_color_table(2))
           .append(gif_image(0, 0, 2, 2, 0x20))
           .u8(Trailer),
       2, 2, 2, 1, 0},
      {"without a trailer", cut_last(small_gif("89a"), 1), 2, 2, 2, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setup.options.trim = true;
    Checked got = setup.check(c.file);
    EXPECT_EQ(Passed, got.result);
    EXPECT_EQ(c.width, got.record.width);
    EXPECT_EQ(c.height, got.record.height);
    EXPECT_EQ(c.colors, got.record.colors);
    EXPECT_EQ(c.images, got.record.image_count);
    EXPECT_EQ(c.flags, got.record.flags);
    EXPECT_EQ(0, got.record.junk_bytes);
    EXPECT_EQ(0, got.record.variant);
  }
}

TEST(CheckGif, EachFaultGivesItsCode) {
  CheckerSetup setup;
  const Bytes head89 = gif_screen("89a", 4, 4, GlobalTableOf2).append(gif_color_table(2));
  const Bytes head87 = gif_screen("87a", 4, 4, GlobalTableOf2).append(gif_color_table(2));
  const Bytes image = gif_image(0, 0, 4, 4);
  const Bytes sound87 = Bytes(head87).append(image).u8(Trailer);
  struct Case {
    const char* what;
    Bytes file;
    ResultCode want;
  };
  const Case cases[] = {
      {"shorter than the screen descriptor", gif_screen("89a", 4, 4, 0).prefix(12), PrematureEnd},
      {"end inside the global table", gif_screen("89a", 4, 4, GlobalTableOf256).fill(700, 0),
       PrematureEnd},
      {"end inside a local table",
       Bytes(head89).u8(0x2C).le16(0).le16(0).le16(4).le16(4).u8(0x81).fill(5, 0), PrematureEnd},
      {"end inside image data", Bytes(head89).append(cut_last(image, 2)), PrematureEnd},
      {"end after an extension introducer", Bytes(head89).append(image).u8(0x21), PrematureEnd},
      {"end after an extension label", Bytes(head89).append(image).u8(0x21).u8(0xFE), PrematureEnd},
      {"GIF87a with pixel aspect", set_byte(sound87, GifAspectOffset, 49), Gif87aUsesGif89aFields},
      {"GIF87a with sort flag", or_byte(sound87, GifPackedOffset, GifSortFlag),
       Gif87aUsesGif89aFields},
      {"image one pixel right of the screen",
       Bytes(head89).append(gif_image(1, 0, 4, 4)).u8(Trailer), GifBadImageDescriptor},
      {"image one pixel below the screen", Bytes(head89).append(gif_image(0, 1, 4, 4)).u8(Trailer),
       GifBadImageDescriptor},
      {"image far outside, no 16-bit wrap",
       Bytes(head89).append(gif_image(65535, 0, 2, 2)).u8(Trailer), GifBadImageDescriptor},
      {"GIF87a image with sort flag", Bytes(head87).append(gif_image(0, 0, 4, 4, 0x20)).u8(Trailer),
       GifBadImageDescriptor},
      {"GIF89a image with reserved bit 3",
       Bytes(head89).append(gif_image(0, 0, 4, 4, 0x08)).u8(Trailer), GifBadImageDescriptor},
      {"GIF89a image with reserved bit 4",
       Bytes(head89).append(gif_image(0, 0, 4, 4, 0x10)).u8(Trailer), GifBadImageDescriptor},
      {"header, screen and trailer only", Bytes(head89).u8(Trailer), GifNoImage},
      {"extensions but no image", Bytes(head89).append(gif_extension(0xFE, "hi")).u8(Trailer),
       GifNoImage},
      {"comment in GIF87a",
       Bytes(head87).append(gif_extension(0xFE, "hello")).append(image).u8(Trailer),
       GifExtensionIn87a},
      {"graphic control in GIF87a",
       Bytes(head87).append(gif_graphic_control()).append(image).u8(Trailer), GifExtensionIn87a},
      {"plain text in GIF87a",
       Bytes(head87).append(gif_extension(0x01, "text")).append(image).u8(Trailer),
       GifExtensionIn87a},
      {"application in GIF87a",
       Bytes(head87).append(gif_extension(0xFF, "NETSCAPE2.0")).append(image).u8(Trailer),
       GifExtensionIn87a},
      {"GIFLITE in an application extension",
       Bytes(head89).append(gif_extension(0xFF, "GIFLITE 1.0")).append(image).u8(Trailer),
       GifLiteNotAllowed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.want, setup.check(c.file).result);
  }
}

TEST(CheckGif, ShortHeaderFailsEvenForInformationOnly) {
  CheckerSetup setup;
  setup.options.info_only = true;
  EXPECT_EQ(PrematureEnd, setup.check(Bytes("GIF89a").le16(4).le16(4)).result);
}

TEST(CheckGif, MinimumResolutionFailsOnAnyOfItsThreeValues) {
  CheckerSetup setup;
  const Bytes file = gif_screen("89a", 100, 50, GlobalTableOf16)
                         .append(gif_color_table(16))
                         .append(gif_image(0, 0, 100, 50))
                         .u8(Trailer);
  struct Case {
    MinResolution minimum;
    ResultCode want;
  };
  const Case cases[] = {
      {{0, 0, 0}, Passed},        {{100, 50, 16}, Passed},    {{101, 0, 0}, BelowMinimum},
      {{0, 51, 0}, BelowMinimum}, {{0, 0, 17}, BelowMinimum}, {{640, 480, 256}, BelowMinimum},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.minimum.width << "," << c.minimum.height << "," << c.minimum.colors);
    setup.options.minimum = c.minimum;
    EXPECT_EQ(c.want, setup.check(file).result);
  }
}

TEST(CheckGif, LaterTestsDecideInTheirOrderAndOnlyAfterASoundWalk) {
  CheckerSetup setup;
  setup.options.minimum = {640, 480, 0};
  const Bytes lite = gif_extension(0xFF, "GIFLITE");
  const Bytes head89 = gif_screen("89a", 4, 4, GlobalTableOf2).append(gif_color_table(2));
  const Bytes head87 = gif_screen("87a", 4, 4, GlobalTableOf2).append(gif_color_table(2));
  struct Case {
    const char* what;
    Bytes file;
    ResultCode want;
  };
  const Case cases[] = {
      {"small, no image, GIFLITE", Bytes(head89).append(lite).u8(Trailer), GifLiteNotAllowed},
      {"small, no image", Bytes(head89).u8(Trailer), GifNoImage},
      {"small", Bytes(head89).append(gif_image(0, 0, 4, 4)).u8(Trailer), BelowMinimum},
      // A structural failure keeps its code: the later tests do not run.
      {"GIF87a fields, no image",
       or_byte(gif_screen("87a", 4, 4, NoGlobalTable).u8(Trailer), GifPackedOffset, GifSortFlag),
       Gif87aUsesGif89aFields},
      {"GIF89a extension in GIF87a, no image",
       Bytes(head87).append(gif_graphic_control()).u8(Trailer), GifExtensionIn87a},
      // Within one block the later failure overwrites the earlier.
      {"reserved bits, then the end inside the local table",
       Bytes(head87).u8(0x2C).le16(0).le16(0).le16(4).le16(4).u8(0xA0 | 0x01).fill(3, 0),
       PrematureEnd},
      {"GIF87a aspect, then the end inside the global table",
       set_byte(gif_screen("87a", 4, 4, GlobalTableOf16).fill(10, 0), GifAspectOffset, 1),
       PrematureEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Checked got = setup.check(c.file);
    EXPECT_EQ(c.want, got.result);
    if (c.want == Gif87aUsesGif89aFields) {
      EXPECT_EQ(0, got.record.image_count);
    }
  }
  setup.options.allow_giflite = true;
  Checked allowed = setup.check(Bytes(head89).append(lite).u8(Trailer));
  EXPECT_EQ(GifNoImage, allowed.result);
  EXPECT_EQ(FileFlag::GifLite, allowed.record.flags & FileFlag::GifLite);
}

TEST(CheckGif, WalkStopsAtTheFirstFailingBlock) {
  CheckerSetup setup;
  // The stray bytes after the failing image are never looked at.
  Bytes file = gif_screen("89a", 4, 4, GlobalTableOf2)
                   .append(gif_color_table(2))
                   .append(gif_image(3, 0, 4, 4))
                   .text("junk")
                   .append(gif_extension(0xFE, "late comment"))
                   .u8(Trailer);
  Checked got = setup.check(file);
  EXPECT_EQ(GifBadImageDescriptor, got.result);
  EXPECT_EQ(1, got.record.image_count);
  EXPECT_EQ(0, got.record.flags & (FileFlag::Junk | FileFlag::Comment));

  // Stray bytes before it are flagged whatever the result.
  Bytes early = gif_screen("89a", 4, 4, GlobalTableOf2)
                    .append(gif_color_table(2))
                    .text("xy")
                    .append(gif_image(3, 0, 4, 4))
                    .u8(Trailer);
  got = setup.check(early);
  EXPECT_EQ(GifBadImageDescriptor, got.result);
  EXPECT_EQ(FileFlag::Junk, got.record.flags & FileFlag::Junk);
}

TEST(CheckGif, StrayBytesBetweenBlocksAreJunkButBytesAfterTheTrailerAreCut) {
  CheckerSetup setup;
  const Bytes head = gif_screen("89a", 4, 4, GlobalTableOf2).append(gif_color_table(2));
  Bytes between = Bytes(head).text("\x01\x02\x00").append(gif_image(0, 0, 4, 4)).u8(Trailer);
  Bytes after = Bytes(head).append(gif_image(0, 0, 4, 4)).u8(Trailer).text("ZMODEM padding!");

  Checked got = setup.check(between);
  EXPECT_EQ(Passed, got.result);
  EXPECT_EQ(FileFlag::Junk, got.record.flags);
  EXPECT_EQ(0, got.record.junk_bytes);

  got = setup.check(after);  // TRIM_EOF off
  EXPECT_EQ(Passed, got.result);
  EXPECT_EQ(0, got.record.flags);
  EXPECT_EQ(0, got.record.junk_bytes);

  setup.options.trim = true;
  got = setup.check(after);
  EXPECT_EQ(Passed, got.result);
  EXPECT_EQ(0, got.record.flags);
  EXPECT_EQ(15, got.record.junk_bytes);
  EXPECT_EQ(std::int32_t(after.size() - 15), got.position);

  // Cut as well when a test after the walk fails the file.
  setup.options.minimum = {0, 0, 256};
  got = setup.check(after);
  EXPECT_EQ(BelowMinimum, got.result);
  EXPECT_EQ(15, got.record.junk_bytes);

  // Not after a structural failure.
  Bytes image_past_the_edge = Bytes(head).append(gif_image(1, 0, 4, 4)).u8(Trailer).text("tail");
  EXPECT_EQ(0, setup.check(image_past_the_edge).record.junk_bytes);
}

TEST(CheckGif, CommentOffsetsBoundTheLastCommentExtension) {
  CheckerSetup setup;
  const Bytes head = gif_screen("89a", 4, 4, GlobalTableOf2).append(gif_color_table(2));
  const Bytes first = gif_extension(0xFE, "first comment");
  const Bytes second = gif_extension(0xFE, std::string(300, 'c'));  // two sub-blocks
  Bytes file = Bytes(head)
                   .append(first)
                   .append(gif_image(0, 0, 4, 4))
                   .append(second)
                   .append(gif_graphic_control())
                   .u8(Trailer);
  Checked got = setup.check(file);
  EXPECT_EQ(Passed, got.result);
  EXPECT_EQ(FileFlag::Comment, got.record.flags);
  const std::int32_t second_at = std::int32_t(file.size() - 1 - 8 - second.size());
  EXPECT_EQ(second_at, got.record.comment_start);
  EXPECT_EQ(second_at + std::int32_t(second.size()), got.record.comment_end);
  EXPECT_EQ(0x21, std::uint8_t(file.data[std::size_t(got.record.comment_start)]));
  EXPECT_EQ(0xFE, std::uint8_t(file.data[std::size_t(got.record.comment_start) + 1]));

  // In GIF87a it is no comment, only a fault.
  Bytes old = gif_screen("87a", 4, 4, GlobalTableOf2)
                  .append(gif_color_table(2))
                  .append(first)
                  .append(gif_image(0, 0, 4, 4))
                  .u8(Trailer);
  got = setup.check(old);
  EXPECT_EQ(GifExtensionIn87a, got.result);
  EXPECT_EQ(0, got.record.flags & FileFlag::Comment);
  EXPECT_EQ(0, got.record.comment_start);
}

TEST(CheckGif, GifLiteIsFoundOnlyWholeInsideOneSubBlockText) {
  CheckerSetup setup;
  setup.options.allow_giflite = true;
  struct Case {
    const char* what;
    Bytes extension;
    bool found;
  };
  const Case cases[] = {
      {"in a comment", gif_extension(0xFE, "made with GIFLITE"), true},
      {"in an unknown label", gif_extension(0x77, "xGIFLITEx"), true},
      {"lower case", gif_extension(0xFE, "giflite"), false},
      {"after a zero byte", gif_extension(0xFE, std::string("ab\0GIFLITE", 10)), false},
      {"split across two sub-blocks",
       Bytes().u8(0x21).u8(0xFE).u8(4).text("GIFL").u8(3).text("ITE").u8(0), false},
      {"in the second sub-block",
       Bytes().u8(0x21).u8(0xFE).u8(2).text("ab").u8(7).text("GIFLITE").u8(0), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes file = gif_screen("89a", 4, 4, GlobalTableOf2)
                     .append(gif_color_table(2))
                     .append(c.extension)
                     .append(gif_image(0, 0, 4, 4))
                     .u8(Trailer);
    Checked got = setup.check(file);
    EXPECT_EQ(Passed, got.result);
    EXPECT_EQ(c.found ? FileFlag::GifLite : 0, got.record.flags & FileFlag::GifLite);
  }
  // Image data is not searched.
  Bytes in_image = gif_screen("89a", 4, 4, GlobalTableOf2)
                       .append(gif_color_table(2))
                       .append(gif_image_with_data(0, 0, 4, 4, 0, 2, "GIFLITE"))
                       .u8(Trailer);
  EXPECT_EQ(0, setup.check(in_image).record.flags & FileFlag::GifLite);
}

TEST(CheckGif, ANewCommentGoesAfterTheGlobalColourTable) {
  CheckerSetup setup;
  Bytes with_table = gif_screen("89a", 4, 4, GlobalTableOf16)
                         .append(gif_color_table(16))
                         .u8(Trailer);  // no image: the walk fails it, the place is noted first
  Checked got = setup.check(with_table);
  EXPECT_EQ(GifNoImage, got.result);
  EXPECT_EQ(13 + 48, got.record.insert_at);
  EXPECT_EQ(0, got.record.image_count);

  got = setup.check(gif_screen("89a", 4, 4, NoGlobalTable).u8(Trailer));
  EXPECT_EQ(GifNoImage, got.result);
  EXPECT_EQ(13, got.record.insert_at);
  EXPECT_EQ(FileFlag::NoGlobalColorMap, got.record.flags);
}

TEST(CheckGif, InformationOnlyReturnsAfterTheScreenDescriptor) {
  CheckerSetup setup;
  setup.options.info_only = true;
  setup.options.minimum = {1000, 1000, 0};
  const Bytes screen = gif_screen("87a", 320, 240, GlobalTableOf256).text("rubbish");
  Bytes gif89a_fields_then_rubbish =
      set_byte(or_byte(screen, GifPackedOffset, GifSortFlag), GifAspectOffset, 7);
  Checked got = setup.check(gif89a_fields_then_rubbish);
  EXPECT_EQ(Passed, got.result);
  EXPECT_EQ(320, got.record.width);
  EXPECT_EQ(240, got.record.height);
  EXPECT_EQ(256, got.record.colors);
  EXPECT_EQ(0, got.record.flags);
}

TEST(CheckGif, ScreenOf65535IsNegativeInPixvet) {
  CheckerSetup setup;
  Bytes file = gif_screen("89a", 65535, 65535, GlobalTableOf2)
                   .append(gif_color_table(2))
                   .append(gif_image(0, 0, 2, 2))
                   .u8(Trailer);
  Checked got = setup.check(file);
  EXPECT_EQ(Passed, got.result);
  const Int want = (IntBits == 16) ? Int(-1) : Int(65535);
  EXPECT_EQ(want, got.record.width);
  EXPECT_EQ(want, got.record.height);
  // In pixvet the minimum compares against the stored -1.
  setup.options.minimum = {640, 0, 0};
  EXPECT_EQ((IntBits == 16) ? BelowMinimum : Passed, setup.check(file).result);
}

TEST(CheckGif, CutAtEveryLengthEndsWithACodeForACutFile) {
  CheckerSetup setup;
  setup.options.trim = true;
  const Bytes sound = gif_screen("89a", 8, 8, GlobalTableOf4)
                          .append(gif_color_table(4))
                          .append(gif_extension(0xFE, "a comment"))
                          .append(gif_graphic_control())
                          .append(gif_image(0, 0, 8, 8, 0x80))
                          .u8(Trailer);
  ASSERT_EQ(Passed, setup.check(sound).result);
  for (std::size_t length = 0; length < sound.size(); ++length) {
    SCOPED_TRACE(length);
    Checked got = setup.check(sound.prefix(length));
    if (length < 6) {
      EXPECT_EQ(ImageFormat::Unknown, got.format);
      continue;
    }
    EXPECT_TRUE(got.result == PrematureEnd || got.result == GifNoImage || got.result == Passed)
        << got.result;
    // Only a cut after the last image's data can pass.
    if (got.result == Passed) {
      EXPECT_GE(length, sound.size() - 1);
    }
    EXPECT_EQ(0, got.record.junk_bytes);
  }
}

TEST(CheckGif, CommentAcrossABufferBoundaryIsBoundedExactly) {
  CheckerSetup setup;
  setup.options.trim = true;
  setup.options.allow_giflite = true;
  const Bytes head = gif_screen("89a", 4, 4, GlobalTableOf2).append(gif_color_table(2));
  // 4096 is pixvet's disk buffer; the host streams refill every StreamBufferSize bytes.
  for (std::size_t boundary : {std::size_t(4096), std::size_t(host::StreamBufferSize)}) {
    SCOPED_TRACE(boundary);
    // Sub-blocks of 255 bytes carry the comment over the boundary, with
    // "GIFLITE" in the block that straddles it.
    std::string text(boundary + 300, 'x');
    const std::size_t first_data = head.size() + 3;  // after 0x21, 0xFE and a count
    const std::size_t block = (boundary - first_data) / 256;
    const std::size_t data_at = first_data + block * 256;
    text.replace(block * 255 + (boundary - 3 - data_at), 7, "GIFLITE");
    Bytes comment = gif_extension(0xFE, text);
    Bytes file = Bytes(head).append(comment).append(gif_image(0, 0, 4, 4)).u8(Trailer).text("xyz");
    Checked got = setup.check(file);
    EXPECT_EQ(Passed, got.result);
    EXPECT_EQ(FileFlag::Comment | FileFlag::GifLite, got.record.flags);
    EXPECT_EQ(std::int32_t(head.size()), got.record.comment_start);
    EXPECT_EQ(std::int32_t(head.size() + comment.size()), got.record.comment_end);
    EXPECT_EQ(3, got.record.junk_bytes);
  }
}

TEST(CheckGif, ColourTableAcrossABufferBoundaryIsSkippedExactly) {
  CheckerSetup setup;
  // Extensions fill the file so that the image descriptor ends 5 bytes
  // before the boundary and its local table of 768 bytes spans it.
  for (std::size_t boundary : {std::size_t(4096), std::size_t(host::StreamBufferSize)}) {
    SCOPED_TRACE(boundary);
    Bytes file = gif_screen("89a", 4, 4, GlobalTableOf2).append(gif_color_table(2));
    while (file.size() + 100 < boundary) file.append(gif_extension(0x99, std::string(50, 'p')));
    // An extension of n data bytes in one sub-block takes n + 4 bytes.
    file.append(gif_extension(0x99, std::string(boundary - file.size() - 5 - 10 - 4, 'q')));
    ASSERT_EQ(boundary - 5, file.size() + 10);
    file.append(gif_image(0, 0, 4, 4, 0x87)).u8(Trailer);
    Checked got = setup.check(file);
    EXPECT_EQ(Passed, got.result);
    EXPECT_EQ(FileFlag::LocalColorMap, got.record.flags);
    EXPECT_EQ(std::int32_t(file.size()), got.position);
    EXPECT_EQ(PrematureEnd, setup.check(file.prefix(boundary + 100)).result);
  }
}

TEST(CheckGif, ImageDataAcrossABufferBoundaryIsPassedExactly) {
  CheckerSetup setup;
  setup.options.trim = true;
  // The stream's own buffer size, from the bytes it reads ahead.
  std::int32_t buffer = 0;
  {
    TempDir dir;
    write_file(dir.file("PROBE.BIN"), std::string(300000, 'p'));
    Stream* probe = open_shared(dir.file("PROBE.BIN").c_str(), "rb", DenyWrite);
    ASSERT_NE(nullptr, probe);
    stream_getc(probe);
    buffer = std::int32_t(probe->read_end - probe->next) + 1;
    stream_close(probe);
  }
  const Bytes head = gif_screen("89a", 4, 4, GlobalTableOf2).append(gif_color_table(2));
  // Image data of 255-byte sub-blocks over 4096 (pixvet's disk buffer) and
  // the stream's buffer; a padding extension moves the boundary to each
  // place in a block: the count byte, the first and the last data byte.
  for (std::size_t pad : {std::size_t(0), std::size_t(1), std::size_t(2), std::size_t(128),
                          std::size_t(254), std::size_t(255)}) {
    SCOPED_TRACE(pad);
    Bytes file = Bytes(head).append(gif_extension(0x99, std::string(pad + 1, 'p')));
    std::string data(size_t(buffer) + 2000, '\x55');
    file.append(gif_image_with_data(0, 0, 4, 4, 0, 2, data));
    const std::size_t image_end = file.size();
    file.u8(Trailer).text("junk");
    Checked got = setup.check(file);
    EXPECT_EQ(Passed, got.result);
    EXPECT_EQ(1, got.record.image_count);
    EXPECT_EQ(std::int32_t(image_end + 1), got.position);
    EXPECT_EQ(4, got.record.junk_bytes);
    // Cut inside the data, before its terminator: an early end, whatever
    // block the cut falls in.
    for (std::size_t cut :
         {std::size_t(4096), std::size_t(buffer), std::size_t(buffer) + 1, image_end - 1}) {
      SCOPED_TRACE(cut);
      Checked cut_got = setup.check(file.prefix(cut));
      EXPECT_EQ(PrematureEnd, cut_got.result);
      EXPECT_EQ(std::int32_t(cut), cut_got.position);
    }
  }
}

}  // namespace
