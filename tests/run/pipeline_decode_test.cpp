// (tests/run/pipeline_decode_test.cpp)
// Whole runs under DECODE_CHECK: uploads whose structure is sound but whose
// image data or header values are not fail with 56 and 57, are renamed as
// any failed file; without the keyword the run is byte for byte as before.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "formats/jpeg.h"
#include "tests/run/run_harness.h"
#include "tests/support/fake_timing.h"
#include "tests/support/image_builders.h"
#include "tests/support/temp_dir.h"

namespace {

// A 4 x 2 RGB PNG whose stored zlib stream ends with a wrong Adler-32: every
// chunk and CRC sound, the image data not.
Bytes png_with_bad_adler() {
  const Bytes sound = png_idat(4, 2, 8, 2);
  std::string data = sound.data.substr(8, sound.data.size() - 12);  // the chunk's data
  data[data.size() - 1] = char(data[data.size() - 1] ^ 0x01);
  return png_signature()
      .append(png_ihdr(4, 2, 8, 2))
      .append(png_chunk("IDAT", data))
      .append(png_iend());
}

// A BMP whose colours-used field is 0xFFFFFFFF: the walk compares it signed.
Bytes bmp_with_impossible_colours() {
  BmpFields fields;
  fields.colors_used = -1;
  return bmp_file(fields);
}

class DecodeRunTest : public ::testing::Test {
 protected:
  DecodeRunTest() : here_(dir.path()) { make_directory(dir.file("up")); }
  // The uploads afresh, then a run with config; what it printed and left.
  struct Left {
    RunResult result;
    std::string log;
    std::vector<std::string> names;
  };
  Left run_with(const std::string& config) {
    remove_path(dir.file("up"));
    make_directory(dir.file("up"));
    write_file(dir.file("up/data.png"), png_with_bad_adler().data);
    write_file(dir.file("up/colours.bmp"), bmp_with_impossible_colours().data);
    write_file(dir.file("up/sound.png"), sound_png().data);
    write_file(dir.file("pixvet.cfg"),
               "PNG_CHECK Y\nDISPOSITION Rename\nLOG_FILE RUN.LOG\nERROR_PAUSE 0\n" + config);
    remove_path(dir.file("RUN.LOG"));
    Left left;
    left.result = run_in_process({"-Cpixvet.cfg", "-Fup/*.*"});
    left.log = read_file(dir.file("RUN.LOG"));
    left.names = names_in(dir.file("up"));
    return left;
  }

  TempDir dir;
  FakeTiming timing;

 private:
  ScopedDirectory here_;
};

TEST_F(DecodeRunTest, DamagedDataAndImpossibleValuesFailOnlyUnderTheKeyword) {
  const Left off = run_with("");
  EXPECT_EQ(0, off.result.code) << off.result.console;
  EXPECT_EQ((std::vector<std::string>{"colours.bmp", "data.png", "sound.png"}), off.names);

  const Left on = run_with("DECODE_CHECK Yes\n");
  EXPECT_EQ(1, on.result.code) << on.result.console;
  EXPECT_NE(std::string::npos,
            on.result.console.find("DATA.PNG:  PNG  4x2x16M  Failed  (error 56)"))
      << on.result.console;
  EXPECT_NE(std::string::npos,
            on.result.console.find("COLOURS.BMP:  BMP (Windows)  4x2x256  Failed  (error 57)"))
      << on.result.console;
  EXPECT_NE(std::string::npos, on.result.console.find("SOUND.PNG:  PNG  4x2x16M  Passed"))
      << on.result.console;
  EXPECT_EQ((std::vector<std::string>{"colours.BAD", "data.BAD", "sound.png"}), on.names);
}

// Off by default: naming the keyword No changes no byte of what the run
// prints, logs or leaves.
TEST_F(DecodeRunTest, WithoutTheKeywordEveryByteIsAsBefore) {
  const Left without = run_with("");
  const Left no = run_with("DECODE_CHECK No\n");
  EXPECT_EQ(without.result.code, no.result.code);
  EXPECT_EQ(without.result.raw, no.result.raw);
  EXPECT_EQ(without.names, no.names);
  // The log's header line holds the time of each run.
  EXPECT_EQ(without.log.substr(without.log.find('\n')), no.log.substr(no.log.find('\n')));
}

}  // namespace

// A build without a JPEG decoder (pixvet2.exe configured without libjpeg's
// source) says so once a run; one with it says nothing.
TEST_F(DecodeRunTest, ABuildThatCannotDecodeJpegSaysSoOnce) {
  const Left on = run_with("DECODE_CHECK Yes\n");
  const std::string warning =
      "DECODE_CHECK: this build does not decode JPEG image data, only its structure";
  const std::size_t first = on.result.console.find(warning);
  if (jpeg_data_decoded()) {
    EXPECT_EQ(std::string::npos, first) << on.result.console;
  } else {
    ASSERT_NE(std::string::npos, first) << on.result.console;
    EXPECT_EQ(std::string::npos, on.result.console.find(warning, first + 1));
  }
  // Nothing is said where nothing is decoded anyway.
  EXPECT_EQ(std::string::npos, run_with("").result.console.find(warning));
}
