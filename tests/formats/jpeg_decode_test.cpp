// (tests/formats/jpeg_decode_test.cpp)
// Tests of the JPEG verifier of DECODE_CHECK: sound files built segment by
// segment and written by real encoders, each broken in one named place, run
// through check_by_format, and cross-checked with djpeg where it is
// installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "formats/jpeg.h"
#include "tests/support/damage.h"
#include "tests/support/image_builders.h"
#include "tests/support/temp_dir.h"

namespace {

const unsigned Sof0 = 0xC0;
const unsigned Sof2 = 0xC2;
const unsigned Sof3 = 0xC3;
const unsigned Dht = 0xC4;
const unsigned Dnl = 0xDC;
const unsigned Dri = 0xDD;
const unsigned Sos = 0xDA;

// Fields after a segment's marker (T.81 B.2.2, B.2.3).
const std::size_t SofHeightOffset = 5;
const std::size_t SofWidthOffset = 7;
const std::size_t SofFirstTableOffset = 12;  // Tq of the first component
const std::size_t SosFirstTablesOffset = 6;  // Td and Ta of the first component
const std::size_t SosSpectralEndOffset = 8;  // Se, when the scan has one component
const std::size_t SosApproximationOffset = 9;

std::string source_path(const std::string& relative) {
  return std::string(PIXVET_SOURCE_DIR) + "/" + relative;
}

Bytes real_file(const char* name) {
  return Bytes(read_file(source_path(std::string("tests/data/") + name)));
}

// A file's scan data begins after its SOS header (one component, 8 bytes
// after the marker); the nth scan.
std::size_t scan_data_at(const Bytes& file, int nth = 0) {
  std::size_t sos = jpeg_segment_at(file, Sos, nth);
  return sos + 2 +
         (unsigned(std::uint8_t(file.data[sos + 2])) << 8 |
          unsigned(std::uint8_t(file.data[sos + 3])));
}

// The greyscale 32 x 8 of sound_jpeg with a restart interval of one MCU:
// each flat block is the byte 0x3F (two 0 bits, padded with 1s), then RSTn.
Bytes restart_jpeg() {
  std::string scan;
  for (unsigned block = 0; block < 4; ++block) {
    if (block != 0) scan += std::string("\xFF") + char(0xD0 + block - 1);
    scan += '\x3F';
  }
  return jpeg_soi()
      .append(jpeg_jfif())
      .append(jpeg_dqt(0))
      .append(jpeg_sof(Sof0, 8, 8, 32, 1))
      .append(jpeg_flat_tables())
      .append(Bytes().u8(0xFF).u8(Dri).be16(4).be16(1))
      .append(jpeg_sos(1, scan))
      .append(jpeg_eoi());
}

// sound_jpeg(16, 8) with a height of 0 in its frame header and the
// height given by a DNL segment after the scan (T.81 B.2.5).
Bytes dnl_jpeg(unsigned dnl_height) {
  Bytes file = sound_jpeg(16, 8);
  std::size_t eoi = file.size() - 2;
  Bytes dnl = Bytes().u8(0xFF).u8(Dnl).be16(4).be16(dnl_height);
  file = Bytes(file.data.substr(0, eoi) + dnl.data + file.data.substr(eoi));
  std::size_t sof = jpeg_segment_at(file, Sof0);
  return set_byte(set_byte(file, sof + SofHeightOffset, 0), sof + SofHeightOffset + 1, 0);
}

// A frame of width x height whose one scan holds two flat blocks; a
// progressive one's scan is a first DC scan (Se 0).
Bytes huge_frame(unsigned marker, unsigned width, unsigned height, unsigned components) {
  Bytes file = jpeg_soi()
                   .append(jpeg_jfif())
                   .append(jpeg_dqt(0))
                   .append(jpeg_sof(marker, 8, height, width, components))
                   .append(jpeg_flat_tables())
                   .append(jpeg_sos(components, jpeg_flat_scan(2)))
                   .append(jpeg_eoi());
  if (marker != Sof2) return file;
  return set_byte(file, jpeg_segment_at(file, Sos) + 4 + 2 * components + 2, 0);
}

bool djpeg_installed() { return std::system("command -v djpeg >/dev/null 2>&1") == 0; }

struct DjpegRun {
  bool passes;          // exit status 0
  std::string message;  // what it printed
};

DjpegRun run_djpeg(const Bytes& file) {
  static TempDir directory;
  const std::string path = directory.file("CROSS.JPG");
  const std::string messages = directory.file("CROSS.TXT");
  write_file(path, file.data);
  int status = std::system(
      ("djpeg -scale 1/8 -outfile /dev/null '" + path + "' 2>'" + messages + "'").c_str());
  return {status == 0, read_file(messages)};
}

// How djpeg's verdict on a fixture stands to ours.
enum class Djpeg {
  Agrees,
  Differs,  // and why
  NotRun,   // and why
};

struct Case {
  const char* what;
  Bytes file;
  ResultCode walk;  // without DECODE_CHECK
  ResultCode want;  // with it
  // libjpeg's word on the fault, as djpeg prints it: the reason the file
  // fails (ours is that code's verdict), "" for a sound file.
  const char* djpeg_says;
  Djpeg djpeg = Djpeg::Agrees;
  const char* why = "";
};

std::vector<Case> damaged_cases() {
  const Bytes sound = sound_jpeg(16, 8);
  const std::size_t sof = jpeg_segment_at(sound, Sof0);
  const std::size_t sos = jpeg_segment_at(sound, Sos);
  const std::size_t data = scan_data_at(sound);
  const Bytes restart = restart_jpeg();
  const Bytes progressive = real_file("jfif_progressive.jpg");
  const std::size_t ac_scan = jpeg_segment_at(progressive, Sos, 1);  // Ss 1, Se 5, Al 2
  const Bytes baseline = real_file("jfif_baseline.jpg");
  const std::size_t baseline_data = scan_data_at(baseline);
  std::vector<Case> cases = {
      {"a flipped byte in the entropy data", set_byte(sound, data, 0xBF), Passed, ImageDataDamaged,
       "premature end of data segment"},
      {"an encoder's entropy data with a byte flipped",
       set_byte(baseline, baseline_data + 40,
                std::uint8_t(baseline.data[baseline_data + 40]) ^ 0x55),
       Passed, ImageDataDamaged, "premature end of data segment"},
      // A few bytes more are read ahead with the last block's bits and go
      // unseen, by djpeg as well.
      {"bytes left in the scan after its last block",
       Bytes(sound.data.substr(0, sound.size() - 2) + std::string(64, '\0') + "\xFF\xD9"), Passed,
       ImageDataDamaged, "extraneous bytes before marker 0xd9"},
      {"fewer blocks than the frame needs",
       Bytes(sound.data.substr(0, data) + jpeg_flat_scan(1) + "\xFF\xD9"), Passed, ImageDataDamaged,
       "premature end of data segment"},
      {"a restart marker out of sequence", set_byte(restart, restart.size() - 4, 0xD5), Passed,
       ImageDataDamaged, "found marker 0xd5 instead of RST2"},
      {"a sequential scan with Se 62", set_byte(sound, sos + SosSpectralEndOffset, 62), Passed,
       ImageDataDamaged, "Invalid SOS parameters for sequential JPEG"},
      {"sixteen 1 bits: no code of the table",
       Bytes(sound.data.substr(0, data) + std::string("\xFF\x00\xFF\x00", 4) +
             sound.data.substr(data)),
       Passed, ImageDataDamaged, "bad Huffman code"},
      {"a progressive AC scan refining ahead of its first pass",
       set_byte(progressive, ac_scan + SosApproximationOffset, 0x12), Passed, ImageDataDamaged,
       "Invalid progressive parameters"},
      {"a progressive refinement of bits no scan sent",
       set_byte(progressive, jpeg_segment_at(progressive, Sos, 5) + SosApproximationOffset, 0x10),
       Passed, ImageDataDamaged, "Inconsistent progression sequence"},
      {"ends after the frame header", sound.prefix(sof + 2 + 11), Passed, PrematureEnd,
       "Premature end of JPEG file"},
      {"a progressive file cut between two scans",
       progressive.prefix(jpeg_segment_at(progressive, Sos, 3)), Passed, PrematureEnd,
       "Premature end of JPEG file"},
      {"ends after its scan and a DHT, before EOI",
       Bytes(sound.data.substr(0, sound.size() - 2)).append(jpeg_flat_tables()), Passed,
       PrematureEnd, "Premature end of JPEG file"},
      {"a width of 0",
       set_byte(set_byte(sound, sof + SofWidthOffset, 0), sof + SofWidthOffset + 1, 0), Passed,
       ImpossibleHeader, "Empty JPEG image"},
      {"a height of 0 and no DNL",
       set_byte(set_byte(sound, sof + SofHeightOffset, 0), sof + SofHeightOffset + 1, 0), Passed,
       ImpossibleHeader, "Empty JPEG image"},
      {"a height of 0 and a DNL of 0", dnl_jpeg(0), Passed, ImpossibleHeader, "Empty JPEG image"},
      {"a quantisation table never defined", set_byte(sound, sof + SofFirstTableOffset, 1), Passed,
       ImpossibleHeader, "Quantization table 0x01 was not defined"},
      {"a quantisation table identifier of 4", set_byte(sound, sof + SofFirstTableOffset, 4),
       Passed, ImpossibleHeader, "Quantization table 0x04 was not defined"},
      {"a Huffman table never defined", set_byte(sound, sos + SosFirstTablesOffset, 0x22), Passed,
       ImpossibleHeader, "Huffman table 0x02 was not defined"},
      {"a progressive AC scan's Huffman table never defined",
       set_byte(progressive, ac_scan + SosFirstTablesOffset, 0x03), Passed, ImpossibleHeader,
       "Huffman table 0x03 was not defined"},
      {"a scan of a component the frame does not have", set_byte(sound, sos + 5, 9), Passed,
       ImpossibleHeader, "Invalid component ID 9 in SOS"},
      {"no DHT at all",
       Bytes(sound.data.substr(0, jpeg_segment_at(sound, Dht)) + sound.data.substr(sos)), Passed,
       ImpossibleHeader, "premature end of data segment"},
      {"a lossless frame, which libjpeg does not decode", set_byte(sound, sof + 1, Sof3), Passed,
       ImageDataDamaged, "Unsupported JPEG process: SOF type 0xc3"},
      {"65500 x 65500 sequential with two blocks of data", huge_frame(Sof0, 65500, 65500, 1),
       Passed, ImageDataDamaged, "", Djpeg::NotRun,
       "djpeg decodes on for seconds after its warning"},
      {"a width of 65535", huge_frame(Sof0, 65535, 8, 1), Passed, ImpossibleHeader,
       "Maximum supported image dimension is 65500 pixels"},
  };
  // Damage deep in a file larger than the stream's buffer (64 KiB), where
  // the decoder's source has been refilled many times: a marker in the
  // scan data (RST3, and no restart interval), not after a 0xFF.
  const Bytes camera = real_file("camera_exif.jpg");
  std::size_t deep = scan_data_at(camera) + 300000;
  while (std::uint8_t(camera.data[deep - 1]) == 0xFF) ++deep;
  cases.push_back({"the camera photo with a marker 300000 bytes into its scan",
                   set_byte(set_byte(camera, deep, 0xFF), deep + 1, 0xD3), Passed, ImageDataDamaged,
                   "premature end of data segment"});
  return cases;
}

std::vector<Case> sound_cases() {
  return {
      {"baseline greyscale", sound_jpeg(16, 8), Passed, Passed, ""},
      {"baseline, Exif instead of JFIF", exif_jpeg(16, 8), Passed, Passed, ""},
      {"restart interval of one MCU", restart_jpeg(), Passed, Passed, ""},
      {"a height of 0 given by a DNL after the first scan", dnl_jpeg(8), Passed, Passed,
       "Empty JPEG image", Djpeg::Differs,
       "libjpeg does not read DNL; the verifier gives it the DNL's height"},
      {"bytes between two segments: the walk's junk, a warning only",
       Bytes(sound_jpeg(16, 8).data.insert(2, "ab")), Passed, Passed,
       "2 extraneous bytes before marker 0xe0", Djpeg::Differs,
       "djpeg warns of the extraneous bytes, which the walk reports as junk"},
      {"128 KiB of scan data, decoded across refills", sound_jpeg(8192, 4096), Passed, Passed, ""},
      {"cjpeg baseline", real_file("jfif_baseline.jpg"), Passed, Passed, ""},
      {"cjpeg progressive", real_file("jfif_progressive.jpg"), Passed, Passed, ""},
      {"the camera photo, junk after its end", real_file("camera_exif.jpg"), Passed, Passed, ""},
  };
}

class DecodeJpeg : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!jpeg_data_decoded()) GTEST_SKIP() << "built without libjpeg";
    setup.options.jpeg_header = ExifHeader;  // the camera writes no JFIF header
    setup.options.decode = true;
  }
  CheckerSetup setup;
};

