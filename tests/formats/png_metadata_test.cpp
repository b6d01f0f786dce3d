// (tests/formats/png_metadata_test.cpp)
// Copying a PNG without its Exif, XMP and raw-profile chunks: what goes and
// what stays byte for byte, hostile lengths, cut files, and the pixels a
// decoder reads before and after.
#include <gtest/gtest.h>

#include <string>

#include "formats/png.h"
#include "tests/support/bytes.h"
#include "tests/support/image_builders.h"
#include "tests/support/metadata_copy.h"
#include "tests/support/png_data.h"

namespace {

Bytes head() { return png_signature().append(png_ihdr(4, 2, 8, 2)); }
Bytes image() { return png_idat(4, 2, 8, 2); }

// Every kind of metadata chunk a camera, a phone or an editor writes,
// among chunks that stay.
Bytes phone_png() {
  return head()
      .append(png_exif())
      .append(png_itxt("XML:com.adobe.xmp", xmp_packet(), 0))
      .append(png_text("Comment", "kept"))
      .append(png_ztxt("Raw profile type exif", "\nexif\n      20\n45786966000049492a00"))
      .append(png_text("Raw profile type iptc", "\niptc\n       4\n1c025a00"))
      .append(png_itxt("Raw profile type xmp", xmp_packet(), 1))
      .append(png_text("Raw profile type 8bim", "\n8bim\n       4\n3842494d"))
      .append(png_ztxt("Raw profile type APP1", "\nAPP1\n       4\n45786966"))
      .append(png_text("Title", "Harbour"))
      .append(image())
      .append(png_iend());
}
Bytes stripped_phone_png() {
  return head()
      .append(png_text("Comment", "kept"))
      .append(png_text("Title", "Harbour"))
      .append(image())
      .append(png_iend());
}

TEST(CopyPngWithoutMetadata, LeavesOutTheMetadataChunksAndCopiesEveryOtherByte) {
  const std::string big(5000, 'x');
  // Keywords are compared whole and case for case; XMP counts in iTXt.
  const Bytes near_misses = head()
                                .append(png_text("XML:com.adobe.xmp", "not in iTXt"))
                                .append(png_text("Raw profile type exifx", "1"))
                                .append(png_text("raw profile type exif", "1"))
                                .append(png_chunk("iTXt", "XML:com.adobe.xmp"))
                                .append(png_chunk("exif", "MM"))
                                .append(image())
                                .append(png_iend());
  struct Case {
    const char* what;
    Bytes file;
    Bytes want;
    std::int32_t removed;
  };
  const Case cases[] = {
      {"phone picture", phone_png(), stripped_phone_png(), 7},
      {"no metadata", sound_png(4, 2), sound_png(4, 2), 0},
      // Keywords are compared whole and case for case; XMP counts in iTXt.
      {"near misses stay", near_misses, near_misses, 0},
      {"after the image data, and bytes after IEND stay",
       head().append(image()).append(png_exif()).append(png_iend()).text("junk"),
       head().append(image()).append(png_iend()).text("junk"), 1},
      {"a chunk after IEND is no chunk of the image",
       head().append(image()).append(png_iend()).append(png_exif()),
       head().append(image()).append(png_iend()).append(png_exif()), 0},
      {"the end of the file between chunks, no IEND", head().append(png_exif()).append(image()),
       head().append(image()), 1},
      // Both straddle offset 4096, where the buffers refill.
      {"large chunks",
       head()
           .append(png_chunk("eXIf", big))
           .append(png_text("Title", big))
           .append(image())
           .append(png_iend()),
       head().append(png_text("Title", big)).append(image()).append(png_iend()), 1},
  };
  CheckerSetup setup;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (MetadataScope scope : {PrivateMetadata, AllMetadata}) {
      const MetadataRun run = run_metadata_copy(copy_png_without_metadata, c.file, scope);
      EXPECT_EQ(c.removed, run.removed);
      EXPECT_EQ(c.removed, run.counted);
      EXPECT_BYTES_EQ(c.want.data, run.copied);
    }
    if (setup.check(c.file).result == Passed) {
      EXPECT_EQ(Passed, setup.check(c.want).result);
    }
  }
}

TEST(CopyPngWithoutMetadata, LengthsThatLieAreDamage) {
  struct Case {
    const char* what;
    Bytes file;
  };
  Bytes huge = head();
  huge.u8(0x80).u8(0).u8(0).u8(0).text("eXIf");
  const Case cases[] = {
      {"metadata chunk past the end", head().append(png_exif().prefix(30))},
      {"kept chunk past the end", head().append(png_exif()).append(image().prefix(20))},
      {"chunk head cut short", head().append(png_exif()).text(std::string("\0\0\0", 3))},
      {"keyword cut by the end of the file",
       head().append(png_exif()).append(Bytes().u8(0).u8(0).u8(0).u8(40).text("tEXtRaw pro"))},
      {"length of 2^31", huge.append(png_iend())},
      {"no signature", Bytes("\x89PNG\r\n\x1A\r").append(png_exif())},
      {"empty file", Bytes()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expect_damaged(copy_png_without_metadata, c.file);
  }
}

TEST(CopyPngWithoutMetadata, CutAtEveryLengthIsCopiedOrRefused) {
  expect_every_cut_copied_or_refused(copy_png_without_metadata, phone_png(), PrivateMetadata,
                                     {"eXIf", "Raw profile"});
}

TEST(CopyPngWithoutMetadata, DecodesToTheSamePixels) {
  if (!tool_installed("pngtopnm")) GTEST_SKIP() << "pngtopnm (netpbm) is not installed";
  for (unsigned colour_type : {0u, 2u, 3u, 6u}) {
    SCOPED_TRACE(colour_type);
    const Bytes start = png_signature().append(png_ihdr(5, 3, 8, colour_type));
    Bytes file = start;
    if (colour_type == 3) file.append(png_plte(256));
    file.append(png_exif())
        .append(png_itxt("XML:com.adobe.xmp", xmp_packet(), 1))
        .append(png_idat(5, 3, 8, colour_type))
        .append(png_iend());
    const MetadataRun run = run_metadata_copy(copy_png_without_metadata, file, PrivateMetadata);
    ASSERT_EQ(2, run.removed);
    const std::string before = decoded_by("pngtopnm", file);
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(before == decoded_by("pngtopnm", Bytes(run.copied))) << "the pixels differ";
  }
}

}  // namespace
