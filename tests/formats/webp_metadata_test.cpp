// (tests/formats/webp_metadata_test.cpp)
// Copying a WebP without its EXIF and XMP chunks: the kept and removed
// chunks byte for byte, the RIFF size and VP8X flags made right, lying
// sizes refused, and the pixels dwebp decodes unchanged.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "formats/webp.h"
#include "tests/support/bytes.h"
#include "tests/support/damage.h"
#include "tests/support/image_builders.h"
#include "tests/support/temp_dir.h"
#include "tests/support/webp_data.h"
#include "vocabulary/codes.h"

namespace {

std::string source_path(const std::string& relative) {
  return std::string(PIXVET_SOURCE_DIR) + "/" + relative;
}

Bytes real_file(const char* name) {
  return Bytes(read_file(source_path(std::string("tests/data/") + name)));
}

class CopyWebpWithoutMetadata : public ::testing::Test {
 protected:
  // Runs the copy of file into a second file; *copied gets what it wrote.
  std::int32_t copy(const Bytes& file, std::string* copied) {
    write_file(dir_.file("IN.WEBP"), file.data);
    Stream* source = open_shared(dir_.file("IN.WEBP").c_str(), "rb", DenyWrite);
    Stream* target = open_shared(dir_.file("OUT.WEBP").c_str(), "wb", DenyReadWrite);
    EXPECT_NE(nullptr, source);
    EXPECT_NE(nullptr, target);
    if (source == nullptr || target == nullptr) return -99;
    std::int32_t got = copy_webp_without_metadata(source, target, PrivateMetadata, buffer_);
    stream_close(target);
    stream_close(source);
    *copied = read_file(dir_.file("OUT.WEBP"));
    return got;
  }
  // The count alone, with no target.
  std::int32_t count(const Bytes& file) {
    write_file(dir_.file("IN.WEBP"), file.data);
    Stream* source = open_shared(dir_.file("IN.WEBP").c_str(), "rb", DenyWrite);
    EXPECT_NE(nullptr, source);
    if (source == nullptr) return -99;
    std::int32_t got = copy_webp_without_metadata(source, nullptr, PrivateMetadata, buffer_);
    stream_close(source);
    return got;
  }

  TempDir dir_;
  char buffer_[DiskBufferSize];
};

TEST_F(CopyWebpWithoutMetadata, LeavesOutExifAndXmpAndCopiesEveryOtherByte) {
  WebpParts all;
  all.icc = all.alpha = all.lossy = all.exif = all.xmp = true;
  WebpParts kept = all;
  kept.exif = kept.xmp = false;
  WebpParts exif_only;
  exif_only.exif = true;
  WebpParts xmp_only;
  xmp_only.xmp = true;
  const Bytes unknown = webp_chunk("UNKN", "kept, odd");
  // A chunk across the 4096-byte buffer, kept whole.
  const Bytes long_chunk = webp_chunk("LONG", std::string(5000, '\x42'));
  struct Case {
    const char* what;
    Bytes file;
    Bytes want;
    std::int32_t removed;
  };
  const Case cases[] = {
      {"ICCP, ALPH, VP8, EXIF, XMP", extended_webp(all, 6, 4), extended_webp(kept, 6, 4), 2},
      {"EXIF alone", extended_webp(exif_only), extended_webp(WebpParts{}), 1},
      {"XMP alone", extended_webp(xmp_only), extended_webp(WebpParts{}), 1},
      {"animation: the frames kept", animated_webp(3, true), animated_webp(3, false), 2},
      {"unknown chunks kept where they stand",
       webp_file(webp_vp8x(WebpExifFlag | WebpXmpFlag | 0xC1, 4, 2)  // reserved bits kept
                     .append(unknown)
                     .append(webp_vp8l(4, 2))
                     .append(webp_exif())
                     .append(long_chunk)
                     .append(webp_xmp())
                     .append(unknown)),
       webp_file(webp_vp8x(0xC1, 4, 2)
                     .append(unknown)
                     .append(webp_vp8l(4, 2))
                     .append(long_chunk)
                     .append(unknown)),
       2},
      // Each flag goes with its chunk only: here the EXIF flag names none.
      {"a flag without its chunk stays",
       webp_file(
           webp_vp8x(WebpExifFlag | WebpXmpFlag, 4, 2).append(webp_vp8l(4, 2)).append(webp_xmp())),
       webp_file(webp_vp8x(WebpExifFlag, 4, 2).append(webp_vp8l(4, 2))), 1},
      {"bytes after the RIFF size stay", extended_webp(all).append(Bytes("junk")),
       extended_webp(kept).append(Bytes("junk")), 2},
      {"nothing to take out", extended_webp(kept), extended_webp(kept), 0},
      {"a simple file", sound_webp(), sound_webp(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.removed, count(c.file));
    std::string copied;
    EXPECT_EQ(c.removed, copy(c.file, &copied));
    EXPECT_BYTES_EQ(c.want.data, copied);
  }
}

TEST_F(CopyWebpWithoutMetadata, WhatTheToolsWroteLosesItsMetadataOnly) {
  struct Case {
    const char* file;
    const char* without;  // the same file before webpmux added the metadata
  };
  const Case cases[] = {
      {"webp_metadata.webp", "webp_alpha.webp"},
      {"webp_animated_metadata.webp", "webp_animated.webp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string copied;
    EXPECT_EQ(2, copy(real_file(c.file), &copied));
    EXPECT_BYTES_EQ(real_file(c.without).data, copied);
  }
}

TEST_F(CopyWebpWithoutMetadata, SizesThatLieAreDamage) {
  const Bytes vp8l = webp_vp8l(4, 2);
  WebpParts exif;
  exif.exif = true;
  struct Case {
    const char* what;
    Bytes file;
  };
  const Case cases[] = {
      {"a RIFF size past the end",
       webp_file(Bytes(vp8l).append(webp_exif()), 4 + vp8l.size() + 1000)},
      {"a chunk past the RIFF size",
       webp_file(
           webp_vp8x(WebpExifFlag, 4, 2).append(vp8l).append(webp_chunk("EXIF", "data", 4000)))},
      {"EXIF cut short by the end of the file", cut_last(extended_webp(exif), 3)},
      {"the RIFF header cut", Bytes("RIFF\x10\0\0\0WEB")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MetadataDamaged, count(c.file));
    std::string copied;
    EXPECT_EQ(MetadataDamaged, copy(c.file, &copied));
    EXPECT_EQ("", copied);
  }
}

bool have_dwebp() { return std::system("command -v dwebp > /dev/null 2>&1") == 0; }

// The pixels dwebp decodes from file, as a PAM; "" when it fails.
std::string dwebp_pixels(const TempDir& dir, const std::string& file) {
  const std::string in = dir.file("DECODE.WEBP");
  const std::string out = dir.file("DECODE.PAM");
  write_file(in, file);
  const std::string command = "dwebp -quiet '" + in + "' -pam -o '" + out + "' > /dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return "";
  return read_file(out);
}

TEST_F(CopyWebpWithoutMetadata, DecodesToTheSamePixels) {
  if (!have_dwebp()) GTEST_SKIP() << "dwebp (webp) is not installed";
  WebpParts all;
  all.icc = all.exif = all.xmp = true;
  for (const Bytes& file : {real_file("webp_metadata.webp"), extended_webp(all, 5, 3)}) {
    std::string copied;
    ASSERT_EQ(2, copy(file, &copied));
    const std::string before = dwebp_pixels(dir_, file.data);
    ASSERT_NE("", before);
    EXPECT_EQ(before, dwebp_pixels(dir_, copied));
  }
}

}  // namespace