TEST_F(DecodeJpeg, DamagedImageDataFailsForItsReason) {
  for (const Case& c : damaged_cases()) {
    SCOPED_TRACE(c.what);
    Checked checked = setup.check(c.file);
    EXPECT_EQ(ImageFormat::JPEG, checked.format);
    EXPECT_EQ(c.want, checked.result);
  }
}

// A progressive picture beyond the decoder's memory (about 40 megapixels) is
// not judged: it passes on its walk, flagged, and nothing is allocated for
// it; one within the memory passes decoded, without the flag.
TEST_F(DecodeJpeg, AProgressiveImageBeyondTheMemoryIsPassedUnverified) {
  const Checked huge = setup.check(huge_frame(Sof2, 65500, 65500, 3));
  EXPECT_EQ(Passed, huge.result);
  EXPECT_NE(0, huge.record.flags & FileFlag::NotVerified);
  const Checked large = setup.check(huge_frame(Sof2, 7000, 7000, 3));
  EXPECT_EQ(Passed, large.result);
  EXPECT_NE(0, large.record.flags & FileFlag::NotVerified);
  const Checked sound = setup.check(real_file("jfif_progressive.jpg"));
  EXPECT_EQ(Passed, sound.result);
  EXPECT_EQ(0, sound.record.flags & FileFlag::NotVerified);
  // Damaged data before the memory runs out still fails.
  EXPECT_EQ(ImageDataDamaged, setup.check(huge_frame(Sof0, 65500, 65500, 1)).result);
}

