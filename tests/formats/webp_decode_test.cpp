// (tests/formats/webp_decode_test.cpp)
// Tests of the WebP verifier of DECODE_CHECK: built files and files of the
// webp tools, each broken in one named place, run through check_by_format,
// and cross-checked with dwebp where it is installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "formats/webp.h"
#include "tests/support/damage.h"
#include "tests/support/image_builders.h"
#include "tests/support/temp_dir.h"
#include "tests/support/webp_data.h"

namespace {

std::string source_path(const std::string& relative) {
  return std::string(PIXVET_SOURCE_DIR) + "/" + relative;
}

Bytes real_file(const char* name) {
  return Bytes(read_file(source_path(std::string("tests/data/") + name)));
}

// The payload of the first chunk of fourcc in file.
std::string payload_of(const Bytes& file, const std::string& fourcc) {
  const std::size_t at = webp_chunk_at(file, fourcc);
  if (at + 8 > file.size()) return "";
  const auto byte = [&](std::size_t i) { return std::uint32_t(std::uint8_t(file.data[at + i])); };
  const std::uint32_t size = byte(4) | (byte(5) << 8) | (byte(6) << 16) | (byte(7) << 24);
  return file.data.substr(at + 8, size);
}

struct Case {
  const char* what;
  Bytes file;
  ResultCode want;  // under DECODE_CHECK
};

std::vector<Case> damaged_cases() {
  const std::string lossy = payload_of(real_file("webp_lossy.webp"), "VP8 ");
  const std::string lossless = vp8l_payload(4, 2);
  // The frame tag's first partition size (RFC 6386, 9.1) made far larger
  // than the data.
  std::string long_partition = lossy;
  long_partition[2] = char(0x7F);
  return {
      {"a lossless bitstream cut short, its chunk whole",
       webp_file(webp_chunk("VP8L", lossless.substr(0, 6))), ImageDataDamaged},
      {"a lossy bitstream cut to its first 40 bytes, its chunk whole",
       webp_file(webp_chunk("VP8 ", lossy.substr(0, 40))), ImageDataDamaged},
      {"a lossy first partition longer than the chunk",
       webp_file(webp_chunk("VP8 ", long_partition)), ImageDataDamaged},
      {"raw alpha shorter than the image",
       webp_file(webp_vp8x(WebpAlphaFlag, 32, 24)
                     .append(webp_chunk("ALPH", std::string(1 + 32 * 24 - 100, '\0')))
                     .append(webp_chunk("VP8 ", lossy))),
       ImageDataDamaged},
      {"an animation frame cut short, its chunk whole",
       webp_file(webp_vp8x(WebpAnimationFlag, 4, 2)
                     .append(webp_anim())
                     .append(webp_anmf(0, 0, 4, 2, webp_vp8l(4, 2)))
                     .append(webp_anmf(0, 0, 4, 2, webp_chunk("VP8L", lossless.substr(0, 6))))),
       ImageDataDamaged},
  };
}

std::vector<Case> sound_cases() {
  WebpParts everything;
  everything.icc = everything.exif = everything.xmp = true;
  return {
      {"simple lossless", sound_webp(7, 5), Passed},
      {"extended lossless with ICCP, EXIF and XMP", extended_webp(everything), Passed},
      {"animation of three lossless frames", animated_webp(3, true), Passed},
      {"lossy with raw alpha",
       webp_file(webp_vp8x(WebpAlphaFlag, 32, 24)
                     .append(webp_alph(32, 24))
                     .append(webp_chunk("VP8 ", payload_of(real_file("webp_lossy.webp"), "VP8 ")))),
       Passed},
      {"cwebp lossy", real_file("webp_lossy.webp"), Passed},
      {"cwebp lossless", real_file("webp_lossless.webp"), Passed},
      {"cwebp lossy with alpha", real_file("webp_alpha.webp"), Passed},
      {"webpmux EXIF and XMP", real_file("webp_metadata.webp"), Passed},
      {"img2webp animation", real_file("webp_animated.webp"), Passed},
      {"img2webp animation with EXIF and XMP", real_file("webp_animated_metadata.webp"), Passed},
  };
}

class DecodeWebp : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!webp_data_decoded()) GTEST_SKIP() << "built without libwebp";
    setup.options.decode = true;
  }
  CheckerSetup setup;
};

