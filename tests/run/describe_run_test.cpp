// (tests/run/describe_run_test.cpp)
// --describe: one line per file on standard output, the exit code of the
// whole, and not one file written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/run/run_harness.h"
#include "tests/support/fake_timing.h"
#include "tests/support/image_builders.h"
#include "tests/support/temp_dir.h"

namespace {

class DescribeRun : public ::testing::Test {
 protected:
  DescribeRun() : here_(dir.path()) { make_directory(dir.file("up")); }

  TempDir dir;
  FakeTiming timing;

 private:
  ScopedDirectory here_;
};

// Everything under folder, each file's name and bytes.
std::string snapshot(const TempDir& dir, const std::string& folder) {
  std::string all;
  for (const std::string& name : names_in(dir.file(folder))) {
    const std::string path = folder + "/" + name;
    all += path + "\n";
    if (file_exists(dir.file(path))) all += read_file(dir.file(path)) + "\n";
  }
  return all;
}

}  // namespace

TEST_F(DescribeRun, EachFileGetsItsInformationOrWhyItFailed) {
  Bytes cut = sound_gif(16, 8);
  cut.data.resize(cut.data.size() - 6);
  Bytes gif87_with_89_fields = sound_gif();
  gif87_with_89_fields.data.replace(3, 3, "87a");
  gif87_with_89_fields.data[12] = 1;  // pixel aspect ratio: a GIF89a field
  struct Case {
    const char* what;
    const char* name;  // written in up/, or none for a name that is no file
    std::string bytes;
    std::string line;
    bool passes;
  } cases[] = {
      {"a GIF, its information format", "pic.gif", sound_gif(16, 8).data, "[PIC.GIF 16x8x4 GIF89a]",
       true},
      {"a JPEG", "photo.JPG", sound_jpeg(16, 8).data, "(16x8x256 JPEG)", true},
      {"a BMP without an information format: its measures", "logo.bmp", bmp_file(BmpFields{}).data,
       "BMP 4x2x256", true},
      {"below the minimum", "tiny.gif", sound_gif(2, 2).data,
       "Failed (error 2): below the minimum resolution", false},
      {"cut short", "cut.gif", cut.data, "Failed (error 3): premature end of file", false},
      {"a walk's own code", "old.gif", gif87_with_89_fields.data,
       "Failed (error 10): GIF87a screen uses GIF89a fields", false},
      {"a PNG without PNG_CHECK is unknown, and passes", "chart.png", sound_png().data,
       "format not recognised", true},
      {"no such file", nullptr, "", "Failed: no such file", false},
      {"a folder", nullptr, "", "Failed: no such file", false},
  };
  write_file(dir.file("pixvet.cfg"),
             "GIF_MIN_RES 4x2x0\nGIF_INFO_FMT [@FILENAME@ @WID@x@HGT@x@SCOL@ @FORMAT@]\n"
             "JPEG_INFO_FMT (@WID@x@HGT@x@SCOL@ JPEG)\nGOOD_ERRLEV 5\nFAIL_ERRLEV 7\n");
  make_directory(dir.file("up/folder"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = c.name != nullptr                   ? std::string("up/") + c.name
                             : std::string(c.what) == "a folder" ? "up/folder"
                                                                 : "up/missing.gif";
    if (c.name != nullptr) write_file(dir.file(path), c.bytes);
    RunResult run = run_in_process({"-Cpixvet.cfg", "--describe", path});
    EXPECT_EQ(c.line + "\r\n", run.raw);  // the line alone: no banner, no closing line
    EXPECT_EQ(c.passes ? 5 : 7, run.code);
  }

  // Several files: a line each, in order; one failure fails the whole.
  RunResult two = run_in_process({"-Cpixvet.cfg", "--describe", "up/pic.gif", "up/cut.gif"});
  EXPECT_EQ("[PIC.GIF 16x8x4 GIF89a]\nFailed (error 3): premature end of file\n", two.console);
  EXPECT_EQ(7, two.code);
  RunResult passed = run_in_process({"-Cpixvet.cfg", "--describe", "up/pic.gif", "up/photo.JPG"});
  EXPECT_EQ(5, passed.code);
}

TEST_F(DescribeRun, WritesNothingWhateverTheConfigurationAsks) {
  write_file(dir.file("up/a.gif"), sound_gif().data + "junk");
  write_file(dir.file("up/b.txt"), "hello");
  write_file(dir.file("up/files.bbs"), "A.GIF  An upload\r\n");
  write_file(dir.file("pixvet.cfg"),
             "LOG_FILE pixvet.log\nCMT_LOG_FILE comments.log\nJSON_LOG pixvet.jsn\n"
             "FAIL_UNKNOWN Y\nDISPOSITION delete\nGIF_STRIP_CMT Y\nGIF_CMT_TPL missing.tpl\n"
             "GIF_INFO_FMT (@WID@x@HGT@)\n");
  const std::string before = snapshot(dir, ".") + snapshot(dir, "up");
  RunResult run = run_in_process({"-Cpixvet.cfg", "--describe", "up/a.gif", "up/b.txt"});
  EXPECT_EQ("(4x2)\nFailed (error 1): format not recognised\n", run.console);
  EXPECT_EQ(1, run.code);
  EXPECT_EQ(before, snapshot(dir, ".") + snapshot(dir, "up"));  // junk, file and list as they were
}

TEST_F(DescribeRun, CommandLineAndConfigurationFailuresEndWithTheirCodes) {
  write_file(dir.file("up/a.gif"), sound_gif().data);
  write_file(dir.file("bad.cfg"), "GIF_MIN_RES 4x2\n");
  struct Case {
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {{"-Cpixvet.cfg", "--describe"}, 99},             // no file
      {{"-Q", "--describe", "up/a.gif"}, 101},          // only -C may come before it
      {{"-Cnone.cfg", "--describe", "up/a.gif"}, 102},  // no configuration
      {{"-Cbad.cfg", "--describe", "up/a.gif"}, 121},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    RunResult run = run_in_process(c.args);
    EXPECT_EQ(c.code, run.code);
    EXPECT_EQ("", run.raw);  // reports go to standard error
  }
}

TEST(RealProgramDescribe, ReadsTheConfigurationBesideTheProgramWithoutC) {
  TempDir dir;
  write_file(dir.file("a.gif"), sound_gif().data);
  RunResult run = run_real_program({"--describe", "a.gif"}, dir.path());
  // The build folder has no PIXVET.CFG: the reason is on standard error.
  EXPECT_EQ(102, run.code);
  EXPECT_EQ("", run.raw);
  EXPECT_NE(std::string::npos, run.errors.find("Can't find configuration file"));
  EXPECT_NE(std::string::npos, run.errors.find("PIXVET.CFG"));
  write_file(dir.file("pixvet.cfg"), "GIF_INFO_FMT (@WID@x@HGT@)\n");
  RunResult given = run_real_program({"-Cpixvet.cfg", "--describe", "a.gif"}, dir.path());
  EXPECT_EQ(0, given.code);
  EXPECT_EQ("(4x2)\r\n", given.raw);
}