TEST_F(DecodeJpeg, SoundFilesPass) {
  for (const Case& c : sound_cases()) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Passed, setup.check(c.file).result);
  }
}

TEST_F(DecodeJpeg, WithoutDecodeCheckEachFileGivesTheWalksResult) {
  setup.options.decode = false;
  for (const std::vector<Case>& table : {damaged_cases(), sound_cases()}) {
    for (const Case& c : table) {
      SCOPED_TRACE(c.what);
      EXPECT_EQ(c.walk, setup.check(c.file).result);
    }
  }
}

TEST_F(DecodeJpeg, AFileTheWalkFailsKeepsTheWalksCode) {
  const Bytes sound = sound_jpeg(16, 8);
  // Cut inside the scan: the walk meets the end first.
  EXPECT_EQ(PrematureEnd, setup.check(sound.prefix(scan_data_at(sound) + 1)).result);
  // A second SOI after damaged data: the walk's -20, not the decoder's code.
  Bytes damaged = set_byte(sound, scan_data_at(sound), 0xBF);
  Bytes twice(damaged.data.substr(0, damaged.size() - 2) + "\xFF\xD8\xFF\xD9");
  EXPECT_EQ(JpegSecondSoi, setup.check(twice).result);
}

TEST_F(DecodeJpeg, JunkAfterTheImageIsNotJudgedAndStaysToBeCut) {
  setup.options.trim = true;
  // A marker-like tail that libjpeg would choke on if it were fed.
  Bytes file = sound_jpeg(16, 8).append(Bytes("\xFF\xC0 tail"));
  Checked checked = setup.check(file);
  EXPECT_EQ(Passed, checked.result);
  EXPECT_EQ(7, checked.record.junk_bytes);
  Checked camera = setup.check(real_file("camera_exif.jpg"));
  EXPECT_EQ(Passed, camera.result);
  EXPECT_EQ(23299, camera.record.junk_bytes);
  // A failed file is not cut.
  Checked damaged = setup.check(set_byte(file, scan_data_at(file), 0xBF));
  EXPECT_EQ(ImageDataDamaged, damaged.result);
  EXPECT_EQ(0, damaged.record.junk_bytes);
}