TEST_F(DecodeWebp, DamagedImageDataFailsForItsReason) {
  for (const Case& c : damaged_cases()) {
    SCOPED_TRACE(c.what);
    Checked checked = setup.check(c.file);
    EXPECT_EQ(ImageFormat::WebP, checked.format);
    EXPECT_EQ(c.want, checked.result);
  }
}

TEST_F(DecodeWebp, SoundFilesPass) {
  for (const Case& c : sound_cases()) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Passed, setup.check(c.file).result);
  }
}

// Beyond the memory the verifier allows a file is not judged: it keeps its
// walk's pass, flagged, and nothing is decoded.
TEST_F(DecodeWebp, AFileTooLargeToVerifyKeepsItsPassWithTheFlag) {
  struct Large {
    const char* what;
    Bytes file;
    bool flagged;
  };
  const Large cases[] = {
      {"a lossless image of 16384 x 16384", sound_webp(16384, 16384), true},
      {"an animation canvas of 8192 x 4096",
       webp_file(webp_vp8x(WebpAnimationFlag, 8192, 4096)
                     .append(webp_anim())
                     .append(webp_anmf(0, 0, 2, 2, webp_vp8l(2, 2)))),
       true},
      {"a lossless image of 4096 x 4096, within it", sound_webp(4096, 4096), false},
  };
  for (const Large& c : cases) {
    SCOPED_TRACE(c.what);
    Checked checked = setup.check(c.file);
    EXPECT_EQ(Passed, checked.result);
    EXPECT_EQ(c.flagged ? FileFlag::NotVerified : 0, checked.record.flags);
  }
}

TEST_F(DecodeWebp, WithoutDecodeCheckEveryFilePassesItsWalk) {
  setup.options.decode = false;
  for (const std::vector<Case>& table : {damaged_cases(), sound_cases()}) {
    for (const Case& c : table) {
      SCOPED_TRACE(c.what);
      EXPECT_EQ(Passed, setup.check(c.file).result);
    }
  }
}

TEST_F(DecodeWebp, JunkAfterTheRiffSizeIsNotJudgedAndStaysToBeCut) {
  Bytes file = real_file("webp_lossy.webp").append(Bytes("RIFF tail"));
  // Not judged when it stays (TRIM_EOF No) either.
  EXPECT_EQ(Passed, setup.check(file).result);
  setup.options.trim = true;
  Checked checked = setup.check(file);
  EXPECT_EQ(Passed, checked.result);
  EXPECT_EQ(9, checked.record.junk_bytes);
  // A failed file is not cut.
  Checked damaged = setup.check(damaged_cases()[0].file.append(Bytes("tail")));
  EXPECT_EQ(ImageDataDamaged, damaged.result);
  EXPECT_EQ(0, damaged.record.junk_bytes);
}

TEST_F(DecodeWebp, EveryCutOfASoundFileFailsAsItsWalkDoes) {
  const Bytes file = real_file("webp_alpha.webp");
  for (std::size_t length = 12; length < file.size(); ++length) {
    SCOPED_TRACE(length);
    EXPECT_EQ(PrematureEnd, setup.check(file.prefix(length)).result);
  }
}

bool dwebp_installed() { return std::system("command -v dwebp > /dev/null 2>&1") == 0; }

// Whether dwebp decodes file (-pam to a temporary file): its exit code.
bool dwebp_passes(const Bytes& file) {
  static TempDir directory;
  const std::string in = directory.file("in.webp");
  write_file(in, file.data);
  const std::string command =
      "dwebp -quiet '" + in + "' -pam -o '" + directory.file("out.pam") + "' > /dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

TEST_F(DecodeWebp, StillImageVerdictsAgreeWithDwebp) {
  if (!dwebp_installed()) GTEST_SKIP() << "dwebp is not installed";
  for (const std::vector<Case>& table : {damaged_cases(), sound_cases()}) {
    for (const Case& c : table) {
      SCOPED_TRACE(c.what);
      // dwebp shows no animation.
      if (c.file.data.substr(12, 4) == "VP8X" && (c.file.data[20] & WebpAnimationFlag) != 0) {
        continue;
      }
      EXPECT_EQ(c.want == Passed, dwebp_passes(c.file));
    }
  }
}

TEST(DecodeWebpWithoutLibwebp, EveryFileKeepsTheWalksResult) {
  if (webp_data_decoded()) GTEST_SKIP() << "built with libwebp";
  CheckerSetup setup;
  setup.options.decode = true;
  for (const Case& c : damaged_cases()) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Passed, setup.check(c.file).result);
  }
}

}  // namespace
