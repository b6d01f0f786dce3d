// (tests/run/contexts_test.cpp)
// The contexts the run hands to the comment and description steps: each
// setting of the configuration and each switch reaches the step it belongs to.
#include "run/contexts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <string>

#include "tests/run/run_harness.h"
#include "tests/support/fake_timing.h"
#include "tests/support/image_builders.h"
#include "tests/support/temp_dir.h"

namespace {

// Every setting the contexts carry differs from its default and from its
// twin of the other format, so that a setting given to the wrong step, or
// to none, changes a byte of the result.
TEST(RunContexts, EachSettingReachesItsStep) {
  TempDir dir;
  ScopedDirectory here(dir.path());
  FakeTiming timing;  // 03-07-24 14:05:09
  write_file(dir.file("pixvet.cfg"),
             "CMT_LOG_FILE CMT.LOG\nJPEG_STRIP_CMT Y\nJPEG_CMT_TPL JPEG.TPL\n"
             "BOARD_NAME Night Owl\nSYSOP_NAME Ann Op\n"
             "GIF_INFO_FMT g@WID@x@HGT@\nJPEG_INFO_FMT j@WID@\nBMP_INFO_FMT b@WID@\n"
             "SEC_DESC_COL 5\nSEC_DESC_CHAR +\nINFO_POS First\n");
  write_file(dir.file("JPEG.TPL"), "@BOARDNAME@ @SYSOPNAME@ @SYSDATE@ @SYSTIME@");
  make_directory(dir.file("up"));
  // GIF_STRIP_CMT is off and the GIF has no template: its comment stays.
  const Bytes gif = gif_screen("89a", 4, 2, GlobalTableOf4)
                        .append(gif_color_table(4))
                        .append(gif_extension(0xFE, "gif note"))
                        .append(gif_image(0, 0, 4, 2))
                        .u8(0x3B);
  const Bytes plain_jpeg = sound_jpeg(16, 8);
  const std::size_t after_jfif = 2 + 18;  // SOI, APP0
  const Bytes jpeg = Bytes()
                         .text(plain_jpeg.data.substr(0, after_jfif))
                         .append(jpeg_comment("jpeg note"))
                         .text(plain_jpeg.data.substr(after_jfif));
  BmpFields fields;
  const Bytes bmp = bmp_file(fields);
  write_file(dir.file("up/a.gif"), gif.data);
  write_file(dir.file("up/b.jpg"), jpeg.data);
  write_file(dir.file("up/c.bmp"), bmp.data);
  const time_t old_stamp = 946684710;  // an even second, as the stamp words hold it
  struct utimbuf times = {old_stamp, old_stamp};
  ASSERT_EQ(0, utime(dir.file("up/b.jpg").c_str(), &times));
  write_file(dir.file("files.bbs"),
             "A.GIF              10  01-01-96  a gif\r\nB.JPG              20  01-01-96  a jpeg\r\n"
             "C.BMP              30  01-01-96  a bmp\r\n");

  RunResult run = run_in_process({"-Cpixvet.cfg", "-Fup/*.*", "-Dfiles.bbs", "-R", "-Q"});
  EXPECT_EQ(0, run.code) << run.console;
  EXPECT_EQ(std::string::npos, run.console.find("ERROR")) << run.console;

  EXPECT_BYTES_EQ(gif.data, read_file(dir.file("up/a.gif")));
  const std::string new_jpeg = read_file(dir.file("up/b.jpg"));
  EXPECT_EQ(std::string::npos, new_jpeg.find("jpeg note"));
  EXPECT_NE(std::string::npos, new_jpeg.find("Night Owl Ann Op 03-07-24 14:05:09"));
  struct stat after;
  ASSERT_EQ(0, stat(dir.file("up/b.jpg").c_str(), &after));
  EXPECT_EQ(old_stamp, after.st_mtime);  // -R

  const std::string log = read_file(dir.file("CMT.LOG"));
  EXPECT_NE(std::string::npos,
            log.find("***** Comment extracted from:  A.GIF *****\r\ngif note\r\n"));
  EXPECT_NE(std::string::npos,
            log.find("***** Comment extracted from:  B.JPG *****\r\njpeg note\r\n"));

  auto entry = [](const char* name, std::size_t size, const char* info, const char* old_text) {
    char line[80];
    snprintf(line, sizeof line, "%-12s %8ld  01-01-96  %s\r\n    + %s\r\n", name, long(size), info,
             old_text);
    return std::string(line);
  };
  EXPECT_BYTES_EQ(entry("A.GIF", gif.size(), "g4x2", "a gif") +
                      entry("B.JPG", new_jpeg.size(), "j16", "a jpeg") +
                      entry("C.BMP", bmp.size(), "b4", "a bmp"),
                  read_file(dir.file("files.bbs")));
}

}  // namespace