TEST_F(DecodeJpeg, EveryCutOfASoundFileFails) {
  for (const Bytes& file : {sound_jpeg(16, 8), restart_jpeg(), real_file("jfif_progressive.jpg")}) {
    for (std::size_t length = 3; length < file.size(); ++length) {  // SOI and 0xFF on
      SCOPED_TRACE(length);
      ResultCode result = setup.check(file.prefix(length)).result;
      EXPECT_TRUE(result == PrematureEnd || result == ImageDataDamaged) << result;
    }
  }
}

TEST_F(DecodeJpeg, VerdictsAgreeWithDjpeg) {
  if (!djpeg_installed()) GTEST_SKIP() << "djpeg is not installed";
  for (const std::vector<Case>& table : {damaged_cases(), sound_cases()}) {
    for (const Case& c : table) {
      SCOPED_TRACE(c.what);
      if (c.djpeg == Djpeg::NotRun) continue;
      DjpegRun run = run_djpeg(c.file);
      bool we_pass = c.want == Passed;
      if (c.djpeg == Djpeg::Agrees) {
        EXPECT_EQ(run.passes, we_pass);
      } else {
        EXPECT_NE(run.passes, we_pass) << c.why;
      }
      if (c.djpeg_says[0] == '\0') {
        EXPECT_EQ("", run.message);
      } else {
        EXPECT_NE(std::string::npos, run.message.find(c.djpeg_says)) << run.message;
      }
    }
  }
}

TEST(DecodeJpegWithoutLibjpeg, EveryFileKeepsTheWalksResult) {
  if (jpeg_data_decoded()) GTEST_SKIP() << "built with libjpeg";
  CheckerSetup setup;
  setup.options.jpeg_header = ExifHeader;
  setup.options.decode = true;
  for (const Case& c : damaged_cases()) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.walk, setup.check(c.file).result);
  }
}

}  // namespace
