// (tests/formats/gif_metadata_test.cpp)
// Copying a GIF without its XMP application extension: what goes and what
// stays byte for byte, hostile lengths, cut files, and the pixels a
// decoder reads before and after.
#include <gtest/gtest.h>

#include <string>

#include "formats/gif.h"
#include "tests/support/bytes.h"
#include "tests/support/image_builders.h"
#include "tests/support/metadata_copy.h"

namespace {

Bytes screen() { return gif_screen("89a", 4, 2, GlobalTableOf4).append(gif_color_table(4)); }
Bytes netscape_loop() {
  return Bytes().u8(0x21).u8(0xFF).u8(11).text("NETSCAPE2.0").u8(3).u8(1).le16(0).u8(0);
}

// An editor's animation: the loop extension, a comment, XMP, two frames.
Bytes editor_gif() {
  return screen()
      .append(netscape_loop())
      .append(gif_extension(0xFE, "kept"))
      .append(gif_xmp(xmp_packet()))
      .append(gif_graphic_control())
      .append(gif_image(0, 0, 4, 2))
      .append(gif_graphic_control())
      .append(gif_image(0, 0, 4, 2))
      .u8(0x3B);
}
Bytes stripped_editor_gif() {
  return screen()
      .append(netscape_loop())
      .append(gif_extension(0xFE, "kept"))
      .append(gif_graphic_control())
      .append(gif_image(0, 0, 4, 2))
      .append(gif_graphic_control())
      .append(gif_image(0, 0, 4, 2))
      .u8(0x3B);
}

TEST(CopyGifWithoutMetadata, LeavesOutTheXmpExtensionAndCopiesEveryOtherByte) {
  const Bytes frame = gif_image(0, 0, 4, 2);
  struct Case {
    const char* what;
    Bytes file;
    Bytes want;
    std::int32_t removed;
  };
  const Case cases[] = {
      {"editor's animation", editor_gif(), stripped_editor_gif(), 1},
      {"no metadata", sound_gif(4, 2), sound_gif(4, 2), 0},
      {"GIF87a",
       gif_screen("87a", 4, 2, GlobalTableOf4).append(gif_color_table(4)).append(frame).u8(0x3B),
       gif_screen("87a", 4, 2, GlobalTableOf4).append(gif_color_table(4)).append(frame).u8(0x3B),
       0},
      {"XMP before and after the image, no global table",
       gif_screen("89a", 4, 2, NoGlobalTable)
           .append(gif_xmp(xmp_packet()))
           .append(gif_image(0, 0, 4, 2, 0x81))
           .append(gif_xmp("<x/>"))
           .u8(0x3B),
       gif_screen("89a", 4, 2, NoGlobalTable).append(gif_image(0, 0, 4, 2, 0x81)).u8(0x3B), 2},
      // Only the whole identifier and authentication code, in a block of 11.
      {"other application extensions stay",
       screen()
           .append(gif_extension(0xFF, "XMP DataXMQ<x/>"))
           .append(gif_extension(0xFF, "XMP Data"))
           .append(frame)
           .u8(0x3B),
       screen()
           .append(gif_extension(0xFF, "XMP DataXMQ<x/>"))
           .append(gif_extension(0xFF, "XMP Data"))
           .append(frame)
           .u8(0x3B),
       0},
      {"stray bytes between blocks and bytes after the trailer stay",
       screen()
           .text("ab")
           .append(gif_xmp(xmp_packet()))
           .append(frame)
           .u8(0x3B)
           .append(gif_xmp("x")),
       screen().text("ab").append(frame).u8(0x3B).append(gif_xmp("x")), 1},
      {"the end of the file after the image, no trailer",
       screen().append(gif_xmp("<x/>")).append(frame), screen().append(frame), 1},
      // A packet across offset 4096, where the buffers refill.
      {"large packet", screen().append(gif_xmp(std::string(5000, 'x'))).append(frame).u8(0x3B),
       screen().append(frame).u8(0x3B), 1},
  };
  CheckerSetup setup;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (MetadataScope scope : {PrivateMetadata, AllMetadata}) {
      const MetadataRun run = run_metadata_copy(copy_gif_without_metadata, c.file, scope);
      EXPECT_EQ(c.removed, run.removed);
      EXPECT_EQ(c.removed, run.counted);
      EXPECT_BYTES_EQ(c.want.data, run.copied);
    }
    const Checked before = setup.check(c.file);
    if (before.result == Passed) {
      const Checked after = setup.check(c.want);
      EXPECT_EQ(Passed, after.result);
      EXPECT_EQ(before.record.image_count, after.record.image_count);
    }
  }
}

TEST(CopyGifWithoutMetadata, BlocksThatRunPastTheEndAreDamage) {
  struct Case {
    const char* what;
    Bytes file;
  };
  const Bytes xmp = gif_xmp(xmp_packet());
  const Case cases[] = {
      {"XMP cut inside its trailer", screen().append(xmp.prefix(xmp.size() - 5))},
      {"XMP cut in its identifier", screen().append(xmp.prefix(8))},
      {"image cut in its data", screen().append(xmp).append(gif_image(0, 0, 4, 2).prefix(12))},
      {"image descriptor cut", screen().append(xmp).u8(0x2C).u8(0)},
      {"global table cut", gif_screen("89a", 4, 2, GlobalTableOf256).append(gif_color_table(4))},
      {"screen cut", Bytes("GIF89a\x04")},
      {"no GIF header", Bytes("JIF89a").text(sound_gif().data.substr(6))},
      {"empty file", Bytes()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expect_damaged(copy_gif_without_metadata, c.file);
  }
}

TEST(CopyGifWithoutMetadata, CutAtEveryLengthIsCopiedOrRefused) {
  expect_every_cut_copied_or_refused(copy_gif_without_metadata, editor_gif(), PrivateMetadata,
                                     {"XMP DataXMP"});
}

TEST(CopyGifWithoutMetadata, DecodesToTheSamePixels) {
  if (!tool_installed("giftopnm")) GTEST_SKIP() << "giftopnm (netpbm) is not installed";
  const MetadataRun run =
      run_metadata_copy(copy_gif_without_metadata, editor_gif(), PrivateMetadata);
  ASSERT_EQ(1, run.removed);
  // Every frame, as giftopnm writes them one after the other.
  const std::string before = decoded_by("giftopnm -image=all", editor_gif());
  ASSERT_FALSE(before.empty());
  EXPECT_TRUE(before == decoded_by("giftopnm -image=all", Bytes(run.copied)))
      << "the pixels differ";
}

}  // namespace
